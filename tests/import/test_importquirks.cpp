// Files as people's apps really write them: quoting quirks, line ends, amounts with currency signs and
// thousands, unit words, headers that name no unit, vehicles, and rows whose dates and readings disagree.
#include "import/importcore.h"
#include "import/layouts.h"
#include "store/oddprocs.h"
#include "store/safetext.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

std::string Two(double value) {
    return PlainFixed(12, 2, value, ".");
}

// The first row error's line and reason, or the file's error, or "" when the plan has neither.
std::string FirstProblem(const ImportPlan& plan) {
    if (!plan.fileError.empty()) {
        return plan.fileError;
    }
    return plan.rowErrors.empty()
               ? std::string()
               : "line " + std::to_string(plan.rowErrors[0].line) + ": " + plan.rowErrors[0].reason;
}

} // namespace

class TestImportQuirks : public QObject {
    Q_OBJECT
private slots:
    void QuotedTextWithMoreAfterIt();
    void LineEnds_data();
    void LineEnds();
    void AmountForms_data();
    void AmountForms();
    void OneCurrencyPerFile();
    void UnitWords_data();
    void UnitWords();
    void UnitsAreNeverGuessed();
    void HeaderVariantsOfTheApps();
    void VehicleColumnsEverywhere();
    void TheOdometerDecides();
    void DatesAndReadingsMustAgree();
    void OnlyAFileWhoseDatesNeverIncreaseIsNewestFirst();
    void SlipsThatOnlyTheseCasesSee();
};

// `"Filled tank completely" 2` is one field, the quoted text joined to what follows it, in the header and
// in rows; a quote that is never closed is still refused.
void TestImportQuirks::QuotedTextWithMoreAfterIt() {
    const ImportPlan plan = PlanImport("\"Date\",\"Miles\",\"Litres\" 2,\"Cost\",\"Full\" 2\n"
                                       "\"2024-06-01\",\"300\",\"40\",\"60\",\"yes\" really\n",
                                       {});
    QCOMPARE(plan.header, (std::vector<std::string>{"Date", "Miles", "Litres 2", "Cost", "Full 2"}));
    QCOMPARE(plan.samples.at(4).at(0), std::string("yes really"));
    QCOMPARE(PlanImport("Date,Miles\n\"2024-06-01,300\n", {}).fileError,
             std::string("line 2: a quoted field is never closed"));
}

// CR, LF and CR LF each end one line, so a row's error names its own line.
void TestImportQuirks::LineEnds_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("LF") << "\n";
    QTest::newRow("CR LF") << "\r\n";
    QTest::newRow("CR") << "\r";
}

void TestImportQuirks::LineEnds() {
    QFETCH(QString, end);
    const std::string e = end.toStdString();
    const std::string file = "Date,Miles,Litres,Cost" + e + "2024-06-01,300,40,60" + e + "2024-06-08,\"3" +
                             e + "00\",40,60" + e + "2024-06-15,abc,40,60" + e;
    const ImportPlan plan = PlanImport(file, {});
    // A line end within a field is shown escaped: the message stays one line.
    QCOMPARE(FirstProblem(plan), "line 3: the distance '3" + EscapedText(e) + "00' is not a number");
    QCOMPARE(plan.rowErrors.at(1).line, 5);
}

