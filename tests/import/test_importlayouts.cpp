// The exports of other fuel logs, each in its app's published layout, imported with no options and
// checked against totals worked out by hand; and what a header's words make a column mean.
#include "import/importcore.h"
#include "store/oddprocs.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

// Puts the folder in front, so the data tables hold bare file names. AppExports compares the same
// bare name to find the one fixture that needs an answer about its gallons.
std::string Fixture(const std::string& name) {
    return GoldenText("import/" + name);
}

// The tests compare amounts as text at a fixed number of decimals, so the small error left by
// adding doubles does not fail a check, while a difference of a whole cent does.
std::string Two(double value) {
    return PlainFixed(12, 2, value, ".");
}

// Litres that come from gallons need the finer text. With a factor of 3.785 instead of
// 3.785411784, 10 US gallons would still print as 37.85 at two decimals, but as 37.8500 instead of
// 37.8541 at four.
std::string Four(double value) {
    return PlainFixed(12, 4, value, ".");
}

// The sums start at zero, so a plan without rows gives 0.00 for all three.
struct Totals {
    double distance = 0, litres = 0, cost = 0;
};

// Adds up the plan's records as they would be stored, those marked Invalid or stored after a
// missed fill-up included; a merged partial counts through the record that took it in. Distances
// are added in each record's own unit, so the sum means something only when the units agree, which
// AppExports checks row by row. Nothing is rounded before the caller turns the sum into text.
Totals TotalsOf(const ImportPlan& plan) {
    Totals t;
    for (const TripRecord& r : plan.rows) {
        t.distance += r.Distance();
        t.litres += r.FuelLitres();
        t.cost += r.FuelCost();
    }
    return t;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and the slot of the same name without the ending then runs once for each row of it. The class
// has no fields: each test makes its own plans, so the tests may run alone or in another order.
class TestImportLayouts : public QObject {
    Q_OBJECT
private slots:
    void AppExports_data();
    void AppExports();
    void PartialAndMissedFillUps();
    void SeveralVehiclesAreRefusedUntilOneIsChosen_data();
    void SeveralVehiclesAreRefusedUntilOneIsChosen();
    void SummaryOfAnAppExport();
    void HeaderMeanings_data();
    void HeaderMeanings();
    void EconomyOutliersAreWarned();
    void SectionNamedByColumnOptions();
    void MarksInTheAppsLanguages_data();
    void MarksInTheAppsLanguages();
};

// One row per export, with the totals the import must reach. The cells of a row must follow the
// order and types of the columns added here, because Qt Test matches them only at run time: a cell
// left out shifts those after it. The totals are in the file's own unit, so Fuelio's 6300.00 is in
// km.
void TestImportLayouts::AppExports_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("vehicle"); // --vehicle, for a file of two
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("named"); // the vehicle the plan names
    // Counts the records of the plan, not the lines of the file. Fuelly's Civic has 10 lines: one
    // is the starting reading and one partial goes into the next full fill-up, which leaves 8.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("merged");
    QTest::addColumn<int>("invalid");
    QTest::addColumn<int>("unit"); // 0 miles, 1 km
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("litres");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("sections"); // ignored, between bars
    // Month-first dates with a time, miles with an odometer, US gallons priced per gallon, a first row of
    // no distance, two vehicles.
    QTest::newRow("Fuelly") << "fuelly.csv"
                            << "Civic"
                            << "Fuelly"
                            << "Civic" << 8 << 1 << 2 << 0 << "2880.00"
                            << "285.80"
                            << "251.17"
                            << "19 Jan 2024"
                            << "30 Apr 2024"
                            << "";
    // Sections, newest first, km and litres in the header, a total headed "Price (optional)" beside a price
    // per litre.
    QTest::newRow("Fuelio") << "fuelio.csv"
                            << ""
                            << "Fuelio"
                            << "Golf" << 10 << 1 << 1 << 1 << "6300.00"
                            << "396.60"
                            << "630.11"
                            << "17 Jan 2024"
                            << "04 Jun 2024"
                            << "## Vehicle|## CostCategories|## Costs";
    // No units in the file: its economy column proves miles and US gallons; month-first dates proved by
    // the column.
    QTest::newRow("LubeLogger") << "lubelogger.csv"
                                << ""
                                << "LubeLogger"
                                << "" << 10 << 1 << 1 << 0 << "3840.00"
                                << "414.12"
                                << "396.11"
                                << "19 Jan 2024"
                                << "07 Jun 2024"
                                << "";
    // Sections without marks, the date format in the metadata, units on every row, two vehicles.
    QTest::newRow("aCar") << "acar.csv"
                          << "Altima"
                          << "aCar"
                          << "Altima" << 8 << 1 << 1 << 0 << "3060.00"
                          << "337.66"
                          << "295.26"
                          << "18 Jan 2024"
                          << "09 May 2024"
                          << "Metadata|Vehicles|Event Records";
    // A fuel column of fuel names, the fuel's unit from the price's header, the vehicle from its section.
    QTest::newRow("Drivvo") << "drivvo.csv"
                            << ""
                            << "Drivvo"
                            << "Clio" << 9 << 1 << 0 << 1 << "5370.00"
                            << "361.50"
                            << "557.23"
                            << "20 Jan 2024"
                            << "18 May 2024"
                            << "##Service|##Vehicle";
    // Semicolons and decimal commas, fill-up types, fuel-type codes headed "Fuel", km and litres proved
    // by the l/100km column.
    QTest::newRow("Spritmonitor") << "spritmonitor.csv"
                                  << ""
                                  << "Spritmonitor"
                                  << "" << 10 << 1 << 1 << 1 << "6300.00"
                                  << "409.00"
                                  << "708.89"
                                  << "17 Jan 2024"
                                  << "05 Jun 2024"
                                  << "";
    // The phone app's real header: every field quoted, `"Filled tank completely" 2` outside its quotes,
    // "0" in the unused fuel blocks, an economy with its unit, newest first, a partial fill-up.
    QTest::newRow("Drivvo as the phone writes it") << "drivvo_phone.csv"
                                                   << ""
                                                   << "Drivvo"
                                                   << "" << 3 << 1 << 0 << 1 << "1700.00"
                                                   << "115.50"
                                                   << "177.72"
                                                   << "15 Mar 2024"
                                                   << "12 Apr 2024"
                                                   << "##Expense";
    // Thousands in the readings, dollar signs on the prices and totals, "mi" and "gal" on every row, the
    // gallons' kind from the vehicle's settings.
    QTest::newRow("aCar as it writes amounts") << "acar_real.csv"
                                               << ""
                                               << "aCar"
                                               << "Altima" << 3 << 0 << 0 << 0 << "950.00"
                                               << "119.24"
                                               << "125.14"
                                               << "15 Jul 2023"
                                               << "12 Aug 2023"
                                               << "Metadata|Vehicles";
    // The German header, km said by its names, the fill-up types of today's export, decimal commas.
    QTest::newRow("Spritmonitor in German") << "spritmonitor_de.csv"
                                            << ""
                                            << "Spritmonitor"
                                            << "" << 3 << 1 << 0 << 1 << "1860.00"
                                            << "124.60"
                                            << "213.68"
                                            << "19 Jan 2024"
                                            << "01 Mar 2024"
                                            << "";
    // The older 13 columns in Windows-1252 with CR LF: fill-up type 0 is a full fill-up there, 1 a partial
    // one and 2 the first (read as today's codes, every full fill-up would be Invalid).
    QTest::newRow("Spritmonitor's older German export") << "spritmonitor_de_old.csv"
                                                        << ""
                                                        << "Spritmonitor"
                                                        << "" << 2 << 1 << 0 << 1 << "1400.00"
                                                        << "93.80"
                                                        << "131.10"
                                                        << "24 Mar 2015"
                                                        << "21 Apr 2015"
                                                        << "";
    // Portuguese words and marks ("Sim", "N\xC3\xA3o"), newest first, a section of a title of its own.
    QTest::newRow("Drivvo in Portuguese") << "drivvo_pt.csv"
                                          << ""
                                          << "Drivvo"
                                          << "" << 2 << 1 << 0 << 1 << "1500.00"
                                          << "99.00"
                                          << "579.49"
                                          << "09 May 2024"
                                          << "30 May 2024"
                                          << "";
    // Four rows that average over 2,500 miles and over 2,500 litres, so at least one record holds
    // figures far beyond an everyday fill-up and must still come through unchanged. Nothing is
    // merged, marked or ignored here.
    QTest::newRow("ours") << "ours.csv"
                          << ""
                          << "Milebook"
                          << "" << 4 << 0 << 0 << 0 << "10831.14"
                          << "10076.59"
                          << "10084.21"
                          << "05 Jan 2024"
                          << "28 Feb 2024"
                          << "";
}

