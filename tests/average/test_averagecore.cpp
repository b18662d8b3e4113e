/*
 * Checks the averages calculation and its CSV export against small databases built in temporary
 * folders. A Fixture writes the trips to disk, opens them as a Database with a scripted seam, and
 * keeps the AveragesState that a successful ApplyAverages fills. ResultTexts formats that state,
 * while WriteCsv and FileResults read the database again for the range stored in it, so tests of
 * those exports call Apply first. Messages and answers pass through the seam, which the tests
 * inspect afterwards. Changes that affect the whole process, such as the decimal separator and the
 * file size limit, are undone before a check that could return early.
 */
#include "average/averagecore.h"
#include "periodtrips.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "support/faultyfileio.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds one test's database, its scripted dialogs and the state of its last Apply. The folder is
// temporary, so no test sees another's files.
struct Fixture {
    // The file has to be on disk before the Database opens the folder, hence the work in the body:
    // by then dir and seam are already constructed. A test that needs other header settings passes
    // its own header.
    explicit Fixture(const std::vector<TripRecord>& trips, HeaderRecord header = HeaderRecord::Defaults()) {
        WriteDatabaseFile(PathOf("Milebook.dbf"), trips, header);
        db = std::make_unique<Database>(dir.path().toStdString(), seam);
        db->OpenDatabase();
    }
    std::string PathOf(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    // Empty views stand for empty date boxes. The display callbacks store what the date panels are
    // told in from and to, so a test can check the shown text apart from the calculated state.
    ApplyEnd Apply(std::string_view start = {}, std::string_view end = {}) {
        ApplyDisplay display;
        display.ShowFrom = [this](const std::string& t) { from = t; };
        display.ShowTo = [this](const std::string& t) { to = t; };
        return ApplyAverages(*db, state, start, end, display);
    }

    // Members are destroyed in reverse order: db goes before the seam it was given, and the folder
    // is removed last. Moving db above them would leave it alive after both.
    QTemporaryDir dir;
    ScriptedSeam seam;
    std::unique_ptr<Database> db;
    AveragesState state;
    // A value no date panel would show, so a test can tell a panel that was told nothing from one
    // that was told an empty text.
    std::string from = "(unset)";
    std::string to = "(unset)";
};

// Collects the CSV in memory; can run a step on the first write.
class MemoryOutput : public CsvOutput {
public:
    // Runs the step before the first bytes are stored, which places a test's interference after
    // the export has begun. The step is moved to a local and the member cleared first, so it runs
    // once and stays alive while it is being called.
    bool Write(std::string_view bytes) override {
        if (onFirstWrite) {
            auto step = std::move(onFirstWrite);
            onFirstWrite = nullptr;
            step();
        }
        text += bytes;
        return true;
    }
    std::string text;
    std::function<void()> onFirstWrite;
};

// Builds count identical trips on 10 January 2024. With both boxes empty the range is that single
// day, so an Apply over 3000 of them finds 3000.
std::vector<TripRecord> ManyTrips(int count) {
    return std::vector<TripRecord>(count, MakeTrip({.entryDate = PackDate(2024, 1, 10)}));
}

} // namespace

// Qt Test calls the private slots as tests. A slot named X_data is not a test itself: it fills the
// rows for X, so renaming one of a pair means renaming the other.
class TestAverageCore : public QObject {
    Q_OBJECT
private slots:
    void SameFileNeedsDeviceAndInode_data();
    void SameFileNeedsDeviceAndInode();
    void ExportFolderFlush_data();
    void ExportFolderFlush();
    void RecordInRangeRules_data();
    void RecordInRangeRules();
    void BothBoxesEmptyTotalsTheUsableRecords();
    void TotalsInKmConvertsOnlyTheDistanceTotal();
    void MissedFillUpCountsInTotalsNotInEconomy();
    void TypedDates_data();
    void TypedDates();
    void FailedApplyLeavesTheStateAsItWas_data();
    void FailedApplyLeavesTheStateAsItWas();
    void GroupedTexts_data();
    void GroupedTexts();
    void ReportLines();
    void CsvRows_data();
    void CsvRows();
    void ExportsTheStoredRangeInFileOrder();
    void ExportAfterBadDateUsesTheStoredRange();
    void ExportIntoReadOnlyFolderIsReported();
    void ExportWriteFailureRemovesThePartialFile();
    void ExportTargets_data();
    void ExportTargets();
    void ExportThroughALinkKeepsTheLinkAndTheMode();
    void ReadFailureEndsTheScanAndIsReportedOnce();
    void ReadFailureDuringExportIsNotFiled();
    void LongPaths_data();
    void LongPaths();
};