// How one value reads in a column of others: thousands only where the column proves them, a currency
// sign or code before or after a cost.
void TestImportQuirks::AmountForms_data() {
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("column"); // the cost column's values, the first the one checked
    QTest::addColumn<QString>("cost");   // its value read, or the row error
    QTest::newRow("plain") << ","
                           << "61.25|60"
                           << "61.25";
    QTest::newRow("comma thousands with a point decimal") << ","
                                                          << "\"1,234.56\"|60"
                                                          << "1234.56";
    QTest::newRow("comma thousands in a point file") << ","
                                                     << "\"1,234\"|60"
                                                     << "1234.00";
    QTest::newRow("groups of three, twice") << ","
                                            << "\"1,234,567.00\"|60"
                                            << "line 2: the cost 1234567.00 is over 9999.99";
    QTest::newRow("a decimal comma beside it: unclear")
        << ","
        << "\"1,234\"|\"3,5\""
        << "line 2: the cost '1,234' could be thousands or a decimal comma: the column writes both";
    QTest::newRow("a decimal comma alone") << ","
                                           << "\"3,5\"|60"
                                           << "3.50";
    QTest::newRow("a group of two is no thousands") << ","
                                                    << "\"12,34.5\"|60"
                                                    << "line 2: the cost '12,34.5' is not a number";
    QTest::newRow("semicolons: a comma is decimal") << ";"
                                                    << "1,234|60"
                                                    << "1.23";
    QTest::newRow("semicolons: point thousands proved") << ";"
                                                        << "1.234,56|60"
                                                        << "1234.56";
    QTest::newRow("semicolons: point thousands unproved") << ";"
                                                          << "1.234|60"
                                                          << "1.23";
    QTest::newRow("dollar before") << ","
                                   << "$79.78|$60"
                                   << "79.78";
    QTest::newRow("euro after, decimal comma") << ";"
                                               << "\"12,50 \xE2\x82\xAC\"|60"
                                               << "12.50";
    QTest::newRow("code before") << ","
                                 << "EUR 40|60"
                                 << "40.00";
    QTest::newRow("code after") << ","
                                << "40 GBP|60"
                                << "40.00";
    QTest::newRow("pound sign") << ","
                                << "\xC2\xA3"
                                   "40.10|60"
                                << "40.10";
    QTest::newRow("a word that starts like a code") << ","
                                                    << "EURO|60"
                                                    << "line 2: the cost 'EURO' is not a number";
    QTest::newRow("a sign alone") << ","
                                  << "$|60"
                                  << "line 2: the cost '$' is not a number";
}

void TestImportQuirks::AmountForms() {
    QFETCH(QString, separator);
    QFETCH(QString, column);
    QFETCH(QString, cost);
    const std::string sep = separator.toStdString();
    std::string file = "Date" + sep + "Miles" + sep + "Litres" + sep + "Cost\n";
    int day = 1;
    for (const QString& value : column.split('|')) {
        file +=
            "2024-06-0" + std::to_string(day++) + sep + "300" + sep + "40" + sep + value.toStdString() + "\n";
    }
    const ImportPlan plan = PlanImport(file, {});
    if (cost.startsWith("line")) {
        QCOMPARE(QString::fromStdString(FirstProblem(plan)), cost);
    } else {
        QVERIFY2(FirstProblem(plan).empty(), FirstProblem(plan).c_str());
        QCOMPARE(QString::fromStdString(Two(plan.rows.at(0).FuelCost())), cost);
    }
}

// The currency is listed once in the summary; a row in another currency is an error.
void TestImportQuirks::OneCurrencyPerFile() {
    const ImportPlan dollars = PlanImport(
        "Date,Miles,Litres,Price per litre,Cost\n2024-06-01,300,40,$1.50,$60.00\n2024-06-08,300,40,,$61\n",
        {});
    QVERIFY2(FirstProblem(dollars).empty(), FirstProblem(dollars).c_str());
    QVERIFY(ImportSummary(dollars).find("Costs in $ stored as they are\n") != std::string::npos);
    const ImportPlan mixed =
        PlanImport("Date,Miles,Litres,Cost\n2024-06-01,300,40,$60\n2024-06-08,300,40,EUR 61\n", {});
    QCOMPARE(FirstProblem(mixed), std::string("line 3: the cost 'EUR 61' is in EUR, line 2 in $"));
}

