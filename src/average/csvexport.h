#pragma once

#include "store/fileio.h"
#include "store/records.h"
#include "store/replace.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

class Database;
struct AveragesState;

// The CSV export of the averages' range: its rows, where they may be written, and the file that takes
// them, written as the store replaces a whole file (ReplacementFile). The window's "File Results" and
// `milebook-cli export` share it.
inline constexpr const char* CsvHeaderLine = "Date,Miles,Litres,Fcost,MPG";
inline constexpr const char* DefaultExportName = "Average.csv";
inline constexpr int MaxExportPathLength = 255; // characters

// Where the CSV bytes go: a file, standard output, a test's buffer.
class CsvOutput {
public:
    virtual ~CsvOutput() = default;
    // False on failure, with the system's error number in Error().
    virtual bool Write(std::string_view bytes) = 0;
    int Error() const { return error_; }

protected:
    int error_ = 0;
};

// Writes everything to an open file descriptor (standard output) through the I/O seam.
class FdOutput : public CsvOutput {
public:
    explicit FdOutput(int fd, FileIo& io = PosixFileIo()) : fd_(fd), io_(io) {}
    bool Write(std::string_view bytes) override;

private:
    int fd_;
    FileIo& io_;
};

// Writes everything to the store's whole-file replacement (ReplacementFile), so that the export takes
// the one path every file of Milebook takes.
class ReplacementOutput : public CsvOutput {
public:
    explicit ReplacementOutput(ReplacementFile& file) : file_(file) {}
    bool Write(std::string_view bytes) override;

private:
    ReplacementFile& file_;
};

// One row with its CR LF: date, miles, litres, cost, miles per gallon; always a point as separator.
std::string CsvRow(const TripRecord& record);

struct CsvOutcome {
    int Rows = 0;
    bool ReadOk = true;  // a read failure has been reported
    bool WriteOk = true; // see the output's Error()
};
// The optional header line and one row per record in the stored range, in file order, buffered.
CsvOutcome WriteCsv(Database& db, AveragesState& state, bool header, CsvOutput& out);

// True when the path is longer than a file name of the export may be.
bool ExportPathTooLong(std::string_view path);

// Why an export may not go to `target`, or nothing when it may. Refused: the database and every file of
// its data set in `dataFolder` (Milebook.dbf, .Bak, .Sav, .Tmp, their .new files, the copies in
// Backups/), found by device and inode so that links and other spellings of the path are caught, and
// by name for those not there yet; and an existing target that is not a regular file (a directory, FIFO
// or device). A symbolic link is judged by the file it names.
std::optional<std::string> ExportTargetProblem(const std::string& dataFolder, const std::string& target);

// One file on disk: the same device and the same inode (an inode number alone repeats across devices).
bool SameFile(const struct stat& a, const struct stat& b);

// Writes the CSV file: checks the target, asks whether to include the header, writes the rows to a new
// file and puts it in the target's place, and reports the count. A failure is reported instead, and
// nothing is left behind. Returns the rows written, or -1 on failure.
int FileResults(Database& db, AveragesState& state, const std::string& fileName);
