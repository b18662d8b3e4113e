#include "cli/damage.h"

#include "store/oddprocs.h"
#include "store/records.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// A stored date is either no date (32 or less) or a real calendar day.
bool PossibleDate(DateWord w) {
    if (!IsValidDateWord(w)) {
        return true;
    }
    const CivilDate d = UnpackDate(w);
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > MonthDays[d.month]) {
        return false;
    }
    const bool leap = d.year % 4 == 0 && (d.year % 100 != 0 || d.year % 400 == 0);
    return !(d.month == 2 && d.day == 29 && !leap);
}

std::string Hex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

} // namespace

std::vector<std::string> FindDamage(const std::string& path) {
    std::vector<std::string> found;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {"cannot read " + path};
    }
    in.seekg(0, std::ios::end);
    const long long length = in.tellg();
    in.seekg(0);
    const long long records = length / RecordSize;
    if (length % RecordSize != 0) {
        found.push_back("file: " + std::to_string(length) +
                        " bytes is not a whole number of 256-byte records; the last " +
                        std::to_string(length % RecordSize) + " bytes are not read");
    }
    if (records == 0) {
        found.push_back("file: no header record");
        return found;
    }
    HeaderRecord h;
    in.read(reinterpret_cast<char*>(h.Data()), RecordSize);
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
    if (records > MaxRecordCount) {
        found.push_back("file: holds " + std::to_string(records) +
                        " records, more than the 65535 a database can hold");
    } else if (h.RecordCount() != records) {
        found.push_back("record 0: the header counts " + std::to_string(h.RecordCount()) +
                        " records but the file holds " + std::to_string(records));
    }
    TripRecord t;
    for (long long n = 1; n < records; ++n) {
        in.read(reinterpret_cast<char*>(t.Data()), RecordSize);
        if (!in) {
            found.push_back("record " + std::to_string(n) + ": cannot be read");
            break;
        }
        const std::string where = "record " + std::to_string(n) + ": ";
        for (int i = 1; i <= 3; ++i) {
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
    return found;
}