void TestImportQuirks::UnitWords_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("unit"); // a Unit, or -1 for none
    const auto u = [](Unit x) { return int(x); };
    QTest::newRow("mi") << "mi" << u(Unit::Miles);
    QTest::newRow("MILE") << "MILE" << u(Unit::Miles);
    QTest::newRow("miles") << "miles" << u(Unit::Miles);
    QTest::newRow("km") << "km" << u(Unit::Km);
    QTest::newRow("KILOMETER") << "KILOMETER" << u(Unit::Km);
    QTest::newRow("L") << "L" << u(Unit::Litres);
    QTest::newRow("litres") << "litres" << u(Unit::Litres);
    QTest::newRow("liters") << "liters" << u(Unit::Litres);
    QTest::newRow("LITER") << "LITER" << u(Unit::Litres);
    QTest::newRow("gal: which not said") << "gal" << u(Unit::Gallons);
    QTest::newRow("US gal") << "US gal" << u(Unit::UsGallons);
    QTest::newRow("US_GALLON") << "US_GALLON" << u(Unit::UsGallons);
    QTest::newRow("Imp gal") << "Imp gal" << u(Unit::UkGallons);
    QTest::newRow("Imp. gal") << "Imp. gal" << u(Unit::UkGallons);
    QTest::newRow("IMPERIAL_GALLON") << "IMPERIAL_GALLON" << u(Unit::UkGallons);
    // The kind of gallon written after the word.
    QTest::newRow("gal us") << "gal us" << u(Unit::UsGallons);
    QTest::newRow("gallons us") << "gallons us" << u(Unit::UsGallons);
    QTest::newRow("gal uk") << "gal uk" << u(Unit::UkGallons);
    QTest::newRow("Gallons (UK)") << "Gallons UK" << u(Unit::UkGallons);
    QTest::newRow("MPG is no unit of a figure") << "MPG" << -1;
    QTest::newRow("kWh is not fuel") << "kWh" << -1;
}

void TestImportQuirks::UnitWords() {
    QFETCH(QString, word);
    QFETCH(int, unit);
    const std::optional<Unit> got = UnitOfWord(word.toStdString());
    QCOMPARE(got ? int(*got) : -1, unit);
}

// A header that names no unit is asked about, with the choices' words and no guess; the summary says when
// the columns were chosen by the user.
void TestImportQuirks::UnitsAreNeverGuessed() {
    const std::string km = "Date,Odometer,Fuel,Cost\n2024-06-01,1000,0,0\n2024-06-15,1500,41,61\n";
    const ImportPlan asked = PlanImport(km, {});
    QCOMPARE(asked.question, ImportQuestion::DistanceUnit);
    QCOMPARE(asked.fileError, std::string("the file does not say whether its distances are in miles or km"));
    ImportOptions options;
    options.distance = DistanceChoice::Km;
    const ImportPlan fuel = PlanImport(km, options);
    QCOMPARE(fuel.question, ImportQuestion::FuelUnit);
    options.fuel = FuelChoice::UsGallons;
    const ImportPlan done = PlanImport(km, options);
    QVERIFY2(FirstProblem(done).empty(), FirstProblem(done).c_str());
    QCOMPARE(done.rows.at(0).DistUnit(), uint16_t(1));
    QCOMPARE(Two(done.rows.at(0).Distance()), std::string("500.00"));
    QCOMPARE(PlainFixed(12, 4, done.rows.at(0).FuelLitres(), "."), std::string("155.2019"));
    // --column with a unit settles it as well, and the summary says the columns were chosen.
    ImportOptions named;
    named.columns = {"Odometer=odometer-km", "Fuel=litres"};
    const ImportPlan chosen = PlanImport(km, named);
    QVERIFY2(FirstProblem(chosen).empty(), FirstProblem(chosen).c_str());
    QVERIFY(ImportSummary(chosen).find("Layout: columns chosen by you\n") != std::string::npos);
    // The dialog's guess for a column of no unit says so, and every choice has words.
    QCOMPARE(asked.guess, (std::vector<std::string>{"date", "odometer", "fuel", "cost"}));
    for (const auto& [option, words] : ImportFieldChoices()) {
        QVERIFY(OptionField(option).has_value());
        QVERIFY(!words.empty() && words.find("--") == std::string::npos);
    }
}

