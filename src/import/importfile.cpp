// Planning the import of a file on disk against the open database (PlanImportFile, in importcore.h).

#include "import/importcore.h"

#include "import/csvread.h"
#include "import/messages.h"

#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/safetext.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads the whole file at `path` into `bytes`; false with the reason in `error` when it cannot be read,
// is not a plain file or is larger than an import takes.
static bool ReadImportFile(const std::string& path, BigTable<char>& bytes, std::string& error) {
    // Opened without waiting, so that a pipe with no writer is refused rather than waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int code = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        error = "cannot read " + path + ": " + ErrorText(code);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "cannot read " + path + ": " +
                (S_ISDIR(st.st_mode) ? "it is a folder"
                                     : "it is not a plain file (a pipe, a socket or a device)");
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > MaxImportFileBytes) {
        ::close(fd);
        error = path + " is larger than 64 MiB, far more than 65535 fill-ups";
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            const int code = got < 0 ? errno : EIO;
            ::close(fd);
            error = "cannot read " + path + ": " + ErrorText(code);
            return false;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return true;
}

bool ReadImportFile(const std::string& path, std::string& bytes, std::string& error) {
    BigTable<char> table;
    if (!ReadImportFile(path, table, error)) {
        return false;
    }
    bytes.assign(table.data(), table.size());
    return true;
}

bool ReadStoredRecords(Database& db, std::vector<TripRecord>& stored, std::string& error) {
    stored.reserve(static_cast<size_t>(db.LastRecordNumber()));
    TripRecord r;
    db.SeekRecord(1);
    while (!db.AtEndOfFile() && db.ReadNextRecord(r)) {
        stored.push_back(r);
    }
    if (db.ScanError() != 0) {
        error = "cannot read " + db.PathOf(DatabaseFileName) + " after record " +
                std::to_string(stored.size()) + ": " + ErrorText(db.ScanError());
        return false;
    }
    return true;
}

namespace {

// The file's vehicle against the log's: an empty log takes the file's vehicle name; a log that holds another
// vehicle's records takes this one's rows only when the user names the vehicle.
void SettleVehicle(const HeaderRecord& header, const ImportOptions& options, ImportPlan& plan) {
    std::string stored;
    if (plan.vehicle.empty()) {
        return;
    }
    // A name with a control character is stored with it replaced, as a note is; one with a character
    // the header cannot hold leaves the log's name as it is.
    const StoreReplacements done = TextToStore(plan.vehicle, true, stored);
    if (done.unstorable > 0) {
        return;
    }
    stored.resize(std::min<size_t>(stored.size(), HeaderRecord::VehicleNameCapacity));
    const std::string logName = header.VehicleName();
    plan.logVehicle = Cp1252ToUtf8(logName);
    if (plan.existingRecords == 0) {
        plan.takesVehicleName = stored != logName;
        plan.newVehicleName = stored;
        if (plan.takesVehicleName && done.controls > 0) {
            plan.warnings.push_back("the file's vehicle name " + Quoted(plan.vehicle) +
                                    " holds a control character; the log stores it as " +
                                    Quoted(Cp1252ToUtf8(stored)));
        }
        return;
    }
    if (Folded(stored) != Folded(logName) && options.vehicle.empty()) {
        plan.fileError = "the file's fill-ups are of " + Quoted(plan.vehicle) + ", while this log's " +
                         std::to_string(plan.existingRecords) + " records are of " + Quoted(plan.logVehicle);
        plan.question = ImportQuestion::OtherVehicle;
    }
}

} // namespace

ImportPlan PlanImportFile(Database& db, const std::string& path, const ImportOptions& options) {
    ImportPlan plan;
    BigTable<char> bytes;
    if (!ReadImportFile(path, bytes, plan.fileError)) {
        return plan;
    }
    plan = PlanImport(std::string_view(bytes.data(), bytes.size()), options);
    if (!plan.fileError.empty()) {
        return plan;
    }
    std::vector<TripRecord> stored;
    if (!ReadStoredRecords(db, stored, plan.fileError)) {
        return plan;
    }
    SkipDuplicates(plan, stored);
    SettleVehicle(db.Header, options, plan);
    return plan;
}
