/*
 * Examines a database file through an open descriptor and collects its findings as readable lines,
 * changing nothing. The file's length is judged first, then the header record, then the records
 * behind it in blocks. Reads name their position, so the descriptor's own offset neither matters
 * nor moves. Bad lengths, dates and counts are noted and the search goes on, but a file without a
 * whole record, or a failed read, ends it with what was found so far.
 */
#include "cli/damage.h"

#include "store/calendar.h"
#include "store/oddprocs.h"
#include "store/records.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stored date is either no date (32 or less) or a real calendar day.
bool PossibleDate(DateWord w) {
    if (!IsValidDateWord(w)) {
        return true;
    }
    return IsCalendarDate(w);
}

std::string Hex(int value) {
    // Holds 0x, up to five digits and the closing zero; 300 becomes 0x012C.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

void FindTripDamage(long long n, const TripRecord& t, std::vector<std::string>& found) {
    const std::string where = "record " + std::to_string(n) + ": ";
    for (int i = 1; i <= 3; ++i) {
        // The length byte as stored is tested, since damage can leave any value from 0 to 255 in
        // it. The 60 in the message is typed out and must follow NoteCapacity if that changes.
        if (t.NoteLengthByte(i) > TripRecord::NoteCapacity) {
            found.push_back(where + "note " + std::to_string(i) + " length " +
                            std::to_string(t.NoteLengthByte(i)) + " is beyond its field of 60");
        }
    }
    if (!PossibleDate(t.EntryDate())) {
        found.push_back(where + "entry date " + Hex(t.EntryDate()) + " is not a calendar date");
    }
    if (!PossibleDate(t.AmendDate())) {
        found.push_back(where + "amend date " + Hex(t.AmendDate()) + " is not a calendar date");
    }
}

} // namespace

DamageReport FindDamage(int fd) {
    DamageReport report;
    std::vector<std::string>& found = report.damage;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        found.push_back(std::string("file: cannot be read: ") + std::strerror(errno));
        return report;
    }
    const long long length = st.st_size;
    // Whole records only: 1000 bytes give 3 records of 256, and the remaining 232 bytes are
    // reported below as not read.
    const long long records = length / RecordSize;
    if (length % RecordSize != 0) {
        found.push_back("file: " + std::to_string(length) +
                        " bytes is not a whole number of 256-byte records; the last " +
                        std::to_string(length % RecordSize) + " bytes are not read");
    }
    if (records == 0) {
        found.push_back("file: no header record");
        return report;
    }
    HeaderRecord h;
    if (::pread(fd, h.Data(), RecordSize, 0) != RecordSize) {
        found.push_back("record 0: cannot be read");
        return report;
    }
    // Texts in the header start with a length byte. The name's is byte 0 and its 12 characters
    // follow, which puts the search text's length at byte 13.
    if (h.Data()[0] > HeaderRecord::VehicleNameCapacity) {
        found.push_back("record 0: vehicle name length " + std::to_string(h.Data()[0]) +
                        " is beyond its field of 12");
    }
    if (h.Data()[13] > HeaderRecord::SearchTextCapacity) {
        found.push_back("record 0: search text length " + std::to_string(h.Data()[13]) +
                        " is beyond its field of 21");
    }
    if (!PossibleDate(h.LastBackupDate())) {
        found.push_back("record 0: last backup date " + Hex(h.LastBackupDate()) + " is not a calendar date");
    }
    // Too many records is tested first, so such a file gets this one line and no second one about
    // its count. Otherwise the direction decides: a header of 10 over 12 records is a note, a
    // header of 12 over 10 is damage.
    if (records > MaxRecordCount) {
        found.push_back("file: holds " + std::to_string(records) +
                        " records, more than the 65535 a database can hold");
    } else if (h.RecordCount() < records) {
        report.notes.push_back(
            "record 0: the header counts " + std::to_string(h.RecordCount()) +
            " records but the file holds " + std::to_string(records) +
            ": behind, as an add that was stopped leaves it; the next write puts it right");
    } else if (h.RecordCount() != records) {
        found.push_back("record 0: the header counts " + std::to_string(h.RecordCount()) +
                        " records but the file holds " + std::to_string(records));
    }
    // Whole blocks of records through the one descriptor; nothing behind the last record a database can
    // hold is read.
    constexpr long long Block = 256;
    std::vector<uint8_t> block(Block * RecordSize);
    // One past the highest record looked at, with the header counted as record 0. For 600 records
    // the blocks start at 1, 257 and 513 and hold 256, 256 and 87 records, ending at record 599.
    const long long last = std::min<long long>(records, MaxRecordCount);
    TripRecord t;
    for (long long first = 1; first < last; first += Block) {
        const long long count = std::min(Block, last - first);
        const ssize_t got = ::pread(fd, block.data(), static_cast<size_t>(count * RecordSize),
                                    static_cast<off_t>(first * RecordSize));
        // A short read is treated like an error. The message names the first record of the block,
        // though the trouble may lie further on, and no later block is tried.
        if (got != count * RecordSize) {
            found.push_back("record " + std::to_string(first) + ": cannot be read");
            break;
        }
        for (long long i = 0; i < count; ++i) {
            // Copied into one reused record so that its accessors can be applied to the raw bytes.
            std::memcpy(t.Data(), block.data() + i * RecordSize, RecordSize);
            FindTripDamage(first + i, t, found);
        }
    }
    return report;
}