// Headers and values of the apps' real exports that the published layouts do not show.
void TestImportQuirks::HeaderVariantsOfTheApps() {
    // Fuelio's US export heads its fuel "Fuel (us gallons)".
    const ImportPlan fuelio =
        PlanImport("\"## Log\"\n"
                   "\"Data\",\"Odo (mi)\",\"Fuel (us gallons)\",\"Full\",\"Price (optional)\","
                   "\"VolumePrice\",\"Missed\"\n"
                   "\"2024-06-15 08:10\",\"12300.0\",\"10.000\",\"1\",\"35.00\",\"3.500\",\"0\"\n"
                   "\"2024-06-01 17:00\",\"12000.0\",\"9.000\",\"1\",\"31.50\",\"3.500\",\"0\"\n",
                   {});
    QVERIFY2(FirstProblem(fuelio).empty(), FirstProblem(fuelio).c_str());
    QCOMPARE(fuelio.layout, std::string("Fuelio"));
    QCOMPARE(PlainFixed(12, 4, fuelio.rows.at(0).FuelLitres(), "."), std::string("37.8541"));
    // Drivvo's web export: a vehicle column and a price headed per gallon whatever the fuel: the fuel's
    // unit is asked.
    const std::string web =
        "#Refueling\n"
        "\"Vehicle Name\",\"Odometer (km)\",\"Date\",\"Fuel\",  \"Price / gal\",  \"Total cost\",  "
        "\"Volume\",\"Filled tank completely\",\"Notes\"\n"
        "\"Clio\",\"10840\",\"2025-03-20 17:40\",\"Gasoline\",\"1.497\",\"47.90\",\"32.000\","
        "\"Yes\",\"\"\n"
        "\"Clio\",\"10250\",\"2025-03-06 08:15\",\"Gasoline\",\"1.500\",\"45.00\",\"30.000\","
        "\"Yes\",\"\"\n";
    const ImportPlan asked = PlanImport(web, {});
    QCOMPARE(asked.layout, std::string("Drivvo"));
    QCOMPARE(asked.question, ImportQuestion::FuelUnit);
    ImportOptions litres;
    litres.fuel = FuelChoice::Litres;
    const ImportPlan drivvo = PlanImport(web, litres);
    QVERIFY2(FirstProblem(drivvo).empty(), FirstProblem(drivvo).c_str());
    QCOMPARE(drivvo.vehicle, std::string("Clio"));
    QCOMPARE(Two(drivvo.rows.at(0).Distance()), std::string("590.00"));
    QCOMPARE(Two(drivvo.rows.at(0).FuelLitres()), std::string("32.00"));
    // A hybrid's electric charge in the same section holds kWh, not fuel: it is left out, and the next
    // fill-up, whose distance was partly driven on it, counts in the totals with its economy left out.
    const ImportPlan hybrid =
        PlanImport("##Refuelling\n"
                   "\"Odometer (km)\",\"Date\",\"Fuel\",\"Price / L\",\"Total cost\",\"Volume\",\"Filled "
                   "tank completely\"\n"
                   "\"13000.0\",\"2024-04-20 10:00:00\",\"Gasoline\",\"1.500\",\"60.00\",\"40\",\"Yes\"\n"
                   "\"12700.0\",\"2024-04-10 10:00:00\",\"Electric\",\"0.30\",\"6.00\",\"20\",\"No\"\n"
                   "\"12300.0\",\"2024-04-01 10:00:00\",\"Gasoline\",\"1.500\",\"45.00\",\"30\",\"Yes\"\n"
                   "\"12000.0\",\"2024-03-20 10:00:00\",\"Gasoline\",\"1.500\",\"45.00\",\"30\",\"Yes\"\n",
                   {});
    QVERIFY2(FirstProblem(hybrid).empty(), FirstProblem(hybrid).c_str());
    QCOMPARE(hybrid.rows.size(), size_t(2));
    QCOMPARE(Two(hybrid.rows[1].Distance()), std::string("700.00"));
    QCOMPARE(hybrid.rows[1].InvalidFlag(), uint16_t(0));
    QVERIFY(hybrid.rows[1].AfterMissed());
    QCOMPARE(hybrid.warnings,
             (std::vector<std::string>{"line 4: an electric charge, not stored; the next fill-up's "
                                       "economy is left out of the averages"}));
}

// Outside a layout a vehicle column is the vehicle: a file of several is asked, never stored as one log.
void TestImportQuirks::VehicleColumnsEverywhere() {
    const std::string two =
        "car_name,Date,Miles,Litres,Cost\n"
        "Civic,2024-06-01,300,40,60\nJazz,2024-06-02,200,20,30\nCivic,2024-06-08,310,41,61\n";
    const ImportPlan asked = PlanImport(two, {});
    QCOMPARE(asked.question, ImportQuestion::Vehicle);
    QCOMPARE(asked.vehicles.size(), size_t(2));
    ImportOptions civic;
    civic.vehicle = "Civic";
    const ImportPlan one = PlanImport(two, civic);
    QCOMPARE(one.rows.size(), size_t(2));
    QCOMPARE(one.vehicle, std::string("Civic"));
    for (const char* header : {"vehicle", "Vehicle Name", "car", "Car Name"}) {
        const ImportPlan p =
            PlanImport(std::string(header) + ",Date,Miles,Litres,Cost\nA,2024-06-01,300,40,60\n", {});
        QCOMPARE(p.vehicle, std::string("A"));
    }
}

