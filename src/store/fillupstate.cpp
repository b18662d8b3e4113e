/*
 * Turns the held fill-up state into four lines of text and back, and moves that text to and from
 * disk. Saving builds the text with FillUpStateText and writes it through a ChangeSet; loading
 * reads the bytes up to a size limit and has ParseFillUpState check them. Writer and reader share
 * one strict layout: a heading, a record count, then the before and after states with their fields
 * in a fixed order. A change to StateLine therefore needs the same change in ParseState, or files
 * just written would load as damaged.
 */
#include "store/fillupstate.h"

#include "store/changeset.h"
#include "store/figures.h"
#include "store/real48.h"
#include "store/replace.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* FirstLine = "Milebook held fill-up 1";
constexpr size_t LargestFile = 4096; // ours are a few hundred bytes

// A Real48 written so that it reads back exactly.
std::string Exact(double value) {
    // Seventeen significant digits bring any finite double back to the same value, which the
    // equality test in ReadReal depends on.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The start pair is left out when no start is known, whereas an unknown reading is spelled `none`
// and keeps its place. ParseState leans on both: the first nine fields are compulsory, the start
// pair is not.
std::string StateLine(const char* name, const FillUpState& s) {
    const HeldPartial& p = s.partial;
    const OdometerReading& o = s.odometer;
    return std::string(name) + " partials=" + std::to_string(p.count) + " distance=" + Exact(p.distance) +
           " unit=" + std::to_string(p.distUnit) + " litres=" + Exact(p.litres) + " cost=" + Exact(p.cost) +
           " date=" + std::to_string(p.firstDate) + " missed=" + (p.afterMissed ? "1" : "0") +
           " reading=" + (o.known ? Exact(o.reading) : std::string("none")) +
           " readingunit=" + std::to_string(o.unit) +
           (p.start.known ? " start=" + Exact(p.start.reading) + " startunit=" + std::to_string(p.start.unit)
                          : std::string()) +
           "\n";
}

// strtod needs a terminated string, hence the copy. The end pointer must reach the last character,
// so `12x` is refused, and a NaN fails the range test. The Round48 comparison refuses a number
// that rounding to a Real48 would change. `value` is written even when the answer is false.
bool ReadReal(std::string_view text, double& value) {
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size() && errno == 0 && value >= 0 && value < 1e9 &&
           Round48(value) == value;
}

// Twelve digits at most keep the sum far below the top of a long long, so the limit can wait until
// the end. A bad character leaves a partial sum in `value`: the answer must be looked at first.
bool ReadWhole(std::string_view text, long long limit, long long& value) {
    if (text.empty() || text.size() > 12) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

// One state line, its fields in the order StateLineText writes them.
bool ParseState(std::string_view line, const char* name, FillUpState& s) {
    const std::string_view expect[] = {"partials", "distance", "unit",    "litres",     "cost",
                                       "date",     "missed",   "reading", "readingunit"};
    if (!line.starts_with(name) || line.size() <= std::string_view(name).size() ||
        line[std::string_view(name).size()] != ' ') {
        return false;
    }
    line.remove_prefix(std::string_view(name).size() + 1);
    long long whole = 0;
    for (const std::string_view key : expect) {
        const size_t space = line.find(' ');
        const std::string_view field = line.substr(0, space);
        // The last field has no space after it and leaves `line` empty, which is how the code
        // after the loop tells that no start pair follows.
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (!field.starts_with(key) || field.size() <= key.size() || field[key.size()] != '=') {
            return false;
        }
        const std::string_view value = field.substr(key.size() + 1);
        bool ok = true;
        if (key == "partials") {
            ok = ReadWhole(value, 65535, whole);
            s.partial.count = static_cast<int>(whole);
        } else if (key == "distance") {
            ok = ReadReal(value, s.partial.distance);
        } else if (key == "unit" || key == "readingunit" || key == "missed") {
            ok = ReadWhole(value, 1, whole);
            if (key == "unit") {
                s.partial.distUnit = static_cast<uint16_t>(whole);
            } else if (key == "readingunit") {
                s.odometer.unit = static_cast<uint16_t>(whole);
            } else {
                s.partial.afterMissed = whole != 0;
            }
        } else if (key == "litres") {
            ok = ReadReal(value, s.partial.litres);
        } else if (key == "cost") {
            ok = ReadReal(value, s.partial.cost);
        } else if (key == "date") {
            ok = ReadWhole(value, 65535, whole);
            s.partial.firstDate = static_cast<DateWord>(whole);
        } else if (value == "none") {
            // This clears the unit too, but the readingunit field that follows sets it again;
            // ParseFillUpState then puts it back to 0.
            s.odometer = {false, 0, 0};
        } else {
            ok = ReadReal(value, s.odometer.reading);
            s.odometer.known = true;
        }
        if (!ok) {
            return false;
        }
    }
    // The count's start came later: a file without it reads as before.
    if (line.empty()) {
        return true;
    }
    // In `start=120.5 startunit=1` the space is at 11: five characters from 6 give the reading,
    // and the unit begins at 11 + 1 + 10 = 22. ReadWhole takes all that is left, so nothing may
    // follow the unit.
    const size_t space = line.find(' ');
    if (space == std::string_view::npos || !line.starts_with("start=") ||
        !ReadReal(line.substr(6, space - 6), s.partial.start.reading) ||
        !line.substr(space + 1).starts_with("startunit=") ||
        !ReadWhole(line.substr(space + 1 + 10), 1, whole)) {
        return false;
    }
    s.partial.start.known = true;
    s.partial.start.unit = static_cast<uint16_t>(whole);
    return true;
}

} // namespace

std::string FillUpStateText(const FillUpStateFile& file) {
    return std::string(FirstLine) + "\nat " + std::to_string(file.atCount) + "\n" +
           StateLine("before", file.before) + StateLine("after", file.after);
}

// Parsing fills a local object that is copied to `file` at the very end, so refused text leaves
// the caller's state untouched. The last line needs its newline too: that shows up a file cut off
// midway even if the remainder would parse.
bool ParseFillUpState(std::string_view text, FillUpStateFile& file, std::string& error) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            error = "its last line is cut short";
            return false;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    FillUpStateFile read;
    if (lines.size() != 4 || lines[0] != FirstLine) {
        error = "it is not a held fill-up file of Milebook";
        return false;
    }
    if (!lines[1].starts_with("at ") || !ReadWhole(lines[1].substr(3), MaxRecordCount, read.atCount)) {
        error = "line 2 is not a record count";
        return false;
    }
    if (!ParseState(lines[2], "before", read.before)) {
        error = "line 3 is not as Milebook writes it";
        return false;
    }
    // The reading's unit is kept with the reading even when none is known, so both lines read alike.
    read.before.odometer.unit = read.before.odometer.known ? read.before.odometer.unit : 0;
    if (!ParseState(lines[3], "after", read.after)) {
        error = "line 4 is not as Milebook writes it";
        return false;
    }
    read.after.odometer.unit = read.after.odometer.known ? read.after.odometer.unit : 0;
    file = read;
    return true;
}