// Makes one plan from the fixture and holds it against the table from the outside in: errors
// first, then layout and counts, then sums, then single records. The order matters, since front()
// and back() further down need the rows that the earlier checks have shown to be there.
void TestImportLayouts::AppExports() {
    QFETCH(QString, fixture);
    QFETCH(QString, vehicle);
    QFETCH(QString, layout);
    QFETCH(QString, named);
    QFETCH(int, rows);
    QFETCH(int, merged);
    QFETCH(int, invalid);
    QFETCH(int, unit);
    QFETCH(QString, distance);
    QFETCH(QString, litres);
    QFETCH(QString, cost);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, sections);
    ImportOptions options;
    // An empty cell leaves the vehicle unchosen, which is right for a file of one vehicle; a file
    // of two would stop at the Vehicle question.
    options.vehicle = vehicle.toStdString();
    if (fixture == "lubelogger.csv") {
        // Its mpg with gallons is the same figure for US gallons and US mpg as for UK gallons and UK mpg:
        // the gallons are asked.
        QCOMPARE(PlanImport(Fixture(fixture.toStdString()), options).question, ImportQuestion::Gallons);
        // The answer is given only after the question has been seen, and the plan below is made
        // afresh from the same text. The kind decides the litres: 109.4 US gallons are the 414.12
        // expected, while the same figure in UK gallons would come to 497.34.
        options.gallons = GallonKind::Us;
    }
    const ImportPlan plan = PlanImport(Fixture(fixture.toStdString()), options);
    QVERIFY2(plan.fileError.empty(), plan.fileError.c_str());
    // The message can be built even when the check passes, so it must not take the first element
    // of an empty list.
    QVERIFY2(plan.rowErrors.empty(), plan.rowErrors.empty() ? "" : plan.rowErrors[0].reason.c_str());
    QCOMPARE(QString::fromStdString(plan.layout), layout);
    QCOMPARE(QString::fromStdString(plan.vehicle), named);
    QCOMPARE(int(plan.rows.size()), rows);
    QCOMPARE(plan.mergedPartials, merged);
    // `invalid`: the rows kept out of the economy, marked Invalid or stored after a missed fill-up.
    QCOMPARE(plan.markedInvalid + plan.afterMissed, invalid);
    const Totals t = TotalsOf(plan);
    QCOMPARE(QString::fromStdString(Two(t.distance)), distance);
    QCOMPARE(QString::fromStdString(Two(t.litres)), litres);
    QCOMPARE(QString::fromStdString(Two(t.cost)), cost);
    // The check above sees only the sum of the two counters, so one kind counted as the other
    // would pass it. Counting the records again ties each counter to the marks on the rows:
    // Fuelly's 2 must be one Invalid record and one after a missed fill-up.
    int invalidFlags = 0;
    int afterMissed = 0;
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        QCOMPARE(int(plan.rows[i].DistUnit()), unit);
        // Adding the flag itself counts the records because it is 0 or 1.
        invalidFlags += plan.rows[i].InvalidFlag();
        afterMissed += plan.rows[i].AfterMissed() ? 1 : 0;
        // The first row has none before it, and i - 1 would wrap round to a huge index. Equal
        // dates are allowed, for two fill-ups on one day. This holds for exports written newest
        // first too, so the plan must have turned them round.
        if (i > 0) {
            QVERIFY(plan.rows[i - 1].EntryDate() <= plan.rows[i].EntryDate()); // in date order
        }
    }
    QCOMPARE(invalidFlags, plan.markedInvalid);
    QCOMPARE(afterMissed, plan.afterMissed);
    // With the order proved above, the first and last records carry the earliest and latest dates
    // of the plan. The starting reading is not a record, so its date does not show here.
    QCOMPARE(QString::fromStdString(DateText(plan.rows.front().EntryDate(), 0)), first);
    QCOMPARE(QString::fromStdString(DateText(plan.rows.back().EntryDate(), 0)), last);
    // Joined with bars, the titles are compared in one go, their order included. No ignored
    // section gives an empty text, the same as the empty cell in the table.
    QStringList ignored;
    for (const std::string& s : plan.ignoredSections) {
        ignored << QString::fromStdString(s);
    }
    QCOMPARE(ignored.join('|'), sections);
}

