/*
 * Judges whether a file can be a database, and lists what is wrong with one. FileLengthFindings
 * and HeaderFindings hold the shared rules. CheckDatabaseFileAt stops at the first finding and
 * does not look at the trip records, while FindDamage gathers the findings and goes on through the
 * records in blocks. Both take an open descriptor, leave it open and read at explicit offsets; a
 * failed read is reported through errno, so its text must be built before another call can change
 * it.
 */
#include "store/damage.h"

#include "store/calendar.h"
#include "store/datasets.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// Six characters and the terminator fit the buffer for values up to 0xFFFF.
std::string Hex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

void FindTripDamage(long long n, const TripRecord& t, std::vector<std::string>& found) {
    const std::string where = "record " + std::to_string(n) + ": ";
    for (int i = 1; i <= 3; ++i) {
        // The raw length byte is compared, since a damaged one can claim more than the 60 bytes
        // that the field has.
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

// Reads `size` bytes at `offset` whole; false (errno set, EIO at an early end) when it could not.
bool ReadWhole(FileIo& io, int fd, uint8_t* data, size_t size, long long offset) {
    size_t done = 0;
    while (done < size) {
        // A read may return fewer bytes than asked for, so the loop goes on from `done` until the
        // whole size has arrived.
        const ssize_t got = io.Pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (got <= 0) {
            // Reaching the end of the file is not an error to the system and leaves errno unset,
            // yet the callers build their message from it.
            if (got == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

} // namespace

std::vector<std::string> FileLengthFindings(long long bytes) {
    std::vector<std::string> found;
    const long long records = bytes / RecordSize;
    // Returning here keeps a file of, say, 100 bytes from also being reported for its remainder.
    if (records == 0) {
        found.push_back("file: " + std::to_string(bytes) + " bytes, less than one header record");
        return found;
    }
    // 600 bytes make 2 whole records with 88 bytes left over. This finding and the next can both
    // apply to one file.
    if (bytes % RecordSize != 0) {
        found.push_back("file: " + std::to_string(bytes) +
                        " bytes is not a whole number of 256-byte records; the last " +
                        std::to_string(bytes % RecordSize) + " bytes are not read");
    }
    if (records > MaxRecordCount) {
        found.push_back("file: holds " + std::to_string(records) + " records, more than the " +
                        std::to_string(MaxRecordCount) + " a database can hold");
    }
    return found;
}

std::vector<std::string> HeaderFindings(const HeaderRecord& h) {
    std::vector<std::string> found;
    if (h.VehicleNameLengthByte() > HeaderRecord::VehicleNameCapacity) {
        found.push_back("record 0: vehicle name length " + std::to_string(h.VehicleNameLengthByte()) +
                        " is beyond its field of " + std::to_string(HeaderRecord::VehicleNameCapacity));
    }
    if (h.SearchTextLengthByte() > HeaderRecord::SearchTextCapacity) {
        found.push_back("record 0: search text length " + std::to_string(h.SearchTextLengthByte()) +
                        " is beyond its field of " + std::to_string(HeaderRecord::SearchTextCapacity));
    }
    const std::pair<const char*, double> numbers[] = {{"tank size", h.TankSize()},
                                                      {"high miles per gallon", h.MpgHigh()},
                                                      {"low miles per gallon", h.MpgLow()},
                                                      {"high price per litre", h.CostHigh()},
                                                      {"low price per litre", h.CostLow()}};
    for (const auto& [name, value] : numbers) {
        // Only NaN and the infinities are caught; zero or a negative number passes.
        if (!std::isfinite(value)) {
            found.push_back(std::string("record 0: the ") + name + " is not a finite number");
        }
    }
    if (!PossibleDate(h.LastBackupDate())) {
        found.push_back("record 0: last backup date " + Hex(h.LastBackupDate()) + " is not a calendar date");
    }
    return found;
}

FileCheck CheckDatabaseFile(FileIo& io, const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; this way the open returns
    // and the regular-file test refuses it.
    const int fd = io.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {ErrorText(errno), true};
    }
    FileCheck check = CheckDatabaseFileAt(io, fd);
    io.Close(fd); // only read: a failed close loses nothing
    return check;
}

FileCheck CheckDatabaseFileAt(FileIo& io, int fd) {
    struct stat st {};
    if (io.Fstat(fd, &st) != 0) {
        return {ErrorText(errno), true};
    }
    // This comes before the length test because the size of something other than a regular file
    // says nothing about records.
    if (!S_ISREG(st.st_mode)) {
        return {"it is not a regular file", false};
    }
    if (const auto found = FileLengthFindings(st.st_size); !found.empty()) {
        return {found.front(), false};
    }
    HeaderRecord header;
    // A failure here sets `unreadable`, unlike a bad header below: the bytes were not seen, so
    // they cannot be called damaged.
    if (!ReadWhole(io, fd, header.Data(), RecordSize, 0)) {
        return {"its header cannot be read: " + ErrorText(errno), true};
    }
    if (const auto found = HeaderFindings(header); !found.empty()) {
        return {found.front(), false};
    }
    return {};
}

DamageReport FindDamage(FileIo& io, int fd) {
    DamageReport report;
    // An alias for the report's own list, so every early return below hands back what was found so
    // far.
    std::vector<std::string>& found = report.damage;
    struct stat st {};
    if (io.Fstat(fd, &st) != 0) {
        found.push_back("file: cannot be read: " + ErrorText(errno));
        return report;
    }
    const long long records = st.st_size / RecordSize;
    found = FileLengthFindings(st.st_size);
    if (records == 0) {
        return report;
    }
    HeaderRecord h;
    if (!ReadWhole(io, fd, h.Data(), RecordSize, 0)) {
        found.push_back("record 0: cannot be read: " + ErrorText(errno));
        return report;
    }
    for (std::string& line : HeaderFindings(h)) {
        found.push_back(std::move(line));
    }
    const long long last = std::min<long long>(records, MaxRecordCount);
    if (records <= MaxRecordCount && h.RecordCount() > records) {
        found.push_back("record 0: the header counts " + std::to_string(h.RecordCount()) +
                        " records but the file holds " + std::to_string(records));
    }
    // Whole blocks of records through the one descriptor; nothing behind the last record a database can
    // hold is read.
    constexpr long long Block = 256;
    std::vector<uint8_t> block(Block * RecordSize);
    // Record 0 is the header, so even a header count of 0 leaves record 1 as the first one behind
    // the count.
    const long long counted = std::max<long long>(h.RecordCount(), 1);
    long long firstZero = -1; // the first all-zero record behind the header's count
    long long lastData = -1;  // the last record behind it that holds data
    TripRecord t;
    // With 300 records the blocks start at 1 and 257 and hold 256 and 43 records; record 0 has
    // been checked above.
    for (long long first = 1; first < last; first += Block) {
        const long long count = std::min(Block, last - first);
        if (!ReadWhole(io, fd, block.data(), static_cast<size_t>(count * RecordSize), first * RecordSize)) {
            // The number given is the block's first record, though the read may have failed
            // further in. The scan ends here, so no verdict on the end of the file is given.
            found.push_back("record " + std::to_string(first) + ": cannot be read: " + ErrorText(errno));
            return report;
        }
        for (long long i = 0; i < count; ++i) {
            const long long n = first + i;
            const uint8_t* data = block.data() + i * RecordSize;
            // An all-zero record inside the header's count is not singled out; it is checked like
            // any other record, and its zero dates count as no date.
            if (n >= counted && IsAllZero(data, RecordSize)) {
                firstZero = firstZero < 0 ? n : firstZero;
                continue;
            }
            // Data counts only once a zero record has been seen, so `lastData` stays -1 when the
            // zeros run unbroken to the end.
            lastData = firstZero >= 0 ? n : lastData;
            // The block is raw bytes; copying a record into `t` lets its accessors read the
            // fields, and each copy replaces the whole previous record.
            std::memcpy(t.Data(), data, RecordSize);
            FindTripDamage(n, t, found);
        }
    }
    // An add cut short by a power cut leaves all-zero records behind the header's count: its length
    // reached the disk, its record did not. At the end of the file they are not read; with data behind
    // them they are read as records, and are damage.
    const long long used = firstZero >= 0 && lastData < 0 ? firstZero : last;
    // With a header count of 3 and 6 records in the file, of which 4 and 5 are zero, `used` is 4
    // and the header is one behind. If only record 3 is zero, data follows it, `used` stays 6 and
    // the zero record is reported as damage below.
    if (records <= MaxRecordCount && h.RecordCount() < used) {
        report.notes.push_back(
            "record 0: the header counts " + std::to_string(h.RecordCount()) +
            " records but the file holds " + std::to_string(used) +
            ": behind, as an add that was stopped leaves it; the next write puts it right");
    }
    if (firstZero >= 0) {
        const std::string zero = "record " + std::to_string(firstZero) +
                                 ": all zero bytes behind the header's count, as a power cut during an add "
                                 "leaves it";
        if (lastData < 0) {
            report.notes.push_back(zero + "; it is not read");
        } else {
            found.push_back(zero + ", with records that hold data behind it up to record " +
                            std::to_string(lastData));
        }
    }
    return report;
}
