#pragma once

#include "import/bigtable.h"
#include "store/figures.h"
#include "store/records.h"
#include "store/replace.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

class Database;

// Bringing fill-ups in from a CSV file: reading, recognising the layout (or matching the columns by their
// names), the checks of every row, then one all-or-nothing write. Plain C++ so that the command line and
// the backup window share it. An import stores exactly what the file means or refuses and says why: it
// never guesses a meaning, a unit or a date order that the file does not prove.

enum class GallonKind { None, Uk, Us };
enum class DateOrder { Unknown, Dmy, Mdy, Ymd };
// The units of a file's distances and fuel where the file does not say them.
enum class DistanceChoice { None, Miles, Km };
enum class FuelChoice { None, Litres, UkGallons, UsGallons };
// What a column headed as a price holds, where its figures leave it open: the price of a litre, of a
// gallon (which gallon as GallonKind says), or the amount paid for the fill-up.
enum class PriceMeaning { Unknown, PerLitre, PerGallon, Total };

inline constexpr size_t MaxImportFileBytes = 64u * 1024 * 1024;

struct ImportOptions {
    // NAME=FIELD, as typed: the file's column NAME holds FIELD (one of ImportFieldNames).
    std::vector<std::string> columns;
    GallonKind gallons = GallonKind::None;
    DateOrder dateOrder = DateOrder::Unknown;
    DistanceChoice distance = DistanceChoice::None;
    FuelChoice fuel = FuelChoice::None;
    // The vehicle whose rows to take from a file that holds several; also the consent to add a vehicle's
    // rows to a log that holds another vehicle's.
    std::string vehicle;
    // The answer to the price question: what the column the plan's priceColumn names holds.
    PriceMeaning price = PriceMeaning::Unknown;
    // A file with no cost or price column is taken all the same, each fill-up at cost 0.
    bool noCost = false;
    // A file whose every row is marked partial has a full-tank mark that was never used: every row is a
    // full fill-up.
    bool allFull = false;
};

// The names --column accepts for FIELD, for usage texts.
inline constexpr const char* ImportFieldNames = "date, miles, km, distance, odometer-miles, odometer-km, "
                                                "odometer, litres, uk-gallons, us-gallons, gallons, "
                                                "cost, price, note, vehicle, partial, full, missed, ignore";

// Each FIELD word and what the column dialog calls it ("odometer-km", "Odometer in km"), in the dialog's
// order.
const std::vector<std::pair<std::string, std::string>>& ImportFieldChoices();

struct ImportRowError {
    int line = 0;
    std::string reason; // UTF-8
};

// What the file leaves open that the user can settle: the window asks it, the command line names the
// option that settles it. The plan's fileError then says what is open, in words that name no option.
// OtherVehicle: the file's rows are of another vehicle than the log's records.
// Price: the figures of the column plan.priceColumn do not look like a price per litre or gallon (answered
// by ImportOptions::price). NoCost: the file has no cost or price column (answered by noCost).
// AllPartial: every row is marked partial (answered by allFull).
enum class ImportQuestion {
    None,
    Columns,
    Gallons,
    DateOrder,
    Vehicle,
    DistanceUnit,
    FuelUnit,
    OtherVehicle,
    Price,
    NoCost,
    AllPartial
};

// The rows an import adds, each held as what its record takes (32 bytes: the record's figures as stored,
// its marks, its date, and where its notes lie in one shared text) rather than as the 256-byte record, so
// that a plan of 65,534 rows stays small; the write makes the records a chunk at a time. Read like a
// vector of records: an element is a TripRecord made when asked for (its amend date zero).
class ImportRows {
public:
    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    TripRecord operator[](size_t i) const;
    TripRecord at(size_t i) const; // throws std::out_of_range past the end
    TripRecord front() const { return (*this)[0]; }
    TripRecord back() const { return (*this)[rows_.size() - 1]; }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TripRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TripRecord;
        const_iterator() = default;
        const_iterator(const ImportRows* rows, size_t i) : rows_(rows), i_(i) {}
        TripRecord operator*() const { return (*rows_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const ImportRows* rows_ = nullptr;
        size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, rows_.size()}; }