// A partial fill-up goes into the next full one, which says so in note 1 and keeps the file's notes in
// note 2; the fill-up after a missed one keeps its figures in the totals, its economy left out, and a
// partial with no full one after it is stored marked Invalid; each with the reason.
void TestImportLayouts::PartialAndMissedFillUps() {
    ImportOptions civic;
    // The fixture holds two vehicles, so without a name the plan would have a question and no rows
    // to look at.
    civic.vehicle = "Civic";
    const ImportPlan plan = PlanImport(Fixture("fuelly.csv"), civic);
    QVERIFY2(plan.fileError.empty(), plan.fileError.c_str());
    // Must come before the records are picked by position: rows[1] and rows[3] below rely on it.
    QCOMPARE(plan.rows.size(), size_t(8));
    const TripRecord& merged = plan.rows[1];
    QCOMPARE(DateText(merged.EntryDate(), 0), std::string("02 Feb 2024"));
    QCOMPARE(Two(merged.Distance()), std::string("460.00"));
    QCOMPARE(Four(merged.FuelLitres()), std::string("37.8541")); // 4 + 6 US gallons
    // Each fill-up keeps its own price when the two are added. All 10 gallons at one of the two
    // prices would give 32.59 or 31.59.
    QCOMPARE(Two(merged.FuelCost()), std::string("31.99"));      // 4 x 3.259 + 6 x 3.159
    QCOMPARE(merged.Note(1), std::string("Holds 1 partial fill-up"));
    QCOMPARE(merged.Note(2), std::string("Top-up, \"half\" tank"));
    // A merged record still counts in the economy, since its distance and its fuel both cover the
    // partial and the full fill-up: 460 miles on 10 gallons.
    QCOMPARE(merged.InvalidFlag(), uint16_t(0));
    // Compared as a whole and not as a single bit, so that a second mark set by mistake fails the
    // test.
    QCOMPARE(merged.FillMarks(), TripRecord::MergedPartialMark);
    QCOMPARE(merged.CostMode(), uint16_t(0));

    const TripRecord& afterMissed = plan.rows[3];
    QCOMPARE(DateText(afterMissed.EntryDate(), 0), std::string("08 Mar 2024"));
    // A record after a missed fill-up is told apart by its fill mark alone. The Invalid flag stays
    // 0, and the trailing partial below is the reverse: flag 1 and no mark. AppExports counts the
    // two kinds separately and relies on this split.
    QCOMPARE(afterMissed.InvalidFlag(), uint16_t(0));
    QCOMPARE(afterMissed.FillMarks(), TripRecord::AfterMissedMark);
    QCOMPARE(afterMissed.Note(1), std::string("Economy left out: a fill-up before was not logged"));
    QCOMPARE(afterMissed.Note(2), std::string("forgot one"));

    const TripRecord& trailing = plan.rows.back();
    QCOMPARE(trailing.InvalidFlag(), uint16_t(1));
    QCOMPARE(trailing.FillMarks(), uint16_t(0));
    QCOMPARE(trailing.Note(1), std::string("Invalid: a partial fill-up with no full one after it"));
    QCOMPARE(trailing.Note(2), std::string("trailing top-up"));
    // The first row gave only the starting reading.
    QCOMPARE(plan.startLine, 2);
}

