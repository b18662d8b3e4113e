#include "import/importcore.h"
#include "store/figures.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

std::string Fixture(const std::string& name) {
    return GoldenText("import/" + name);
}

struct Row {
    std::string date;
    double distance;
    uint16_t unit;
    double litres;
    double cost;
    std::string note;
};

Row Shown(const TripRecord& r) {
    return {DateText(r.EntryDate(), 0), r.Distance(), r.DistUnit(), r.FuelLitres(), r.FuelCost(), r.Note(1)};
}

void CompareRows(const ImportPlan& plan, const std::vector<Row>& expected) {
    QVERIFY2(plan.fileError.empty(), plan.fileError.c_str());
    QCOMPARE(plan.rowErrors.size(), size_t(0));
    QCOMPARE(plan.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Row got = Shown(plan.rows[i]);
        QCOMPARE(got.date, expected[i].date);
        QCOMPARE(got.distance, Round48(expected[i].distance));
        QCOMPARE(got.unit, expected[i].unit);
        QCOMPARE(got.litres, Round48(expected[i].litres));
        QCOMPARE(got.cost, Round48(expected[i].cost));
        QCOMPARE(got.note, expected[i].note);
    }
}

} // namespace

class TestImportCore : public QObject {
    Q_OBJECT
private slots:
    void Dates_data();
    void Dates();
    void CommaFileInAnotherOrder();
    void SemicolonFileWithDecimalCommas();
    void OdometerReadings();
    void OurExportWithoutHeader();
    void ThreeBadRows();
    void RowChecks_data();
    void RowChecks();
    void WholeFileRefusals_data();
    void WholeFileRefusals();
    void Gallons();
    void ColumnOption();
    void DuplicatesAndCapacity();
    void Summary();
};

void TestImportCore::Dates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // DateText, or "" when refused
    QTest::newRow("ours") << "05-Jan-04"
                          << "05 Jan 2004";
    QTest::newRow("month name any case") << "5-jan-2024"
                                         << "05 Jan 2024";
    QTest::newRow("full month name") << "05 January 2024"
                                     << "05 Jan 2024";
    QTest::newRow("slashes day first") << "03/04/2024"
                                       << "03 Apr 2024";
    QTest::newRow("dots") << "03.04.2024"
                          << "03 Apr 2024";
    QTest::newRow("iso") << "2024-04-03"
                         << "03 Apr 2024";
    QTest::newRow("iso with time") << "2024-04-03T08:30:00"
                                   << "03 Apr 2024";
    QTest::newRow("with time after a space") << "03/04/2024 08:30"
                                             << "03 Apr 2024";
    QTest::newRow("six digits") << "030424"
                                << "03 Apr 2024";
    QTest::newRow("first day accepted") << "01/01/1980"
                                        << "01 Jan 1980";
    QTest::newRow("day before refused") << "31/12/1979"
                                        << "";
    QTest::newRow("last day accepted") << "31/12/2107"
                                       << "31 Dec 2107";
    QTest::newRow("day after refused") << "01/01/2108"
                                       << "";
    QTest::newRow("29 Feb 2000") << "29/02/2000"
                                 << "29 Feb 2000";
    QTest::newRow("29 Feb 2100 is no date") << "29/02/2100"
                                            << "";
    QTest::newRow("31 June") << "31/06/2024"
                             << "";
    QTest::newRow("month 13") << "01/13/2024"
                              << "";
    QTest::newRow("three-digit year") << "01/01/202"
                                      << "";
    QTest::newRow("words") << "yesterday"
                           << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestImportCore::Dates() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    DateWord date = 0;
    std::string reason;
    const bool ok = ParseImportDate(text.toStdString(), date, reason);
    QCOMPARE(ok, !shown.isEmpty());
    if (ok) {
        QCOMPARE(QString::fromStdString(DateText(date, 0)), shown);
    } else {
        QVERIFY(!reason.empty());
    }
}

void TestImportCore::CommaFileInAnotherOrder() {
    const ImportPlan plan = PlanImport(Fixture("comma_reordered.csv"), {});
    CompareRows(plan, {{"01 Mar 2024", 402.1, 0, 42.5, 61.2, "Shell, M4 services"},
                       {"15 Mar 2024", 388, 0, 40.1, 58.9, "He said \"fill it up\""},
                       {"30 Mar 2024", 455.25, 0, 48, 70,
                        "A very long note that goes on and on past the sixty characte"}});
    QCOMPARE(plan.ignoredColumns, std::vector<std::string>{"Station"});
    // The quoted line end of row 2 makes row 3 start on line 5.
    QCOMPARE(plan.warnings, std::vector<std::string>{"line 5: the note is cut to 60 characters"});
    QCOMPARE(plan.rowLines, (std::vector<int>{2, 3, 5}));
}