void TestAverageCore::RecordInRangeRules_data() {
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("litres");
    QTest::addColumn<double>("cost");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("invalid");
    QTest::addColumn<int>("garbage");
    QTest::addColumn<bool>("taken");
    // The range runs from the 10th to the 20th of March 2024.
    QTest::newRow("inside") << 300.0 << 40.0 << 60.0 << 15 << 0 << 0 << true;
    // Both bounds belong to the range: the 10th and the 20th are taken, the 9th and the 21st are
    // not.
    QTest::newRow("on the start") << 300.0 << 40.0 << 60.0 << 10 << 0 << 0 << true;
    QTest::newRow("on the end") << 300.0 << 40.0 << 60.0 << 20 << 0 << 0 << true;
    QTest::newRow("day before") << 300.0 << 40.0 << 60.0 << 9 << 0 << 0 << false;
    QTest::newRow("day after") << 300.0 << 40.0 << 60.0 << 21 << 0 << 0 << false;
    QTest::newRow("invalid") << 300.0 << 40.0 << 60.0 << 15 << 1 << 0 << false;
    QTest::newRow("garbage") << 300.0 << 40.0 << 60.0 << 15 << 0 << 7 << false;
    // The limit for litres lies at 0.009 inclusive: 0.0089 is left out here, while the row with
    // exactly 0.009 is taken. The distance row uses a negative value just as close to zero.
    QTest::newRow("litres near zero") << 300.0 << 0.0089 << 60.0 << 15 << 0 << 0 << false;
    QTest::newRow("distance near zero") << -0.0089 << 40.0 << 60.0 << 15 << 0 << 0 << false;
    QTest::newRow("litres 0.009") << 300.0 << 0.009 << 60.0 << 15 << 0 << 0 << true;
    // A cost of zero does not disqualify a record, unlike litres or distance near zero: a free
    // fill-up still counts.
    QTest::newRow("zero cost") << 300.0 << 40.0 << 0.0 << 15 << 0 << 0 << true;
}

void TestAverageCore::RecordInRangeRules() {
    QFETCH(double, distance);
    QFETCH(double, litres);
    QFETCH(double, cost);
    QFETCH(int, day);
    QFETCH(int, invalid);
    QFETCH(int, garbage);
    QFETCH(bool, taken);
    const TripRecord r = MakeTrip({.distance = distance,
                                   .litres = litres,
                                   .cost = cost,
                                   .entryDate = PackDate(2024, 3, day),
                                   .invalid = static_cast<uint16_t>(invalid),
                                   .garbage = static_cast<uint16_t>(garbage)});
    QCOMPARE(RecordInRange(r, PackDate(2024, 3, 10), PackDate(2024, 3, 20)), taken);
}

void TestAverageCore::BothBoxesEmptyTotalsTheUsableRecords() {
    Fixture f(PeriodTrips());
    QCOMPARE(f.Apply(), ApplyEnd::Done);
    QVERIFY(f.seam.messages.empty());
    // The marked records' dates still bound the range.
    QCOMPARE(f.state.RangeStart, PackDate(2023, 12, 1));
    // Both bounds come from the records, since no date was typed, and the panels then show them
    // with a short month name.
    QCOMPARE(f.state.RangeEnd, PackDate(2024, 6, 30));
    QCOMPARE(f.from, std::string("01 Dec 2023"));
    QCOMPARE(f.to, std::string("30 Jun 2024"));
    QCOMPARE(f.state.RecordsFound, 3);
    QCOMPARE(f.state.PeriodLitres, 90.0);
    QCOMPARE(f.state.PeriodCost, 120.0);
    const AveragesTexts t = ResultTexts(f.state, ",");
    QCOMPARE(t.Records, std::string("3"));
    QCOMPARE(t.Distance, std::string("698.26")); // 300 + 480 km as 298.26 miles + 100
    QCOMPARE(t.Litres, std::string("90.00"));
    QCOMPARE(t.Cost, std::string("120.00"));
    // Traced from the totals: 698.26 miles / 90 litres = 7.76 miles per litre, which is 35.27
    // miles per gallon or 12.49 km per litre. Cost is 120 / 698.26 x 100 = 17.19 per 100 miles and
    // 10.68 per 100 km. A 55-litre tank gives 427 miles or 687 km, and 120 / 90 = 1.333 per litre.
    const std::array<std::string, 8> results = {"35.27", "7.76", "12.49", "17.19",
                                                "10.68", "427",  "687",   "1.333"};
    QCOMPARE(t.Results, results);
    // The averages' own factor for cost per 100 km, not the calculator's reciprocal.
    QCOMPARE(f.state.Figures.CostPer100Km, Round48(f.state.Figures.CostPer100Miles * 0.6213712));
}

void TestAverageCore::TotalsInKmConvertsOnlyTheDistanceTotal() {
    HeaderRecord header = HeaderRecord::Defaults();
    header.SetTotalsInKm(1);
    Fixture f(PeriodTrips(), header);
    QCOMPARE(f.Apply(), ApplyEnd::Done);
    const AveragesTexts t = ResultTexts(f.state, ",");
    // The same 698.26 miles divided by 0.6213712 are 1,123.74 km. The miles per gallon and the
    // miles per tank checked below keep the values they have without the header setting.
    QCOMPARE(t.Distance, std::string("1,123.74"));
    QCOMPARE(t.Results[0], std::string("35.27"));
    QCOMPARE(t.Results[5], std::string("427"));
}