// The row counts in the messages are lines of the file before anything is merged: the Civic's 10
// become 8 records once it is chosen, the Vespa's 2 become 1.
void TestImportLayouts::SeveralVehiclesAreRefusedUntilOneIsChosen_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("error");
    QTest::newRow("Fuelly") << "fuelly.csv"
                            << "the file holds 2 vehicles, 'Civic' (10 rows) and 'Vespa' (2 rows)";
    QTest::newRow("aCar") << "acar.csv"
                          << "the file holds 2 vehicles, 'Altima' (10 rows) and 'Ninja' (2 rows)";
}

// Follows the way a user takes: no choice, a wrong choice, then a name taken from the plan's own
// list. All three plans come from the same text, so only the option makes the difference.
void TestImportLayouts::SeveralVehiclesAreRefusedUntilOneIsChosen() {
    QFETCH(QString, fixture);
    QFETCH(QString, error);
    const std::string file = Fixture(fixture.toStdString());
    const ImportPlan plan = PlanImport(file, {});
    QCOMPARE(QString::fromStdString(plan.fileError), error);
    QCOMPARE(plan.question, ImportQuestion::Vehicle);
    // Also guards the use of vehicles[1] below.
    QCOMPARE(plan.vehicles.size(), size_t(2));
    // While the question is open the plan holds no rows at all, so records of two vehicles cannot
    // end up in one log.
    QVERIFY(plan.rows.empty());
    ImportOptions unknown;
    unknown.vehicle = "Model T";
    // Only the start of the message is fixed, so what follows the name may change without breaking
    // the test.
    QVERIFY(PlanImport(file, unknown).fileError.starts_with("the file holds no vehicle named 'Model T'"));
    // The second vehicle's rows alone, its first row the starting reading.
    ImportOptions second;
    // The name goes back as the plan gave it, which shows that what is listed can be used as the
    // choice without any change.
    second.vehicle = plan.vehicles[1].first;
    const ImportPlan other = PlanImport(file, second);
    QVERIFY2(other.fileError.empty(), other.fileError.c_str());
    // Two lines less the starting reading leave one record. A second one would mean that the other
    // vehicle's rows had leaked in.
    QCOMPARE(other.rows.size(), size_t(1));
}

