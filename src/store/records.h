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
    // Inline: the scans over a whole log read several words of every record.
    uint16_t WordAt(int offset) const {
        return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
    }
    void SetWordAt(int offset, uint16_t value);
    // Text fields hold Windows-1252 bytes. A length byte above the capacity (only in a damaged file)
    // reads as the capacity; writing cuts the text to the capacity and leaves the bytes behind it alone.
    std::string TextAt(int offset, int capacity) const;
    void SetTextAt(int offset, int capacity, std::string_view text);

    std::array<uint8_t, RecordSize> bytes_;
};

class HeaderRecord : public RecordBytes {
public:
    // Where each field of record 0 lies: a text is its length byte and then its capacity of characters.
    static constexpr int VehicleNameOffset = 0;
    static constexpr int VehicleNameCapacity = 12;
    static constexpr int SearchTextOffset = 13;
    static constexpr int SearchTextCapacity = 21;
    static constexpr int DefaultDistUnitOffset = 35;
    static constexpr int DefaultCostModeOffset = 37;
    static constexpr int TotalsInKmOffset = 39;
    static constexpr int TankSizeOffset = 41;
    static constexpr int MpgHighOffset = 47;
    static constexpr int MpgLowOffset = 53;
    static constexpr int CostHighOffset = 59;
    static constexpr int CostLowOffset = 65;
    // The driver's units (store/units.h), in bytes the first layout leaves unused: zero there is the
    // Milebook's own litres, miles per UK gallon and pounds.
    static constexpr int FuelUnitOffset = 232;
    static constexpr int EconomyUnitOffset = 234;
    static constexpr int CurrencyOffset = 236;
    static constexpr int CurrencyCapacity = 3;
    static constexpr int LastBackupDateOffset = 248;
    static constexpr int RecordCountOffset = 252;
    static constexpr int CurrentRecordOffset = 254;

    std::string VehicleName() const { return TextAt(VehicleNameOffset, VehicleNameCapacity); }
    void SetVehicleName(std::string_view v) { SetTextAt(VehicleNameOffset, VehicleNameCapacity, v); }
    std::string SearchText() const { return TextAt(SearchTextOffset, SearchTextCapacity); }
    void SetSearchText(std::string_view v) { SetTextAt(SearchTextOffset, SearchTextCapacity, v); }
    // The raw length bytes of the two texts, for damage checks.
    uint8_t VehicleNameLengthByte() const { return bytes_[VehicleNameOffset]; }
    uint8_t SearchTextLengthByte() const { return bytes_[SearchTextOffset]; }
    uint16_t DefaultDistUnit() const { return WordAt(DefaultDistUnitOffset); }
    void SetDefaultDistUnit(uint16_t v) { SetWordAt(DefaultDistUnitOffset, v); }
    uint16_t DefaultCostMode() const { return WordAt(DefaultCostModeOffset); }
    void SetDefaultCostMode(uint16_t v) { SetWordAt(DefaultCostModeOffset, v); }
    uint16_t TotalsInKm() const { return WordAt(TotalsInKmOffset); }
    void SetTotalsInKm(uint16_t v) { SetWordAt(TotalsInKmOffset, v); }
    double TankSize() const { return RealAt(TankSizeOffset); }
    bool SetTankSize(double v) { return SetRealAt(TankSizeOffset, v); }
    double MpgHigh() const { return RealAt(MpgHighOffset); }
    bool SetMpgHigh(double v) { return SetRealAt(MpgHighOffset, v); }
    double MpgLow() const { return RealAt(MpgLowOffset); }
    bool SetMpgLow(double v) { return SetRealAt(MpgLowOffset, v); }
    double CostHigh() const { return RealAt(CostHighOffset); }
    bool SetCostHigh(double v) { return SetRealAt(CostHighOffset, v); }
    double CostLow() const { return RealAt(CostLowOffset); }
    bool SetCostLow(double v) { return SetRealAt(CostLowOffset, v); }
    uint16_t FuelUnitWord() const { return WordAt(FuelUnitOffset); }
    void SetFuelUnitWord(uint16_t v) { SetWordAt(FuelUnitOffset, v); }
    uint16_t EconomyUnitWord() const { return WordAt(EconomyUnitOffset); }
    void SetEconomyUnitWord(uint16_t v) { SetWordAt(EconomyUnitOffset, v); }
    std::string Currency() const { return TextAt(CurrencyOffset, CurrencyCapacity); }
    void SetCurrency(std::string_view v) { SetTextAt(CurrencyOffset, CurrencyCapacity, v); }
    DateWord LastBackupDate() const { return WordAt(LastBackupDateOffset); }
    void SetLastBackupDate(DateWord v) { SetWordAt(LastBackupDateOffset, v); }
    uint16_t RecordCount() const { return WordAt(RecordCountOffset); }
    void SetRecordCount(uint16_t v) { SetWordAt(RecordCountOffset, v); }
    uint16_t CurrentRecord() const { return WordAt(CurrentRecordOffset); }
    void SetCurrentRecord(uint16_t v) { SetWordAt(CurrentRecordOffset, v); }

    // The settings: every byte but the last-backup date and the two counters, which a run changes
    // without changing the settings.
    bool SameSettings(const HeaderRecord& other) const;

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

    // How the fill-up was recorded, in the record's last word (reserved, zero in every record made
    // before): a program that does not know it sees a plain fill-up, whose figures all still count.
    // After a missed fill-up the distance covers fuel the log never saw: the record's economy is left
    // out of the averages, while its distance, fuel and cost still count in the totals.
    static constexpr uint16_t AfterMissedMark = 1;
    // The record holds one or more partial fill-ups merged into this full one.
    static constexpr uint16_t MergedPartialMark = 2;
    uint16_t FillMarks() const { return WordAt(254); }
    void SetFillMarks(uint16_t v) { SetWordAt(254, v); }
    bool AfterMissed() const { return (FillMarks() & AfterMissedMark) != 0; }
    bool MergedPartial() const { return (FillMarks() & MergedPartialMark) != 0; }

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
