#pragma once

#include "garage/garage.h"

#include <optional>
#include <string>

class Seam;

// Adding a vehicle to the list with its data folder: the folder made when missing, a log of the vehicle's
// name made when the folder holds none, then the vehicle listed. The list is the commit point: when it
// cannot be written, what this run made (the folder, the log) is taken away again, each only while it is
// still as the run left it, so that trying again is a run like any other.

struct NewVehicleOutcome {
    bool added = false;
    bool newLog = false; // the vehicle's Milebook.dbf was made by this run (and, when not added, still stays)
    // Why it was not added, when the seam has not said it already; what stays behind is named in it.
    std::string error;
};

// `vehicle.folder` is absolute. `first` is the vehicle the list starts with when it is not written yet.
// The log is made and reported through `seam`.
NewVehicleOutcome AddNewVehicle(GarageFile& list, const Vehicle& vehicle, double tankSize,
                                const std::optional<Vehicle>& first, Seam& seam);