void TestImportLayouts::SummaryOfAnAppExport() {
    ImportPlan plan = PlanImport(Fixture("fuelio.csv"), {});
    // The stored record is dated 1 July, after the file's last fill-up of 4 June. It matches none
    // of the rows, so all 10 are still to be added, but it brings out the line about rows before
    // the last stored record. The plan is not const because this step works on it.
    SkipDuplicates(plan, {MakeTrip({300, 40, 60, 0, PackDate(2024, 7, 1)})});
    const std::string summary = ImportSummary(plan);
    // Each text ends with its line break, so "Rows to add: 10" cannot be met by 100. The lines are
    // looked for one by one, and their order is left open. The summary turns the km of the file
    // into miles: 6300 / 1.609344 = 3914.64.
    for (const char* line :
         {"Rows to add: 10\n", "Layout: Fuelio\n", "Vehicle: Golf\n",
          "Partial fill-ups merged into the next full one: 1\n",
          "Fill-ups after a missed one (economy left out): 1\n",
          "Starting reading: line 17 (its fuel is not added)\n", "Total miles: 3914.64\n",
          "Total litres: 396.60\n", "Total cost: 630.11\n", "Miles per gallon: 42.03 to 52.40\n",
          "Price per litre: 1.530 to 1.620\n",
          "Some rows fall before the last stored record (01 Jul 2024): Rebuild puts the log in date order.\n",
          "Sections ignored: ## Vehicle, ## CostCategories, ## Costs\n"}) {
        // A failure prints the whole summary along with the line that was not found, as the bare
        // search result would not tell which of them it was.
        QVERIFY2(summary.find(line) != std::string::npos, (std::string(line) + "\nin\n" + summary).c_str());
    }
}

