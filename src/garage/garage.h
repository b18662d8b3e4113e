#pragma once

#include "store/calendar.h"
#include "store/fileio.h"
#include "store/records.h"
#include "trends/trendscore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The garage: the household's vehicles, each a data folder of its own (its Milebook.dbf, settings,
// Backups/ and lock, exactly as a single folder has them), listed by name in one small text file in the
// user's configuration folder. Plain C++, shared by the main window and milebook-cli.
//
// The list, as a person can read and edit it (UTF-8, one entry a line, fields split by a tab):
//     # comment lines and blank lines are skipped
//     vehicle<TAB>Civic<TAB>/home/ann/Milebook
//     vehicle<TAB>Golf<TAB>/home/ann/Milebook-Golf
//     last<TAB>Golf
// "last" names the vehicle opened at the next start. A list that breaks these rules is damaged: it is
// reported with the line at fault and never written over; the user may rebuild it from the vehicles that
// could be read (the damaged file is kept beside it).

inline constexpr const char* GarageFileName = "garage";
inline constexpr const char* GarageLockName = "garage.lock";
inline constexpr size_t MaxVehicleNameChars = 30;
inline constexpr size_t MaxGarageBytes = 1024 * 1024;

struct Vehicle {
    std::string name;   // UTF-8
    std::string folder; // absolute
};

struct Garage {
    std::vector<Vehicle> vehicles; // in the order they were added
    std::string last;              // a vehicle's name, or empty

    // The vehicle of that name: the exact name, else the only one that matches it as SameVehicleName does.
    const Vehicle* Find(std::string_view name) const;
    // The vehicle listed with exactly this folder text.
    const Vehicle* InFolder(std::string_view folder) const;
    // The vehicle whose folder is, on disk, the same folder as `folder` (RealFolder of both), whatever
    // links, "." or ".." either is written with.
    const Vehicle* SameFolder(std::string_view folder) const;
};

// True when two names are one to type: the same once both are case folded in full (so "Straße" and
// "STRASSE", "Škoda" and "škoda") and composed (NFC), so that an accent typed as one character or as two
// is the same.
bool SameVehicleName(std::string_view a, std::string_view b);

// True when a vehicle of the list has this name, as SameVehicleName compares: two such names would be one
// to type.
bool NameTaken(const Garage& garage, std::string_view name);

// Why a vehicle name cannot be used, or "" when it can: empty, longer than MaxVehicleNameChars characters,
// not UTF-8, holding a tab or another control character, or blank at either end.
std::string VehicleNameProblem(std::string_view name);

// Why a folder cannot be a vehicle's folder in the list, or "" when it can: not an absolute path, not
// UTF-8, or holding a tab, a line break or another control character (the list is one line a vehicle,
// split by tabs).
std::string VehicleFolderProblem(std::string_view folder);

// The list as text, and back. Parse returns "" or the first fault ("line 3: ..."), with `garage` holding
// every vehicle line that could be read up to the end of the file.
std::string GarageText(const Garage& garage);
std::string ParseGarage(std::string_view text, Garage& garage);

enum class GarageState {
    Missing,    // no list yet: the data folder the program was started on is the only vehicle
    Read,       // read and sound
    Damaged,    // read, and it breaks the rules: `problem` says where; `garage` holds what could be read
    Unreadable, // it exists and could not be read: `problem` says why
};

struct GarageLoad {
    GarageState state = GarageState::Missing;
    Garage garage;
    std::string problem;
};

// Where the list lives: $XDG_CONFIG_HOME/milebook, or ~/.config/milebook; "" when neither is set.
std::string GarageFolder();

// The list at `folder`/garage. Every call goes through `io`, so that a test can make any of them fail.
// A change is made under the lock file beside the list, on the list as it is on disk at that moment, and
// written as every whole file is replaced: under a fresh name, flushed, renamed, the folder flushed. Two
// programs changing the list at once therefore both keep their change.
//
// Every change of the list is a change set (ChangeSet) of the configuration folder: its intent record
// there (Milebook.Intent) is the commit point. A change that adds files elsewhere as well (a new
// vehicle's log, an import's logs) is one change set with the list, a copy of its record in each data
// folder. Load, and every change, first finishes a change whose record the folder holds.
class ChangeSet;

