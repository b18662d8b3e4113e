#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The two 256-byte record layouts of Milebook.dbf. A record is its bytes; the accessors read and write one
// field each, so a rewrite keeps every byte it does not touch (reserved bytes, the stale tail of a text).

constexpr int RecordSize = 256;
constexpr int MaxRecordCount = 65535; // record 0 included: RecordCount is 16 bits

// MS-DOS packed date: bits 15-9 year - 1980, 8-5 month, 4-0 day. 32 or less is no date.
using DateWord = uint16_t;
constexpr DateWord NoDateLimit = 32;

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

inline DateWord PackDate(int year, int month, int day) {
    return static_cast<DateWord>(((year - 1980) << 9) + (month << 5) + day);
}
inline CivilDate UnpackDate(DateWord w) {
    return {(w >> 9) + 1980, (w >> 5) & 15, w & 31};
}
inline bool IsValidDateWord(DateWord w) {
    return w > NoDateLimit;
}

class RecordBytes {
public:
    RecordBytes() { bytes_.fill(0); }

    uint8_t* Data() { return bytes_.data(); }
    const uint8_t* Data() const { return bytes_.data(); }
    void Clear() { bytes_.fill(0); }
    bool operator==(const RecordBytes&) const = default;

protected:
    double RealAt(int offset) const;
    bool SetRealAt(int offset, double value);
    uint16_t WordAt(int offset) const;
    void SetWordAt(int offset, uint16_t value);
    // Text fields hold Windows-1252 bytes. A length byte above the capacity (only in a damaged file)
    // reads as the capacity; writing cuts the text to the capacity and leaves the bytes behind it alone.
    std::string TextAt(int offset, int capacity) const;
    void SetTextAt(int offset, int capacity, std::string_view text);

    std::array<uint8_t, RecordSize> bytes_;
};

class HeaderRecord : public RecordBytes {
public:
    static constexpr int VehicleNameCapacity = 12;
    static constexpr int SearchTextCapacity = 21;

    std::string VehicleName() const { return TextAt(0, VehicleNameCapacity); }
    void SetVehicleName(std::string_view v) { SetTextAt(0, VehicleNameCapacity, v); }
    std::string SearchText() const { return TextAt(13, SearchTextCapacity); }
    void SetSearchText(std::string_view v) { SetTextAt(13, SearchTextCapacity, v); }
    uint16_t DefaultDistUnit() const { return WordAt(35); }
    void SetDefaultDistUnit(uint16_t v) { SetWordAt(35, v); }
    uint16_t DefaultCostMode() const { return WordAt(37); }
    void SetDefaultCostMode(uint16_t v) { SetWordAt(37, v); }
    uint16_t TotalsInKm() const { return WordAt(39); }
    void SetTotalsInKm(uint16_t v) { SetWordAt(39, v); }
    double TankSize() const { return RealAt(41); }
    bool SetTankSize(double v) { return SetRealAt(41, v); }
    double MpgHigh() const { return RealAt(47); }
    bool SetMpgHigh(double v) { return SetRealAt(47, v); }
    double MpgLow() const { return RealAt(53); }
    bool SetMpgLow(double v) { return SetRealAt(53, v); }
    double CostHigh() const { return RealAt(59); }
    bool SetCostHigh(double v) { return SetRealAt(59, v); }
    double CostLow() const { return RealAt(65); }
    bool SetCostLow(double v) { return SetRealAt(65, v); }
    DateWord LastBackupDate() const { return WordAt(248); }
    void SetLastBackupDate(DateWord v) { SetWordAt(248, v); }
    uint16_t RecordCount() const { return WordAt(252); }
    void SetRecordCount(uint16_t v) { SetWordAt(252, v); }
    uint16_t CurrentRecord() const { return WordAt(254); }
    void SetCurrentRecord(uint16_t v) { SetWordAt(254, v); }

    // Record 0 of a new database: zero-filled, then the defaults.
    static HeaderRecord Defaults();
};

class TripRecord : public RecordBytes {
public:
    static constexpr int NoteCapacity = 60;

    double Distance() const { return RealAt(0); }
    bool SetDistance(double v) { return SetRealAt(0, v); }
    double FuelLitres() const { return RealAt(6); }
    bool SetFuelLitres(double v) { return SetRealAt(6, v); }
    double FuelCost() const { return RealAt(12); }
    bool SetFuelCost(double v) { return SetRealAt(12, v); }
    uint16_t DistUnit() const { return WordAt(18); }
    void SetDistUnit(uint16_t v) { SetWordAt(18, v); }
    uint16_t CostMode() const { return WordAt(20); }
    void SetCostMode(uint16_t v) { SetWordAt(20, v); }
    // index 1 to 3
    std::string Note(int index) const { return TextAt(NoteOffset(index), NoteCapacity); }
    void SetNote(int index, std::string_view v) { SetTextAt(NoteOffset(index), NoteCapacity, v); }
    uint16_t InvalidFlag() const { return WordAt(246); }
    void SetInvalidFlag(uint16_t v) { SetWordAt(246, v); }
    uint16_t GarbageFlag() const { return WordAt(248); }
    void SetGarbageFlag(uint16_t v) { SetWordAt(248, v); }
    DateWord EntryDate() const { return WordAt(250); }
    void SetEntryDate(DateWord v) { SetWordAt(250, v); }
    DateWord AmendDate() const { return WordAt(252); }
    void SetAmendDate(DateWord v) { SetWordAt(252, v); }

    // The raw length byte of a note, for damage checks.
    uint8_t NoteLengthByte(int index) const { return bytes_[NoteOffset(index)]; }
    // A note's bytes in place, without a copy, for scans over many records.
    std::string_view NoteView(int index) const {
        const int offset = NoteOffset(index);
        const int length = bytes_[offset] < NoteCapacity ? bytes_[offset] : NoteCapacity;
        return {reinterpret_cast<const char*>(bytes_.data()) + offset + 1, static_cast<size_t>(length)};
    }

private:
    static int NoteOffset(int index) { return 22 + (index - 1) * 61; }
};
