/*
 * Splits an import file by the vehicles it names and puts each one's rows into that vehicle's own
 * log, as a single change. Plan matches the names to the vehicle list, picks a folder for each and
 * checks the rows against the log there; Write then stages the logs and the list in one ChangeSet
 * and commits it. Both work on vehicles_ and open_, matched by index, so Write needs a Plan that
 * succeeded: a failed one leaves error_ set, and Refused then stops Write. A log the program
 * already has open is handed over with Adopt before Plan.
 */
#include "garage/garageimport.h"

#include "garage/newvehicle.h"
#include "store/changeset.h"
#include "store/datasets.h"
#include "store/replace.h"
#include "store/safetext.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// Links are followed, so a link that leads nowhere counts as absent, as does a path that stat
// cannot reach.
bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

AllVehiclesImport::AllVehiclesImport(GarageFile& garage, std::string firstFolder, Seam& seam)
    : garage_(garage), firstFolder_(std::move(firstFolder)), seam_(seam) {}

// Only the pointer is kept, so db must outlive this object. Plan compares the folder as text, so
// it has to be written just as the vehicle list writes it.
void AllVehiclesImport::Adopt(Database& db, const std::string& folder) {
    adopted_ = &db;
    adoptedFolder_ = folder;
}

AllVehiclesImport::~AllVehiclesImport() {
    // The adopted log has a null entry here, which is why it stays open for its owner.
    for (const std::unique_ptr<Database>& db : databases_) {
        if (db && db->IsOpen()) {
            db->CloseFile();
        }
    }
}

bool AllVehiclesImport::Refused() const {
    for (const VehicleImport& v : vehicles_) {
        if (v.plan.Refused()) {
            return true;
        }
    }
    return !error_.empty();
}