class GarageFile {
public:
    explicit GarageFile(std::string folder, FileIo& io = ProcessFileIo());
    ~GarageFile();
    GarageFile(GarageFile&& other) noexcept;
    GarageFile(const GarageFile&) = delete;
    GarageFile& operator=(const GarageFile&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& Folder() const { return folder_; }
    FileIo& Io() const { return io_; }
    // The list as it is once a change left unfinished has been finished (under the lock, where it can
    // be taken; else as it is on disk).
    GarageLoad Load() const;

    // Changes the list: `change` edits it and returns "" or why it refuses (nothing is then written).
    // A missing list starts from `first` (the folder the program runs on, as the first vehicle) when it is
    // given. Refused without writing when the list is damaged or unreadable. "" when the change is made
    // (Warning() then says what is left for the next load to finish, if anything), else what went wrong
    // (nothing has changed).
    using Change = std::function<std::string(Garage&)>;
    std::string Apply(const Change& change, const std::optional<Vehicle>& first = std::nullopt);

    // Puts `confirmed` in place of a damaged or unreadable list, the old file kept as garage.damaged
    // (replacing an older one), in one change. "" or what went wrong, as Apply.
    std::string Rebuild(const Garage& confirmed);

    // For a change of the list made together with other files: Lock takes the list's lock (kept until
    // Unlock or the end of this object) and finishes a change left unfinished; "" or why not. Then
    // StageChange stages the changed list in `set`, whose commit is the caller's: "" or why not.
    std::string Lock();
    void Unlock();
    std::string StageChange(ChangeSet& set, const Change& change, const std::optional<Vehicle>& first);

    // What the last change that was made left to finish ("" when it was finished).
    const std::string& Warning() const { return warning_; }

private:
    struct Held;
    std::string Commit(ChangeSet& set);
    GarageLoad Read() const;

    std::string folder_;
    std::string path_;
    FileIo& io_;
    std::unique_ptr<Held> held_;
    std::string warning_;
};

// The list's name for the vehicle a log's header names, or "Vehicle" when that cannot be a list name.
std::string LogVehicleName(const HeaderRecord& header);
// After the log in `folder` took a new name (in Setup): the list names that vehicle so too, so that the
// list, the vehicle strip and the next start agree, and the list's last vehicle follows. "" when renamed or
// when there is nothing to follow (no list, the folder not on it, the same name), else why the list keeps
// its name (another vehicle has it, the list cannot be written); nothing is changed then.
std::string FollowLogRename(GarageFile& garage, const std::string& folder, const std::string& name);
// The user declined to create the log of the vehicle switched to (`declined`): the list's last vehicle is
// again the one in `backTo`, and a vehicle just added whose log is not there comes off the list, so that
// the next start does not land on the prompt again. "" when done or when nothing is to change, else why
// the list could not be changed.
std::string BackOutSwitch(GarageFile& garage, const Vehicle& declined, bool added, const std::string& backTo);
// Gives a log's header the list's name of its vehicle, as the header holds it; a name with a character
// the header cannot store leaves the header's name as it is.
void NameLog(HeaderRecord& header, std::string_view name);

// What the vehicle list of the window and of `milebook-cli vehicles` shows of one vehicle.
enum class VehicleStatus {
    Present,    // its Milebook.dbf was read
    NoDatabase, // its folder exists, without a Milebook.dbf
    Missing,    // its folder is gone
    Unreadable, // its Milebook.dbf could not be read: `problem` says why
};

struct VehicleSummary {
    VehicleStatus status = VehicleStatus::Missing;
    std::string problem;
    int records = 0;
    // Only with the figures (SummariseVehicle with figures = true):
    DateWord firstDate = 0; // 0 when no fill-up has a date
    DateWord lastDate = 0;
    double miles = 0;
    double litres = 0;
    double cost = 0;
    double milesPerGallon = 0; // over every usable fill-up, as the averages work it out; 0 without one
};

// Reads the vehicle's database without its lock (also while another program has it open) and writes
// nothing. Without `figures` only the header is read (the record count), as the switch list needs.
VehicleSummary SummariseVehicle(const Vehicle& vehicle, bool figures);

// True when another program has the vehicle's log open (holds its lock): switching to it would only be
// refused.
bool VehicleInUse(const Vehicle& vehicle);

// "Missing", "No database", the record count ("1 record", "250 records") or "Unreadable".
std::string VehicleStatusText(const VehicleSummary& summary);

// `folder` as an absolute path without "." or ".." parts and without a trailing slash.
std::string AbsoluteFolder(const std::string& folder);

// Where `folder` really is: the part of it that exists with its links, "." and ".." resolved, the rest
// appended without "." or ".." parts. The same for every way of writing one folder.
std::string RealFolder(const std::string& folder);

// A folder for a new vehicle: "Milebook-NAME" beside `besideFolder` (the first vehicle's folder), with
// every character of the name that is not a letter, a digit, '-' or '_' written as '_'; "-2", "-3", ...
// appended while that name is taken by a file, a folder that is not empty, or the folder of a vehicle of
// `garage` (which may be missing or empty, and is still that vehicle's).
std::string NewVehicleFolder(const std::string& besideFolder, std::string_view name,
                             const Garage& garage = {});

// Every vehicle's trends over `range`, read as SummariseVehicle reads them, put together in the garage's
// order. A vehicle without a readable database stays in with nothing in it, and `notes` says why
// ("Golf: Missing"). False when a database could not be read whole (said in `notes`).
bool ReadHousehold(const Garage& garage, TrendsRange range, Household& household,
                   std::vector<std::string>& notes);
