/*
 * Runs PlanImport over fixture files and short CSV texts held in memory, and checks what the plan
 * holds: rows, source lines, warnings, row errors, a refusal of the whole file, or a question for
 * the user. Two tests pass that plan on to SkipDuplicates, which changes it in place, and one of
 * them then has ImportSummary word the result. Accepted rows go through CompareRows, which checks
 * them against plain decimals rounded with Round48. The date parser is also called directly, with
 * the order given, so that its rules are tested apart from the guess made from a whole column. The
 * tests share no plan or options, so they do not depend on the order they run in.
 */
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

// One expected fill-up, written as a person reads it. The unit is 0 for miles and 1 for
// kilometres, and the distance is in that unit. The note holds the bytes as stored, so an accented
// letter is written as its single Windows-1252 byte.
struct Row {
    std::string date;
    double distance;
    uint16_t unit;
    double litres;
    double cost;
    std::string note;
};

// Turns a stored record into a Row without rounding anything, since the record's figures are the
// ones under test. DateText with 0 gives the form "05 Jan 2004", which the expected rows must use.
Row Shown(const TripRecord& r) {
    return {DateText(r.EntryDate(), 0), r.Distance(), r.DistUnit(), r.FuelLitres(), r.FuelCost(), r.Note(1)};
}

// Checks a plan that must be accepted whole. The file error comes first so that its text is
// printed instead of a bare difference in row counts. A failed check returns from this helper but
// not from the test that called it, which goes on with its next line.
void CompareRows(const ImportPlan& plan, const std::vector<Row>& expected) {
    QVERIFY2(plan.fileError.empty(), plan.fileError.c_str());
    QCOMPARE(plan.rowErrors.size(), size_t(0));
    // The sizes must agree before the loop, which indexes the plan's rows by the expected count.
    QCOMPARE(plan.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Row got = Shown(plan.rows[i]);
        QCOMPARE(got.date, expected[i].date);
        // Expected figures are rounded the way stored ones are, so a test can write 402.1 and need
        // not know the nearest value a record can hold.
        QCOMPARE(got.distance, Round48(expected[i].distance));
        QCOMPARE(got.unit, expected[i].unit);
        QCOMPARE(got.litres, Round48(expected[i].litres));
        QCOMPARE(got.cost, Round48(expected[i].cost));
        QCOMPARE(got.note, expected[i].note);
    }
}

} // namespace

// Qt Test runs the private slots; a slot whose name ends in _data is not a test itself but fills
// the table for the slot of the same name, which then runs once for each table row.
class TestImportCore : public QObject {
    Q_OBJECT
private slots:
    void Dates_data();
    void Dates();
    void DateOrders_data();
    void DateOrders();
    void DateColumns_data();
    void DateColumns();
    void NewestFirstOdometerFile();
    void EveryRowCheckedTheFirstIncluded();
    void TabFileKeepsItsDecimalComma();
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

// Cases for one date read with the day first. They cover the written forms taken, the range from
// 01 Jan 1980 to 31 Dec 2107 with both ends included, and days the calendar does not have.
void TestImportCore::Dates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // DateText, or "" when refused; read day first
    // A two-digit year is completed: 04 becomes 2004.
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
    // Six digits without separators follow the given order too: 03, 04, 24 is day, month, year,
    // hence 03 Apr 2024.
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
    // 2100 divides by 100 but not by 400, so it is no leap year, while 2000 divides by 400 and is
    // one. A test for division by 4 alone would let this date through.
    QTest::newRow("29 Feb 2100 is no date") << "29/02/2100"
                                            << "";
    QTest::newRow("31 June") << "31/06/2024"
                             << "";
    // Read month first this would be 13 January, but the order given is day first, so the month is
    // 13 and the date is refused; the parser does not swap the two to rescue it.
    QTest::newRow("month 13") << "01/13/2024"
                              << "";
    QTest::newRow("three-digit year") << "01/01/202"
                                      << "";
    QTest::newRow("words") << "yesterday"
                           << "";
    QTest::newRow("empty") << ""
                           << "";
    // A time with a one-digit hour is dropped like any other, and the order given still decides
    // the date: 06/12 is 6 December here.
    QTest::newRow("time after an american date") << "06/12/2021 0:00"
                                                 << "06 Dec 2021";
}

