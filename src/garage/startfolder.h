#pragma once

#include "garage/garage.h"

#include <string>
#include <vector>

// Which data folder a start works on when it is not named. The window is started by its desktop entry on
// ~/Milebook with --last-vehicle: the vehicle of the list used last, else ~/Milebook. milebook-cli, given
// no folder, first takes a Milebook.dbf in the working directory and otherwise goes the window's way, so
// that a shell finds the log the window shows.

inline constexpr const char* HomeDataFolderName = "Milebook";

// ~/Milebook, the folder the desktop entry starts the window on; "" when HOME is not an absolute path.
std::string HomeDataFolder();

// The vehicle a start with --last-vehicle opens: the list's vehicle used last, when the list was read
// whole and that vehicle's folder is there; nullptr otherwise (the folder named on the line is then used).
const Vehicle* LastVehicleToOpen(const GarageLoad& load);

enum class FolderSource {
    WorkingDirectory, // it holds a Milebook.dbf (or a Milebook.Bak)
    LastVehicle,      // the vehicle used last, as the window opens it
    HomeFolder,       // ~/Milebook, the window's own
    DamagedList,      // the list that would name the vehicle used last is damaged or unreadable
    None,             // no home folder to fall back on
};

struct DefaultFolder {
    FolderSource source = FolderSource::None;
    std::string folder;              // absolute; empty with DamagedList and None
    std::string vehicle;             // with LastVehicle, its name
    std::string problem;             // with DamagedList, the list's fault (naming the line)
    std::vector<std::string> looked; // what was looked at before `folder` was chosen, in order
};

// The folder a run given no folder works on: `workingDir` when it holds a Milebook.dbf (or a Milebook.Bak,
// the copy of a log gone missing); else the folder
// the window opens (LastVehicleToOpen, else HomeDataFolder), whether or not it holds one yet. `list` is the
// vehicle list at `listPath` ("" when there is no configuration folder). A damaged or unreadable list is
// never passed over, since the vehicle it would name is unknown.
DefaultFolder FindDefaultFolder(const std::string& workingDir, const std::string& listPath,
                                const GarageLoad& list);