// Small files that differ in their header, so that a changed result points to the meaning given to
// a column. A file with an odometer needs two rows, the first being only the starting reading; one
// with a distance column needs just one. Rows that expect an error leave the figures blank, since
// the test returns before it reads them.
void TestImportLayouts::HeaderMeanings_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("rows"); // between bars
    QTest::addColumn<int>("gallons");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("distance"); // of the last row
    QTest::addColumn<QString>("litres");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("error"); // the start of fileError or of the row's error; "" for none
    const int us = int(GallonKind::Us), uk = int(GallonKind::Uk), none = int(GallonKind::None);
    // The kind given as an option settles both columns: 10 gallons become 37.8541 litres, and 10 x
    // 3.50 gives 35.00.
    QTest::newRow("price per US gallon") << "Date,Miles,Gallons,Price per gallon"
                                         << "2024-06-01,300,10,3.50" << us << 0 << "300.00"
                                         << "37.8541"
                                         << "35.00"
                                         << "";
    QTest::newRow("price per litre") << "Date,Miles,Litres,Price per litre"
                                     << "2024-06-01,300,40,1.50" << none << 0 << "300.00"
                                     << "40.0000"
                                     << "60.00"
                                     << "";
    QTest::newRow("a total") << "Date,Miles,Litres,Total"
                             << "2024-06-01,300,40,61.25" << none << 0 << "300.00"
                             << "40.0000"
                             << "61.25"
                             << "";
    // Fuel and price are in different units, so the fuel has to be turned into litres before it is
    // multiplied: 45.4609 x 1.50 = 68.19. Multiplying the gallons as they stand would give 15.00.
    QTest::newRow("UK gallons priced per litre") << "Date,Miles,Gallons,Price per litre"
                                                 << "2024-06-01,300,10,1.50" << uk << 0 << "300.00"
                                                 << "45.4609"
                                                 << "68.19"
                                                 << "";
    // The other way round: 45.46092 litres are 10 UK gallons, and 10 x 6.00 = 60.00. The option
    // matters even though the fuel is in litres, as US gallons would give 72.06.
    QTest::newRow("litres priced per UK gallon") << "Date,Miles,Litres,Price per gallon"
                                                 << "2024-06-01,300,45.46092,6.00" << uk << 0 << "300.00"
                                                 << "45.4609"
                                                 << "60.00"
                                                 << "";
    // 40.5 x 1.579 is 63.9495, which rounds to the total in the file.
    QTest::newRow("price and total agree within rounding")
        << "Date,Miles,Litres,Price per litre,Total cost"
        << "2024-06-01,300,40.5,1.579,63.95" << none << 0 << "300.00"
        << "40.5000"
        << "63.95"
        << "";
    // The product is still 63.95, so the total is 1.00 higher. The row is not refused, and the
    // stored cost is the total and not the product.
    QTest::newRow("price and total disagree: the total is what was paid")
        << "Date,Miles,Litres,Price per litre,Total cost"
        << "2024-06-01,300,40.5,1.579,64.95" << none << 0 << "300.00"
        << "40.5000"
        << "64.95"
        << "";
    // The distance is the difference of the readings, 1500 - 1000. The 40 litres of the first row
    // belong to the distance before it and must not be added to the 41.
    QTest::newRow("odometer in km") << "Date,Odometer (km),Litres,Cost"
                                    << "2024-06-01,1000,40,60|2024-06-15,1500,41,61" << none << 1 << "500.00"
                                    << "41.0000"
                                    << "61.00"
                                    << "";
    QTest::newRow("distance in miles") << "Date,Distance (mi),Litres,Cost"
                                       << "2024-06-01,250,40,60" << none << 0 << "250.00"
                                       << "40.0000"
                                       << "60.00"
                                       << "";
    QTest::newRow("gallons of no kind")
        << "Date,Miles,Gallons,Cost"
        << "2024-06-01,300,10,40" << none << 0 << ""
        << ""
        << ""
        << "the fuel is in gallons, and the file does not say whether UK or US gallons";
    QTest::newRow("a fuel column of words")
        << "Date,Miles,Fuel,Cost"
        << "2024-06-01,300,Diesel,60" << none << 0 << ""
        << ""
        << ""
        << "the header line names no column for the litres or gallons ('Fuel' "
           "holds words, not fuel)";
    // A spreadsheet's own names in its user's language.
    QTest::newRow("German names") << "Datum;Kilometerstand;Liter;Kosten;Bemerkung"
                                  << "2024-06-01;1000;40;60;|2024-06-15;1500;41;61;voll" << none << 1
                                  << "500.00"
                                  << "41.0000"
                                  << "61.00"
                                  << "";
    // The escapes are the UTF-8 bytes of the accented letter. A hex escape takes in every hex
    // digit that follows it, so a literal whose next letter is one of a to f has to be split at
    // that point.
    QTest::newRow("Portuguese names")
        << "Data,Od\xC3\xB4metro (km),Litros,Valor total"
        << "2024-06-01,1000,40,60|2024-06-15,1500,41,61" << none << 1 << "500.00"
        << "41.0000"
        << "61.00"
        << "";
    QTest::newRow("Spanish names, a price per litre")
        << "Fecha,Od\xC3\xB3metro (km),Volumen,Precio / L"
        << "2024-06-01,1000,40,1.50|2024-06-15,1500,41,1.50" << none << 1 << "500.00"
        << "41.0000"
        << "61.50"
        << "";
    // Semicolons between the fields leave the comma free as the decimal sign: 1,50 is read as
    // 1.50, and 41 x 1.50 = 61.50.
    QTest::newRow("French names, a price per litre")
        << "Date;Kilom\xC3\xA9trage (km);Litres;Prix au litre"
        << "2024-06-01;1000;40;1,50|2024-06-15;1500;41;1,50" << none << 1 << "500.00"
        << "41.0000"
        << "61.50"
        << "";
    // A bracket's unit of the wrong kind makes the column neither fuel nor a distance.
    QTest::newRow("fuel in km")
        << "Date,Miles,Fuel (km),Cost"
        << "2024-06-01,300,40,60" << none << 0 << ""
        << ""
        << ""
        << "the header line names no column for the litres or gallons ('Fuel (km)' names fuel "
           "in a unit of distance)";
    QTest::newRow("an odometer in litres") << "Date,Odometer (l),Litres,Cost"
                                           << "2024-06-01,1000,40,60|2024-06-15,1500,41,61" << none << 0 << ""
                                           << ""
                                           << ""
                                           << "the header line names no column for a distance or odometer "
                                              "('Odometer (l)' names a distance in a unit of "
                                              "fuel)";
    // The same words are taken as a total in the Fuelio export, where a price per litre stands
    // beside them. Alone they could mean either: 61.25 as the amount paid, or 40 x 61.25 = 2450.00
    // as a price per litre. The file is refused and neither is picked.
    QTest::newRow("Price (optional) says not what it is per") << "Date,Miles,Litres,Price (optional)"
                                                              << "2024-06-01,300,40,61.25" << none << 0 << ""
                                                              << ""
                                                              << ""
                                                              << "the file has no column for the cost";
}