    // A row's figures and marks as its record reads them, without making the record.
    double Distance(size_t i) const;
    double FuelLitres(size_t i) const;
    double FuelCost(size_t i) const;
    uint16_t DistUnit(size_t i) const {
        return static_cast<uint16_t>(rows_[i].head[18] | rows_[i].head[19] << 8);
    }
    uint16_t InvalidFlag(size_t i) const { return rows_[i].invalid; }
    bool AfterMissed(size_t i) const { return (rows_[i].marks & TripRecord::AfterMissedMark) != 0; }
    DateWord EntryDate(size_t i) const { return rows_[i].date; }
    // Writes the row's record, all 256 bytes, into `out`, with the amend date given.
    void Fill(size_t i, uint8_t* out, DateWord amendDate = 0) const;

    // Keeps a note's text (Windows-1252) for rows to refer to: where it starts in the shared text.
    uint32_t AddNote(std::string_view text);
    // A kept text, as a view that lasts until the next note is added.
    std::string_view NoteText(uint32_t at, size_t size) const { return {notes_.data() + at, size}; }
    // Adds a row: figures already on the Real48 grid, its notes the kept text at `notesAt`, the first
    // note's `note1` bytes and then the second's `note2` (each at most a note's capacity).
    void Add(double distance, uint16_t distUnit, double litres, double cost, uint16_t costMode, DateWord date,
             uint16_t invalid, uint32_t notesAt, size_t note1, size_t note2, uint16_t marks = 0);
    void reserve(size_t n) { rows_.reserve(n); }
    // Row `from` copied over row `to`, and the rows from `n` on dropped: for leaving rows out in place.
    void CopyRow(size_t from, size_t to) { rows_[to] = rows_[from]; }
    void Truncate(size_t n) { rows_.resize(n); }

private:
    struct Row {
        uint8_t head[22]; // the record's first bytes: distance, litres, cost, distance unit, cost mode
        DateWord date;
        uint8_t invalid;
        uint8_t note1, note2; // the notes' sizes
        uint8_t marks;        // TripRecord::FillMarks
        uint32_t notesAt;     // where the first note starts in `notes_`, the second right after it
    };
    BigTable<Row> rows_;
    BigTable<char> notes_;
};

// What an import would do, before anything is written.
struct ImportPlan {
    // Set when the file as a whole cannot be read (encoding, header, options); nothing else then counts.
    std::string fileError;
    ImportQuestion question = ImportQuestion::None;    // set with fileError when an answer would settle it
    std::vector<std::pair<std::string, int>> vehicles; // a file of several vehicles: each with its rows
    // The header and the guess for each column (an --column FIELD name), for the column dialog.
    std::vector<std::string> header;
    std::vector<std::string> guess;
    std::vector<std::vector<std::string>> samples; // each column's first three values, UTF-8
    std::vector<DateOrder> dateOrders; // the orders the date column can be read in, for the date question
    bool columnsChosen = false;        // --column named some columns
    std::string logVehicle;            // the log's own vehicle name, for the OtherVehicle question
    std::string priceColumn;           // the header of the column the Price question is about, UTF-8
    bool takesVehicleName = false;     // an import into an empty log gives it the file's vehicle name,
    std::string newVehicleName;        // this one, as the header stores it (Windows-1252, cut to fit)

    std::string layout;   // the recognised app, or empty
    std::string encoding; // what the file was read as: "UTF-8" or "Windows-1252"
    std::string vehicle;  // the vehicle whose rows these are, when the file names it
    std::vector<ImportRowError> rowErrors;
    std::vector<std::string> warnings;        // UTF-8, one line each
    std::vector<std::string> ignoredColumns;  // UTF-8 header names, in file order
    std::vector<std::string> ignoredSections; // UTF-8 section titles, in file order
    // The rows to add, in date order: date, distance and unit, litres, cost, cost mode, invalid flag and
    // notes set.
    ImportRows rows;
    std::vector<int> rowLines; // the line of each row
    int startLine = 0;         // the row that only gives the starting reading, or 0
    int mergedPartials = 0;    // partial fill-ups merged into the full one after them
    int markedInvalid = 0;     // rows stored marked Invalid (a trailing partial, so marked in the file)
    int afterMissed = 0;       // fill-ups after a missed one: their economy left out of the averages
    // Rows whose miles per gallon are more than three times or less than a third of the median of the
    // valid rows: each row's line and its mpg.
    std::vector<std::pair<int, double>> outliers;
    double medianMpg = 0;
    // The currency sign or code written beside the costs (UTF-8), taken off and the figures stored as they
    // are; the line that first wrote it.
    std::string currency;
    int currencyLine = 0;
    bool noCost = false; // the file has no costs: every row is stored at cost 0
    int duplicates = 0;  // rows equal to a record already stored, left out of `rows`
    long long existingRecords = 0;
    DateWord lastStoredDate = 0; // the date of the last stored record, 0 when there is none
    bool tooMany = false;        // the rows would take the database past 65,535 records

