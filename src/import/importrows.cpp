// The rows of an import, held compactly (ImportRows, in importcore.h).

#include "import/importcore.h"

#include "store/real48.h"

#include <cstring>
#include <stdexcept>

static_assert(sizeof(TripRecord) == RecordSize);

TripRecord ImportRows::operator[](size_t i) const {
    TripRecord record;
    Fill(i, record.Data());
    return record;
}

TripRecord ImportRows::at(size_t i) const {
    if (i >= rows_.size()) {
        throw std::out_of_range("ImportRows::at");
    }
    return (*this)[i];
}

double ImportRows::Distance(size_t i) const {
    return ReadReal48(rows_[i].head);
}

double ImportRows::FuelLitres(size_t i) const {
    return ReadReal48(rows_[i].head + 6);
}

double ImportRows::FuelCost(size_t i) const {
    return ReadReal48(rows_[i].head + 12);
}

void ImportRows::Fill(size_t i, uint8_t* out, DateWord amendDate) const {
    // The record's layout: the figures and the two words first, the three notes (a length byte and 60
    // characters each) from byte 22, the flags and the dates at the end.
    constexpr size_t NoteAt = 22, NoteSpan = TripRecord::NoteCapacity + 1, InvalidAt = 246, DateAt = 250,
                     AmendAt = 252, MarksAt = 254;
    const Row& row = rows_[i];
    std::memset(out, 0, RecordSize);
    std::memcpy(out, row.head, sizeof row.head);
    out[NoteAt] = row.note1;
    out[NoteAt + NoteSpan] = row.note2;
    if (row.note1 + row.note2 > 0) { // with no notes kept at all there is no text to copy from
        std::memcpy(out + NoteAt + 1, notes_.data() + row.notesAt, row.note1);
        std::memcpy(out + NoteAt + NoteSpan + 1, notes_.data() + row.notesAt + row.note1, row.note2);
    }
    out[InvalidAt] = row.invalid;
    out[DateAt] = static_cast<uint8_t>(row.date);
    out[DateAt + 1] = static_cast<uint8_t>(row.date >> 8);
    out[AmendAt] = static_cast<uint8_t>(amendDate);
    out[AmendAt + 1] = static_cast<uint8_t>(amendDate >> 8);
    out[MarksAt] = row.marks;
}

uint32_t ImportRows::AddNote(std::string_view text) {
    const auto at = static_cast<uint32_t>(notes_.size());
    notes_.insert(notes_.end(), text.begin(), text.end());
    return at;
}

void ImportRows::Add(double distance, uint16_t distUnit, double litres, double cost, uint16_t costMode,
                     DateWord date, uint16_t invalid, uint32_t notesAt, size_t note1, size_t note2,
                     uint16_t marks) {
    Row row{};
    // As a record's setters do: a figure that does not fit leaves its bytes zero.
    WriteReal48(distance, row.head);
    WriteReal48(litres, row.head + 6);
    WriteReal48(cost, row.head + 12);
    row.head[18] = static_cast<uint8_t>(distUnit);
    row.head[19] = static_cast<uint8_t>(distUnit >> 8);
    row.head[20] = static_cast<uint8_t>(costMode);
    row.head[21] = static_cast<uint8_t>(costMode >> 8);
    row.date = date;
    row.invalid = static_cast<uint8_t>(invalid);
    row.note1 = static_cast<uint8_t>(note1);
    row.note2 = static_cast<uint8_t>(note2);
    row.marks = static_cast<uint8_t>(marks);
    row.notesAt = notesAt;
    rows_.push_back(row);
}
