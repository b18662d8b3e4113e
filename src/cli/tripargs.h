#pragma once

#include "store/records.h"

#include <string>

namespace CLI {
class App;
}
class ConsoleSeam;
struct CalcEntry;
struct CalcWorking;

// calc and add: the three numbers of a fill-up and how they are meant.
struct TripArgs {
    std::string distance;
    std::string fuel;
    std::string cost;
    bool km = false;
    bool perLitre = false;
};

// Adds DIST FUEL COST, --km and --per-litre to `command`.
void AddTripArgs(CLI::App* command, TripArgs& trip);

// Runs the calculator's Apply on the three numbers and shows its warnings. False when it stopped before
// the figures, with the reason in `error` (empty when the seam has already said it).
bool Calculate(const TripArgs& trip, const HeaderRecord& header, ConsoleSeam& seam, CalcEntry& entry,
               CalcWorking& working, std::string& error);