// The order decides a date that reads two ways, and only such a date: without an order it is refused.
void TestImportCore::DateOrders_data() {
    QTest::addColumn<QString>("text");
    // The order travels as an int because a table column needs a type Qt's meta-type system knows;
    // the test casts it back.
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("shown");
    QTest::newRow("month first") << "2/8/2021" << int(DateOrder::Mdy) << "08 Feb 2021";
    QTest::newRow("day first") << "2/8/2021" << int(DateOrder::Dmy) << "02 Aug 2021";
    QTest::newRow("no order, two ways") << "2/8/2021" << int(DateOrder::Unknown) << "";
    QTest::newRow("no order, same both ways") << "8/8/2021" << int(DateOrder::Unknown) << "08 Aug 2021";
    // With the month first, 2/13 is 13 February. The next case reads the same text day first,
    // which makes 13 the month, so it is refused.
    QTest::newRow("month first, day 13") << "2/13/2021" << int(DateOrder::Mdy) << "13 Feb 2021";
    QTest::newRow("day first, month 13") << "2/13/2021" << int(DateOrder::Dmy) << "";
    // A four-digit year in front settles the reading as year, month, day, whatever order is given.
    QTest::newRow("year first") << "2021/02/08" << int(DateOrder::Mdy) << "08 Feb 2021";
    QTest::newRow("iso with a space and seconds")
        << "2024-01-06 09:15:00" << int(DateOrder::Unknown) << "06 Jan 2024";
}

// Compares acceptance first, so a date that should be refused but is read fails here too; the text
// is compared only when there is a date to show.
void TestImportCore::DateOrders() {
    QFETCH(QString, text);
    QFETCH(int, order);
    QFETCH(QString, shown);
    DateWord date = 0;
    std::string reason;
    const bool ok = ParseImportDate(text.toStdString(), static_cast<DateOrder>(order), date, reason);
    QCOMPARE(ok, !shown.isEmpty());
    if (ok) {
        QCOMPARE(QString::fromStdString(DateText(date, 0)), shown);
    }
}

// Works as DateOrders does, with the order fixed to day first, and also requires a refusal to give
// a reason, since that text is what a row error shows.
void TestImportCore::Dates() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    DateWord date = 0;
    std::string reason;
    const bool ok = ParseImportDate(text.toStdString(), DateOrder::Dmy, date, reason);
    QCOMPARE(ok, !shown.isEmpty());
    if (ok) {
        QCOMPARE(QString::fromStdString(DateText(date, 0)), shown);
    } else {
        QVERIFY(!reason.empty());
    }
}

// Columns are found by their header names, so their order in the file does not matter. The note
// with a comma and the one with doubled quotes must come out as plain text.
void TestImportCore::CommaFileInAnotherOrder() {
    const ImportPlan plan = PlanImport(Fixture("comma_reordered.csv"), {});
    // The third note is exactly 60 characters as expected here; cutting it gives a warning and
    // keeps the row, where an error would refuse the import.
    CompareRows(plan, {{"01 Mar 2024", 402.1, 0, 42.5, 61.2, "Shell, M4 services"},
                       {"15 Mar 2024", 388, 0, 40.1, 58.9, "He said \"fill it up\""},
                       {"30 Mar 2024", 455.25, 0, 48, 70,
                        "A very long note that goes on and on past the sixty characte"}});
    QCOMPARE(plan.ignoredColumns, std::vector<std::string>{"Station"});
    // The quoted line end of row 2 makes row 3 start on line 5.
    QCOMPARE(plan.warnings, std::vector<std::string>{"line 5: the note is cut to 60 characters"});
    QCOMPARE(plan.rowLines, (std::vector<int>{2, 3, 5}));
}