// Worked by hand: the totals take all three fill-ups (300 + 500 + 250 miles, 40 + 30 + 25 litres, 60 + 45 +
// 40 pounds); the economy only the two not after a missed one: 550 miles on 65 litres is 8.4615 miles per
// litre, 38.47 miles per gallon, 18.18 pounds per 100 miles (100 / 550 x 100), 465 miles per 55-litre
// tank. The price per litre is of all the fuel: 145 / 95 = 1.526.
void TestAverageCore::MissedFillUpCountsInTotalsNotInEconomy() {
    TripRecord afterMissed =
        MakeTrip({.distance = 500, .litres = 30, .cost = 45, .entryDate = PackDate(2024, 3, 9)});
    // The mark is set on the record after it is made. It says that an earlier fill-up is absent,
    // so these 500 miles were not driven on these 30 litres alone and cannot enter the economy.
    afterMissed.SetFillMarks(TripRecord::AfterMissedMark);
    Fixture f({MakeTrip({.distance = 300, .litres = 40, .cost = 60, .entryDate = PackDate(2024, 3, 1)}),
               afterMissed,
               MakeTrip({.distance = 250, .litres = 25, .cost = 40, .entryDate = PackDate(2024, 3, 16)})});
    QCOMPARE(f.Apply(), ApplyEnd::Done);
    QCOMPARE(f.state.RecordsFound, 3);
    QCOMPARE(f.state.EconomyLeftOut, 1);
    const AveragesTexts t = ResultTexts(f.state, ",");
    QCOMPARE(t.Distance, std::string("1,050.00"));
    QCOMPARE(t.Litres, std::string("95.00"));
    QCOMPARE(t.Cost, std::string("145.00"));
    QCOMPARE(t.Results[0], std::string("38.47"));
    QCOMPARE(t.Results[1], std::string("8.46"));
    QCOMPARE(t.Results[3], std::string("18.18"));
    QCOMPARE(t.Results[5], std::string("465"));
    QCOMPARE(t.Results[7], std::string("1.526"));
    // A range holding only the fill-up after the missed one has totals but no economy.
    QCOMPARE(f.Apply("090324", "09.03.2024"), ApplyEnd::Done);
    QCOMPARE(f.state.PeriodLitres, 30.0);
    // With the marked record left out, no distance or litres remain to divide, and the figure is
    // shown as zero.
    QCOMPARE(ResultTexts(f.state, ",").Results[0], std::string("0.00"));
}

void TestAverageCore::TypedDates_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    // The outcomes travel as int, so the table needs no meta-type registration for ApplyEnd.
    const int done = static_cast<int>(ApplyEnd::Done);
    const int badStart = static_cast<int>(ApplyEnd::BadStartDate);
    const int badEnd = static_cast<int>(ApplyEnd::BadEndDate);
    // Typed dates are shown with the full month name, while a bound taken from the records has the
    // short one, as the leap day row shows side by side.
    QTest::newRow("both typed") << "011223"
                                << "310324" << done << "01 December 2023"
                                << "31 March 2024"
                                << "";
    // The start lies long before the first record, 1 December 2023, and is still kept and shown as
    // typed rather than moved to that record.
    QTest::newRow("leap day 2004") << "290204"
                                   << "" << done << "29 February 2004"
                                   << "30 Jun 2024"
                                   << "";
    // A failed Apply shows only the marker of a bad date, no bound of its own.
    QTest::newRow("29 Feb 2003") << "290203"
                                 << "" << badStart << "Invalid Start Date."
                                 << "(unset)"
                                 << "Invalid Start Date.";
    // Five digits could be split into day, month and year in more than one way, so the text is
    // refused as a start date.
    QTest::newRow("five digits") << "01122"
                                 << "" << badStart << "Invalid Start Date."
                                 << "(unset)"
                                 << "Invalid Start Date.";
    // Month 13 does not exist. The start box is empty and therefore valid, yet its panel stays
    // untouched because the Apply as a whole fails.
    QTest::newRow("bad month end") << ""
                                   << "011324" << badEnd << "(unset)"
                                   << "Invalid End Date."
                                   << "Invalid End Date.";
    // Both dates are valid on their own, so neither panel gets an error marker. The range from 1
    // June back to 1 January holds no day, which is reported as no records found.
    QTest::newRow("start after end") << "010624"
                                     << "010124" << static_cast<int>(ApplyEnd::NoRecords) << "(unset)"
                                     << "(unset)"
                                     << "No records found within date range.";
}

void TestAverageCore::TypedDates() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, outcome);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    Fixture f(PeriodTrips());
    QCOMPARE(static_cast<int>(f.Apply(start.toStdString(), end.toStdString())), outcome);
    QCOMPARE(QString::fromStdString(f.from), from);
    QCOMPARE(QString::fromStdString(f.to), to);
    if (message.isEmpty()) {
        QVERIFY(f.seam.messages.empty());
    } else {
        QCOMPARE(f.seam.messages.size(), size_t{1});
        QCOMPARE(f.seam.messages[0], (ScriptedSeam::Message{"info", message.toStdString(), 1}));
    }
}

void TestAverageCore::FailedApplyLeavesTheStateAsItWas_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("from"); // what the date panels are told; "(unset)" for nothing
    QTest::addColumn<QString>("to");
    const int badStart = int(ApplyEnd::BadStartDate);
    const int badEnd = int(ApplyEnd::BadEndDate);
    const int none = int(ApplyEnd::NoRecords);
    QTest::newRow("bad start date") << "310224"
                                    << "" << badStart << "Invalid Start Date."
                                    << "(unset)";
    // The good start must not be stored or shown before the end has been checked: a half-finished
    // range would otherwise reach the next export.
    QTest::newRow("bad end date after a good start") << "010124"
                                                     << "310224" << badEnd << "(unset)"
                                                     << "Invalid End Date.";
    QTest::newRow("bad end date after a start from the records") << ""
                                                                 << "1203" << badEnd << "(unset)"
                                                                 << "Invalid End Date.";
    // The empty end box takes the last record's date, 30 June 2024, which lies before the typed 1
    // January 2025, so nothing can match.
    QTest::newRow("no records after the last") << "010125"
                                               << "" << none << "(unset)"
                                               << "(unset)";
    QTest::newRow("start after end") << "100324"
                                     << "010324" << none << "(unset)"
                                     << "(unset)";
}

