#pragma once

#include "store/records.h"

#include <map>
#include <string>
#include <vector>

// Record builders and file helpers for tests.

struct TripSpec {
    double distance = 300;
    double litres = 40;
    double cost = 60;
    uint16_t unit = 0;
    DateWord entryDate = PackDate(2024, 3, 5);
    uint16_t invalid = 0;
    uint16_t garbage = 0;
    std::string note1;
};

TripRecord MakeTrip(const TripSpec& spec);

// Writes a database file: the default header (with RecordCount set) followed by the trips.
void WriteDatabaseFile(const std::string& path, const std::vector<TripRecord>& trips,
                       HeaderRecord header = HeaderRecord::Defaults());
std::string ReadFileBytes(const std::string& path);
// Whether the file system of `folder` keeps user extended attributes (what made a dated copy); tmpfs
// before Linux 6.6 does not.
bool KeepsUserAttributes(const std::string& folder);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Writes a trip record (note "end") as record n of an existing file, leaving the rest as it is.
void PutTripAt(const std::string& path, long long n);
// A golden file from tests/data.
std::string GoldenText(const std::string& name);
// Points HOME at `home` and XDG_CONFIG_HOME at `home`/config, for this process and the programs it starts,
// so that no test reads or writes the vehicle list or the ~/Milebook of whoever runs it.
void PinHomeAndConfig(const std::string& home);
// Every file under `root` with its bytes, and every folder (as "/" + its path, holding ""), to tell that
// a run changed nothing at all.
std::map<std::string, std::string> TreeSnapshot(const std::string& root);