// The file gives a price per litre in place of a total, so the cost is worked out: 44.2 x 1.559 is
// about 68.9078, and 41.75 x 1.602 about 66.8835. Both factors are rounded before the product is,
// and the expected value must keep that order to match the last bits.
void TestImportCore::SemicolonFileWithDecimalCommas() {
    const ImportPlan plan = PlanImport(Fixture("semicolon_km.csv"), {});
    // Windows-1252 stays Windows-1252 in the note; the cost is litres x price, rounded like every figure.
    CompareRows(
        plan, {{"04 Apr 2024", 612.5, 1, 44.2, Round48(Round48(44.2) * Round48(1.559)), "Caf\xe9 stop \xa3"},
               {"18 Apr 2024", 580, 1, 41.75, Round48(Round48(41.75) * Round48(1.602)), ""}});
    // A cost worked out from a price marks its record with cost mode 1.
    QCOMPARE(plan.rows[0].CostMode(), uint16_t(1));
}

// Three readings make two trips: 40100, 40450.5 and 40822 give 350.5 and 371.5 miles. The readings
// are rounded before they are subtracted and the difference is rounded again, as in the expected
// rows.
void TestImportCore::OdometerReadings() {
    // Its header says "Odometer" only: the unit is given, never guessed.
    QCOMPARE(PlanImport(Fixture("odometer.tsv"), {}).question, ImportQuestion::DistanceUnit);
    // Answering the question means planning the same text again with the option filled in; a plan
    // is not resumed.
    ImportOptions miles;
    miles.distance = DistanceChoice::Miles;
    const ImportPlan plan = PlanImport(Fixture("odometer.tsv"), miles);
    // The first row is only the starting reading; the euro sign is stored as Windows-1252 0x80.
    CompareRows(plan,
                {{"12 May 2024", Round48(Round48(40450.5) - Round48(40100)), 0, 41.3, 63.8, "first"},
                 {"26 May 2024", Round48(Round48(40822) - Round48(40450.5)), 0, 43, 66.05, "second \x80"}});
}

// A file without a header is taken only when its layout is recognised as Milebook's own export;
// the case "headerless but not ours" below shows the refusal.
void TestImportCore::OurExportWithoutHeader() {
    const ImportPlan plan = PlanImport(Fixture("ours_noheader.csv"), {});
    CompareRows(plan, {{"05 Jan 2024", 512.3, 0, 45.6, 40.12, ""}, {"19 Jan 2024", 318.35, 0, 30, 44.1, ""}});
    QVERIFY(plan.ignoredColumns.empty());
}

// One pass reports all three bad rows in file order instead of stopping at the first, so the user
// can mend them together. These are row errors, yet they refuse the import as a whole.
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

// Each case is the one data row of a file with a fixed header; an empty error text means the row
// must be accepted.
void TestImportCore::RowChecks_data() {
    QTest::addColumn<QString>("row"); // date,miles,litres,cost
    QTest::addColumn<QString>("error");
    // (Dates written year first, which reads one way only.)
    QTest::newRow("all good") << "2024-06-01,300,40,60"
                              << "";
    QTest::newRow("limit accepted") << "2024-06-01,9999.99,9999.99,9999.99"
                                    << "";
    QTest::newRow("just over the limit")
        << "2024-06-01,10000,40,60"
        << "the distance 10000.00 is over 9999.99, the most one record holds";
    // 0.008 counts as zero and 0.009 does not. Both would show as 0.01 with two decimals, so the
    // check works on the figure itself and not on its rounded text.
    QTest::newRow("near zero distance") << "2024-06-01,0.008,40,60"
                                        << "the distance is zero";
    QTest::newRow("smallest distance") << "2024-06-01,0.009,40,60"
                                       << "";
    QTest::newRow("negative fuel") << "2024-06-01,300,-4,60"
                                   << "the litres '-4' is negative";
    // A fill-up may cost nothing, while a zero distance or zero fuel is an error. An empty cost
    // field, the next case, is not taken as zero.
    QTest::newRow("zero cost kept") << "2024-06-01,300,40,0"
                                    << "";
    QTest::newRow("missing cost") << "2024-06-01,300,40,"
                                  << "no cost";
    // Litres and cost are both absent, but a row gives one error, for the first field found
    // missing.
    QTest::newRow("short row") << "2024-06-01,300"
                               << "no litres";
    QTest::newRow("not a number") << "2024-06-01,3OO,40,60"
                                  << "the distance '3OO' is not a number";
    // The quotes keep the comma from ending the field; as the only mark in the number it is then
    // read as a decimal comma. With a point as well, as in the next case, the number is refused.
    QTest::newRow("decimal comma in a comma file") << "2024-06-01,\"300,5\",40,60"
                                                   << "";
    QTest::newRow("two decimal marks") << "2024-06-01,\"3.00,5\",40,60"
                                       << "the distance '3.00,5' is not a number";
    QTest::newRow("no date") << ",300,40,60"
                             << "no date";
}

