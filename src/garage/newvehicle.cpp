#include "garage/newvehicle.h"

#include "store/datasets.h"
#include "store/fileio.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Unchanged(const struct stat& was, const struct stat& now) {
    return was.st_dev == now.st_dev && was.st_ino == now.st_ino && was.st_size == now.st_size &&
           was.st_mtim.tv_sec == now.st_mtim.tv_sec && was.st_mtim.tv_nsec == now.st_mtim.tv_nsec;
}

// What the run made, so that a run that cannot list the vehicle can take it away again.
struct Made {
    std::string folder;
    bool folderMade = false;
    bool logMade = false;
    std::optional<struct stat> log; // the log as this run last left it

    void NoteLog() {
        struct stat st {};
        if (stat((folder + "/" + DatabaseFileName).c_str(), &st) == 0) {
            log = st;
        }
    }

    // Takes away what is still as this run left it; "" or what stays, for the message.
    std::string Undo() const {
        std::string stays;
        const std::string path = folder + "/" + DatabaseFileName;
        if (logMade) {
            struct stat st {};
            const bool same = log && lstat(path.c_str(), &st) == 0 && Unchanged(*log, st);
            if (!same || ProcessFileIo().Unlink(path.c_str()) != 0) {
                stays = "its new database " + path;
            }
        }
        // rmdir takes only an empty folder: one that something else has put a file in since stays.
        if (folderMade && rmdir(folder.c_str()) != 0) {
            stays += (stays.empty() ? "its new folder " : " in its new folder ") + folder;
        }
        return stays;
    }
};

// The error, then what happened to what the run made.
std::string Outcome(const std::string& error, const Made& made, const Vehicle& vehicle) {
    if (!made.folderMade && !made.logMade) {
        return error;
    }
    const std::string stays = made.Undo();
    if (stays.empty()) {
        return error + "; " + vehicle.name + " has not been added, and the " +
               (made.folderMade ? "folder" : "database") + " made for it has been taken away again";
    }
    return error + "; " + vehicle.name + " has not been added; " + stays +
           " stays: to list it as it is, add the vehicle again with the folder " + vehicle.folder;
}

} // namespace

NewVehicleOutcome AddNewVehicle(GarageFile& list, const Vehicle& vehicle, double tankSize,
                                const std::optional<Vehicle>& first, Seam& seam) {
    NewVehicleOutcome out;
    if (const std::string why = VehicleNameProblem(vehicle.name); !why.empty()) {
        out.error = why;
        return out;
    }
    if (const std::string why = VehicleFolderProblem(vehicle.folder); !why.empty()) {
        out.error = "the data folder cannot be listed: " + why;
        return out;
    }
    const bool listFirst = first && RealFolder(first->folder) != RealFolder(vehicle.folder);
    if (listFirst) {
        if (const std::string why = VehicleFolderProblem(first->folder); !why.empty()) {
            out.error = "the folder this runs on cannot be listed as the first vehicle: " + why;
            return out;
        }
    }
    // Checked before anything is made; checked again under the list's lock when it is written.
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
    if (load.state == GarageState::Missing && listFirst) {
        listed.vehicles.push_back(*first);
    }
    if (out.error = refusal(listed); !out.error.empty()) {
        return out;
    }

    Made made;
    made.folder = vehicle.folder;
    struct stat st {};
    made.folderMade = stat(vehicle.folder.c_str(), &st) != 0 && errno == ENOENT;
    if (const int error = MakeVehicleFolder(vehicle.folder); error != 0) {
        made.folderMade = false;
        out.error = error == ENOTDIR ? vehicle.folder + " is not a folder"
                                     : "cannot make the folder " + vehicle.folder + ": " + ErrorText(error);
        return out;
    }
    // A folder that holds a log already is listed as it is; a new one gets a log of the vehicle's name.
    if (stat((vehicle.folder + "/" + DatabaseFileName).c_str(), &st) != 0) {
        Database db(vehicle.folder, seam);
        bool ok = db.CreateDatabase();
        made.logMade = ok;
        made.NoteLog();
        if (ok) {
            db.OpenDatabase();
            ok = db.IsOpen();
        }
        if (ok) {
            NameLog(db.Header, vehicle.name);
            if (tankSize > 0) {
                db.Header.SetTankSize(tankSize);
            }
            db.CloseDatabase();
            ok = db.IoOk;
            made.NoteLog();
        }
        if (!ok) {
            // Said by the log itself.
            out.error =
                Outcome("the new database in " + vehicle.folder + " could not be made whole", made, vehicle);
            return out;
        }
        out.newLog = true;
    }

    const std::string error = list.Apply(
        [&](Garage& garage) -> std::string {
            if (const std::string refused = refusal(garage); !refused.empty()) {
                return refused;
            }
            garage.vehicles.push_back(vehicle);
            return {};
        },
        listFirst ? first : std::nullopt);
    if (error.empty()) {
        out.added = true;
        return out;
    }
    // A write that failed after its rename has listed the vehicle: it stays, with its folder and log,
    // and the error is only a warning. A list that cannot be read now cannot say: nothing is taken away.
    const GarageLoad after = list.Load();
    const Vehicle* now = after.garage.SameFolder(vehicle.folder);
    if (now != nullptr && now->name == vehicle.name) {
        out.added = true;
        out.error = error;
        return out;
    }
    if (after.state == GarageState::Unreadable) {
        out.error = error + "; " + vehicle.name + " may not be listed; its folder " + vehicle.folder +
                    " stays as it is";
        return out;
    }
    out.error = Outcome(error, made, vehicle);
    out.newLog = out.newLog && stat((vehicle.folder + "/" + DatabaseFileName).c_str(), &st) == 0;
    return out;
}
