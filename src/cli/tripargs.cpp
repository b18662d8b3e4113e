/*
 * Carries the three numbers of a fill-up from the command line to the calculator. CLI11 writes the
 * texts and flags into TripArgs while it parses; Calculate then checks them, copies them into a
 * CalcEntry and runs ApplyTrip on it.
 */
#include "cli/tripargs.h"

#include "calc/calccore.h"
#include "cli/consoleseam.h"
#include "cli/typedvalues.h"

#include <CLI/CLI.hpp>

void AddTripArgs(CLI::App* command, TripArgs& trip) {
    command->add_option("DIST", trip.distance, "trip distance, in miles (or kilometres with --km)")
        ->required();
    command->add_option("FUEL", trip.fuel, "fuel used, in litres (or the gallons the settings name)")
        ->required();
    command
        ->add_option("COST", trip.cost,
                     "fuel cost: the total (or per litre, or per gallon, with --per-litre)")
        ->required();
    command->add_flag("--km", trip.km, "the distance is in kilometres");
    command->add_flag("--per-litre", trip.perLitre, "the cost is the price per litre");
}

bool Calculate(const TripArgs& trip, const HeaderRecord& header, ConsoleSeam& seam, CalcEntry& entry,
               CalcWorking& working, std::string& error) {
    // The checks stop at the first bad number, so `error` is about one field and `entry` is still
    // untouched.
    if (!TypedAmount("distance", trip.distance, error) || !TypedAmount("fuel", trip.fuel, error) ||
        !TypedAmount("cost", trip.cost, error)) {
        return false;
    }
    entry.distanceText = trip.distance;
    entry.fuelText = trip.fuel;
    entry.costText = trip.cost;
    entry.distUnit = trip.km ? 1 : 0;
    entry.costMode = trip.perLitre ? 1 : 0;
    const ApplyOutcome outcome = ApplyTrip(entry, working, header, seam);
    // Shown before the result is looked at, so an Apply that stopped early has its warnings shown
    // too.
    ShowWarnings(outcome, seam);
    return outcome.complete;
}
