/*
 * Moves values between a record's bytes and C++ types: reals through Real48, words low byte first,
 * texts behind a length byte. The field accessors of both record types rest on these calls, which
 * check no offset.
 */
#include "store/records.h"

#include "store/real48.h"

#include <algorithm>
#include <cstring>

double RecordBytes::RealAt(int offset) const {
    return ReadReal48(bytes_.data() + offset);
}

bool RecordBytes::SetRealAt(int offset, double value) {
    return WriteReal48(value, bytes_.data() + offset);
}

void RecordBytes::SetWordAt(int offset, uint16_t value) {
    bytes_[offset] = static_cast<uint8_t>(value);
    bytes_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

std::string RecordBytes::TextAt(int offset, int capacity) const {
    const int length = std::min<int>(bytes_[offset], capacity);
    return std::string(reinterpret_cast<const char*>(bytes_.data() + offset + 1), length);
}

void RecordBytes::SetTextAt(int offset, int capacity, std::string_view text) {
    const int length = std::min<int>(static_cast<int>(text.size()), capacity);
    bytes_[offset] = static_cast<uint8_t>(length);
    std::memcpy(bytes_.data() + offset + 1, text.data(), length);
}

bool HeaderRecord::SameSettings(const HeaderRecord& other) const {
    // Two compares step round the changing fields: bytes 0 to 247, then the 252 - 248 - 2 = 2
    // bytes at 250 and 251. The date at 248 and the counters from 252 on are skipped.
    return std::memcmp(Data(), other.Data(), LastBackupDateOffset) == 0 &&
           std::memcmp(Data() + LastBackupDateOffset + 2, other.Data() + LastBackupDateOffset + 2,
                       RecordCountOffset - LastBackupDateOffset - 2) == 0;
}

// RecordCount stays 0 here.
HeaderRecord HeaderRecord::Defaults() {
    HeaderRecord h;
    h.SetVehicleName("Mazda Bongo");
    h.SetSearchText("Search");
    h.SetTankSize(55.0);
    h.SetMpgHigh(40.0);
    h.SetMpgLow(20.0);
    h.SetCostHigh(2.0);
    h.SetCostLow(1.0);
    h.SetCurrentRecord(1);
    return h;
}