bool AllVehiclesImport::Plan(const std::string& path, const ImportOptions& options) {
    path_ = path;
    options_ = options;
    error_.clear();
    question_ = ImportQuestion::None;
    questionPlan_ = {};
    // These three go together: open_ points into databases_, and both share their index with
    // vehicles_. Clearing them lets Plan run again, for example once a question has been answered.
    vehicles_.clear();
    databases_.clear();
    open_.clear();
    firstVehicle_.reset();
    if (!options.vehicle.empty()) {
        error_ = "all vehicles are taken; a vehicle name cannot be given as well";
        return false;
    }
    std::string bytes;
    if (!ReadImportFile(path, bytes, error_)) {
        return false;
    }
    // A first pass over the whole file, made only to learn which vehicles it names; the rows that
    // get written come from a plan of each vehicle further down.
    ImportPlan probe = PlanImport(bytes, options);
    std::vector<std::string> names;
    for (const auto& entry : probe.vehicles) {
        names.push_back(entry.first);
    }
    // A file of one vehicle may give its name without a list of vehicles.
    if (names.empty() && !probe.vehicle.empty()) {
        names.push_back(probe.vehicle);
    }
    // The question of which vehicle to take is no obstacle here, since every one is taken and each
    // later plan names its own. Any other fault of the file ends the planning.
    if (!probe.fileError.empty() && probe.question != ImportQuestion::Vehicle) {
        error_ = probe.fileError;
        question_ = probe.question;
        questionPlan_ = std::move(probe);
        return false;
    }
    if (names.empty()) {
        error_ = "the file names no vehicle; import it into one vehicle instead";
        return false;
    }
    for (const std::string& name : names) {
        if (const std::string why = VehicleNameProblem(name); !why.empty()) {
            error_ =
                "the file's vehicle \"" + EscapedCut(name, 60) + "\" cannot be a vehicle of the list: " + why;
            return false;
        }
    }

    const GarageLoad load = garage_.Load();
    if (load.state == GarageState::Damaged || load.state == GarageState::Unreadable) {
        error_ = load.problem;
        return false;
    }
    Garage garage = load.garage;
    // With no list yet, the folder the program runs on is the first vehicle: listed under its log's
    // vehicle name, or, when its log is empty, given the file's first vehicle.
    std::string base = garage.vehicles.empty() ? firstFolder_ : garage.vehicles.front().folder;
    // Set when the first folder's log has no records. The first name that is not listed takes that
    // folder and clears this, so a second such name gets a new folder.
    std::optional<std::string> emptyFirst;
    if (load.state == GarageState::Missing && Exists(firstFolder_ + "/" + DatabaseFileName)) {
        Database probeDb(firstFolder_, seam_);
        if (!probeDb.OpenForReading()) {
            error_ = "the log in " + firstFolder_ + " cannot be read";
            return false;
        }
        if (probeDb.LastRecordNumber() == 0) {
            emptyFirst = firstFolder_;
        } else {
            firstVehicle_ = Vehicle{LogVehicleName(probeDb.Header), firstFolder_};
            // Added to the local copy only, so that Find can match the file's names to it. The
            // vehicle still counts as not listed, because the list itself has yet to be written.
            garage.vehicles.push_back(*firstVehicle_);
        }
        probeDb.CloseFile();
        if (const std::string why = VehicleFolderProblem(firstFolder_); !why.empty()) {
            error_ = "the folder the program runs on cannot be listed as the first vehicle: " + why;
            return false;
        }
    }

    // The folders already given: the listed ones, and those of the new vehicles as they are planned, so
    // that two names of one folder name ("Golf GTI", "Golf/GTI") each get a folder of their own.
    Garage taken = garage;
    for (const std::string& name : names) {
        VehicleImport v;
        const Vehicle* listed = garage.Find(name);
        // The list's spelling wins: a file's "golf" that matches the listed "Golf" is shown and
        // written as "Golf".
        v.name = listed != nullptr ? listed->name : name;
        v.listed = listed != nullptr && (load.state == GarageState::Read);
        if (listed != nullptr) {
            v.folder = listed->folder;
        } else if (emptyFirst) {
            v.folder = *emptyFirst;
            emptyFirst.reset();
        } else {
            v.folder = NewVehicleFolder(base, name, taken);
            taken.vehicles.push_back({name, v.folder});
        }
        if (const std::string why = VehicleFolderProblem(v.folder); !why.empty()) {
            error_ = v.name + ": its folder cannot be listed: " + why;
            return false;
        }
        // Only a new vehicle may lack its folder, which Write then makes. A listed one that is
        // gone stops the import instead of being started afresh.
        if (listed != nullptr && !IsFolder(v.folder)) {
            error_ = v.name + ": its folder " + v.folder + " is missing";
            return false;
        }
        ImportOptions mine = options;
        // The rows are picked by the file's own spelling, which can differ from v.name.
        mine.vehicle = name;
        v.hasDatabase = Exists(v.folder + "/" + DatabaseFileName);
        const bool inUse = adopted_ != nullptr && v.folder == adoptedFolder_;
        // The null entry keeps the indexes in step when the adopted log is used.
        databases_.push_back(inUse ? nullptr : std::make_unique<Database>(v.folder, seam_));
        open_.push_back(inUse ? adopted_ : databases_.back().get());
        if (inUse) {
            v.hasDatabase = true;
            v.plan = PlanImportFile(*adopted_, path, mine);
        } else if (v.hasDatabase) {
            Database& db = *databases_.back();
            db.OpenDatabase();
            if (!db.IsOpen()) {
                error_ = v.name + ": its database in " + v.folder + " cannot be opened";
                return false;
            }
            v.plan = PlanImportFile(db, path, mine);
        } else {
            // There is no log to compare with, so the bytes already read are planned against an
            // empty one.
            v.plan = PlanImport(bytes, mine);
            SkipDuplicates(v.plan, {});
        }
        if (!v.plan.fileError.empty()) {
            error_ = v.name + ": " + v.plan.fileError;
            question_ = v.plan.question;
            questionPlan_ = std::move(v.plan);
            if (questionPlan_.vehicle.empty()) {
                questionPlan_.vehicle = name; // whose rows a question's figures are worked out on
            }
            return false;
        }
        // A copy is named only where an existing log will be written over. The callback also sets
        // copyTime, which Write hands to keepCopy_, so that the summary and the staged copy go by
        // the same time.
        if (nameCopy_ && v.hasDatabase && !v.plan.Refused() && !v.plan.rows.empty()) {
            v.copy = nameCopy_(*open_.back(), v.copyTime);
        }
        vehicles_.push_back(std::move(v));
    }
    // The vehicles to list: the first folder (when the list is new) and every vehicle not listed yet.
    return true;
}