void TestAverageCore::FailedApplyLeavesTheStateAsItWas() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, outcome);
    QFETCH(QString, from);
    QFETCH(QString, to);
    Fixture f(PeriodTrips());
    // A typed start gives a narrower range than the records' own, which begins on 1 December 2023.
    // A failed Apply that fell back to the whole database would therefore show up as a changed
    // state.
    QCOMPARE(f.Apply("020324", ""), ApplyEnd::Done);
    const AveragesState before = f.state;
    // The successful Apply has filled both panels, so they are reset to show just what the failing
    // one tells them.
    f.from = f.to = "(unset)";
    QCOMPARE(int(f.Apply(start.toStdString(), end.toStdString())), outcome);
    QCOMPARE(f.state.RangeStart, before.RangeStart);
    QCOMPARE(f.state.RangeEnd, before.RangeEnd);
    QCOMPARE(f.state.RecordsFound, before.RecordsFound);
    QCOMPARE(f.state.PeriodDistance, before.PeriodDistance);
    QCOMPARE(f.state.PeriodLitres, before.PeriodLitres);
    QCOMPARE(f.state.PeriodCost, before.PeriodCost);
    QCOMPARE(f.state.PeriodCostPerLitre, before.PeriodCostPerLitre);
    QCOMPARE(f.state.Figures.MilesPerGallon, before.Figures.MilesPerGallon);
    QCOMPARE(f.state.Figures.MaxKmPerTank, before.Figures.MaxKmPerTank);
    QCOMPARE(QString::fromStdString(f.from), from);
    QCOMPARE(QString::fromStdString(f.to), to);
    QCOMPARE(f.seam.messages.size(), size_t{1}); // the failure's own message only
    // The export still writes the range of the last complete Apply.
    MemoryOutput out;
    // Counting the exported rows checks the stored range by use, not only by its fields: the rows
    // written must match the records found earlier.
    QCOMPARE(WriteCsv(*f.db, f.state, false, out).Rows, before.RecordsFound);
}

void TestAverageCore::GroupedTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("small") << 123.0 << "123.00";
    QTest::newRow("thousands") << 1234.56 << "1,234.56";
    QTest::newRow("millions") << 1234567.891 << "1,234,567.89";
    QTest::newRow("negative") << -1234.5 << "-1,234.50";
    // Eight digits before the point and two after make exactly ten, the most that the first
    // argument allows, so the value still prints in full and its .125 rounds up to .13.
    QTest::newRow("ten significant digits") << 98765432.125 << "98,765,432.13";
    // Eleven digits before the point and two decimals need thirteen, more than the ten allowed.
    // The text turns to exponent form with ten significant digits, and the last 1 of the value is
    // rounded away.
    QTest::newRow("too many digits") << 12345678901.0 << "1.234567890E+10";
}

void TestAverageCore::GroupedTexts() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(GroupedText(10, 2, value, ".", ",")), text);
}

void TestAverageCore::ReportLines() {
    // A value wider than its place grows its line; it is never cut.
    AveragesReportInput in;
    in.VehicleName = "Van";
    in.Today = ReportDateText({2024, 9, 5});
    in.TankSize = 55;
    in.RecordsText = "12";
    in.FromText = "01 Jan 2024";
    in.ToText = "05 September 2024";
    in.ResultTexts = {"35.27", "7.76", "12.49", "17.19", "10.68", "427", "687", "1.333"};
    // Fifteen characters once printed with two decimals. They take the line to 32 characters,
    // against 30 for the line with the zero cost. The report's totals also carry no thousands
    // separators.
    in.PeriodDistance = 123456789012.0;
    in.PeriodLitres = 90;
    in.PeriodCost = 0;
    const std::string report = AveragesReport(in);
    QVERIFY(report.ends_with("------------------------------\r\n"));
    const QStringList lines = QString::fromStdString(report).split(QStringLiteral("\r\n"));
    // The report has 20 lines. It ends with a line break, so the split yields an empty 21st part.
    QCOMPARE(lines.size(), 21);
    QCOMPARE(lines[0], QStringLiteral("Van          Fuel: 05 Sep 2024"));
    QCOMPARE(lines[4], QStringLiteral("Records To:  05 September 2024"));
    QCOMPARE(lines[7], QStringLiteral("Total Miles:     123456789012.00"));
    QCOMPARE(lines[9], QStringLiteral("Total Cost Pounds:        0.00"));
}