    bool Refused() const { return !fileError.empty() || !rowErrors.empty() || tooMany; }
};

// The miles per UK gallon of the plan's rows not marked Invalid, taken together; 0 when there are none.
// What the window shows for each answer to a question of units.
double PlanMpg(const ImportPlan& plan);

// The lowest and highest price per litre of the plan's rows with a cost; false when none has one. What
// the window shows for each answer to the price question.
bool PlanPriceRange(const ImportPlan& plan, double& low, double& high);

// Reads and checks every row of a CSV file's bytes. Duplicates are not looked for here.
ImportPlan PlanImport(std::string_view bytes, const ImportOptions& options);

// A date as a row may hold it: DD-Mon-YY, a/b/YYYY or a.b.YYYY in the given order (day first or month
// first), YYYY-MM-DD or DDMMYY (two-digit years are 2000 to 2099), optionally followed by a time. False
// with a reason when it is not a date from 1980 to 2107, or when its order matters and is Unknown.
bool ParseImportDate(std::string_view text, DateOrder order, DateWord& date, std::string& reason);

// Drops the rows equal to a stored record (same date, and the same miles, litres and cost to the hundredth
// at which our export writes them) and counts them; notes the records already stored, the last one's date
// and whether the rest still fits.
void SkipDuplicates(ImportPlan& plan, const std::vector<TripRecord>& stored);

// What makes two fill-ups the same one, for the import and the merge of a conflict copy: the date, and
// the miles, litres and cost as our export writes them (to the hundredth).
using FillUpKey = std::tuple<DateWord, std::string, std::string, std::string>;
FillUpKey DuplicateKey(const TripRecord& r);

// Reads every trip record of the open database; false with the reason in `error` when a read fails.
bool ReadStoredRecords(Database& db, std::vector<TripRecord>& stored, std::string& error);

// How the summary writes its figures: the command line with a point, the window as the locale does.
struct SummaryNumbers {
    std::string decimal = ".";
    std::string group; // between thousands; empty for none
};

// The most row errors, and the most warnings, that a summary shows; each field of the file it quotes is
// cut to ImportFieldShown characters.
inline constexpr int MaxSummaryErrors = 20;
inline constexpr int MaxSummaryWarnings = 20;

// The dry run's text: layout, encoding and vehicle, rows to add, duplicates, merged and marked rows, first
// and last date, totals, the ranges of mpg and price per litre, ignored columns and sections, then the
// first row errors and the first warnings: at most `maxProblems` lines of them together (no limit for a
// negative number), and at most MaxSummaryErrors and MaxSummaryWarnings, each group closed by a line
// counting the rest. Texts of the file and of the user are escaped (EscapedText). UTF-8, lines ended by
// \n.
std::string ImportSummary(const ImportPlan& plan, int maxProblems = -1, const SummaryNumbers& numbers = {});

// Reads the whole file at `path` into `bytes`; false with the reason in `error` when it cannot be read,
// is not a plain file or is larger than an import takes.
bool ReadImportFile(const std::string& path, std::string& bytes, std::string& error);

// Reads the file and the open database's records and plans the import against them. A file that cannot be
// read sets fileError.
ImportPlan PlanImportFile(Database& db, const std::string& path, const ImportOptions& options);

// Writes a plan that is not refused: the database's records followed by the rows, each with today's date as
// its amend date, through a new file put in place of Milebook.dbf (the old one kept as Milebook.Sav). The
// database is closed and reopened around it: one change (ChangeSet). A failure before its commit point is
// reported and changes nothing (false); after it the records are imported (true), and what is left to
// finish is a warning. `finish`, the command's last step (the command line closes the file), runs before
// the success message; the file was only read since the import, so its failure loses nothing. `alsoStage`
// stages more files into the same change (the window's dated copy of the log as it was).
bool WriteImport(Database& db, const ImportPlan& plan, const std::function<bool()>& finish = {},
                 const AlsoStage& alsoStage = {});

// The same import staged in `set` (a change of several logs, committed by the caller), with the caller
// holding the database's lock (a LockHold): the database is closed, its new file staged beside it with
// Milebook.Sav kept, and whatever `alsoStage` stages. False when it cannot be (`failure` says why, or the
// seam has said it).
class ChangeSet;
class FileFailure;
bool StageImport(Database& db, const ImportPlan& plan, ChangeSet& set, FileFailure& failure,
                 const AlsoStage& alsoStage = {});