bool AllVehiclesImport::Write() {
    if (Refused()) {
        return false;
    }
    warning_.clear();
    written_.clear();
    FileIo& io = garage_.Io();
    std::vector<Vehicle> toList;
    for (const VehicleImport& v : vehicles_) {
        if (!v.listed) {
            toList.push_back({v.name, v.folder});
        }
    }
    // The change's own folder: the list's when the list changes, else the first log written.
    std::string home = toList.empty() ? std::string() : garage_.Folder();
    for (const VehicleImport& v : vehicles_) {
        // A vehicle without a log gets one even when it has no rows; one with a log and no new
        // rows is left alone. The staging loop below skips by the same test.
        if (home.empty() && (!v.hasDatabase || !v.plan.rows.empty())) {
            home = v.folder;
        }
    }
    if (home.empty()) {
        return true; // nothing new anywhere
    }
    if (!toList.empty()) {
        if (error_ = garage_.Lock(); !error_.empty()) {
            return false;
        }
    }
    // Declared before the change set and the folder locks, so it is destroyed after them: the list
    // stays locked until both are gone, on every way out.
    struct Unlocker {
        GarageFile& list;
        ~Unlocker() { list.Unlock(); }
    } unlocker{garage_};

    ChangeSet set(io, home);
    // Every folder's lock from the staging of its log until the change is made.
    std::vector<std::unique_ptr<Database::LockHold>> holds;
    FileFailure failure;
    // Every failure before the commit leaves through here. The adopted log is opened again if
    // staging closed it. A failure that was recorded becomes the error text; otherwise error_
    // stays as the caller set it.
    auto fail = [&]() {
        set.Abandon();
        if (adopted_ != nullptr && !adopted_->IsOpen()) {
            adopted_->OpenDatabase();
        }
        if (failure.Failed()) {
            std::string reason = failure.Reason();
            if (reason.ends_with(".")) {
                reason.pop_back();
            }
            error_ = reason + "; nothing has been imported";
        }
        return false;
    };
    const DateWord today = DateWordOf(seam_.Today());
    for (size_t i = 0; i < vehicles_.size(); ++i) {
        VehicleImport& v = vehicles_[i];
        Database& db = *open_[i];
        if (v.hasDatabase && v.plan.rows.empty()) {
            continue;
        }
        if (!v.hasDatabase) {
            struct stat st {};
            // Only ENOENT means that the folder has to be made. Any other error says nothing about
            // what is there, so it ends the import.
            if (io.Stat(v.folder.c_str(), &st) != 0) {
                if (errno != ENOENT) {
                    failure.Set("cannot look at", v.folder, errno);
                    return fail();
                }
                if (!set.MakeFolder(v.folder, failure)) {
                    return fail();
                }
            } else if (!S_ISDIR(st.st_mode)) {
                failure.Set("cannot make the folder", v.folder, "it is a file");
                return fail();
            }
        }
        // Taken before anything is staged in the folder and held until Write returns.
        holds.push_back(std::make_unique<Database::LockHold>(db));
        if (!holds.back()->Held()) {
            return fail(); // said through the seam
        }
        if (v.hasDatabase) {
            if (!StageImport(db, v.plan, set, failure, keepCopy_ ? keepCopy_(db, v.copyTime) : AlsoStage{})) {
                return fail();
            }
        } else {
            // Plan saw no log here, but that was before the lock was held. A change left
            // unfinished may itself bring a log, so it is finished first and the look comes after.
            // Lstat also finds a link that leads nowhere, which Exists passes over.
            const PendingChange pending = FinishPendingChange(io, v.folder);
            struct stat st {};
            if (!pending.finished || io.Lstat((v.folder + "/" + DatabaseFileName).c_str(), &st) == 0) {
                error_ = v.name + ": " + v.folder + " has changed meanwhile; nothing has been imported";
                return fail();
            }
            HeaderRecord header = HeaderRecord::Defaults();
            NameLog(header, v.name);
            // Plan leaves this at 0; the caller can set it through Vehicles() before Write.
            if (v.tankSize > 0) {
                header.SetTankSize(v.tankSize);
            }
            const ImportPlan& plan = v.plan;
            if (!StageNewLog(
                    set, v.folder, header, static_cast<long long>(plan.rows.size()),
                    [&plan, today](long long n, uint8_t* out) {
                        plan.rows.Fill(static_cast<size_t>(n), out, today);
                    },
                    failure)) {
                return fail();
            }
        }
        set.AlsoRecordIn(v.folder);
    }
    if (!toList.empty()) {
        // A list still not written starts with the folder the program runs on, as Plan named it.
        error_ = garage_.StageChange(
            set,
            [&toList](Garage& garage) -> std::string {
                // The folder is compared before the name, because a first vehicle put in by
                // StageChange matches on both. With a new list and "Civic" as the first vehicle,
                // toList holds Civic and Golf: Civic is skipped by its folder and Golf is added.
                // Testing the name first would refuse Civic. A name held by another folder means
                // the list changed after Plan.
                for (const Vehicle& v : toList) {
                    if (garage.SameFolder(v.folder) != nullptr) {
                        continue;
                    }
                    if (NameTaken(garage, v.name)) {
                        return "the vehicle list has changed meanwhile (" + v.name + "); nothing imported";
                    }
                    garage.vehicles.push_back(v);
                }
                return {};
            },
            firstVehicle_);
        if (!error_.empty()) {
            return fail();
        }
    }
    const ChangeEnd end = set.Commit(failure);
    if (!end.Made()) {
        return fail();
    }
    // The commit point is behind: every vehicle's rows are in.
    size_t rows = 0;
    for (VehicleImport& v : vehicles_) {
        // From here on Summary no longer marks the vehicle as new.
        v.listed = true;
        v.hasDatabase = true;
        if (!v.plan.rows.empty()) {
            written_.push_back(v.name);
            rows += v.plan.rows.size();
        }
    }
    const std::string done = std::to_string(rows) + " records have been imported";
    // An end in doubt is reported as an error although Made() held, so Written() is already filled
    // by then.
    if (end.inDoubt) {
        error_ = UnfinishedText(done, end);
        return false;
    }
    if (end.kind == ChangeEnd::Kind::DoneWithWarning) {
        warning_ = UnfinishedText(done, end);
    }
    if (adopted_ != nullptr) {
        adopted_->NoteChanges(); // so that the end of the run keeps a dated copy
        adopted_->ReopenAfterChange(done);
    }
    seam_.ShowInfo(std::to_string(rows) + " Records Imported.", 0);
    return true;
}

// Reads what Plan left in vehicles_. Names and folders are escaped because they come from the file
// and the list as free text.
std::string AllVehiclesImport::Summary(const SummaryNumbers& numbers) const {
    std::string text;
    for (const VehicleImport& v : vehicles_) {
        text += (text.empty() ? "" : "\n") + EscapedText(v.name) + (v.listed ? "" : " (a new vehicle)") +
                ", in " + EscapedText(v.folder) + ":\n" + ImportSummary(v.plan, 5, numbers);
        if (!v.copy.empty()) {
            text += std::string(
                        "To undo this import later: Restore in this vehicle's backup window, and choose ") +
                    DatedFolderName + "/" + v.copy + " (the log as it is now).\n";
        }
    }
    return text;
}
