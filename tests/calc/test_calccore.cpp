/*
 * Checks the fuel calculator from typed text to stored record, report and clipboard. Box texts go
 * through ApplyTrip, which fills a CalcWorking and returns an ApplyOutcome with the panels,
 * caption and focus; ShowWarnings then reports figures outside the header's limits. AddTrip and
 * CalcReport work from the same CalcWorking, so tests of them usually run Apply first. A
 * ScriptedSeam stands in for the user: it supplies scripted answers and records messages and
 * clipboard text. The decimal separator is shared by the whole process, and cleanup puts it back
 * after each test.
 */
#include "calc/calccore.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Joins a list into one string so that a table row can state it as one text and a failure shows it
// whole. An empty list gives an empty string, which is how rows say "no messages".
QString Join(const std::vector<std::string>& texts) {
    QStringList out;
    for (const std::string& t : texts) {
        out << QString::fromStdString(t);
    }
    return out.join(QLatin1Char('|'));
}

// Takes the seven result panels in their fixed order.
QString Join(const std::array<std::string, 7>& texts) {
    return Join(std::vector<std::string>(texts.begin(), texts.end()));
}

} // namespace

// QTest can carry CalcBox in a data column only once it is a known metatype. The macro must stand
// outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(CalcBox)

class TestCalcCore : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // A database with the default header and `trips` trip records, opened.
    std::unique_ptr<Database> OpenDb(ScriptedSeam& seam, int trips = 0) {
        // The file is written anew for each call into the one directory the test object owns, so a
        // test starts with the number of trips it asks for, whatever an earlier test added.
        std::vector<TripRecord> records(trips, MakeTrip({}));
        WriteDatabaseFile(dir_.filePath("Milebook.dbf").toStdString(), records);
        auto db = std::make_unique<Database>(dir_.path().toStdString(), seam);
        db->OpenDatabase();
        return db;
    }

    // Runs Apply on the default header.
    ApplyOutcome Apply(ScriptedSeam& seam, CalcWorking& working, CalcEntry entry,
                       HeaderRecord header = HeaderRecord::Defaults()) {
        // The entry is taken by value because ApplyTrip may rewrite its texts; callers can so pass
        // a braced temporary. A test that wants to see the rewritten texts has to call ApplyTrip
        // itself.
        ApplyOutcome out = ApplyTrip(entry, working, header, seam);
        ShowWarnings(out, seam);
        return out;
    }