// ENOENT alone counts as nothing held; another error is reported, so a file that exists but cannot
// be opened is not taken for an empty state. O_NOFOLLOW makes the open fail when the last part of
// the path is a symbolic link.
StateLoad LoadFillUpState(FileIo& io, const std::string& path, FillUpStateFile& file, std::string& problem) {
    const int fd = io.Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            file = {};
            return StateLoad::Missing;
        }
        problem = "cannot read " + path + ": " + ErrorText(error);
        return StateLoad::Unreadable;
    }
    std::string text;
    char chunk[1024];
    for (;;) {
        // The offset is the number of bytes gathered so far, so a short read simply carries on
        // from where it stopped.
        const ssize_t got = io.Pread(fd, chunk, sizeof chunk, static_cast<off_t>(text.size()));
        if (got < 0) {
            // Saved before Close, which may change errno.
            const int error = errno;
            io.Close(fd);
            problem = "cannot read " + path + ": " + ErrorText(error);
            return StateLoad::Unreadable;
        }
        if (got == 0) {
            break;
        }
        text.append(chunk, static_cast<size_t>(got));
        // Bounds the memory used: with one chunk beyond the limit, `text` reaches 5120 bytes at
        // most.
        if (text.size() > LargestFile) {
            break;
        }
    }
    io.Close(fd);
    std::string why;
    if (text.size() > LargestFile) {
        why = "it is far longer than Milebook writes it";
    } else if (ParseFillUpState(text, file, why)) {
        return StateLoad::Read;
    }
    problem = "the held fill-up file " + path + " is damaged (" + why + ")";
    return StateLoad::Damaged;
}

// One `failure` runs through all the steps, and Commit is reached only if staging and writing left
// it clear; otherwise Abandon is called in its place.
std::string SaveFillUpState(FileIo& io, const std::string& folder, const std::string& path,
                            const FillUpStateFile& file) {
    ChangeSet set(io, folder);
    FileFailure failure;
    const std::string text = FillUpStateText(file);
    const int fd = set.Stage(path, failure);
    if (fd >= 0) {
        WriteOut(io, fd, reinterpret_cast<const uint8_t*>(text.data()), text.size(), path, failure);
    }
    if (failure.Failed()) {
        set.Abandon();
    } else if (set.Commit(failure).Made()) {
        return {};
    }
    std::string reason = failure.Reason();
    if (reason.ends_with(".")) {
        reason.pop_back();
    }
    return reason;
}

double DistanceInUnit(double value, uint16_t from, uint16_t to) {
    // Units are compared as zero or nonzero. A value already in the wanted unit comes back as it
    // was, without rounding.
    if ((from != 0) == (to != 0)) {
        return value;
    }
    // 100 km becomes 62.137119 miles. Dividing by the same factor on the way back, instead of
    // using KmPerMile, brings that to 100 km again.
    return Round48(from != 0 ? value * MilesPerKm : value / MilesPerKm);
}
