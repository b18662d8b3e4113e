#pragma once

#include "garage/garage.h"
#include "import/importcore.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Database;
class Seam;

// The import of a file that holds several vehicles, each into its own vehicle of the garage: the ones the
// garage lists by the file's name for them, the others made new (listed, a folder beside the first
// vehicle's, a database named after the vehicle). Every vehicle's plan is checked before anything is
// written; then each vehicle's import is all or nothing, as a single import is. A run cut short is simply
// run again: the new vehicles are listed before their databases are written, and the rows already in are
// skipped as duplicates, so nothing is lost and nothing doubled.

struct VehicleImport {
    std::string name;         // UTF-8, as the file names the vehicle and the garage lists it
    std::string folder;       // the vehicle's data folder
    bool listed = false;      // the garage lists it already
    bool hasDatabase = false; // its folder holds a Milebook.dbf
    ImportPlan plan;          // its rows, checked against its log (an empty one for a new vehicle)
    double tankSize = 0;      // for a new database; 0 leaves the default
};

class AllVehiclesImport {
public:
    // `firstFolder` is the folder the program runs on: the garage's first vehicle when it lists none yet.
    // Every database is opened with `seam`.
    AllVehiclesImport(GarageFile& garage, std::string firstFolder, Seam& seam);
    ~AllVehiclesImport();
    AllVehiclesImport(const AllVehiclesImport&) = delete;
    AllVehiclesImport& operator=(const AllVehiclesImport&) = delete;

    // The log of the vehicle in use, already open (under its lock) in this program: that vehicle's rows are
    // planned and written through it, and it is left open. Call before Plan.
    void Adopt(Database& db, const std::string& folder);

    // Reads the file and plans each vehicle's rows. The databases of the listed vehicles are opened for
    // writing, under their locks, and stay open until Write or the end of this object. False with the
    // reason in Error() (and Question() when an answer settles it) when the file as a whole cannot be
    // taken: nothing is written then.
    bool Plan(const std::string& path, const ImportOptions& options);
    std::vector<VehicleImport>& Vehicles() { return vehicles_; }
    const std::string& Error() const { return error_; }
    ImportQuestion Question() const { return question_; }
    // True when some vehicle's rows have errors or would not fit: nothing may be written.
    bool Refused() const;

    // Lists the new vehicles, then writes each vehicle's rows. `finish` of each write is the close of its
    // database. False after the first failure (reported through the seam, or in Error()); the vehicles
    // written before it keep their rows, and a rerun adds the rest.
    bool Write();

    // The vehicles whose rows Write has put in, in order (after a failure, the ones before it).
    const std::vector<std::string>& Written() const { return written_; }

    // The summary of every vehicle (its name, its folder, new or listed, then the import's own summary).
    std::string Summary(const SummaryNumbers& numbers = {}) const;

private:
    GarageFile& garage_;
    std::string firstFolder_;
    Seam& seam_;
    std::string path_;
    ImportOptions options_;
    std::string error_;
    ImportQuestion question_ = ImportQuestion::None;
    std::vector<VehicleImport> vehicles_;
    std::vector<std::string> written_;
    std::optional<Vehicle> firstVehicle_;              // the folder run on, listed first when the list is new
    std::vector<std::unique_ptr<Database>> databases_; // one for each vehicle, open when listed
    std::vector<Database*> open_;                      // each vehicle's: its own, or the adopted one
    Database* adopted_ = nullptr;
    std::string adoptedFolder_;
};