void TestImportLayouts::HeaderMeanings() {
    QFETCH(QString, header);
    QFETCH(QString, rows);
    QFETCH(int, gallons);
    QFETCH(int, unit);
    QFETCH(QString, distance);
    QFETCH(QString, litres);
    QFETCH(QString, cost);
    QFETCH(QString, error);
    ImportOptions options;
    // The table holds the enum as an int, so it is cast back here; the rows must use values of
    // GallonKind.
    options.gallons = static_cast<GallonKind>(gallons);
    const std::string file = (header + "\n" + rows.split('|').join('\n') + "\n").toStdString();
    const ImportPlan plan = PlanImport(file, options);
    // An error may concern the whole file or a single row. The file's error comes first, and the
    // first row error is used only when there is none. If both are empty, the text is empty too
    // and the comparison fails, so a file that is wrongly accepted does not slip through.
    if (!error.isEmpty()) {
        const std::string got =
            plan.fileError.empty() && !plan.rowErrors.empty() ? plan.rowErrors[0].reason : plan.fileError;
        QVERIFY2(QString::fromStdString(got).startsWith(error), got.c_str());
        QVERIFY(plan.Refused());
        return;
    }
    QVERIFY2(plan.fileError.empty(), plan.fileError.c_str());
    QVERIFY2(plan.rowErrors.empty(), plan.rowErrors.empty() ? "" : plan.rowErrors[0].reason.c_str());
    // The last row is the one looked at because in a file with an odometer it is the one with a
    // distance; in a file of one row it is that row.
    const TripRecord& r = plan.rows.back();
    QCOMPARE(int(r.DistUnit()), unit);
    QCOMPARE(QString::fromStdString(Two(r.Distance())), distance);
    QCOMPARE(QString::fromStdString(Four(r.FuelLitres())), litres);
    QCOMPARE(QString::fromStdString(Two(r.FuelCost())), cost);
}

