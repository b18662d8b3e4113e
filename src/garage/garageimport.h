#pragma once

#include "garage/garage.h"
#include "import/importcore.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Database;
class Seam;

// The import of a file that holds several vehicles, each into its own vehicle of the garage: the ones the
// garage lists by the file's name for them, the others made new (listed, a folder beside the first
// vehicle's, a database named after the vehicle). Every vehicle's plan is checked before anything is
// written; then the whole import is one change (ChangeSet): every vehicle's new log staged beside its
// log (its old one kept as Milebook.Sav, as a single import keeps it), the new vehicles' folders made and
// the list staged beside the list, under every folder's lock. Its commit point is the intent record in
// the list's folder (in the first vehicle's folder written when the list does not change), with a copy
// in every other vehicle's folder written to: whoever next reads the list or opens one of the folders
// finishes the whole change before reading.

struct VehicleImport {
    std::string name;         // UTF-8, as the file names the vehicle and the garage lists it
    std::string folder;       // the vehicle's data folder
    bool listed = false;      // the garage lists it already
    bool hasDatabase = false; // its folder holds a Milebook.dbf
    ImportPlan plan;          // its rows, checked against its log (an empty one for a new vehicle)
    double tankSize = 0;      // for a new database; 0 leaves the default
    // The dated copy its log is kept as before it is written over ("" when none is named), and the time
    // that copy is named after.
    std::string copy;
    std::time_t copyTime = 0;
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
    // The plan that raised Question(): the whole file's, or the first vehicle's whose rows leave it open.
    const ImportPlan& QuestionPlan() const { return questionPlan_; }
    // True when some vehicle's rows have errors or would not fit: nothing may be written.
    bool Refused() const;

    // What else each log's import stages in the change (a dated copy of the log as it was, named after
    // the time given: the vehicle's copyTime). `name`, when given, names that copy as Plan finds each
    // log, for the summary (and sets the time it is named after).
    using KeepCopy = std::function<AlsoStage(Database& db, std::time_t at)>;
    using NameCopy = std::function<std::string(const Database& db, std::time_t& at)>;
    void SetKeepCopy(KeepCopy keep, NameCopy name = {}) {
        keepCopy_ = std::move(keep);
        nameCopy_ = std::move(name);
    }

    // Writes every vehicle's rows and lists the new vehicles, all as one change. False when it failed
    // before its commit point (said in Error() or through the seam): nothing has changed. True when the
    // change is made; Warning() then says what was left for the next open to finish, if anything.
    bool Write();

    // The vehicles whose rows Write has put in, in order.
    const std::vector<std::string>& Written() const { return written_; }
    const std::string& Warning() const { return warning_; }

    // The summary of every vehicle (its name, its folder, new or listed, then the import's own summary).
    std::string Summary(const SummaryNumbers& numbers = {}) const;

private:
    GarageFile& garage_;
    std::string firstFolder_;
    Seam& seam_;
    std::string path_;
    ImportOptions options_;
    std::string error_;
    std::string warning_;
    ImportQuestion question_ = ImportQuestion::None;
    ImportPlan questionPlan_;
    KeepCopy keepCopy_;
    NameCopy nameCopy_;
    std::vector<VehicleImport> vehicles_;
    std::vector<std::string> written_;
    std::optional<Vehicle> firstVehicle_;              // the folder run on, listed first when the list is new
    std::vector<std::unique_ptr<Database>> databases_; // one for each vehicle, open when listed
    std::vector<Database*> open_;                      // each vehicle's: its own, or the adopted one
    Database* adopted_ = nullptr;
    std::string adoptedFolder_;
};