// Where a file has both a trip and an odometer, the reading decides: a missed fill-up written with trip 0
// is read by its reading, and a trip that disagrees is warned of.
void TestImportQuirks::TheOdometerDecides() {
    const ImportPlan fuelly =
        PlanImport("car_name,odometer,miles,gallons,price,fuelup_date,notes,missed_fuelup,partial_fuelup\n"
                   "Civic,12000,0,10,3.00,06/01/2024 8:00,,0,0\n"
                   "Civic,12300,300,10,3.00,06/08/2024 8:00,,0,0\n"
                   "Civic,12950,0,10,3.00,06/20/2024 8:00,,1,0\n"
                   "Civic,13250,290,10,3.00,06/27/2024 8:00,,0,0\n",
                   {});
    QVERIFY2(FirstProblem(fuelly).empty(), FirstProblem(fuelly).c_str());
    QCOMPARE(fuelly.rows.size(), size_t(3));
    QCOMPARE(Two(fuelly.rows[1].Distance()), std::string("650.00"));
    QCOMPARE(fuelly.rows[1].InvalidFlag(), uint16_t(0));
    QVERIFY(fuelly.rows[1].AfterMissed());
    QCOMPARE(Two(fuelly.rows[2].Distance()), std::string("300.00"));
    // 290 against 300 is beyond rounding; 300.5 against 300 is not.
    QCOMPARE(fuelly.warnings,
             (std::vector<std::string>{"line 5: the distance 290.00 is not the 300.00 between the odometer "
                                       "readings, which is used"}));
    QCOMPARE(fuelly.startLine, 2);
    const ImportPlan close = PlanImport("Date,Odometer (mi),Trip,Litres,Cost\n2024-06-01,1000,,40,60\n"
                                        "2024-06-08,1300,301,40,60\n2024-06-15,1600,299,40,60\n",
                                        {});
    QVERIFY(close.warnings.empty());
    // An odometer and a trip in two units are refused.
    QCOMPARE(
        PlanImport("Date,Odometer (km),Trip (mi),Litres,Cost\n2024-06-01,1000,300,40,60\n", {}).fileError,
        std::string("the odometer is in km but the distance in miles"));
}

// A row whose reading is higher than the row's before it but whose date is earlier is refused, naming
// both lines, instead of being stored as one long fill-up.
void TestImportQuirks::DatesAndReadingsMustAgree() {
    const ImportPlan plan = PlanImport("Date,Odometer (mi),Litres,Cost\n"
                                       "2024-06-01,1000,40,60\n"
                                       "2024-06-08,1300,40,60\n"
                                       "2024-05-20,1600,40,60\n"
                                       "2024-06-22,1900,40,60\n",
                                       {});
    QCOMPARE(FirstProblem(plan), std::string("line 4: the date is before line 3's, but the odometer reading "
                                             "1600.00 is after its 1300.00"));
    QVERIFY(plan.Refused());
}

// Our own export of a log whose dates were amended out of order comes back in its own order; a file is
// read from its end only when its dates never increase.
void TestImportQuirks::OnlyAFileWhoseDatesNeverIncreaseIsNewestFirst() {
    const ImportPlan ours = PlanImport("Date,Miles,Litres,Fcost,MPG\n"
                                       "20-Jan-24,300.00,40.00,60.00,34.10\n"
                                       "05-Jan-24,310.00,41.00,61.00,34.37\n"
                                       "25-Jan-24,320.00,42.00,62.00,34.63\n"
                                       "10-Jan-24,330.00,43.00,63.00,34.89\n",
                                       {});
    QVERIFY2(FirstProblem(ours).empty(), FirstProblem(ours).c_str());
    std::vector<std::string> distances;
    for (const TripRecord& r : ours.rows) {
        distances.push_back(Two(r.Distance()));
    }
    QCOMPARE(distances, (std::vector<std::string>{"300.00", "310.00", "320.00", "330.00"}));
    const ImportPlan newest =
        PlanImport("Date,Miles,Litres,Cost\n2024-01-25,320,42,62\n2024-01-25,310,41,61\n"
                   "2024-01-05,300,40,60\n",
                   {});
    QCOMPARE(Two(newest.rows.at(0).Distance()), std::string("300.00"));
}