void TestAverageCore::CsvRows_data() {
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("litres");
    QTest::addColumn<double>("cost");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("row");
    QTest::newRow("miles") << 512.3 << 45.6 << 40.12 << 0 << "05-Jan-04,512.30,45.60,40.12,51.07\r\n";
    // 480 km x 0.6213712 = 298.26 miles; on 40 litres that is 7.456 miles per litre, or 33.90
    // miles per gallon. The CSV has the distance in miles whatever unit the trip was entered in.
    QTest::newRow("kilometres as miles")
        << 480.0 << 40.0 << 60.0 << 1 << "05-Jan-04,298.26,40.00,60.00,33.90\r\n";
    QTest::newRow("zero cost") << 100.0 << 10.0 << 0.0 << 0 << "05-Jan-04,100.00,10.00,0.00,45.46\r\n";
    // Miles per gallon 30.004996: six significant digits first (30.0050), then two decimals.
    QTest::newRow("mpg to six digits")
        << 30.004996 << 4.546092 << 5.0 << 0 << "05-Jan-04,30.00,4.55,5.00,30.01\r\n";
}

void TestAverageCore::CsvRows() {
    QFETCH(double, distance);
    QFETCH(double, litres);
    QFETCH(double, cost);
    QFETCH(int, unit);
    QFETCH(QString, row);
    const TripRecord r = MakeTrip({.distance = distance,
                                   .litres = litres,
                                   .cost = cost,
                                   .unit = static_cast<uint16_t>(unit),
                                   .entryDate = PackDate(2004, 1, 5)});
    // The regional separator never reaches the CSV.
    SetDecimalSeparator(",");
    // The row is built while the comma is set, and the separator is put back before the
    // comparison. A failing QCOMPARE returns from the function at once and would leave the comma
    // in force for later tests.
    const std::string text = CsvRow(r);
    SetDecimalSeparator(".");
    QCOMPARE(QString::fromStdString(text), row);
}

void TestAverageCore::ExportsTheStoredRangeInFileOrder() {
    Fixture f(PeriodTrips());
    QCOMPARE(f.Apply(), ApplyEnd::Done);
    // One answer is used up by each export, in this order: the first file gets the header, the
    // second does not.
    f.seam.answers = {"Yes", "No"};
    QCOMPARE(FileResults(*f.db, f.state, f.PathOf("with.csv")), 3);
    QCOMPARE(FileResults(*f.db, f.state, f.PathOf("without.csv")), 3);
    QCOMPARE(ReadFileBytes(f.PathOf("with.csv")), GoldenText("average/export_header.csv"));
    QCOMPARE(ReadFileBytes(f.PathOf("without.csv")), GoldenText("average/export_rows.csv"));
    const std::vector<ScriptedSeam::Message> expected = {
        {"ask", "Do you want to include a Header ?.", 0},
        {"info", "3 Selected Results Filed.", 0},
        {"ask", "Do you want to include a Header ?.", 0},
        {"info", "3 Selected Results Filed.", 0},
    };
    QCOMPARE(f.seam.messages, expected);
    // An existing file is emptied and rewritten.
    WriteFileBytes(f.PathOf("without.csv"), std::string(5000, 'x'));
    f.seam.answers = {"No"};
    QCOMPARE(FileResults(*f.db, f.state, f.PathOf("without.csv")), 3);
    QCOMPARE(ReadFileBytes(f.PathOf("without.csv")), GoldenText("average/export_rows.csv"));
}

void TestAverageCore::ExportAfterBadDateUsesTheStoredRange() {
    Fixture f(PeriodTrips());
    QCOMPARE(f.Apply("", "010224"), ApplyEnd::Done); // 10 Jan and 15 Dec
    // The end date fails after a good start: the export keeps the whole range of the Apply before.
    QCOMPARE(f.Apply("010124", "xx"), ApplyEnd::BadEndDate);
    QCOMPARE(f.state.RecordsFound, 2);
    MemoryOutput out;
    const CsvOutcome outcome = WriteCsv(*f.db, f.state, false, out);
    QCOMPARE(outcome.Rows, 2);
    // The January row comes before the December one: rows follow the order of the records in the
    // file and are not sorted by date.
    QCOMPARE(out.text,
             std::string("10-Jan-24,300.00,40.00,60.00,34.10\r\n15-Dec-23,298.26,40.00,60.00,33.90\r\n"));
}

namespace {

// A folder in which no file can be created, also for root.
std::string ReadOnlyFolder(const QTemporaryDir& dir) {
    const std::string folder = dir.path().toStdString() + "/locked";
    ::mkdir(folder.c_str(), 0555);
    const std::string probe = folder + "/probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) {
        return folder;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return "/sys"; // a read-only file system
}

} // namespace

void TestAverageCore::ExportIntoReadOnlyFolderIsReported() {
    Fixture f(PeriodTrips());
    QCOMPARE(f.Apply(), ApplyEnd::Done);
    const std::string path = ReadOnlyFolder(f.dir) + "/Average.csv";
    QCOMPARE(FileResults(*f.db, f.state, path), -1);
    // A single message means that the failure to create the file is found before the header
    // question, so the user is not asked about an export that cannot take place.
    QCOMPARE(f.seam.messages.size(), size_t{1});
    QCOMPARE(f.seam.messages[0].kind, std::string("error"));
    QVERIFY(f.seam.messages[0].text.starts_with("The CSV file could not be created:\n" + path + "\n"));
    QVERIFY(::access(path.c_str(), F_OK) != 0);
}

