/*
 * Adds a vehicle, together with a fresh log when its folder has none, by staging everything in one
 * ChangeSet and committing it once. AddNewVehicle first checks the names and folders without a
 * lock, then takes the list's lock and, when a log has to be made, the folder's lock too.
 * StageNewLog writes the new log through the same set. The checks against the list run a second
 * time while the list change is staged, because the list may have changed in between.
 */
#include "garage/newvehicle.h"

#include "store/changeset.h"
#include "store/datasets.h"
#include "store/fileio.h"
#include "store/replace.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <vector>

bool StageNewLog(ChangeSet& set, const std::string& folder, HeaderRecord header, long long records,
                 const std::function<void(long long, uint8_t*)>& fill, FileFailure& failure) {
    const std::string path = folder + "/" + DatabaseFileName;
    const int fd = set.Stage(path, failure);
    if (fd < 0) {
        return false;
    }
    // The header takes up a record's place of its own and is counted, so a log with no records has
    // a count of 1. The caller keeps `records` at 65534 or less, since the count is narrowed to 16
    // bits.
    header.SetRecordCount(static_cast<uint16_t>(1 + records));
    // A chunk of records at a time into one buffer, each chunk written whole.
    std::vector<uint8_t> chunk(static_cast<size_t>(ChunkRecords) * RecordSize);
    // The header fills the first slot of the first chunk, so that chunk holds ChunkRecords - 1
    // records and later ones hold ChunkRecords.
    std::copy(header.Data(), header.Data() + RecordSize, chunk.begin());
    size_t used = RecordSize;
    for (long long n = 0; n < records; ++n) {
        // A full chunk is written only when another record is waiting. The last write below
        // therefore has at least one record in it, or the header alone when `records` is 0. The
        // equality test is enough because the buffer's size is a whole multiple of RecordSize.
        if (used == chunk.size()) {
            if (!WriteOut(set.Io(), fd, chunk.data(), used, path, failure)) {
                return false;
            }
            used = 0;
        }
        // The buffer is used again for each chunk. Without this a record would keep bytes of an
        // earlier one wherever `fill` sets nothing.
        std::fill(chunk.begin() + static_cast<long>(used),
                  chunk.begin() + static_cast<long>(used + RecordSize), uint8_t{0});
        // Not reached when `records` is 0, which is why AddNewVehicle may pass an empty function;
        // calling one would throw.
        fill(n, chunk.data() + used);
        used += RecordSize;
    }
    return WriteOut(set.Io(), fd, chunk.data(), used, path, failure);
}