void TestImportCore::RowChecks() {
    QFETCH(QString, row);
    QFETCH(QString, error);
    const ImportPlan plan = PlanImport("date,miles,litres,cost\n" + row.toStdString() + "\n", {});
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

// Cases where no row can be planned. The expected text is just the start of the message, so its
// advice to the user can be reworded without breaking the test.
void TestImportCore::WholeFileRefusals_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("start"); // how fileError starts
    QTest::newRow("empty") << QByteArray("") << "the file holds no rows";
    QTest::newRow("header only") << QByteArray("date,miles,litres,cost\r\n")
                                 << "the file holds only its header line: no fill-ups to import";
    // Nothing is asked of units that no row shows.
    QTest::newRow("header only, no unit said")
        << QByteArray("Date,Odometer,Fuel,Cost\n\n") << "the file holds only its header line";
    QTest::newRow("header only, Spritmonitor in German")
        << QByteArray("Datum;Km-Stand;Teil-Km;Spritmenge;Kosten;W\xC3\xA4hrung;Tankart;Reifen;Strecken;"
                      "Fahrweise;Kraftstoff;Bemerkung;Verbrauch\n")
        << "the file holds only its header line";
    // The date here could be read two ways, but the missing column is reported first: there is no
    // sense in asking about dates in a file that cannot be imported.
    QTest::newRow("no fuel column") << QByteArray("date,miles,cost\n01/06/2024,300,60\n")
                                    << "the header line names no column for the litres or gallons";
    QTest::newRow("unclosed quote") << QByteArray("date,miles,litres,cost\n01/06/2024,\"300,40,60\n")
                                    << "line 2: a quoted field is never closed";
    // The length is given because the bytes contain zeros: without it QByteArray would stop at the
    // first one and the case would test a shorter file.
    QTest::newRow("a picture renamed")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "the file is a PNG picture, not a CSV file";
    QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0", 6) << "the file is not text";
    // The first row of an odometer file may have zero fuel and cost, since it only supplies the
    // reading; so the complaint is that no fill-up follows it, not that the fuel is zero.
    QTest::newRow("only the starting reading")
        << QByteArray("date,odometer (mi),litres,cost\n2024-06-01,1000,0,0\n")
        << "the file holds only the starting reading (line 2)";
    // The literal is split after \xfe because a hex escape takes in all hex digits that follow,
    // and the d of the text is one. Joined together, the two pieces would no longer give these six
    // bytes.
    QTest::newRow("utf-16") << QByteArray("\xff\xfe"
                                          "d\0a\0",
                                          6)
                            << "the file is UTF-16";
    QTest::newRow("headerless but not ours")
        << QByteArray("01/06/2024,300\n") << "the first line names no columns";
}

// The view is built with the array's own size, as some cases hold zero bytes that would end a
// plain C string early.
void TestImportCore::WholeFileRefusals() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, start);
    const ImportPlan plan =
        PlanImport(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), {});
    QVERIFY2(QString::fromStdString(plan.fileError).startsWith(start), plan.fileError.c_str());
    QVERIFY(plan.Refused());
}