void TestAverageCore::ExportWriteFailureRemovesThePartialFile() {
    // Each row has at least a nine-character date, so 3000 rows need more than 27,000 bytes and
    // are bound to hit the limit of 4096 set below.
    Fixture f(ManyTrips(3000));
    QCOMPARE(f.Apply(), ApplyEnd::Done);
    const std::string path = f.PathOf("Average.csv");
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
    // limit, which stays as it was, so the restore below can succeed. A write beyond it returns an
    // error only where SIGXFSZ does not end the process.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const int rows = FileResults(*f.db, f.state, path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Checked after the limit has been restored: a failing QCOMPARE returns at once, and the limit
    // holds for the whole process, including the tests that follow.
    QCOMPARE(rows, -1);
    QCOMPARE(f.seam.messages.size(), size_t{2}); // the header question and the failure
    QCOMPARE(f.seam.messages[1].kind, std::string("error"));
    QVERIFY(f.seam.messages[1].text.starts_with("The CSV file could not be written:\n" + path + "\n"));
    QVERIFY(f.seam.messages[1].text.ends_with("\nThe unfinished file has been removed."));
    QVERIFY(::access(path.c_str(), F_OK) != 0);
}

// The export never replaces the database or a file of its data set, however the path names it, and
// never writes over something that is not a regular file.
void TestAverageCore::ExportTargets_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("refusal"); // empty: the export is written

    QTest::newRow("the database by name") << ""
                                          << "Milebook.dbf"
                                          << "It is Milebook.dbf, one of the database";
    QTest::newRow("the database by ./") << ""
                                        << "./Milebook.dbf"
                                        << "It is Milebook.dbf";
    // The folder has to exist for the system to resolve the ".." behind it, hence the setup. The
    // path then names the database although its text differs from the plain name.
    QTest::newRow("the database by ../") << "folder"
                                         << "folder.csv/../Milebook.dbf"
                                         << "It is Milebook.dbf";
    QTest::newRow("a hard link to the database") << "hardlink"
                                                 << "hard.csv"
                                                 << "It is Milebook.dbf";
    QTest::newRow("a symbolic link to the database") << "symlink"
                                                     << "sym.csv"
                                                     << "It is Milebook.dbf";
    // No file has this name yet, so there is no inode to compare and the name alone must be enough
    // for the refusal.
    QTest::newRow("the backup, not made yet") << ""
                                              << "Milebook.Bak"
                                              << "It is Milebook.Bak";
    QTest::newRow("a file the rebuild writes") << ""
                                               << "Milebook.Tmp.new"
                                               << "It is Milebook.Tmp.new";
    QTest::newRow("a hard link to a dated copy") << "dated"
                                                 << "copy.csv"
                                                 << "It is Backups/";
    // The new file is no copy itself, but the folder of dated copies is refused as a place for
    // exports.
    QTest::newRow("a new file among the dated copies") << "dated"
                                                       << "Backups/new.csv"
                                                       << "It is in Backups/";
    QTest::newRow("a FIFO") << "fifo"
                            << "pipe.csv"
                            << "It is not a regular file";
    QTest::newRow("a folder") << "folder"
                              << "folder.csv"
                              << "It is a folder";
    // Replacing a path by renaming a file onto it would remove the device node if the process had
    // the rights, so the kind of the target is checked first.
    QTest::newRow("a device") << ""
                              << "/dev/null"
                              << "It is not a regular file";
    // Following the link leads to a path in a folder that does not exist. The export is refused
    // and the link stays as it was.
    QTest::newRow("a link to nothing") << "dangling"
                                       << "dangling.csv"
                                       << "does not exist";
    QTest::newRow("a link planted at the old temporary name") << "partlink"
                                                              << "r.csv"
                                                              << "";
    QTest::newRow("a new file") << ""
                                << "new.csv"
                                << "";
    // Sharing the part before the extension with the database is no reason for a refusal.
    QTest::newRow("another file named like the database") << ""
                                                          << "Milebook.csv"
                                                          << "";
}

