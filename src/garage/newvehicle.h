#pragma once

#include "garage/garage.h"
#include "store/units.h"

#include <functional>
#include <optional>
#include <string>

class ChangeSet;
class FileFailure;
class Seam;

// Adding a vehicle to the list with its data folder: the folder made when missing, a log of the vehicle's
// name made when the folder holds none, and the vehicle listed, all one change (ChangeSet) of the list's
// folder. Its commit point is the intent record in the list's folder; a copy of it in the vehicle's
// folder makes whoever opens that folder first finish the change too. Before it a failure leaves no
// folder and no log of this run's making; after it the vehicle is added.

struct NewVehicleOutcome {
    bool added = false;
    bool newLog = false; // the vehicle's Milebook.dbf was made by this run
    // Why it was not added (nothing has changed then), or, when added, what is left for the next read of
    // the list or open of the folder to finish (a warning).
    std::string error;
};

// `vehicle.folder` is absolute. `first` is the vehicle the list starts with when it is not written yet.
// A new log takes `units` with the limits a log of them starts with, and `tankSize` (litres, 0 for the
// usual tank). Every file call goes through the list's FileIo; `seam` is for the log's own messages.
NewVehicleOutcome AddNewVehicle(GarageFile& list, const Vehicle& vehicle, double tankSize,
                                const std::optional<Vehicle>& first, Seam& seam, const Units& units = {});

// Stages, in `set`, a new Milebook.dbf for `folder` (which holds none): `header`, its count set to
// 1 + `records`, then the records that `fill` writes, one at a time, into a record's bytes. False when a
// call failed (`failure` says which).
bool StageNewLog(ChangeSet& set, const std::string& folder, HeaderRecord header, long long records,
                 const std::function<void(long long, uint8_t*)>& fill, FileFailure& failure);