// Three fill-ups of 300 miles on 45 litres give 30.31 miles per UK gallon, and the fourth, with
// 1000 miles, gives 101.02. The median stays at 30.31, and three times that is 90.92, so only the
// last is reported. An outlier is a warning: the plan is not refused.
void TestImportLayouts::EconomyOutliersAreWarned() {
    ImportPlan plan = PlanImport("date,miles,litres,cost\n2024-06-01,300,45,60\n2024-06-08,300,45,60\n"
                                 "2024-06-15,300,45,60\n2024-06-22,1000,45,60\n",
                                 {});
    QVERIFY2(plan.fileError.empty(), plan.fileError.c_str());
    QVERIFY(!plan.Refused());
    const std::string summary = ImportSummary(plan);
    QVERIFY2(summary.ends_with("Errors: 0\nline 5: 101.02 mpg is over three times the median 30.31 mpg\n"),
             summary.c_str());
}

// A section under a title whose header no table of names knows is found by the columns --column names.
void TestImportLayouts::SectionNamedByColumnOptions() {
    // The header is on the third line, below a line of free text and a title, so it has to be
    // searched for and cannot be taken from the top.
    const std::string file = "Made with an app of its own\n##Tankungen\nQuando,Leitura,Litros,Pago\n"
                             "2024-06-01,1000,40,60\n2024-06-15,1500,41,61\n";
    // Shows that the file fails without the options, so that the success below is due to them.
    QVERIFY(PlanImport(file, {}).Refused());
    ImportOptions named;
    // Each entry is the header's own word, an equals sign and the meaning. The odometer's meaning
    // carries the unit as well, because "Leitura" says nothing about km or miles.
    named.columns = {"Quando=date", "Leitura=odometer-km", "Litros=litres", "Pago=cost"};
    const ImportPlan plan = PlanImport(file, named);
    QVERIFY2(!plan.Refused(), plan.fileError.c_str());
    // The first of the two rows is the starting reading, so one record of 1500 - 1000 km remains.
    QCOMPARE(plan.rows.size(), size_t(1));
    QCOMPARE(Two(plan.rows[0].Distance()), std::string("500.00"));
}

// Words for yes and no in several languages. The Portuguese no is listed with and without its
// accent, because both spellings must be understood.
void TestImportLayouts::MarksInTheAppsLanguages_data() {
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("full");
    QTest::newRow("Sim") << "Sim" << true;
    QTest::newRow("N\xC3\xA3o") << "N\xC3\xA3o" << false;
    QTest::newRow("Nao") << "Nao" << false;
    QTest::newRow("ja") << "ja" << true;
    QTest::newRow("Nein") << "Nein" << false;
    QTest::newRow("oui") << "oui" << true;
    QTest::newRow("non") << "non" << false;
    QTest::newRow("S\xC3\xAD") << "S\xC3\xAD" << true;
    QTest::newRow("tak") << "tak" << true;
    QTest::newRow("nie") << "nie" << false;
}

// The mark under test stands in the middle row between two plain ones. The first row is the
// starting reading, and the last is full, so a partial in the middle has a record to go into and
// is neither stored as Invalid nor taken for a file where no row is full. One merge therefore
// means the mark was read as no, and none means it was read as yes.
void TestImportLayouts::MarksInTheAppsLanguages() {
    QFETCH(QString, mark);
    QFETCH(bool, full);
    const ImportPlan plan =
        PlanImport(("Date,Odometer (km),Litres,Cost,Full tank\n2024-06-01,1000,40,60,yes\n"
                    "2024-06-15,1500,41,61," +
                    mark + "\n2024-06-29,2000,42,62,yes\n")
                       .toStdString(),
                   {});
    QVERIFY2(!plan.Refused(), plan.fileError.c_str());
    QCOMPARE(plan.mergedPartials, full ? 0 : 1);
}

// This main creates no application object, so code under test that needs one, such as an event
// loop, would not work here. The include after it brings in the meta-object code that Q_OBJECT
// calls for in a class declared in a .cpp file.
QTEST_APPLESS_MAIN(TestImportLayouts)
#include "test_importlayouts.moc"
