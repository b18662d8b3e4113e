#include "average/averagecore.h"

#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/showmess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool RecordInRange(const TripRecord& record, DateWord rangeStart, DateWord rangeEnd) {
    const DateWord date = record.EntryDate();
    return rangeStart <= date && date <= rangeEnd && record.InvalidFlag() == 0 && record.GarbageFlag() == 0 &&
           !IsNearZero(record.FuelLitres()) && !IsNearZero(record.Distance());
}

bool ScanRecords(Database& db, TripRecord& buffer, const std::function<bool(const TripRecord&)>& each,
                 std::string_view failureNote) {
    db.SeekRecord(1);
    int recordNo = 1;
    while (!db.AtEndOfFile()) {
        if (!db.ReadNextRecord(buffer)) {
            if (db.ScanError() == 0) {
                break;
            }
            std::string text = FileErrorText(recordNo);
            if (!failureNote.empty()) {
                text += "\n\r";
                text += failureNote;
            }
            db.Ui().ShowErrorBox(text);
            return false;
        }
        if (!each(buffer)) {
            break;
        }
        ++recordNo;
    }
    return true;
}

namespace {

constexpr const char* InvalidStartText = "Invalid Start Date.";
constexpr const char* InvalidEndText = "Invalid End Date.";
constexpr int ValidDataRequired = 1; // ShowInfo's code for the line "Valid Data Required."

void Show(const std::function<void(const std::string&)>& target, const std::string& text) {
    if (target) {
        target(text);
    }
}

// The earliest (or latest) entry date of every record in the file, usable or not. An empty file gives
// no date.
bool BoundFromRecords(Database& db, AveragesState& state, bool lowest, DateWord& bound) {
    bool first = true;
    DateWord found = 0;
    const bool ok = ScanRecords(db, state.ScanRecord, [&](const TripRecord& record) {
        const DateWord date = record.EntryDate();
        if (first || (lowest ? date < found : date > found)) {
            found = date;
        }
        first = false;
        return true;
    });
    bound = found;
    return ok;
}

} // namespace

ApplyEnd ApplyAverages(Database& db, AveragesState& state, std::string_view startText,
                       std::string_view endText, const ApplyDisplay& display) {
    // Worked out on a copy and kept only when complete: a failed Apply leaves the range, the totals and
    // the figures that the report and the export use exactly as they were.
    AveragesState next = state;
    DateWord bound = 0;
    if (startText.empty()) {
        if (!BoundFromRecords(db, next, true, bound)) {
            return ApplyEnd::ReadFailed;
        }
        next.RangeStart = bound;
    }
    if (endText.empty()) {
        if (!BoundFromRecords(db, next, false, bound)) {
            return ApplyEnd::ReadFailed;
        }
        next.RangeEnd = bound;
    }
    std::string fromText = DateText(next.RangeStart, 0);
    std::string toText = DateText(next.RangeEnd, 0);
    if (!startText.empty()) {
        const DateWord date = ParseEntryDate(startText);
        if (!IsValidDateWord(date)) {
            db.Ui().ShowInfo(InvalidStartText, ValidDataRequired);
            Show(display.ShowFrom, InvalidStartText);
            return ApplyEnd::BadStartDate;
        }
        fromText = DateText(date, 1);
        next.RangeStart = date;
    }
    if (!endText.empty()) {
        const DateWord date = ParseEntryDate(endText);
        if (!IsValidDateWord(date)) {
            db.Ui().ShowInfo(InvalidEndText, ValidDataRequired);
            Show(display.ShowTo, InvalidEndText);
            return ApplyEnd::BadEndDate;
        }
        toText = DateText(date, 1);
        next.RangeEnd = date;
    }

    next.PeriodDistance = 0;
    next.PeriodLitres = 0;
    next.PeriodCost = 0;
    next.RecordsFound = 0;
    const bool ok = ScanRecords(db, next.ScanRecord, [&next](const TripRecord& record) {
        if (RecordInRange(record, next.RangeStart, next.RangeEnd)) {
            // The kilometre distance is converted inside the sum, not rounded on its own.
            const double miles = record.DistUnit() != 0 ? record.Distance() * MilesPerKm : record.Distance();
            next.PeriodDistance = Round48(next.PeriodDistance + miles);
            next.PeriodLitres = Round48(next.PeriodLitres + record.FuelLitres());
            next.PeriodCost = Round48(next.PeriodCost + record.FuelCost());
            ++next.RecordsFound;
        }
        return true;
    });
    if (!ok) {
        return ApplyEnd::ReadFailed;
    }
    if (next.RecordsFound == 0) {
        db.Ui().ShowInfo("No records found within date range.", ValidDataRequired);
        return ApplyEnd::NoRecords;
    }

    const double tankSize = db.Header.TankSize();
    next.Figures = ComputeAverageResults(next.PeriodDistance, next.PeriodLitres, next.PeriodCost, tankSize);
    next.PeriodCostPerLitre = Round48(next.PeriodCost / next.PeriodLitres);
    if (db.Header.TotalsInKm() != 0) {
        next.PeriodDistance = Round48(next.PeriodDistance * KmPerMile);
    }
    state = next;
    Show(display.ShowFrom, fromText);
    Show(display.ShowTo, toText);
    return ApplyEnd::Done;
}