// A gallon without a country is a question and not a guess, as the two kinds differ by about a
// fifth. The same text is then planned once with each answer.
void TestImportCore::Gallons() {
    const std::string file = Fixture("gallons.csv");
    ImportOptions none;
    // Without the order, the date would raise a question of its own, and this test is about the
    // gallons.
    none.dateOrder = DateOrder::Dmy; // its one date reads two ways
    const ImportPlan asked = PlanImport(file, none);
    QCOMPARE(asked.fileError,
             std::string("the fuel is in gallons, and the file does not say whether UK or US "
                         "gallons"));
    QCOMPARE(asked.question, ImportQuestion::Gallons);
    ImportOptions uk = none;
    uk.gallons = GallonKind::Uk;
    ImportOptions us = none;
    us.gallons = GallonKind::Us;
    // 9.5 UK gallons are 43.187874 litres, 9.5 US gallons 35.961412 litres.
    QCOMPARE(PlainFixed(12, 4, PlanImport(file, uk).rows.at(0).FuelLitres(), "."), std::string("43.1879"));
    QCOMPARE(PlainFixed(12, 4, PlanImport(file, us).rows.at(0).FuelLitres(), "."), std::string("35.9614"));
}

// Names columns the planner does not recognise by themselves. Litres needs no entry because its
// name is known, and an entry adds to the automatic matching instead of replacing it.
void TestImportCore::ColumnOption() {
    const std::string file = "When,Kilometrage,Litres,Paid,Station\n01/06/2024,500,40,60,Esso\n";
    QVERIFY(PlanImport(file, {}).fileError.find("a date, a distance or odometer and a total cost") !=
            std::string::npos);
    ImportOptions options;
    options.dateOrder = DateOrder::Dmy;
    // The second entry is written in lower case while the header has a capital: column names are
    // matched without regard to case.
    options.columns = {"When=date", "kilometrage=km", "Paid=cost", "Station=ignore"};
    const ImportPlan plan = PlanImport(file, options);
    CompareRows(plan, {{"01 Jun 2024", 500, 1, 40, 60, ""}});
    QCOMPARE(plan.ignoredColumns, std::vector<std::string>{"Station"});

    // Every field the message offers is taken as written, odometer-km included.
    options.columns = {"When=date", "Kilometrage=odometer-km", "Paid=cost", "Station=ignore"};
    // As an odometer column the first row becomes the starting reading, so two rows give one trip:
    // 1500 - 1000 = 500 km, dated by the second row.
    CompareRows(PlanImport("When,Kilometrage,Litres,Paid,Station\n01/06/2024,1000,40,60,Esso\n"
                           "15/06/2024,1500,41,62,BP\n",
                           options),
                {{"15 Jun 2024", 500, 1, 41, 62, ""}});

    // An entry for a column the file lacks refuses the whole file, so a misspelt name cannot pass
    // unnoticed. An unknown field name, tried next, is refused with the list of those allowed.
    options.columns = {"Nowhere=date"};
    QVERIFY(PlanImport(file, options).fileError.find("no column named 'Nowhere'") != std::string::npos);
    options.columns = {"When=birthday"};
    QVERIFY(PlanImport(file, options).fileError.find("FIELD is one of") != std::string::npos);
}

void TestImportCore::DuplicatesAndCapacity() {
    ImportPlan plan = PlanImport(Fixture("comma_reordered.csv"), {});
    // A kilometre record whose miles come to the file's 402.10 counts as the same fill-up.
    TripSpec same{Round48(402.1 / MilesPerKm), 42.5, 61.2, 1, PackDate(2024, 3, 1)};
    // A record of the same day, miles and litres but another cost is another fill-up.
    std::vector<TripRecord> stored = {MakeTrip(same), MakeTrip({388, 40.1, 58.9, 0, PackDate(2024, 3, 16)}),
                                      MakeTrip({388, 40.1, 58.8, 0, PackDate(2024, 3, 15)})};
    SkipDuplicates(plan, stored);
    QCOMPARE(plan.duplicates, 1);
    // rowLines loses the entry of the skipped row along with the row, so the remaining line
    // numbers still belong to the remaining rows.
    QCOMPARE(plan.rowLines, (std::vector<int>{3, 5}));
    QVERIFY(!plan.tooMany);

    // 65,535 records in all is the most; one more refuses the whole import.
    for (int fill : {65531, 65532}) {
        // Each size needs a fresh plan, since SkipDuplicates removes rows from the one it is given
        // and sets its flags.
        ImportPlan big = PlanImport(Fixture("comma_reordered.csv"), {});
        SkipDuplicates(big, std::vector<TripRecord>(static_cast<size_t>(fill)));
        QCOMPARE(big.tooMany, fill == 65532);
        QCOMPARE(big.Refused(), fill == 65532);
    }
}

