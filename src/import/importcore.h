#pragma once

#include "store/records.h"

#include <string>
#include <string_view>
#include <vector>

class Database;

// Bringing fill-ups in from a CSV file: reading, column matching and the checks of every row, then one
// all-or-nothing write. Plain C++ so that the command line and the backup window share it.

enum class GallonKind { None, Uk, Us };

inline constexpr double UkGallonLitres = 4.546092;
inline constexpr double UsGallonLitres = 3.785411784;
inline constexpr size_t MaxImportFileBytes = 64u * 1024 * 1024;

struct ImportOptions {
    // NAME=FIELD, as typed: the file's column NAME holds FIELD (one of ImportFieldNames).
    std::vector<std::string> columns;
    GallonKind gallons = GallonKind::None;
};

// The names --column accepts for FIELD, for usage texts.
inline constexpr const char* ImportFieldNames =
    "date, distance, km, odometer, odometer-km, litres, gallons, cost, price, note, ignore";

struct ImportRowError {
    int line = 0;
    std::string reason; // UTF-8
};

// What an import would do, before anything is written.
struct ImportPlan {
    // Set when the file as a whole cannot be read (encoding, header, options); nothing else then counts.
    std::string fileError;
    std::vector<ImportRowError> rowErrors;
    std::vector<std::string> warnings;       // UTF-8, one line each
    std::vector<std::string> ignoredColumns; // UTF-8 header names, in file order
    // The rows to add, in file order: date, distance and unit, litres, cost, cost mode and note 1 set.
    std::vector<TripRecord> rows;
    std::vector<int> rowLines; // the line of each row
    int duplicates = 0;        // rows equal to a record already stored, left out of `rows`
    long long existingRecords = 0;
    bool tooMany = false; // the rows would take the database past 65,535 records

    bool Refused() const { return !fileError.empty() || !rowErrors.empty() || tooMany; }
};

// Reads and checks every row of a CSV file's bytes. Duplicates are not looked for here.
ImportPlan PlanImport(std::string_view bytes, const ImportOptions& options);

// A date as a row may hold it: DD-Mon-YY, DD/MM/YYYY, DD.MM.YYYY, YYYY-MM-DD or DDMMYY (day first
// where the form is ambiguous; two-digit years are 2000 to 2099), optionally followed by a time. False
// with a reason when it is not a date from 1980 to 2107.
bool ParseImportDate(std::string_view text, DateWord& date, std::string& reason);

// Drops the rows equal to a stored record (same date, and the same miles, litres and cost to the hundredth
// at which our export writes them) and counts them; notes the records already stored and whether the rest
// still fits.
void SkipDuplicates(ImportPlan& plan, const std::vector<TripRecord>& stored);

// The dry run's text: rows to add, duplicates, first and last date, totals, ignored columns, then the
// first `maxProblems` errors and warnings (all of them for a negative number). UTF-8, lines ended by \n.
std::string ImportSummary(const ImportPlan& plan, int maxProblems = -1);

// Reads the file and the open database's records and plans the import against them. A file that cannot be
// read sets fileError.
ImportPlan PlanImportFile(Database& db, const std::string& path, const ImportOptions& options);

// Writes a plan that is not refused: the database's records followed by the rows, each with today's date as
// its amend date, through a new file put in place of Milebook.dbf (the old one kept as Milebook.Sav). The
// database is closed and reopened around it. A failure is reported through the seam and changes nothing.
bool WriteImport(Database& db, const ImportPlan& plan);