void TestImportCore::SemicolonFileWithDecimalCommas() {
    const ImportPlan plan = PlanImport(Fixture("semicolon_km.csv"), {});
    // Windows-1252 stays Windows-1252 in the note; the cost is litres x price, rounded like every figure.
    CompareRows(
        plan, {{"04 Apr 2024", 612.5, 1, 44.2, Round48(Round48(44.2) * Round48(1.559)), "Caf\xe9 stop \xa3"},
               {"18 Apr 2024", 580, 1, 41.75, Round48(Round48(41.75) * Round48(1.602)), ""}});
    QCOMPARE(plan.rows[0].CostMode(), uint16_t(1));
}

void TestImportCore::OdometerReadings() {
    const ImportPlan plan = PlanImport(Fixture("odometer.tsv"), {});
    // The first row is only the starting reading; the euro sign is stored as Windows-1252 0x80.
    CompareRows(plan,
                {{"12 May 2024", Round48(Round48(40450.5) - Round48(40100)), 0, 41.3, 63.8, "first"},
                 {"26 May 2024", Round48(Round48(40822) - Round48(40450.5)), 0, 43, 66.05, "second \x80"}});
}

void TestImportCore::OurExportWithoutHeader() {
    const ImportPlan plan = PlanImport(Fixture("ours_noheader.csv"), {});
    CompareRows(plan, {{"05 Jan 2024", 512.3, 0, 45.6, 40.12, ""}, {"19 Jan 2024", 318.35, 0, 30, 44.1, ""}});
    QVERIFY(plan.ignoredColumns.empty());
}

void TestImportCore::ThreeBadRows() {
    const ImportPlan plan = PlanImport(Fixture("three_bad.csv"), {});
    QVERIFY(plan.Refused());
    QCOMPARE(plan.rowErrors.size(), size_t(3));
    QCOMPARE(plan.rowErrors[0].line, 3);
    QCOMPARE(plan.rowErrors[0].reason, std::string("the date '31/06/2024' does not exist"));
    QCOMPARE(plan.rowErrors[1].line, 4);
    QCOMPARE(plan.rowErrors[1].reason, std::string("the fuel is zero"));
    QCOMPARE(plan.rowErrors[2].line, 5);
    QCOMPARE(plan.rowErrors[2].reason, std::string("the cost 12000.00 is over 9999.99"));
}

void TestImportCore::RowChecks_data() {
    QTest::addColumn<QString>("row"); // date,distance,litres,cost
    QTest::addColumn<QString>("error");
    QTest::newRow("all good") << "01/06/2024,300,40,60"
                              << "";
    QTest::newRow("limit accepted") << "01/06/2024,9999.99,9999.99,9999.99"
                                    << "";
    QTest::newRow("just over the limit") << "01/06/2024,10000,40,60"
                                         << "the distance 10000.00 is over 9999.99";
    QTest::newRow("near zero distance") << "01/06/2024,0.008,40,60"
                                        << "the distance is zero";
    QTest::newRow("smallest distance") << "01/06/2024,0.009,40,60"
                                       << "";
    QTest::newRow("negative fuel") << "01/06/2024,300,-4,60"
                                   << "the litres '-4' is negative";
    QTest::newRow("zero cost kept") << "01/06/2024,300,40,0"
                                    << "";
    QTest::newRow("missing cost") << "01/06/2024,300,40,"
                                  << "no cost";
    QTest::newRow("short row") << "01/06/2024,300"
                               << "no litres";
    QTest::newRow("not a number") << "01/06/2024,3OO,40,60"
                                  << "the distance '3OO' is not a number";
    QTest::newRow("decimal comma in a comma file") << "01/06/2024,\"300,5\",40,60"
                                                   << "the distance '300,5' is not a number";
    QTest::newRow("no date") << ",300,40,60"
                             << "no date";
}

void TestImportCore::RowChecks() {
    QFETCH(QString, row);
    QFETCH(QString, error);
    const ImportPlan plan = PlanImport("date,distance,litres,cost\n" + row.toStdString() + "\n", {});
    QVERIFY2(plan.fileError.empty(), plan.fileError.c_str());
    if (error.isEmpty()) {
        QCOMPARE(plan.rowErrors.size(), size_t(0));
        QCOMPARE(plan.rows.size(), size_t(1));
        QCOMPARE(plan.rows[0].InvalidFlag(), uint16_t(0));
    } else {
        QCOMPARE(plan.rowErrors.size(), size_t(1));
        QCOMPARE(plan.rowErrors[0].line, 2);
        QCOMPARE(QString::fromStdString(plan.rowErrors[0].reason), error);
    }
}