std::string GroupedText(int precision, int decimals, double value, std::string_view decimalSeparator,
                        std::string_view groupSeparator) {
    const std::string plain = FixedDigits(precision, decimals, value, decimalSeparator);
    if (plain.find('E') != std::string::npos) {
        return plain;
    }
    const size_t begin = plain.starts_with('-') ? 1 : 0;
    size_t end = begin;
    while (end < plain.size() && plain[end] >= '0' && plain[end] <= '9') {
        ++end;
    }
    std::string out = plain.substr(0, begin);
    for (size_t i = begin; i < end; ++i) {
        if (i > begin && (end - i) % 3 == 0) {
            out += groupSeparator;
        }
        out += plain[i];
    }
    out.append(plain, end, std::string::npos);
    return out;
}

AveragesTexts ResultTexts(const AveragesState& state, std::string_view groupSeparator) {
    const std::string& separator = DecimalSeparator();
    const ResultsSet& f = state.Figures;
    AveragesTexts t;
    t.Records = std::to_string(state.RecordsFound);
    t.Distance = GroupedText(10, 2, state.PeriodDistance, separator, groupSeparator);
    t.Litres = GroupedText(10, 2, state.PeriodLitres, separator, groupSeparator);
    t.Cost = GroupedText(10, 2, state.PeriodCost, separator, groupSeparator);
    t.Results = {FixedText(f.MilesPerGallon, 2), FixedText(f.MilesPerLitre, 2),
                 FixedText(f.KmPerLitre, 2),     FixedText(f.CostPer100Miles, 2),
                 FixedText(f.CostPer100Km, 2),   FixedText(f.MaxMilesPerTank, 0),
                 FixedText(f.MaxKmPerTank, 0),   FixedText(state.PeriodCostPerLitre, 3)};
    return t;
}

std::string ReportDateText(const CivilDate& date) {
    const int month = date.month >= 1 && date.month <= 12 ? date.month : 0;
    char day[3] = {static_cast<char>('0' + date.day / 10 % 10), static_cast<char>('0' + date.day % 10), 0};
    return std::string(day) + " " + SystemReportMonthName(month) + " " + std::to_string(date.year);
}

std::string AveragesReport(const AveragesReportInput& in) {
    const std::array<std::string, 20> lines = {
        PadRight(in.VehicleName, 13) + "Fuel: " + in.Today,
        "------- Period Averages ------",
        "Records Found:" + PadLeft(in.RecordsText, 16),
        "Records From:" + PadLeft(in.FromText, 17),
        "Records To:" + PadLeft(in.ToText, 19),
        "Tank Size Litres: " + FormatFixed(12, 2, in.TankSize),
        "----------- Totals -----------",
        std::string("Total ") + (in.TotalsInKm ? "Kilometres:" : "Miles:     ") +
            FormatFixed(13, 2, in.PeriodDistance),
        "Total Fuel Litres: " + FormatFixed(11, 2, in.PeriodLitres),
        "Total Cost Pounds: " + FormatFixed(11, 2, in.PeriodCost),
        "------- Average Results ------",
        "Miles per Gallon:  " + PadLeft(in.ResultTexts[0], 11),
        "Miles per Litre:   " + PadLeft(in.ResultTexts[1], 11),
        "Kilometres per Ltr:" + PadLeft(in.ResultTexts[2], 11),
        "Cost per 100 Miles:" + PadLeft(in.ResultTexts[3], 11),
        "Cost per 100 Kmtrs:" + PadLeft(in.ResultTexts[4], 11),
        "Max Miles per Tank:" + PadLeft(in.ResultTexts[5], 11),
        "Max Kmtrs per Tank:" + PadLeft(in.ResultTexts[6], 11),
        "Fuel Cost per Litre:" + PadLeft(in.ResultTexts[7], 10),
        std::string(30, '-'),
    };
    std::string report;
    for (const std::string& line : lines) {
        // Each line is a short text of at most 255 characters.
        report.append(line, 0, 255);
        report += "\r\n";
    }
    return report;
}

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

namespace {

std::string ErrorText(int error) {
    return std::strerror(error != 0 ? error : EIO);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

int FileResults(Database& db, AveragesState& state, const std::string& fileName) {
    Seam& ui = db.Ui();
    struct stat target {};
    struct stat database {};
    // Emptying the database to write the export into it would destroy every record.
    if (::stat(fileName.c_str(), &target) == 0 &&
        ::stat(db.PathOf(DatabaseFileName).c_str(), &database) == 0 && SameFile(target, database)) {
        ui.ShowErrorBox("The CSV file cannot be written over the database:\n" + fileName +
                        "\nChoose another file name; nothing has been written.");
        return -1;
    }
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        ui.ShowErrorBox("The CSV file could not be created:\n" + fileName + "\n" + ErrorText(errno) + ".");
        return -1;
    }
    const bool regular = ::fstat(fd, &target) == 0 && S_ISREG(target.st_mode);

    const bool header = ui.AskYesNo("Do you want to include a Header ?.", 0) == "Yes";
    FdOutput out(fd);
    const CsvOutcome outcome = WriteCsv(db, state, header, out);
    int writeError = outcome.WriteOk ? 0 : (out.Error() != 0 ? out.Error() : EIO);
    if (::close(fd) != 0 && writeError == 0) {
        writeError = errno;
    }
    if (outcome.ReadOk && writeError == 0) {
        ui.ShowInfo(std::to_string(outcome.Rows) + " Selected Results Filed.", 0);
        return outcome.Rows;
    }
    // An unfinished file must not pass for the export.
    const bool removed = regular && ::unlink(fileName.c_str()) == 0;
    if (writeError != 0) {
        ui.ShowErrorBox("The CSV file could not be written:\n" + fileName + "\n" + ErrorText(writeError) +
                        "." + (removed ? "\nThe unfinished file has been removed." : ""));
    }
    return -1;
}