// The summary is written even for a refused plan, with totals over the good rows that are not
// duplicates. One row is left, so both ends of each range are equal: 60 / 40 is 1.500 a litre, and
// 300 miles on 40 litres (about 8.80 UK gallons) is 34.10 to the gallon.
void TestImportCore::Summary() {
    ImportPlan plan = PlanImport(Fixture("three_bad.csv"), {});
    SkipDuplicates(plan, {MakeTrip({340, 43, 63, 0, PackDate(2024, 6, 4)})});
    // The 2 is how many row errors are written out; the third is only counted in the closing line.
    QCOMPARE(
        QString::fromStdString(ImportSummary(plan, 2)),
        QStringLiteral("Rows to add: 1\n"
                       "Duplicates skipped: 1\n"
                       "Layout: columns matched by their names\n"
                       "Encoding: UTF-8\n"
                       "First date: 01 Jun 2024\n"
                       "Last date: 01 Jun 2024\n"
                       "Total miles: 300.00\n"
                       "Total litres: 40.00\n"
                       "Total cost: 60.00\n"
                       "Miles per gallon: 34.10 to 34.10\n"
                       "Price per litre: 1.500 to 1.500\n"
                       "Some rows fall before the last stored record (04 Jun 2024): Rebuild puts the log in "
                       "date order.\n"
                       "Errors: 3\n"
                       "line 3: the date '31/06/2024' does not exist\n"
                       "line 4: the fuel is zero\n"
                       "... and 1 more row with errors\n"));
    // The window writes its figures as the locale does.
    SummaryNumbers german;
    german.decimal = ",";
    german.group = ".";
    // The distance has four digits before the decimal mark so that both marks appear: 1234.5
    // becomes 1.234,50.
    ImportPlan big = PlanImport("date,miles,litres,cost\n2024-06-01,1234.5,40,60\n", {});
    QVERIFY(ImportSummary(big, -1, german).find("Total miles: 1.234,50\n") != std::string::npos);
}

// Cases for finding the order from a whole column. A part above 12 can only be a day, so 02/13
// proves month first and turns 02/08 into 8 February, while 13/08 proves day first and turns the
// same text into 2 August.
void TestImportCore::DateColumns_data() {
    QTest::addColumn<QString>("dates"); // the date column, a row each
    QTest::addColumn<QString>("first"); // the first row's date as stored, or the start of fileError
    QTest::newRow("one date proves month first") << "02/08/2021;02/13/2021;03/01/2021"
                                                 << "08 Feb 2021";
    QTest::newRow("one date proves day first") << "02/08/2021;13/08/2021;03/09/2021"
                                               << "02 Aug 2021";
    QTest::newRow("no date decides") << "02/08/2021;03/08/2021;04/08/2021"
                                     << "no date shows whether the dates are day first or month first";
    QTest::newRow("both orders") << "13/08/2021;08/14/2021;04/08/2021"
                                 << "the dates are day first on line 2 but month first on line 3";
    QTest::newRow("same both ways") << "01/01/2021;02/02/2021;03/03/2021"
                                    << "01 Jan 2021";
}