void TestAverageCore::ExportTargets() {
    QFETCH(QString, setup);
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    Fixture f(PeriodTrips());
    QCOMPARE(f.Apply(), ApplyEnd::Done);
    const std::string db = f.PathOf("Milebook.dbf");
    const std::string before = ReadFileBytes(db);
    if (setup == "hardlink") {
        QCOMPARE(::link(db.c_str(), f.PathOf("hard.csv").c_str()), 0);
    } else if (setup == "symlink") {
        QCOMPARE(::symlink("Milebook.dbf", f.PathOf("sym.csv").c_str()), 0);
    } else if (setup == "partlink") {
        // An export that opened r.csv.part for writing would follow this link and write into the
        // database. The checks below require the database unchanged and the link still in place.
        QCOMPARE(::symlink("Milebook.dbf", f.PathOf("r.csv.part").c_str()), 0);
    } else if (setup == "dangling") {
        QCOMPARE(::symlink("nowhere/x.csv", f.PathOf("dangling.csv").c_str()), 0);
    } else if (setup == "dated") {
        QCOMPARE(::mkdir(f.PathOf("Backups").c_str(), 0755), 0);
        WriteFileBytes(f.PathOf("Backups/Milebook-20240301-120000.dbf"), before);
        QCOMPARE(
            ::link(f.PathOf("Backups/Milebook-20240301-120000.dbf").c_str(), f.PathOf("copy.csv").c_str()),
            0);
    } else if (setup == "fifo") {
        QCOMPARE(::mkfifo(f.PathOf("pipe.csv").c_str(), 0644), 0);
    } else if (setup == "folder") {
        QCOMPARE(::mkdir(f.PathOf("folder.csv").c_str(), 0755), 0);
    }
    const std::string path = target.startsWith('/') ? target.toStdString() : f.PathOf(target.toStdString());
    // lstat looks at the path itself, not at what a link points to, so the later comparison
    // notices a link that was replaced by a regular file.
    struct stat kindBefore {};
    const bool existed = ::lstat(path.c_str(), &kindBefore) == 0;

    f.seam.answers = {"No"};
    const int rows = FileResults(*f.db, f.state, path);

    // Checked for refused and written exports alike: the database must keep its exact bytes
    // whichever name led to it.
    QCOMPARE(ReadFileBytes(db), before);
    // Outside the "dated" setup this copy does not exist, and reading it is expected to give an
    // empty text.
    QCOMPARE(ReadFileBytes(f.PathOf("Backups/Milebook-20240301-120000.dbf")), setup == "dated" ? before : "");
    // No temporary file is left behind.
    QCOMPARE(QDir(f.dir.path())
                 .entryList(QDir::Hidden | QDir::Files | QDir::System)
                 .filter(QRegularExpression("^\\.(?!Milebook\\.lock$)")),
             QStringList());
    if (refusal.isEmpty()) {
        QCOMPARE(rows, 3);
        QCOMPARE(ReadFileBytes(path), GoldenText("average/export_rows.csv"));
        if (setup == "partlink") {
            QCOMPARE(QFileInfo(QString::fromStdString(f.PathOf("r.csv.part"))).symLinkTarget(),
                     QString::fromStdString(db));
        }
        return;
    }
    QCOMPARE(rows, -1);
    QCOMPARE(f.seam.messages.size(), size_t{1}); // refused before the header question
    QCOMPARE(f.seam.messages[0].kind, std::string("error"));
    QVERIFY2(f.seam.messages[0].text.starts_with("The CSV file cannot be written to:\n" + path + "\n"),
             f.seam.messages[0].text.c_str());
    QVERIFY2(QString::fromStdString(f.seam.messages[0].text).contains(refusal),
             f.seam.messages[0].text.c_str());
    struct stat kindAfter {};
    // A refusal leaves the target as it found it: a path that was absent is not created, and one
    // that existed keeps its mode and inode, so it was neither replaced nor changed in kind.
    QCOMPARE(::lstat(path.c_str(), &kindAfter) == 0, existed);
    if (existed) {
        QCOMPARE(kindAfter.st_mode, kindBefore.st_mode);
        QCOMPARE(kindAfter.st_ino, kindBefore.st_ino);
    }
}

void TestAverageCore::ExportThroughALinkKeepsTheLinkAndTheMode() {
    Fixture f(PeriodTrips());
    QCOMPARE(f.Apply(), ApplyEnd::Done);
    WriteFileBytes(f.PathOf("real.csv"), "old");
    QCOMPARE(::chmod(f.PathOf("real.csv").c_str(), 0640), 0);
    // The link is relative and is resolved from its own folder, where real.csv lies. The new rows
    // must end up in real.csv while link.csv remains a link.
    QCOMPARE(::symlink("real.csv", f.PathOf("link.csv").c_str()), 0);
    f.seam.answers = {"No"};
    QCOMPARE(FileResults(*f.db, f.state, f.PathOf("link.csv")), 3);
    QVERIFY(QFileInfo(QString::fromStdString(f.PathOf("link.csv"))).isSymLink());
    QCOMPARE(ReadFileBytes(f.PathOf("real.csv")), GoldenText("average/export_rows.csv"));
    struct stat st {};
    QCOMPARE(::stat(f.PathOf("real.csv").c_str(), &st), 0);
    // The mask drops the file type and leaves the permission bits. A file newly made with default
    // permissions would normally lose the 0640 set above, so the export has to carry it over.
    QCOMPARE(st.st_mode & 07777, mode_t{0640});
}

void TestAverageCore::ReadFailureEndsTheScanAndIsReportedOnce() {
    Fixture f(ManyTrips(600));
    const std::string dbPath = f.PathOf("Milebook.dbf");
    int seen = 0;
    TripRecord buffer;
    // The file is cut to eleven record lengths from inside the callback, when the scan is already
    // running. The callback keeps returning true, so the early end comes from the failed read and
    // not from a request to stop.
    const bool ok = ScanRecords(*f.db, buffer, [&](const TripRecord&) {
        if (++seen == 1) {
            ::truncate(dbPath.c_str(), 11 * RecordSize); // the file shrinks under the scan
        }
        return true;
    });
    QVERIFY(!ok);
    // How many records still arrive after the cut is left open; the scan just has to end before
    // the 600th.
    QVERIFY(seen >= 1 && seen < 600);
    QCOMPARE(f.seam.messages.size(), size_t{1});
    // The message names the record after the last one delivered: if 10 had arrived, it would say
    // record 11. ScanRecords reports this itself, so its caller must not add a second message.
    QCOMPARE(f.seam.messages[0],
             (ScriptedSeam::Message{"error", "File Error:\n\rAt Record No: " + std::to_string(seen + 1), 0}));
}