void TestImportCore::WholeFileRefusals_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("start"); // how fileError starts
    QTest::newRow("empty") << QByteArray("") << "the file holds no rows";
    QTest::newRow("header only") << QByteArray("date,miles,litres,cost\r\n")
                                 << "the file holds no rows to import";
    QTest::newRow("no fuel column") << QByteArray("date,miles,cost\n01/06/2024,300,60\n")
                                    << "the header line names no column for the litres or gallons";
    QTest::newRow("unclosed quote") << QByteArray("date,miles,litres,cost\n01/06/2024,\"300,40,60\n")
                                    << "line 2: a quoted field is not closed";
    QTest::newRow("utf-16") << QByteArray("\xff\xfe"
                                          "d\0a\0",
                                          6)
                            << "the file is UTF-16";
    QTest::newRow("headerless but not ours")
        << QByteArray("01/06/2024,300\n") << "the first line names no columns";
}

void TestImportCore::WholeFileRefusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, start);
    const ImportPlan plan =
        PlanImport(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), {});
    QVERIFY2(QString::fromStdString(plan.fileError).startsWith(start), plan.fileError.c_str());
    QVERIFY(plan.Refused());
}

void TestImportCore::Gallons() {
    const std::string file = Fixture("gallons.csv");
    QVERIFY(PlanImport(file, {}).fileError.find("--gallons uk") != std::string::npos);
    ImportOptions uk;
    uk.gallons = GallonKind::Uk;
    ImportOptions us;
    us.gallons = GallonKind::Us;
    QCOMPARE(PlanImport(file, uk).rows.at(0).FuelLitres(), Round48(Round48(9.5) * UkGallonLitres));
    QCOMPARE(PlanImport(file, us).rows.at(0).FuelLitres(), Round48(Round48(9.5) * UsGallonLitres));
}

void TestImportCore::ColumnOption() {
    const std::string file = "When,Kilometrage,Litres,Paid,Station\n01/06/2024,500,40,60,Esso\n";
    QVERIFY(PlanImport(file, {}).fileError.find("a date, a distance or odometer and a total cost") !=
            std::string::npos);
    ImportOptions options;
    options.columns = {"When=date", "kilometrage=km", "Paid=cost", "Station=ignore"};
    const ImportPlan plan = PlanImport(file, options);
    CompareRows(plan, {{"01 Jun 2024", 500, 1, 40, 60, ""}});
    QCOMPARE(plan.ignoredColumns, std::vector<std::string>{"Station"});

    // Every field the message offers is taken as written, odometer-km included.
    options.columns = {"When=date", "Kilometrage=odometer-km", "Paid=cost", "Station=ignore"};
    CompareRows(PlanImport("When,Kilometrage,Litres,Paid,Station\n01/06/2024,1000,40,60,Esso\n"
                           "15/06/2024,1500,41,62,BP\n",
                           options),
                {{"15 Jun 2024", 500, 1, 41, 62, ""}});

    options.columns = {"Nowhere=date"};
    QVERIFY(PlanImport(file, options).fileError.find("no column named 'Nowhere'") != std::string::npos);
    options.columns = {"When=birthday"};
    QVERIFY(PlanImport(file, options).fileError.find("FIELD is one of") != std::string::npos);
}

void TestImportCore::DuplicatesAndCapacity() {
    ImportPlan plan = PlanImport(Fixture("comma_reordered.csv"), {});
    // A kilometre record whose miles come to the file's 402.10 counts as the same fill-up.
    TripSpec same{Round48(402.1 / MilesPerKm), 42.5, 61.2, 1, PackDate(2024, 3, 1)};
    std::vector<TripRecord> stored = {MakeTrip(same), MakeTrip({388, 40.1, 58.9, 0, PackDate(2024, 3, 16)})};
    SkipDuplicates(plan, stored);
    QCOMPARE(plan.duplicates, 1);
    QCOMPARE(plan.rowLines, (std::vector<int>{3, 5}));
    QVERIFY(!plan.tooMany);

    // 65,535 records in all is the most; one more refuses the whole import.
    for (int fill : {65531, 65532}) {
        ImportPlan big = PlanImport(Fixture("comma_reordered.csv"), {});
        SkipDuplicates(big, std::vector<TripRecord>(static_cast<size_t>(fill)));
        QCOMPARE(big.tooMany, fill == 65532);
        QCOMPARE(big.Refused(), fill == 65532);
    }
}

void TestImportCore::Summary() {
    ImportPlan plan = PlanImport(Fixture("three_bad.csv"), {});
    SkipDuplicates(plan, {MakeTrip({340, 43, 63, 0, PackDate(2024, 6, 4)})});
    QCOMPARE(QString::fromStdString(ImportSummary(plan, 2)),
             QStringLiteral("Rows to add: 1\n"
                            "Duplicates skipped: 1\n"
                            "First date: 01 Jun 2024\n"
                            "Last date: 01 Jun 2024\n"
                            "Total miles: 300.00\n"
                            "Total litres: 40.00\n"
                            "Total cost: 60.00\n"
                            "Errors: 3\n"
                            "line 3: the date '31/06/2024' does not exist\n"
                            "line 4: the fuel is zero\n"
                            "... and 1 more\n"));
}

QTEST_APPLESS_MAIN(TestImportCore)
#include "test_importcore.moc"