// Five slips that every other test lets through.
void TestImportQuirks::SlipsThatOnlyTheseCasesSee() {
    // LubeLogger kept in miles and litres writes UK mpg: 4.54609 x miles / litres.
    const ImportPlan lube =
        PlanImport("Date,Odometer,FuelConsumed,Cost,FuelEconomy,IsFillToFull,MissedFuelUp,Notes\n"
                   "1/5/2024,45210,45.0,60.00,0,True,False,\n"
                   "1/19/2024,45530,40.0,55.00,36.37,True,False,\n"
                   "2/2/2024,45850,42.0,57.00,34.64,True,False,\n",
                   {});
    QVERIFY2(FirstProblem(lube).empty(), FirstProblem(lube).c_str());
    QCOMPARE(lube.rows.at(0).DistUnit(), uint16_t(0));
    QCOMPARE(Two(lube.rows.at(0).FuelLitres()), std::string("40.00"));

    // A partial fill-up that is itself marked missed keeps its mark in the merged record.
    const ImportPlan merged = PlanImport("Date,Miles,Litres,Cost,Partial,Missed\n"
                                         "2024-06-01,300,40,60,no,no\n"
                                         "2024-06-08,150,20,30,yes,yes\n"
                                         "2024-06-15,160,22,33,no,no\n",
                                         {});
    QVERIFY2(FirstProblem(merged).empty(), FirstProblem(merged).c_str());
    QCOMPARE(merged.rows.at(1).InvalidFlag(), uint16_t(0));
    QCOMPARE(merged.rows.at(1).FillMarks(),
             uint16_t(TripRecord::AfterMissedMark | TripRecord::MergedPartialMark));

    // An oldest-first odometer file whose first and last rows share a day is not newest first.
    const ImportPlan sameDay = PlanImport("Date,Odometer (mi),Litres,Cost\n2024-06-01,1000,40,60\n"
                                          "2024-06-01,1300,40,60\n",
                                          {});
    QVERIFY2(FirstProblem(sameDay).empty(), FirstProblem(sameDay).c_str());
    QCOMPARE(Two(sameDay.rows.at(0).Distance()), std::string("300.00"));

    // A 12 decides nothing: 12/08/2021 and 03/08/2021 read both ways.
    const ImportPlan twelve =
        PlanImport("Date,Miles,Litres,Cost\n12/08/2021,300,40,60\n03/08/2021,300,40,60\n", {});
    QCOMPARE(twelve.question, ImportQuestion::DateOrder);
    QCOMPARE(twelve.dateOrders, (std::vector<DateOrder>{DateOrder::Dmy, DateOrder::Mdy}));

    // A price and a total agree within the unit price's rounding: 60.00 L at 1.459 is 87.54, and the
    // price may be up to 0.0005 off, 0.03 over 60 litres. Beyond it the total, what was paid, is stored
    // and the row named.
    for (const auto& [total, agrees] : std::vector<std::pair<std::string, bool>>{
             {"87.57", true}, {"87.58", true}, {"87.59", false}, {"87.49", false}, {"87.50", true}}) {
        const ImportPlan p = PlanImport(
            "Date,Miles,Litres,Price per litre,Total cost\n2024-06-01,300,60.00,1.459," + total + "\n", {});
        QVERIFY2(FirstProblem(p).empty(), (total + ": " + FirstProblem(p)).c_str());
        QCOMPARE(Two(p.rows.at(0).FuelCost()), total);
        QCOMPARE(p.warnings.empty(), agrees);
        if (!agrees) {
            QCOMPARE(p.warnings[0], "line 2: the price 1.459 times the fuel 60.00 is 87.54, not the total " +
                                        total + ", which is stored");
        }
    }
}

QTEST_APPLESS_MAIN(TestImportQuirks)
#include "test_importquirks.moc"
