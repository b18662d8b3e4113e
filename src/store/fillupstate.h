#pragma once

#include "store/fileio.h"
#include "store/records.h"

#include <string>
#include <string_view>

// What a fill-up leaves for the next one, kept beside the log in a small text file of its own: the partial
// fill-ups held until the next full one, and the last odometer reading. Neither is a fill-up of the log, so
// neither is ever written in Milebook.dbf's format, where every copy, export and older program would take
// it for one.
inline constexpr const char* FillUpStateFileName = "Milebook.Held";

// Partial fill-ups (not to the brim) held until the next full fill-up, which takes them in.
struct HeldPartial {
    int count = 0;         // 0: none held
    double distance = 0;   // in `distUnit`
    uint16_t distUnit = 0; // 0 miles, 1 kilometres
    double litres = 0;
    double cost = 0;
    DateWord firstDate = 0;
    bool afterMissed = false; // one of them followed a missed fill-up
    // Where the odometer count goes back to when they are taken back: the reading before the first of
    // them, or the reading the count started again from after them (a lower reading, a new odometer).
    // Not known in a file written before it was kept: the held distance is then taken off.
    struct Start {
        bool known = false;
        double reading = 0;
        uint16_t unit = 0;
        bool operator==(const Start&) const = default;
    } start;
    bool operator==(const HeldPartial&) const = default;
};

struct OdometerReading {
    bool known = false;
    double reading = 0;
    uint16_t unit = 0; // 0 miles, 1 kilometres
    bool operator==(const OdometerReading&) const = default;
};

struct FillUpState {
    HeldPartial partial;
    OdometerReading odometer;
    bool operator==(const FillUpState&) const = default;
};

// The file holds the state for two counts of the log: `before` while the log holds `atCount` records
// (record 0 included), `after` once it holds any other number. An add writes this file first and then
// appends its record: the record's count stays the add's one commit point, and a record that never
// reached the log leaves the state as it was.
struct FillUpStateFile {
    long long atCount = 0;
    FillUpState before;
    FillUpState after;
    const FillUpState& For(long long recordCount) const { return recordCount == atCount ? before : after; }
    // The same state whatever the count: a change made without a record.
    static FillUpStateFile Only(const FillUpState& state, long long recordCount) {
        return {recordCount, state, state};
    }
};

std::string FillUpStateText(const FillUpStateFile& file);
// False with `error` naming the first line that is not as FillUpStateText writes it.
bool ParseFillUpState(std::string_view text, FillUpStateFile& file, std::string& error);

enum class StateLoad {
    Missing,    // no file: nothing held, no reading
    Read,       // `file` holds it
    Damaged,    // the file does not read back: reported, never written over
    Unreadable, // it could not be read (a disk error)
};
// Reads the state file at `path`, every call through `io`. `problem` says what is wrong with it.
StateLoad LoadFillUpState(FileIo& io, const std::string& path, FillUpStateFile& file, std::string& problem);

// Puts `file` in place at `path` as one change of the data folder `folder` (staged under a fresh name,
// flushed, renamed, under the lock the caller holds). "" when done; else why nothing changed.
std::string SaveFillUpState(FileIo& io, const std::string& folder, const std::string& path,
                            const FillUpStateFile& file);

// The distance `value` given in `from` as the unit `to` (0 miles, 1 kilometres) measures it.
double DistanceInUnit(double value, uint16_t from, uint16_t to);
