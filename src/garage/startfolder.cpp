/*
 * Picks the folder to work on by trying places in a fixed order and stopping at the first that
 * settles it: the working directory, the vehicle used last, then the home folder. Places passed
 * over are noted in `looked`. A damaged or unreadable list ends the search without a folder.
 */
#include "garage/startfolder.h"

#include "store/datasets.h"

#include <cstdlib>
#include <sys/stat.h>

std::string HomeDataFolder() {
    const char* home = std::getenv("HOME");
    // Unset, empty and relative values all give "". With HOME set to /home/me the folder is
    // /home/me/Milebook.
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return AbsoluteFolder(std::string(home) + "/" + HomeDataFolderName);
}

const Vehicle* LastVehicleToOpen(const GarageLoad& load) {
    if (load.state != GarageState::Read || load.garage.last.empty()) {
        return nullptr;
    }
    const Vehicle* last = load.garage.Find(load.garage.last);
    // A last vehicle whose folder has a problem counts as none, so callers go on to their next
    // choice.
    return last != nullptr && DataFolderProblem(last->folder).empty() ? last : nullptr;
}

DefaultFolder FindDefaultFolder(const std::string& workingDir, const std::string& listPath,
                                const GarageLoad& list) {
    DefaultFolder found;
    // Any entry of that name counts, a dangling link as well: the command then says what is wrong with it.
    // A backup without its log is a data folder that lost its log: a restore there must not bring back
    // another folder's.
    struct stat st {};
    if (lstat((workingDir + "/" + DatabaseFileName).c_str(), &st) == 0 ||
        lstat((workingDir + "/" + BackupFileName).c_str(), &st) == 0) {
        found.source = FolderSource::WorkingDirectory;
        found.folder = workingDir;
        return found;
    }
    found.looked.push_back("the working directory " + workingDir);
    if (!listPath.empty()) {
        if (list.state == GarageState::Damaged || list.state == GarageState::Unreadable) {
            found.source = FolderSource::DamagedList;
            found.problem = list.problem;
            return found;
        }
        if (const Vehicle* last = LastVehicleToOpen(list)) {
            found.source = FolderSource::LastVehicle;
            found.folder = last->folder;
            found.vehicle = last->name;
            return found;
        }
        if (list.state == GarageState::Missing) {
            found.looked.push_back("the vehicle list " + listPath + " (there is none)");
        } else if (list.garage.last.empty()) {
            // From here the list was read but gave no vehicle to open, and these branches say why.
            // A last name that matches no listed vehicle adds no entry.
            found.looked.push_back("the vehicle list " + listPath + " (it names no vehicle used last)");
        } else if (const Vehicle* last = list.garage.Find(list.garage.last)) {
            found.looked.push_back(last->name + ", the vehicle used last (" +
                                   DataFolderProblem(last->folder) + ")");
        }
    }
    // The home folder is not checked for existence or for a log.
    found.folder = HomeDataFolder();
    found.source = found.folder.empty() ? FolderSource::None : FolderSource::HomeFolder;
    return found;
}
