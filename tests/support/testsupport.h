#pragma once

#include "store/records.h"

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
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Writes a trip record (note "end") as record n of an existing file, leaving the rest as it is.
void PutTripAt(const std::string& path, long long n);
// A golden file from tests/data.
std::string GoldenText(const std::string& name);
