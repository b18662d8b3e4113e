#pragma once

#include "store/fileio.h"

#include "store/calendar.h"
#include "store/figures.h"
#include "store/records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

class Database;

// Totals and averaged figures over a date range, their report and the CSV export of the range's records.
// Plain C++ so that the command line can share it with the window.

// What the last Apply left behind. One instance for the run: the report and the export read it after
// the window has been closed and shown again.
struct AveragesState {
    DateWord RangeStart = 0;   // inclusive
    DateWord RangeEnd = 0;     // inclusive
    double PeriodDistance = 0; // miles; kilometres after an Apply with TotalsInKm set
    double PeriodLitres = 0;
    double PeriodCost = 0;
    int32_t RecordsFound = 0;
    ResultsSet Figures; // averaged over the period
    double PeriodCostPerLitre = 0;
    TripRecord ScanRecord; // the scans' own buffer, so the shared RecordBuffer is never disturbed
};

// In range and usable: a date within the bounds, not marked invalid or garbage, fuel and distance not
// near zero. The cost is not looked at.
bool RecordInRange(const TripRecord& record, DateWord rangeStart, DateWord rangeEnd);

// Reads records 1 to the end of the file into `buffer`, handing each one to `each` until it returns false.
// A read failure ends the scan and is reported once, as the file error naming the record followed by
// `failureNote` when one is given; the result is then false.
bool ScanRecords(Database& db, TripRecord& buffer, const std::function<bool(const TripRecord&)>& each,
                 std::string_view failureNote = {});

// Every end but Done leaves AveragesState exactly as it was: the range, totals and figures of the last
// complete Apply.
enum class ApplyEnd {
    Done,         // records found; range, totals and figures stored
    BadStartDate, // reported; the start panel is to show "Invalid Start Date."
    BadEndDate,   // reported; the end panel is to show "Invalid End Date."
    NoRecords,    // reported
    ReadFailed,   // reported
};

// Where Apply shows the dates (the date panels): both once it is complete, or the marker of a bad one.
struct ApplyDisplay {
    std::function<void(const std::string&)> ShowFrom;
    std::function<void(const std::string&)> ShowTo;
};

// Apply: the bounds from the records for an empty text, else from the typed six-digit date; then the
// totals over the records in range and the averaged figures. Messages go through the database's seam.
ApplyEnd ApplyAverages(Database& db, AveragesState& state, std::string_view startText,
                       std::string_view endText, const ApplyDisplay& display = {});

// The texts the window shows after an Apply that found records.
struct AveragesTexts {
    std::string Records;
    std::string Distance; // grouped (10, 2)
    std::string Litres;
    std::string Cost;
    std::array<std::string, 8> Results; // the seven figures, then the cost per litre
};
AveragesTexts ResultTexts(const AveragesState& state, std::string_view groupSeparator);

// Fixed text (precision, decimals) with the integer digits grouped in threes by `groupSeparator`.
std::string GroupedText(int precision, int decimals, double value, std::string_view decimalSeparator,
                        std::string_view groupSeparator);

// The twenty-line clipboard report. Texts are Windows-1252; the panel texts are taken as they stand.
struct AveragesReportInput {
    std::string VehicleName;
    std::string Today; // "dd mmm yyyy" with the regional abbreviated month name
    double TankSize = 0;
    bool TotalsInKm = false;
    std::string RecordsText;
    std::string FromText;
    std::string ToText;
    std::array<std::string, 8> ResultTexts;
    double PeriodDistance = 0;
    double PeriodLitres = 0;
    double PeriodCost = 0;
};
std::string AveragesReport(const AveragesReportInput& input);

// The CSV export.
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

// Writes everything to an open file descriptor (a file, standard output).
class FdOutput : public CsvOutput {
public:
    explicit FdOutput(int fd) : fd_(fd) {}
    bool Write(std::string_view bytes) override;

private:
    int fd_;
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

// The export file, written under a fresh name beside the target (created exclusively, never through a
// link) and renamed over the target only when complete. An unfinished file is removed on destruction.
class ExportFile {
public:
    // Every call after the temporary file's creation goes through `io`.
    explicit ExportFile(FileIo& io = ProcessFileIo()) : io_(io) {}
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Creates the temporary file for `target` (checked with ExportTargetProblem first); 0 or the error.
    int Create(const std::string& target);
    int Fd() const { return fd_; }
    // Flushes and closes the file, puts it in the target's place and flushes the folder; 0 or the error.
    // The temporary file is removed on failure; after a failed folder flush the file is in place (Placed)
    // but may not survive a power cut.
    int Commit();
    bool Placed() const { return placed_; }
    // Closes and removes the temporary file.
    void Abandon();

private:
    FileIo& io_;
    int fd_ = -1;
    bool placed_ = false;
    std::string temp_;
    std::string final_; // the target, or the file a link at the target names
};

// Writes the CSV file: checks the target, asks whether to include the header, writes the rows to a new
// file and puts it in the target's place, and reports the count. A failure is reported instead, and
// nothing is left behind. Returns the rows written, or -1 on failure.
int FileResults(Database& db, AveragesState& state, const std::string& fileName);