NewVehicleOutcome AddNewVehicle(GarageFile& list, const Vehicle& vehicle, double tankSize,
                                const std::optional<Vehicle>& first, Seam& seam, const Units& units) {
    NewVehicleOutcome out;
    if (const std::string why = VehicleNameProblem(vehicle.name); !why.empty()) {
        out.error = why;
        return out;
    }
    if (const std::string why = VehicleFolderProblem(vehicle.folder); !why.empty()) {
        out.error = "the data folder cannot be listed: " + why;
        return out;
    }
    // When both are the same folder, `first` is left out, or a new list would start with that
    // folder in it twice.
    const bool listFirst = first && RealFolder(first->folder) != RealFolder(vehicle.folder);
    if (listFirst) {
        if (const std::string why = VehicleFolderProblem(first->folder); !why.empty()) {
            out.error = "the folder this runs on cannot be listed as the first vehicle: " + why;
            return out;
        }
    }
    // Checked before anything is made; checked again under the list's lock when it is staged.
    auto refusal = [&vehicle](const Garage& garage) -> std::string {
        if (NameTaken(garage, vehicle.name)) {
            return "the vehicle list already has a vehicle named " + vehicle.name;
        }
        if (const Vehicle* other = garage.SameFolder(vehicle.folder)) {
            return vehicle.folder + " is already the folder of " + other->name;
        }
        return {};
    };
    const GarageLoad load = list.Load();
    if (load.state == GarageState::Damaged || load.state == GarageState::Unreadable) {
        out.error = load.problem + "; nothing has been changed";
        return out;
    }
    Garage listed = load.garage;
    // The list is judged as it would be once written: with no list yet, a new vehicle with the
    // name of `first` is refused here already.
    if (load.state == GarageState::Missing && listFirst) {
        listed.vehicles.push_back(*first);
    }
    if (out.error = refusal(listed); !out.error.empty()) {
        return out;
    }

    FileIo& io = list.Io();
    // Taken before `unlocker` exists, so that a lock that was refused is not released on return.
    if (out.error = list.Lock(); !out.error.empty()) {
        return out;
    }
    auto failed = [&out](const FileFailure& failure) {
        // The full stop goes because the reason is carried on with a semicolon.
        std::string reason = failure.Reason();
        if (reason.ends_with(".")) {
            reason.pop_back();
        }
        out.error = reason + "; nothing has been changed";
        return out;
    };
    // The list's lock, until the change set below is made or taken away.
    struct Unlocker {
        GarageFile& list;
        ~Unlocker() { list.Unlock(); }
    } unlocker{list};
    // Declared after `unlocker` and so destroyed before it: the list's lock outlasts the change
    // set on every way out.
    ChangeSet set(io, list.Folder());
    FileFailure failure;
    struct stat st {};
    if (io.Stat(vehicle.folder.c_str(), &st) != 0) {
        // Only a folder that is missing is made. Any other failure, such as no permission to look,
        // is reported.
        if (errno != ENOENT) {
            failure.Set("cannot look at", vehicle.folder, errno);
            return failed(failure);
        }
        if (!set.MakeFolder(vehicle.folder, failure)) {
            return failed(failure);
        }
    } else if (!S_ISDIR(st.st_mode)) {
        out.error = vehicle.folder + " is not a folder";
        return out;
    }
    // A folder that holds a log already is listed as it is; a new one gets a log of the vehicle's name,
    // under the folder's lock from before the log is looked for until the change is made (a change left
    // unfinished there is finished first).
    const std::string log = vehicle.folder + "/" + DatabaseFileName;
    Database db(vehicle.folder, seam);
    db.SetFileIo(&io);
    std::optional<Database::LockHold> hold;
    if (io.Lstat(log.c_str(), &st) != 0) {
        hold.emplace(db);
        if (!hold->Held()) {
            // `error` stays empty here, and TVehiclesForm::NewBtnClick then shows no second box.
            return out; // said through the seam
        }
        if (const PendingChange pending = FinishPendingChange(io, vehicle.folder); !pending.finished) {
            std::string remains = pending.remains;
            if (remains.ends_with(".")) {
                remains.pop_back();
            }
            out.error = "the last change to " + vehicle.folder + " is not finished yet (" + remains +
                        "); nothing has been changed";
            return out;
        }
    }
    // Looked for again now that the lock is held: another run, or the change just finished, may
    // have put a log there since the first look. If so, that log is kept and no new one is staged.
    if (hold && io.Lstat(log.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            failure.Set("cannot look at", log, errno);
            return failed(failure);
        }
        HeaderRecord header = HeaderRecord::Defaults();
        NameLog(header, vehicle.name);
        SetUnits(header, units);
        SetLimits(header, DefaultLimits(units.fuel, units.economy));
        // A size of 0 leaves the one that HeaderRecord::Defaults gave.
        if (tankSize > 0) {
            header.SetTankSize(tankSize);
        }
        if (!StageNewLog(set, vehicle.folder, header, 0, {}, failure)) {
            set.Abandon();
            return failed(failure);
        }
        set.AlsoRecordIn(vehicle.folder);
        out.newLog = true;
    }
    // `refusal` runs again on the list as it stands under the lock, so a name or folder added
    // since the Load above is still caught.
    out.error = list.StageChange(
        set,
        [&](Garage& garage) -> std::string {
            if (const std::string refused = refusal(garage); !refused.empty()) {
                return refused;
            }
            garage.vehicles.push_back(vehicle);
            return {};
        },
        listFirst ? first : std::nullopt);
    if (!out.error.empty()) {
        set.Abandon();
        // Set when the log was staged, and taken back because that log goes with the abandoned
        // change.
        out.newLog = false;
        return out;
    }
    const ChangeEnd end = set.Commit(failure);
    if (!end.Made()) {
        out.newLog = false;
        return failed(failure);
    }
    if (end.inDoubt) {
        out.error = UnfinishedText("the vehicle has been added", end);
        return out;
    }
    out.added = true;
    if (end.kind == ChangeEnd::Kind::DoneWithWarning) {
        out.error = "the vehicle has been added, but " + end.remains +
                    (end.pending ? " It will be finished when the vehicle list is next read or " +
                                       vehicle.folder + " next opened."
                                 : "");
    }
    return out;
}