void TestAverageCore::ReadFailureDuringExportIsNotFiled() {
    Fixture f(ManyTrips(3000));
    QCOMPARE(f.Apply(), ApplyEnd::Done);
    QCOMPARE(f.state.RecordsFound, 3000);
    MemoryOutput out;
    const std::string dbPath = f.PathOf("Milebook.dbf");
    // The cut comes with the first bytes of output, after the Apply has counted all 3000 records.
    // The export reads the file again and so meets the failure halfway.
    out.onFirstWrite = [&dbPath]() { QCOMPARE(::truncate(dbPath.c_str(), 11 * RecordSize), 0); };
    const CsvOutcome outcome = WriteCsv(*f.db, f.state, true, out);
    QVERIFY(!outcome.ReadOk);
    QVERIFY(outcome.Rows < 3000);
    // The read error and the fate of the CSV are told in one message: it begins like that of a
    // plain scan and ends with the line about the export.
    QCOMPARE(f.seam.messages.size(), size_t{1});
    QVERIFY(f.seam.messages[0].text.starts_with("File Error:\n\rAt Record No: "));
    QVERIFY(f.seam.messages[0].text.ends_with("\n\rThe CSV file has not been written."));
}

void TestAverageCore::LongPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("tooLong");
    // The slash and 254 letters make 255 characters, the longest path accepted; one letter more is
    // too long.
    QTest::newRow("255") << "/" + QString(254, QLatin1Char('a')) << false;
    QTest::newRow("256") << "/" + QString(255, QLatin1Char('a')) << true;
    // Also 255 characters, but 256 bytes, because the pound sign takes two bytes in UTF-8. The
    // limit therefore counts characters, and a check on the size of the string would refuse this
    // path.
    QTest::newRow("255 with a pound sign") << "/" + QString(253, QLatin1Char('a')) + QChar(0xA3) << false;
}

void TestAverageCore::LongPaths() {
    QFETCH(QString, path);
    QFETCH(bool, tooLong);
    QCOMPARE(ExportPathTooLong(path.toStdString()), tooLong);
}

// The export's refusal of the database finds it by device and inode; an inode number alone repeats on
// every mounted file system.
void TestAverageCore::SameFileNeedsDeviceAndInode_data() {
    QTest::addColumn<int>("devA");
    QTest::addColumn<int>("inoA");
    QTest::addColumn<int>("devB");
    QTest::addColumn<int>("inoB");
    QTest::addColumn<bool>("same");
    QTest::newRow("same device, same inode") << 2049 << 131 << 2049 << 131 << true;
    QTest::newRow("same inode on another device") << 2049 << 131 << 2050 << 131 << false;
    QTest::newRow("same device, next inode") << 2049 << 131 << 2049 << 132 << false;
    QTest::newRow("both differ") << 2049 << 131 << 64 << 7 << false;
}

void TestAverageCore::SameFileNeedsDeviceAndInode() {
    QFETCH(int, devA);
    QFETCH(int, inoA);
    QFETCH(int, devB);
    QFETCH(int, inoB);
    struct stat a {};
    struct stat b {};
    a.st_dev = static_cast<dev_t>(devA);
    a.st_ino = static_cast<ino_t>(inoA);
    b.st_dev = static_cast<dev_t>(devB);
    b.st_ino = static_cast<ino_t>(inoB);
    QTEST(SameFile(a, b), "same");
    // The answer must not depend on which of the two files is given first.
    QTEST(SameFile(b, a), "same");
}

// The export's folder flush is the replacement's: a file system that cannot flush folders at all (EINVAL)
// has nothing to flush, while any other failure leaves the file in place and says it may not last.
void TestAverageCore::ExportFolderFlush_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("result");
    QTest::newRow("flushed") << 0 << 0;
    QTest::newRow("folders cannot be flushed (EINVAL)") << EINVAL << 0;
    QTest::newRow("the flush fails (EIO)") << EIO << EIO;
}

void TestAverageCore::ExportFolderFlush() {
    QFETCH(int, error);
    QTemporaryDir dir;
    const std::string target = dir.filePath("out.csv").toStdString();
    FaultyFileIo io;
    if (error != 0) {
        // The first fsync is therefore the one on the folder, and the error hits that step after
        // the file's own data has been flushed.
        io.FailAt("fsync", 1, error); // the file itself is flushed with fdatasync
    }
    ReplacementFile file(io);
    QCOMPARE(file.Create(target), 0);
    ReplacementOutput out(file);
    QVERIFY(out.Write("05-Mar-24,300.00,40.00,60.00,34.10\r\n"));
    // Returns the error number of the folder flush, with EINVAL turned into 0. The check that
    // follows requires the file to be in place even when EIO is returned, so a result other than 0
    // does not by itself mean that the export is missing.
    QTEST(file.Commit(), "result");
    QVERIFY(file.Placed());
    // The row written above has 34 characters and a two-byte line end, 36 bytes in all, so the
    // placed file is complete.
    QCOMPARE(QFileInfo(QString::fromStdString(target)).size(), 36);
    // One entry, hidden files included, means that the temporary file has become the target and
    // nothing else is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Runs the tests without creating an application object, so a test added here must not rely on
// one, for example for an event loop.
QTEST_APPLESS_MAIN(TestAverageCore)
#include "test_averagecore.moc"
