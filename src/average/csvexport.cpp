#include "average/csvexport.h"

#include "average/averagecore.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/replace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool FdOutput::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = errno;
            return false;
        }
        if (put == 0) {
            error_ = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

namespace {

void AppendCsvRow(std::string& out, const TripRecord& record) {
    const double miles = DistanceInMiles(record.Distance(), record.DistUnit());
    const double litres = record.FuelLitres();
    out += DateTextShort(record.EntryDate());
    out += ',';
    out += FixedDigits(8, 2, miles, ".");
    out += ',';
    out += FixedDigits(8, 2, litres, ".");
    out += ',';
    out += FixedDigits(8, 2, record.FuelCost(), ".");
    out += ',';
    out += FixedDigits(6, 2, Round48(miles / litres * LitresPerGallon), ".");
    out += "\r\n";
}

constexpr size_t CsvFlushSize = 64 * 1024;

} // namespace

std::string CsvRow(const TripRecord& record) {
    std::string row;
    AppendCsvRow(row, record);
    return row;
}

CsvOutcome WriteCsv(Database& db, AveragesState& state, bool header, CsvOutput& out) {
    CsvOutcome outcome;
    std::string buffer;
    buffer.reserve(CsvFlushSize + 256);
    if (header) {
        buffer += CsvHeaderLine;
        buffer += "\r\n";
    }
    outcome.ReadOk = ScanRecords(
        db, state.ScanRecord,
        [&](const TripRecord& record) {
            if (!RecordInRange(record, state.RangeStart, state.RangeEnd)) {
                return true;
            }
            AppendCsvRow(buffer, record);
            ++outcome.Rows;
            if (buffer.size() >= CsvFlushSize) {
                outcome.WriteOk = out.Write(buffer);
                buffer.clear();
            }
            return outcome.WriteOk;
        },
        "The CSV file has not been written.");
    if (outcome.ReadOk && outcome.WriteOk && !buffer.empty()) {
        outcome.WriteOk = out.Write(buffer);
    }
    return outcome;
}

bool ExportPathTooLong(std::string_view path) {
    int characters = 0;
    for (const char c : path) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++characters;
        }
    }
    return characters > MaxExportPathLength;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
    return (folder.empty() ? std::string(".") : folder) + "/" + name;
}

// The name of the data set's file that is `target`, or nothing.
std::optional<std::string> DataSetFileAt(const std::string& folder, const struct stat& target) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (IsDataSetFileName(entry->d_name)) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    const std::string copies = Joined(folder, DatedFolderName);
    if (DIR* dir = ::opendir(copies.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names.push_back(std::string(DatedFolderName) + "/" + entry->d_name);
            }
        }
        ::closedir(dir);
    }
    for (const std::string& name : names) {
        struct stat st {};
        if (::stat(Joined(folder, name).c_str(), &st) == 0 && SameFile(st, target)) {
            return name;
        }
    }
    return std::nullopt;
}

// "it is a folder" as a sentence of the message box.
std::string Sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text + ".";
}

} // namespace

std::optional<std::string> ExportTargetProblem(const std::string& dataFolder, const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && ::stat(target.c_str(), &st) != 0) {
            return "it is a symbolic link to a file that does not exist";
        }
        if (S_ISDIR(st.st_mode)) {
            return "it is a folder";
        }
        if (!S_ISREG(st.st_mode)) {
            return "it is not a regular file (a pipe, a socket or a device)";
        }
        if (const auto name = DataSetFileAt(dataFolder, st)) {
            return "it is " + *name + ", one of the database's own files";
        }
        return std::nullopt;
    }
    // A file of the data set that is not there yet is still the database's.
    struct stat folder {};
    struct stat data {};
    if (::stat(FolderOf(target).c_str(), &folder) != 0) {
        return std::nullopt;
    }
    const std::string base = BaseName(target);
    if (::stat(dataFolder.empty() ? "." : dataFolder.c_str(), &data) == 0 && SameFile(folder, data) &&
        IsDataSetFileName(base)) {
        return "it is " + base + ", one of the database's own files";
    }
    if (::stat(Joined(dataFolder, DatedFolderName).c_str(), &data) == 0 && SameFile(folder, data)) {
        return "it is in " + std::string(DatedFolderName) + "/, the database's folder of dated copies";
    }
    return std::nullopt;
}

ExportFile::~ExportFile() {
    Abandon();
}

int ExportFile::Create(const std::string& target) {
    Abandon();
    final_ = target;
    struct stat st {};
    // Through a link the file it names is replaced, and the link stays.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (resolved == nullptr) {
            return errno;
        }
        final_ = resolved;
        std::free(resolved);
    }
    mode_t mode = 0;
    if (::stat(final_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A fresh name that nobody can have planted a link at: mkostemp creates it exclusively.
    std::string base = BaseName(final_);
    if (base.size() > 200) {
        base.resize(200);
    }
    temp_ = FolderOf(final_) + "/." + base + ".XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        return error;
    }
    placed_ = false;
    if (io_.Fchmod(fd_, mode) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
        const int error = errno;
        Abandon();
        return error;
    }
    return 0;
}

int ExportFile::Commit() {
    if (fd_ < 0) {
        return EBADF;
    }
    int error = io_.Fdatasync(fd_) != 0 ? errno : 0;
    if (io_.Close(fd_) != 0 && error == 0) {
        error = errno;
    }
    fd_ = -1;
    if (error == 0 && io_.Rename(temp_.c_str(), final_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        io_.Unlink(temp_.c_str());
        temp_.clear();
        return error;
    }
    temp_.clear();
    placed_ = true;
    // The new name lives in the folder: only its flush makes the rename survive a power cut.
    return SyncFolder(io_, FolderOf(final_));
}

void ExportFile::Abandon() {
    if (fd_ >= 0) {
        io_.Close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        io_.Unlink(temp_.c_str());
        temp_.clear();
    }
}

int FileResults(Database& db, AveragesState& state, const std::string& fileName) {
    Seam& ui = db.Ui();
    if (const auto problem = ExportTargetProblem(db.Folder(), fileName)) {
        ui.ShowErrorBox("The CSV file cannot be written to:\n" + fileName + "\n" + Sentence(*problem) +
                        "\nChoose another file name; nothing has been written.");
        return -1;
    }
    ExportFile file(db.Io());
    if (const int error = file.Create(fileName); error != 0) {
        ui.ShowErrorBox("The CSV file could not be created:\n" + fileName + "\n" + ErrorText(error) + ".");
        return -1;
    }
    const bool header = ui.AskYesNo("Do you want to include a Header ?.", 0) == "Yes";
    FdOutput out(file.Fd());
    const CsvOutcome outcome = WriteCsv(db, state, header, out);
    int writeError = outcome.WriteOk ? 0 : (out.Error() != 0 ? out.Error() : EIO);
    if (outcome.ReadOk && writeError == 0) {
        writeError = file.Commit();
    } else {
        file.Abandon();
    }
    if (outcome.ReadOk && writeError == 0) {
        ui.ShowInfo(std::to_string(outcome.Rows) + " Selected Results Filed.", 0);
        return outcome.Rows;
    }
    if (file.Placed()) {
        ui.ShowErrorBox("The CSV file is in place, but it may not survive a power cut:\n" + fileName + "\n" +
                        ErrorText(writeError) + ".");
        return -1;
    }
    // An unfinished file must not pass for the export.
    if (writeError != 0) {
        ui.ShowErrorBox("The CSV file could not be written:\n" + fileName + "\n" + ErrorText(writeError) +
                        ".\nThe unfinished file has been removed.");
    }
    return -1;
}