// The date order comes from the whole column: one date proves it; a column that cannot decide is refused.
void TestImportCore::DateColumns() {
    QFETCH(QString, dates);
    QFETCH(QString, first);
    std::string file = "date,miles,litres,cost\n";
    // Semicolons part the dates in the table, and each becomes a full data row with the same good
    // figures, so nothing but the dates can decide the outcome.
    for (const QString& d : dates.split(';')) {
        file += d.toStdString() + ",300,40,60\n";
    }
    const ImportPlan plan = PlanImport(file, {});
    // Tells the two meanings of the expected text apart: a date such as "08 Feb 2021" is 11
    // characters long, and the error texts are longer.
    if (first.contains(' ') && first.size() == 11) {
        QVERIFY2(plan.fileError.empty(), plan.fileError.c_str());
        QCOMPARE(QString::fromStdString(DateText(plan.rows.at(0).EntryDate(), 0)), first);
    } else {
        QVERIFY2(QString::fromStdString(plan.fileError).startsWith(first), plan.fileError.c_str());
        QCOMPARE(plan.question, ImportQuestion::DateOrder);
    }
}

// A newest-first odometer file is read from its end: the readings then rise and each row's distance is
// the one since the fill-up before it.
void TestImportCore::NewestFirstOdometerFile() {
    const ImportPlan plan = PlanImport("Date,Odometer (km),Litres,Cost\n"
                                       "2024-03-01,11250,38,57\n"
                                       "2024-02-15,10600,41,61.5\n"
                                       "2024-02-01,10000,40,60\n",
                                       {});
    // The rows come out oldest first: 10600 - 10000 is 600 km and 11250 - 10600 is 650 km.
    CompareRows(plan, {{"15 Feb 2024", 600, 1, 41, 61.5, ""}, {"01 Mar 2024", 650, 1, 38, 57, ""}});
    QCOMPARE(plan.rowLines, (std::vector<int>{3, 2}));
    QCOMPARE(plan.startLine, 4);
}

// The first row of an odometer file gives only the starting reading, and is checked like every other;
// a reading that goes back is an error.
void TestImportCore::EveryRowCheckedTheFirstIncluded() {
    // The first row has three bad fields but gives one error, for its date. Its reading of 1000 is
    // followed by 1300, which is fine, and then by 1250, which goes back.
    const ImportPlan plan = PlanImport("date,odometer (mi),litres,cost\n"
                                       "not a date,1000,abc,xyz\n"
                                       "2024-06-02,1300,40,60\n"
                                       "2024-06-09,1250,41,61\n",
                                       {});
    QCOMPARE(plan.rowErrors.size(), size_t(2));
    QCOMPARE(plan.rowErrors[0].line, 2);
    QCOMPARE(plan.rowErrors[0].reason, std::string("the date 'not a date' is not in a form Milebook reads"));
    QCOMPARE(plan.rowErrors[1].line, 4);
    QCOMPARE(plan.rowErrors[1].reason, std::string("the odometer reading 1250.00 goes back from 1300.00"));
    QVERIFY(plan.Refused());
    // Its figures are checked too.
    const ImportPlan figures =
        PlanImport("date,odometer (mi),litres,cost\n2024-06-01,1000,abc,5\n2024-06-02,1300,40,60\n", {});
    // The starting row's litres would never be stored, yet text in that field is still an error; a
    // zero there is accepted, as the starting reading case above shows.
    QCOMPARE(figures.rowErrors.size(), size_t(1));
    QCOMPARE(figures.rowErrors[0].reason, std::string("the litres 'abc' is not a number"));
}

// A tab-separated file may write its figures with a decimal comma.
void TestImportCore::TabFileKeepsItsDecimalComma() {
    // The comma cannot be a separator here, so the figures need no quotes; their values are
    // compared as well, 300,5 being 300.5.
    CompareRows(PlanImport("Date\tMiles\tLitres\tCost\n2024-06-01\t300,5\t40,25\t60,10\n", {}),
                {{"01 Jun 2024", 300.5, 0, 40.25, 60.1, ""}});
}

// The main function made here creates no application object, so a test added to this class cannot
// rely on one or on an event loop.
QTEST_APPLESS_MAIN(TestImportCore)
#include "test_importcore.moc"