private slots:
    // QTest calls this after each test function and each data row, also after a failure, so the
    // comma set by RegionalSeparator cannot leak into later tests.
    void cleanup() { SetDecimalSeparator("."); }

    // Apply from the three boxes to the panels, the messages and the focus.
    void Apply_data() {
        // Rows must stream their values in this order and with these types. Unit 0 is miles and 1
        // kilometres; mode 0 takes the cost as a total and 1 as a price per unit of fuel. An empty
        // answer scripts no reply, and empty panels mean that Apply is expected to stop early.
        QTest::addColumn<QString>("dist");
        QTest::addColumn<QString>("fuel");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<CalcBox>("focus");
        QTest::addColumn<QString>("costLabel");
        QTest::addColumn<QString>("costPanel");
        QTest::addColumn<QString>("panels");

        // For 300 miles, 40 litres and 60 pounds: miles per gallon, 300 / 40 = 7.50 miles a litre,
        // the same in kilometres, 6000 pence / 300 = 20.00 pence a mile, 12.43 pence a kilometre,
        // then the range on 55 litres, 412.5 miles shown as 413, and 664 kilometres.
        const QString typical = "34.10|7.50|12.07|20.00|12.43|413|664";
        QTest::newRow("typical fill-up") << "300"
                                         << "40"
                                         << "60" << 0 << 0 << ""
                                         << "" << CalcBox::None << "Cost per Litre \u00a3"
                                         << "1.500" << typical;
        // Outer blanks, a trailing zero and a trailing point must all convert to the same numbers
        // as the row above.
        QTest::newRow("blanks around") << " 300 "
                                       << "40.0"
                                       << "60." << 0 << 0 << ""
                                       << "" << CalcBox::None << "Cost per Litre \u00a3"
                                       << "1.500" << typical;
        // The caption and cost panel show whichever figure was not typed: here 1.45 x 30 = 43.50
        // in total, where mode 0 shows the price. The pence per mile come from that total, 4350 /
        // 250 = 17.40.
        QTest::newRow("per litre") << "250"
                                   << "30"
                                   << "1.45" << 0 << 1 << ""
                                   << "" << CalcBox::None << "Total Fuel Cost \u00a3"
                                   << "43.50"
                                   << "37.88|8.33|13.41|17.40|10.81|458|738";
        // 480 km is about 298.26 miles, so the mile figures use the converted distance: 298.26 /
        // 40 = 7.46. The kilometre figure comes back to 480 / 40 = 12.00.
        QTest::newRow("kilometres") << "480"
                                    << "40"
                                    << "60" << 1 << 0 << ""
                                    << "" << CalcBox::None << "Cost per Litre \u00a3"
                                    << "1.500"
                                    << "33.90|7.46|12.00|20.12|12.50|410|660";
        // 90 / 40 = 2.25 a litre is over the limit. A warning does not stop the calculation, so
        // all panels are filled, and the focus goes to the box to look at again.
        QTest::newRow("cost above") << "300"
                                    << "40"
                                    << "90" << 0 << 0 << ""
                                    << "Cost per Litre is Above Expected Range." << CalcBox::Cost
                                    << "Cost per Litre \u00a3"
                                    << "2.250"
                                    << "34.10|7.50|12.07|30.00|18.64|413|664";
        // A warning about economy sends the focus to the distance box, though the fuel figure may
        // equally be the wrong one.
        QTest::newRow("mpg above") << "300"
                                   << "20"
                                   << "30" << 0 << 0 << ""
                                   << "Fuel MPG is Above Expected Range." << CalcBox::Distance
                                   << "Cost per Litre \u00a3"
                                   << "1.500"
                                   << "68.19|15.00|24.14|10.00|6.21|825|1328";
        // The economy is checked before the price, so the messages come in that order and the
        // later one decides the focus.
        QTest::newRow("mpg below, price above: both, focus from the last")
            << "100"
            << "40"
            << "100" << 0 << 0 << ""
            << "Fuel MPG is Below Expected Range.|Cost per Litre is Above Expected Range." << CalcBox::Cost
            << "Cost per Litre \u00a3"
            << "2.500"
            << "11.37|2.50|4.02|100.00|62.14|138|221";
        QTest::newRow("mpg above, price below")
            << "300"
            << "20"
            << "10" << 0 << 0 << ""
            << "Fuel MPG is Above Expected Range.|Cost per Litre is Below "
               "Expected Range."
            << CalcBox::Cost << "Cost per Litre \u00a3"
            << "0.500"
            << "68.19|15.00|24.14|3.33|2.07|825|1328";
        // Answering Yes lets the calculation go on, but the price of 0.000 is still below the
        // range, so the user gets the question and then the warning.
        QTest::newRow("zero cost, yes")
            << "300"
            << "40"
            << "0" << 0 << 0 << "Yes"
            << "Do you want to post ZERO fuel cost ?.|Cost per Litre is Below Expected "
               "Range."
            << CalcBox::Cost << "Cost per Litre \u00a3"
            << "0.000"
            << "34.10|7.50|12.07|0.00|0.00|413|664";
        // An empty box counts as 0 and so brings up the same question. After No nothing is shown:
        // caption, cost panel and result panels all stay empty.
        QTest::newRow("empty cost box asks like a zero")
            << "300"
            << "40"
            << "" << 0 << 0 << "No"
            << "Do you want to post ZERO fuel cost ?." << CalcBox::Cost << ""
            << ""
            << "";
        QTest::newRow("no distance") << ""
                                     << "40"
                                     << "60" << 0 << 0 << ""
                                     << "No Trip Distance Entered." << CalcBox::Distance << ""
                                     << ""
                                     << "";
        // This row and the next pin the smallest distance accepted: 0.008 is refused like an empty
        // box, 0.009 is worked out.
        QTest::newRow("0.008 is no distance") << "0.008"
                                              << "40"
                                              << "60" << 0 << 0 << ""
                                              << "No Trip Distance Entered." << CalcBox::Distance << ""
                                              << ""
                                              << "";
        // The economy rounds to 0.00 and the range to 0, yet the cost figures are real: 1 penny /
        // 0.009 miles = 111.11 pence a mile. The price, 0.01 / 40 = 0.00025, shows as 0.000.
        QTest::newRow("0.009 is a distance") << "0.009"
                                             << "40"
                                             << "0.01" << 0 << 0 << ""
                                             << "Fuel MPG is Below Expected Range.|Cost per Litre is Below "
                                                "Expected Range."
                                             << CalcBox::Cost << "Cost per Litre \u00a3"
                                             << "0.000"
                                             << "0.00|0.00|0.00|111.11|69.04|0|0";
        QTest::newRow("no fuel") << "300"
                                 << "0"
                                 << "60" << 0 << 0 << ""
                                 << "No Fuel Used Entered." << CalcBox::Fuel << ""
                                 << ""
                                 << "";
        // A point without a digit is not taken as zero, unlike an empty box. The message quotes
        // the text as typed, and the focus goes to the box that holds it.
        QTest::newRow("point alone") << "."
                                     << "40"
                                     << "60" << 0 << 0 << ""
                                     << "'.' is not a valid floating point value" << CalcBox::Distance << ""
                                     << ""
                                     << "";
        // The second character is the letter O, not a zero.
        QTest::newRow("pasted text in the fuel box")
            << "300"
            << "4O"
            << "60" << 0 << 0 << ""
            << "'4O' is not a valid floating point value" << CalcBox::Fuel << ""
            << ""
            << "";
        QTest::newRow("pasted text in the cost box")
            << "300"
            << "40"
            << "six" << 0 << 0 << ""
            << "'six' is not a valid floating point value" << CalcBox::Cost << ""
            << ""
            << "";
    }

    void Apply() {
        QFETCH(QString, dist);
        QFETCH(QString, fuel);
        QFETCH(QString, cost);
        QFETCH(int, unit);
        QFETCH(int, mode);
        QFETCH(QString, answer);
        QFETCH(QString, messages);
        QFETCH(CalcBox, focus);
        QFETCH(QString, costLabel);
        QFETCH(QString, costPanel);
        QFETCH(QString, panels);

        ScriptedSeam seam;
        // A reply is scripted only where the row expects a question.
        if (!answer.isEmpty()) {
            seam.answers.push_back(answer.toStdString());
        }
        CalcWorking working;
        const ApplyOutcome out =
            Apply(seam, working, {dist.toStdString(), fuel.toStdString(), cost.toStdString(), unit, mode});
        // Order and number of the messages count, since the whole list is compared as one string.
        QCOMPARE(Join(seam.Texts()), messages);
        QCOMPARE(out.focus, focus);
        QCOMPARE(out.complete, !panels.isEmpty());
        QCOMPARE(QString::fromStdString(out.costLabel), costLabel);
        QCOMPARE(QString::fromStdString(out.costPanel), costPanel);
        // An outcome that stopped early has no panel texts worth comparing; the completeness check
        // above already covers those rows.
        if (out.complete) {
            QCOMPARE(Join(out.panels), panels);
        }
        // The conversion error is the numeric kind of information message.
        for (const auto& m : seam.messages) {
            if (m.text.find("floating point") != std::string::npos) {
                // The code tells this error apart from the other information messages, which the
                // joined texts alone would not show.
                QCOMPARE(m.code, 3);
            }
        }
    }

    // One CalcWorking goes through three Apply calls in a row, so each step also starts from what
    // the last one left behind.
    void ApplyKeepsWorkingValues() {
        ScriptedSeam seam;
        CalcWorking w;
        // Per litre: the price is what was typed and the total is multiplied out.
        Apply(seam, w, {"250", "30", "1.45", 0, 1});
        QCOMPARE(w.PricePerLitre, Round48(1.45));
        // Rounding happens twice, first the price and then the product. 1.45 has no exact binary
        // form, so multiplying the unrounded price could differ in the last bits and fail this
        // exact comparison.
        QCOMPARE(w.TripCost, Round48(Round48(1.45) * 30));
        QCOMPARE(PanelFigure(w.TripCost, 2), std::string("43.50"));

        // Kilometres: the typed figure stays, the miles are converted.
        Apply(seam, w, {"480", "40", "60", 1, 0});
        QCOMPARE(w.TypedDistance, 480.0);
        QCOMPARE(w.DistanceMiles, Round48(480 * MilesPerKm));
        // Twelve places with five decimals: 480 km is 298.25817 miles, nine characters, padded
        // with three blanks.
        QCOMPARE(PaddedFixed(12, 5, w.DistanceMiles), std::string("   298.25817"));

        // An Apply that stops at the cost keeps the distance unconverted and the old figures.
        const ResultsSet before = w.Results;
        seam.answers = {"No"};
        ApplyOutcome out = Apply(seam, w, {"500", "50", "0", 1, 0});
        QVERIFY(!out.complete);
        // After an Apply that stopped, DistanceMiles holds the typed 500 kilometres. It may be
        // read as miles only when the outcome was complete.
        QCOMPARE(w.DistanceMiles, 500.0);
        QCOMPARE(w.Litres, 50.0);
        // The distance and litres are already the new ones while the results belong to the last
        // complete Apply, so after a stop the working values do not match each other.
        QCOMPARE(w.Results.MilesPerGallon, before.MilesPerGallon);

        // Empty boxes are handed back as "0".
        CalcEntry entry{"", "", "", 0, 0};
        // Called directly, since the Apply helper works on a copy of the entry and the rewritten
        // texts would be lost.
        ApplyTrip(entry, w, HeaderRecord::Defaults(), seam);
        // Joined into one text: three boxes, each "0". All three are filled although the distance
        // alone is enough to stop the calculation.
        QCOMPARE(entry.distanceText + entry.fuelText + entry.costText, std::string("000"));
    }

    // The driver's units with their default limits, on both sides of each limit: the economy panel, the
    // cost caption and panel, and the warnings.
    void UnitsAndTheirLimits_data() {
        QTest::addColumn<int>("fuelUnit");
        QTest::addColumn<int>("economy");
        QTest::addColumn<QByteArray>("currency"); // Windows-1252
        QTest::addColumn<QString>("dist");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("fuel");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("economyPanel");
        QTest::addColumn<QString>("costLabel");
        QTest::addColumn<QString>("costPanel");
        QTest::addColumn<QString>("messages");

        // A US driver: US gallons, US mpg (15 to 40), dollars per gallon (2 to 6).
        auto us = [](const char* name, const char* dist, const char* fuel, const char* cost) -> QTestData& {
            // Fuel unit 1, economy unit 1 and miles are the same for all US rows. The row is
            // returned by reference so that each call can go on streaming its four expected texts.
            return QTest::newRow(name) << 1 << 1 << QByteArray("$") << dist << 0 << fuel << cost;
        };
        // 300 / 12 = 25 miles a gallon and 42 / 12 = 3.50 a gallon, both inside the limits.
        us("US ordinary", "300", "12", "42") << "25.00"
                                             << "Cost per Gallon $"
                                             << "3.500"
                                             << "";
        // 300 / 7 = 42.86 is over 40; the next row, 300 / 7.6 = 39.47, stays under it. The costs
        // keep the price at 3.00, so only the economy can warn.
        us("US mpg above", "300", "7", "21") << "42.86"
                                             << "Cost per Gallon $"
                                             << "3.000"
                                             << "Fuel US MPG is Above Expected Range.";
        us("US mpg just under the high", "300", "7.6", "22.8") << "39.47"
                                                               << "Cost per Gallon $"
                                                               << "3.000"
                                                               << "";
        us("US mpg below", "140", "10", "30") << "14.00"
                                              << "Cost per Gallon $"
                                              << "3.000"
                                              << "Fuel US MPG is Below Expected Range.";
        // A figure that is the limit, once worked out through litres, is at the limit.
        us("US mpg at the low", "150", "10", "30") << "15.00"
                                                   << "Cost per Gallon $"
                                                   << "3.000"
                                                   << "";
        us("US mpg at the high", "400", "10", "30") << "40.00"
                                                    << "Cost per Gallon $"
                                                    << "3.000"
                                                    << "";
        us("US mpg just over the low", "160", "10", "30") << "16.00"
                                                          << "Cost per Gallon $"
                                                          << "3.000"
                                                          << "";
        // 73.20 / 12 = 6.10 warns, while 72 / 12 = 6.00 in the next row is the limit itself and
        // does not. The warning names the gallon, following the fuel unit.
        us("US price above", "300", "12", "73.20") << "25.00"
                                                   << "Cost per Gallon $"
                                                   << "6.100"
                                                   << "Cost per Gallon is Above Expected Range.";
        us("US price at the high", "300", "12", "72") << "25.00"
                                                      << "Cost per Gallon $"
                                                      << "6.000"
                                                      << "";
        us("US price below", "300", "12", "23.40") << "25.00"
                                                   << "Cost per Gallon $"
                                                   << "1.950"
                                                   << "Cost per Gallon is Below Expected Range.";
        // 24 / 12 = 2.00 is the low limit itself, and a limit belongs to the allowed range.
        us("US price at the low", "300", "12", "24") << "25.00"
                                                     << "Cost per Gallon $"
                                                     << "2.000"
                                                     << "";

        // A German driver: kilometres, litres, l/100 km (4 to 12), euros.
        auto de = [](const char* name, const char* dist, const char* fuel, const char* cost) -> QTestData& {
            // Byte 0x80 is the euro sign in Windows-1252; the expected captions hold it as
            // Unicode, so the rows also check the conversion.
            return QTest::newRow(name) << 0 << 2 << QByteArray("\x80") << dist << 1 << fuel << cost;
        };
        // Litres per 100 km: 34 / 500 x 100 = 6.80, at 57.80 / 34 = 1.70 a litre.
        de("ordinary diesel", "500", "34", "57.80") << "6.80"
                                                    << "Cost per Litre \u20ac"
                                                    << "1.700"
                                                    << "";
        // Here a higher figure means more fuel used, the reverse of miles per gallon. 61 litres
        // over 500 km give 12.20, so using too much fuel is what reads as "Above".
        de("l/100 km above", "500", "61", "103.70") << "12.20"
                                                    << "Cost per Litre \u20ac"
                                                    << "1.700"
                                                    << "Fuel L/100km is Above Expected Range.";
        de("l/100 km just under the high", "500", "59", "100.30") << "11.80"
                                                                  << "Cost per Litre \u20ac"
                                                                  << "1.700"
                                                                  << "";
        // 19 litres give 3.80, under the low limit of 4: "Below" is the thrifty side in this unit.
        de("l/100 km below", "500", "19", "32.30") << "3.80"
                                                   << "Cost per Litre \u20ac"
                                                   << "1.700"
                                                   << "Fuel L/100km is Below Expected Range.";
        // 60 / 5 = 12.00 and, in the next row, 20 / 5 = 4.00 are the limits themselves; neither
        // may warn.
        de("l/100 km at the high", "500", "60", "102") << "12.00"
                                                       << "Cost per Litre \u20ac"
                                                       << "1.700"
                                                       << "";
        de("l/100 km at the low", "500", "20", "34") << "4.00"
                                                     << "Cost per Litre \u20ac"
                                                     << "1.700"
                                                     << "";
        de("l/100 km just over the low", "500", "21", "35.70") << "4.20"
                                                               << "Cost per Litre \u20ac"
                                                               << "1.700"
                                                               << "";

        // UK gallons and km/l (8 to 25), pounds per gallon (4.50 to 9).
        auto ukg = [](const char* name, const char* dist, const char* fuel, const char* cost) -> QTestData& {
            // Fuel unit 2 with economy unit 3 mixes gallons bought with kilometres driven, so the
            // economy needs the fuel in litres and the price needs it in gallons.
            return QTest::newRow(name) << 2 << 3 << QByteArray("\xA3") << dist << 1 << fuel << cost;
        };
        // Six UK gallons are 27.28 litres, so 500 km give 18.33 km a litre; 40 / 6 = 6.667 a
        // gallon.
        ukg("km/l ordinary", "500", "6", "40") << "18.33"
                                               << "Cost per Gallon \u00a3"
                                               << "6.667"
                                               << "";
        // Four gallons are 18.18 litres and give 27.50 km a litre, over 25. The price, 30 / 4 =
        // 7.50, stays inside its range.
        ukg("km/l above", "500", "4", "30") << "27.50"
                                            << "Cost per Gallon \u00a3"
                                            << "7.500"
                                            << "Fuel Km/L is Above Expected Range.";
        ukg("km/l below", "200", "6", "40") << "7.33"
                                            << "Cost per Gallon \u00a3"
                                            << "6.667"
                                            << "Fuel Km/L is Below Expected Range.";
        // 60 / 6 = 10 a gallon is over 9, and in the next row 24 / 6 = 4 is under 4.50, with the
        // economy unchanged at 18.33.
        ukg("price per UK gallon above", "500", "6", "60") << "18.33"
                                                           << "Cost per Gallon \u00a3"
                                                           << "10.000"
                                                           << "Cost per Gallon is Above Expected Range.";
        ukg("price per UK gallon below", "500", "6", "24") << "18.33"
                                                           << "Cost per Gallon \u00a3"
                                                           << "4.000"
                                                           << "Cost per Gallon is Below Expected Range.";
    }
    void UnitsAndTheirLimits() {
        QFETCH(int, fuelUnit);
        QFETCH(int, economy);
        QFETCH(QByteArray, currency);
        QFETCH(QString, dist);
        QFETCH(int, unit);
        QFETCH(QString, fuel);
        QFETCH(QString, cost);
        QFETCH(QString, economyPanel);
        QFETCH(QString, costLabel);
        QFETCH(QString, costPanel);
        QFETCH(QString, messages);
        const Units units{static_cast<FuelUnit>(fuelUnit), static_cast<EconomyUnit>(economy),
                          currency.toStdString()};
        HeaderRecord header = HeaderRecord::Defaults();
        SetUnits(header, units);
        // The limits have to follow the units: a header that kept those for litres and UK miles
        // per gallon would judge the new figures by the wrong scale.
        SetLimits(header, DefaultLimits(units.fuel, units.economy));

        ScriptedSeam seam;
        CalcWorking w;
        const ApplyOutcome out =
            Apply(seam, w, {dist.toStdString(), fuel.toStdString(), cost.toStdString(), unit, 0}, header);
        // Holds for the rows with warnings too, because a figure out of range is reported but not
        // refused.
        QVERIFY(out.complete);
        // Only the first panel is checked here, as it is the one that shows the economy in the
        // driver's own unit.
        QCOMPARE(QString::fromStdString(out.panels[0]), economyPanel);
        QCOMPARE(QString::fromStdString(out.costLabel), costLabel);
        QCOMPARE(QString::fromStdString(out.costPanel), costPanel);
        QCOMPARE(Join(seam.Texts()), messages);
        // What is kept is litres, whatever unit the fuel was typed in.
        QCOMPARE(w.Litres, ToLitres(Round48(fuel.toDouble()), units.fuel));
    }

    // A US driver's fill-up from the boxes to the record and the report: gallons and dollars typed,
    // litres and the total stored, US mpg shown.
    void UsDriverAddsAndReports() {
        ScriptedSeam seam;
        // No trips in the file, so the added one becomes record 1.
        auto db = OpenDb(seam);
        const Units us{FuelUnit::UsGallons, EconomyUnit::UsMpg, "$"};
        SetUnits(db->Header, us);
        SetLimits(db->Header, DefaultLimits(us.fuel, us.economy));
        CalcWorking w;
        // Per gallon: 12 gallons at 3.50 make 42.00.
        Apply(seam, w, {"300", "12", "3.50", 0, 1}, db->Header);
        QVERIFY(seam.Texts().empty());
        QCOMPARE(PanelFigure(w.TripCost, 2), std::string("42.00"));
        seam.answers = {"Yes"};
        QCOMPARE(AddTrip(w, "300", 0, 1, *db, seam), 1);
        // 12 x 3.785 = 45.42 litres. The record holds litres, though gallons were typed.
        QCOMPARE(PanelFigure(db->RecordBuffer.FuelLitres(), 2), std::string("45.42"));
        // The total is stored, not the typed price of 3.50, although the mode passed is per
        // gallon.
        QCOMPARE(db->RecordBuffer.FuelCost(), Round48(42.0));

        const QList<QByteArray> lines =
            QByteArray::fromStdString(CalcReport("Ford", {2024, 3, 5}, "Mar", 0, w, 55.0, us)).split('\n');
        // The report turns the stored litres back into the driver's unit, and 45.42 litres must
        // come out as 12.00 again. The 55-litre tank is converted in the same way, 55 / 3.785 =
        // 14.53.
        QCOMPARE(lines[3], QByteArray("Fuel Used US Gal:        12.00\r"));
        QCOMPARE(lines[4], QByteArray("Fuel Cost $:             42.00\r"));
        QCOMPARE(lines[5], QByteArray("Tank Size US Gal:        14.53\r"));
        QCOMPARE(lines[7], QByteArray("Miles Per US Gal:        25.00\r"));
    }

    void MpgEqualToALimitGivesNoWarning() {
        ScriptedSeam seam;
        HeaderRecord header = HeaderRecord::Defaults();
        // The limit is taken from the calculation itself, because a typed 34.10 would only be near
        // the true figure of about 34.095 and would not test equality.
        const ResultsSet r = ComputeResults(300, 40, 60, 55);
        header.SetMpgHigh(r.MilesPerGallon);
        CalcWorking w;
        Apply(seam, w, {"300", "40", "60", 0, 0}, header);
        // The high limit is moved away before the low one is set to the figure, so the second run
        // tests the low side alone. The price, 60 / 40 = 1.5, is then at both of its limits at
        // once.
        header.SetMpgHigh(40);
        header.SetMpgLow(r.MilesPerGallon);
        header.SetCostHigh(1.5);
        header.SetCostLow(1.5);
        Apply(seam, w, {"300", "40", "60", 0, 0}, header);
        // Looks at the messages of both runs together, as the seam was not cleared between them.
        QCOMPARE(Join(seam.Texts()), QString());
    }

    // A typed point converts whatever the regional separator; figures show the regional one.
    void RegionalSeparator() {
        // Changes a setting shared by all tests; cleanup restores the point.
        SetDecimalSeparator(",");
        ScriptedSeam seam;
        CalcWorking w;
        // 40 x 1.5 is 60, shown with the comma, while the range panels have no decimals and so no
        // separator.
        ApplyOutcome out = Apply(seam, w, {"300.0", "40", "1.5", 0, 1});
        QVERIFY(out.complete);
        QCOMPARE(QString::fromStdString(out.costPanel), QString("60,00"));
        QCOMPARE(Join(out.panels), QString("34,10|7,50|12,07|20,00|12,43|413|664"));
        // The regional separator itself (pasted) converts as well.
        out = Apply(seam, w, {"300,0", "40", "60", 0, 0});
        QVERIFY(out.complete);
        QCOMPARE(QString::fromStdString(out.costPanel), QString("1,500"));
        QCOMPARE(Join(seam.Texts()), QString());
    }

    void Add_data() {
        QTest::addColumn<QString>("dist");
        QTest::addColumn<QString>("fuel");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("litres");
        QTest::addColumn<double>("fuelCost");
        QTest::addColumn<int>("invalid");

        QTest::newRow("typical") << "300"
                                 << "40"
                                 << "60" << 0 << 0 << true << "Do you want to ADD this record." << 0 << 300.0
                                 << 40.0 << 60.0 << 0;
        // The stored cost is the multiplied total, built here with the same two roundings as in
        // the calculation.
        QTest::newRow("per litre stores the total")
            << "250"
            << "30"
            << "1.45" << 0 << 1 << true << "Do you want to ADD this record." << 0 << 250.0 << 30.0
            << Round48(Round48(1.45) * 30) << 0;
        // The record keeps the 480 as typed together with unit 1; the converted miles are not
        // stored.
        QTest::newRow("kilometres as typed")
            << "480"
            << "40"
            << "60" << 1 << 0 << true << "Do you want to ADD this record." << 0 << 480.0 << 40.0 << 60.0 << 0;
        // Without an Apply there are no litres and no cost, but the distance is still read from
        // its box. The question changes, its code is 3 and the record is marked invalid.
        QTest::newRow("before any Apply")
            << "120"
            << ""
            << "" << 0 << 0 << false << "Do you want to ADD a ZERO record." << 3 << 120.0 << 0.0 << 0.0 << 1;
        // Fuel is present and only the cost is missing, so the question differs from that of the
        // zero record, but the code and the invalid mark are the same.
        QTest::newRow("zero cost") << "300"
                                   << "40"
                                   << "0" << 0 << 0 << true << "Do you want to ADD with Zero Fuel Cost ?."
                                   << 3 << 300.0 << 40.0 << 0.0 << 1;
    }

    void Add() {
        QFETCH(QString, dist);
        QFETCH(QString, fuel);
        QFETCH(QString, cost);
        QFETCH(int, unit);
        QFETCH(int, mode);
        QFETCH(bool, apply);
        QFETCH(QString, question);
        QFETCH(int, code);
        QFETCH(double, distance);
        QFETCH(double, litres);
        QFETCH(double, fuelCost);
        QFETCH(int, invalid);

        ScriptedSeam seam;
        auto db = OpenDb(seam, 2);
        // Dirties the buffer on purpose: a note from an earlier record must not end up in the new
        // trip.
        db->RecordBuffer.SetNote(1, "left over");
        CalcWorking w;
        if (apply) {
            Apply(seam, w, {dist.toStdString(), fuel.toStdString(), cost.toStdString(), unit, mode});
        }
        // Drops what Apply itself asked or warned about, so the check below sees the one question
        // of AddTrip.
        seam.Clear();
        // No reply is scripted, and the addition still goes ahead, so the seam takes an unscripted
        // question as agreed. Two trips exist, hence the new number 3.
        QCOMPARE(AddTrip(w, dist.toStdString(), unit, mode, *db, seam), 3);
        QCOMPARE(seam.messages, (std::vector<ScriptedSeam::Message>{{"ask", question.toStdString(), code}}));
        QCOMPARE(db->LastRecordNumber(), 3);
        QCOMPARE(int(db->Header.CurrentRecord()), 3);

        TripRecord stored;
        db->ReadRecord(3, stored);
        // Starts from an empty record and sets just the fields an addition should fill, so a stray
        // value in any other field makes the comparison fail.
        TripRecord expected;
        expected.SetDistance(distance);
        expected.SetFuelLitres(litres);
        expected.SetFuelCost(fuelCost);
        expected.SetDistUnit(static_cast<uint16_t>(unit));
        expected.SetCostMode(static_cast<uint16_t>(mode));
        expected.SetEntryDate(PackDate(2024, 3, 5));
        expected.SetAmendDate(PackDate(2024, 3, 5));
        expected.SetInvalidFlag(static_cast<uint16_t>(invalid));
        QVERIFY(stored == expected); // every other byte zero: no notes, no garbage mark
        // The buffer must match the file as well, since the program goes on showing the record
        // from there.
        QVERIFY(db->RecordBuffer == expected);
    }

    void AddDeclinedOrUnreadableWritesNothing() {
        ScriptedSeam seam;
        auto db = OpenDb(seam, 1);
        const std::string path = dir_.filePath("Milebook.dbf").toStdString();
        // The bytes of the whole file, header included, so a changed current record number on disk
        // would show up too.
        const std::string before = ReadFileBytes(path);
        CalcWorking w;
        Apply(seam, w, {"300", "40", "60", 0, 0});
        seam.answers = {"No"};
        // Record numbers start at 1, so 0 can stand for "nothing added".
        QCOMPARE(AddTrip(w, "300", 0, 0, *db, seam), 0);
        // The distance box holds no number now: the conversion error stops the addition.
        QCOMPARE(AddTrip(w, "3OO", 0, 0, *db, seam), 0);
        QCOMPARE(seam.messages.back().text, std::string("'3OO' is not a valid floating point value"));
        QCOMPARE(ReadFileBytes(path), before);
        QCOMPARE(db->LastRecordNumber(), 1);
        QCOMPARE(int(db->Header.CurrentRecord()), 1);
    }

    void AddThatCannotWriteKeepsTheCurrentRecord() {
        ScriptedSeam seam;
        auto db = OpenDb(seam, 1);
        CalcWorking w;
        Apply(seam, w, {"300", "40", "60", 0, 0});
        db->CloseDatabase(); // every transfer now fails and is reported
        seam.Clear();
        QCOMPARE(AddTrip(w, "300", 0, 0, *db, seam), 0);
        // Message 0 is the question and message 1 the failed write. The user has agreed by then,
        // so the error is the only sign that nothing was stored.
        QCOMPARE(seam.messages.at(1).kind, std::string("error"));
        // The current record moves on only after a successful write; otherwise the header would
        // point at a trip that does not exist.
        QCOMPARE(int(db->Header.CurrentRecord()), 1);
    }

    void Report() {
        ScriptedSeam seam;
        CalcWorking w;
        Apply(seam, w, {"300", "40", "60", 0, 0});
        QCOMPARE(CalcReport("Mazda Bongo", {2024, 3, 5}, "", 0, w, 55.0),
                 GoldenText("calc/typical_report.txt"));

        // Kilometres name the unit and show the typed figure; a 12-character name keeps one space.
        Apply(seam, w, {"480", "40", "60", 1, 0});
        // The month name is printed as it is passed in, so a translated one such as "Dez" appears
        // unchanged.
        const std::string report = CalcReport("Abcdefghijkl", {2024, 12, 1}, "Dez", 1, w, 55.0);
        const QStringList lines = QString::fromStdString(report).split("\r\n");
        // Fifteen lines each end in CRLF, so the split gives sixteen parts and the last one is
        // empty.
        QCOMPARE(lines.size(), 16);
        // The name takes 12 places, and with one blank, "Fuel:", another blank and the
        // 11-character date it fills the 30 columns exactly. The day is padded with a zero.
        QCOMPARE(lines[0], QString("Abcdefghijkl Fuel: 01 Dez 2024"));
        QCOMPARE(lines[2], QString("Trip Kilometres:        480.00"));
        QCOMPARE(lines[15], QString());
        for (int i = 0; i < 15; ++i) {
            // Every line is 30 characters wide, whatever the figures on it.
            QCOMPARE(lines[i].size(), 30);
        }
    }

    void Clip() {
        ScriptedSeam seam;
        CalcWorking w;
        // Before the first complete calculation the MPG panel still reads "0".
        QVERIFY(!ClipReport("0", "Mazda Bongo", "", 0, w, 55.0, seam));
        QCOMPARE(Join(seam.Texts()), QString("Nothing to COPY - Apply first."));
        QVERIFY(seam.clipboard.empty());

        seam.Clear();
        Apply(seam, w, {"300", "40", "60", 0, 0});
        QVERIFY(ClipReport("34.10", "Mazda Bongo", "", 0, w, 55.0, seam));
        // The clipboard receives the same text as the report, compared with the same golden file
        // as in Report.
        QCOMPARE(seam.clipboard, std::vector<std::string>{GoldenText("calc/typical_report.txt")});
        QCOMPARE(seam.messages,
                 (std::vector<ScriptedSeam::Message>{{"info", "Data copied to clipboard.", 0}}));
    }
};

QTEST_APPLESS_MAIN(TestCalcCore)
#include "test_calccore.moc"
