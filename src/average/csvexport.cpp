/*
 * Exports the fill-ups in the last applied date range as comma-separated rows and guards the
 * database's own files from being overwritten. FileResults drives it: the target is checked first,
 * a replacement file is created, the header question is asked, then WriteCsv scans the records and
 * hands blocks of rows to a CsvOutput. The replacement is committed only when both reading and
 * writing succeeded, and is abandoned otherwise. The range comes from AveragesState, so an Apply
 * has to have filled it beforehand.
 */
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

// A write may take only part of the bytes, so each round drops what was taken and offers the rest.
// A result of 0 counts as EIO, since repeating it might never end.
bool FdOutput::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = io_.Write(fd_, bytes.data(), bytes.size());
        if (put <= 0) {
            error_ = put < 0 && errno != 0 ? errno : EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

// Each call overwrites error_, so it describes the last write only; WriteCsv stops at the first
// failure, which keeps that error readable afterwards.
bool ReplacementOutput::Write(std::string_view bytes) {
    error_ = file_.Write(bytes);
    return error_ == 0;
}

namespace {

// The caller must have ruled out near-zero fuel, as RecordInRange does, because the last column
// divides by the litres. The decimal point is fixed, since a regional comma would split a figure
// into two columns.
void AppendCsvRow(std::string& out, const TripRecord& record) {
    const double miles = DistanceInMiles(record.Distance(), record.DistUnit());
    const double litres = record.FuelLitres();
    out += DateTextShort(record.EntryDate());
    out += ',';
    AppendPlainFixed(out, 8, 2, miles, ".");
    out += ',';
    AppendPlainFixed(out, 8, 2, litres, ".");
    out += ',';
    AppendPlainFixed(out, 8, 2, record.FuelCost(), ".");
    out += ',';
    // Worked out from the unrounded miles and litres, so it can differ slightly from a figure
    // recomputed from the two printed columns.
    AppendPlainFixed(out, 6, 2, Round48(miles / litres * LitresPerGallon), ".");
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
    // The extra 256 bytes leave room for the row that crosses the flush limit, which is tested
    // only after a row is appended.
    buffer.reserve(CsvFlushSize + 256);
    if (header) {
        buffer += CsvHeaderLine;
        buffer += "\r\n";
    }
    // ReadOk stays true when the callback stops the scan over a failed write; only WriteOk tells
    // of that, so callers must test both.
    outcome.ReadOk = ScanRecords(
        db, state.ScanRecord,
        [&](const TripRecord& record) {
            if (!RecordInRange(record, state.RangeStart, state.RangeEnd)) {
                // Returning true skips this record but keeps the scan going.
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
    // Sends the rows left below the flush limit, or a header without any rows. After a failure
    // nothing more is written.
    if (outcome.ReadOk && outcome.WriteOk && !buffer.empty()) {
        outcome.WriteOk = out.Write(buffer);
    }
    return outcome;
}

// Counts UTF-8 characters, not bytes: continuation bytes have the top bits 10 and are skipped, so
// "é" (C3 A9) counts once. A path of exactly MaxExportPathLength is accepted.
bool ExportPathTooLong(std::string_view path) {
    int characters = 0;
    for (const char c : path) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++characters;
        }
    }
    return characters > MaxExportPathLength;
}

// Inode numbers are unique only within one device, hence both comparisons. Hard links to one file
// compare equal whatever their names.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

// "x.csv" gives ".", "/x.csv" gives "/" and "/tmp/x.csv" gives "/tmp".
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
    // Without the "." an empty folder would turn the name into a path at the root.
    return (folder.empty() ? std::string(".") : folder) + "/" + name;
}

// The name of the data set's file that is `target`, or nothing.
std::optional<std::string> DataSetFileAt(const std::string& folder, const struct stat& target) {
    // Names are collected first and then compared by file identity, so a target reached through a
    // link or another spelling of the path is still recognised. A folder that cannot be opened
    // adds no names.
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
            // Everything among the dated copies counts as the database's, whatever it is called.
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

// Gives the objection as a lower-case clause for Sentence to finish, or nothing when the export
// may go ahead.
std::optional<std::string> ExportTargetProblem(const std::string& dataFolder, const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        // For a link, stat refills st with the file it leads to, so the tests below judge that
        // file and not the link.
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
        // No objection here; FileResults goes on to create the file and reports the error if that
        // fails.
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

int FileResults(Database& db, AveragesState& state, const std::string& fileName) {
    Seam& ui = db.Ui();
    if (const auto problem = ExportTargetProblem(db.Folder(), fileName)) {
        ui.ShowErrorBox("The CSV file cannot be written to:\n" + fileName + "\n" + Sentence(*problem) +
                        "\nChoose another file name; nothing has been written.");
        return -1;
    }
    ReplacementFile file(db.Io());
    if (const int error = file.Create(fileName); error != 0) {
        ui.ShowErrorBox("The CSV file could not be created:\n" + fileName + "\n" + ErrorText(error) + ".");
        return -1;
    }
    // Any answer but "Yes" leaves the header out.
    const bool header = ui.AskYesNo("Do you want to include a Header ?.", 0) == "Yes";
    ReplacementOutput out(file);
    const CsvOutcome outcome = WriteCsv(db, state, header, out);
    // EIO stands in when no error code was kept, so a failed write can't pass as 0.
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
    // Commit can fail after the file has taken its place, so this case must be told apart before
    // the message saying the file was removed.
    if (file.Placed()) {
        ui.ShowErrorBox("The CSV file is in place, but it may not survive a power cut:\n" + fileName + "\n" +
                        ErrorText(writeError) + ".");
        return -1;
    }
    // An unfinished file must not pass for the export.
    if (writeError != 0) {
        // With writeError 0 the scan failed to read, which ScanFailed has already reported, so no
        // second box appears.
        ui.ShowErrorBox("The CSV file could not be written:\n" + fileName + "\n" + ErrorText(writeError) +
                        ".\nThe unfinished file has been removed.");
    }
    return -1;
}
