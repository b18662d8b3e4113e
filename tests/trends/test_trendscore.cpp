/*
 * Checks the trends figures without any window: typically trip records are written to a temporary
 * database, read back by ReadTrends into a Trends, and the fill-ups, month totals, statistics and
 * texts drawn from it are compared with expected values. Fixture does the writing and reading,
 * while Points and MonthRows turn a Trends into strings, so figures are compared as rounded for
 * display. Some tests run ApplyAverages on the same database, so both calculations have to agree,
 * and the household tests join several Trends through HouseholdOf. The regional separators are
 * process-wide, so a test that changes them puts them back.
 */
#include "average/periodtrips.h"
#include "cli/jsontext.h"
#include "store/datasets.h"
#include "store/figures.h"
#include "store/oddprocs.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"
#include "trends/trendscore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Holds a database of the given trips for as long as a test needs it. db is a pointer because the
// file has to be written before the Database is created, which happens in the constructor's body;
// being declared last, it is destroyed before the seam and the folder it was given.
struct Fixture {
    explicit Fixture(const std::vector<TripRecord>& trips) {
        WriteDatabaseFile(dir.path().toStdString() + "/Milebook.dbf", trips);
        db = std::make_unique<Database>(dir.path().toStdString(), seam);
        db->OpenDatabase();
    }
    // The default range takes in the whole file. A failed read ends the program, as QVERIFY cannot
    // be used in a function that returns a value.
    Trends Read(TrendsRange range = {}) {
        Trends t;
        TripRecord buffer;
        if (!ReadTrends(*db, range, buffer, t)) {
            qFatal("read failed");
        }
        return t;
    }

    QTemporaryDir dir;
    ScriptedSeam seam;
    std::unique_ptr<Database> db;
};

QString Text(double value, int decimals) {
    return QString::fromStdString(PanelFigure(value, decimals));
}

// Record number, date, miles per gallon and price per litre of each fill-up.
QStringList Points(const Trends& t) {
    QStringList out;
    for (const FillUp& f : t.FillUps) {
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(f.RecordNo)
                   .arg(QString::fromStdString(DateText(f.Date, 0)), Text(f.MilesPerGallon, 2),
                        f.HasPrice() ? Text(f.PricePerLitre, 3) : QStringLiteral("-"));
    }
    return out;
}

QStringList MonthRows(const Trends& t) {
    QStringList out;
    for (const MonthTotals& m : t.Months) {
        // Year and month, then fill-ups, miles, litres, cost, miles per gallon and litres per 100
        // km. The month number is not padded, so January reads 2024-1.
        out << QStringLiteral("%1-%2 %3 %4 %5 %6 %7 %8")
                   .arg(m.Year)
                   .arg(m.Month)
                   .arg(m.FillUps)
                   .arg(Text(m.Miles, 2), Text(m.Litres, 2), Text(m.Cost, 2), Text(m.MilesPerGallon, 2),
                        Text(m.LitresPer100Km, 2));
    }
    return out;
}

} // namespace

class TestTrendsCore : public QObject {
    Q_OBJECT
private slots:
    // Two pound vehicles and a euro one: pounds are added to pounds, never to euros, in the totals and in
    // each month; the months run from the earliest fill-up of any vehicle, whichever is listed first.
    void HouseholdTotalsEachCurrencyApart() {
        // Feeds TrendsBuilder straight from memory, with no file, numbering the records from 1.
        // Each fill-up is 300 miles on 40 litres, so date and cost are what differs.
        auto trends = [](std::vector<std::pair<DateWord, double>> fills) {
            TrendsBuilder b(TrendsRange{});
            int n = 0;
            for (const auto& [date, cost] : fills) {
                b.Add(++n, MakeTrip({.distance = 300, .litres = 40, .cost = cost, .entryDate = date}));
            }
            return b.Finish(55);
        };
        // The earliest fill-up, 30 December, belongs to the vehicle listed second, so the first
        // month cannot simply be taken from the first vehicle. The last list gives each vehicle's
        // currency in the same order.
        const Household h = HouseholdOf({}, {"Golf", "Kangoo", "Mini"},
                                        {trends({{PackDate(2024, 3, 5), 60}}),
                                         trends({{PackDate(2023, 12, 30), 50}, {PackDate(2024, 3, 9), 70}}),
                                         trends({{PackDate(2024, 1, 15), 40}})},
                                        {"\u00a3", "\u20ac", "\u00a3"});
        QVERIFY(h.MixedCurrencies());
        // Currencies stand in the order first met, each named once; ByCurrency and a month's
        // Totals use the same index.
        QCOMPARE(h.CurrencyNames, (std::vector<std::string>{"\u00a3", "\u20ac"}));
        QCOMPARE(h.ByCurrency[0].Cost, 100.0);
        QCOMPARE(h.ByCurrency[0].FillUps, 2);
        QCOMPARE(h.ByCurrency[1].Cost, 120.0);
        // With mixed currencies the overall cost stays at zero, since 100 pounds and 120 euros
        // have no sum; the fill-ups do add up, 1 + 2 + 1.
        QCOMPARE(h.All.Cost, 0.0);
        QCOMPARE(h.All.FillUps, 4);

        QStringList months;
        for (const HouseholdMonth& m : h.Months) {
            months << QString("%1-%2 %3/%4").arg(m.Year).arg(m.Month).arg(m.Totals[0]).arg(m.Totals[1]);
        }
        QCOMPARE(months, QStringList({"2023-12 0/50", "2024-1 40/0", "2024-2 0/0", "2024-3 60/70"}));

        const QString text = QString::fromStdString(HouseholdText(h));
        QVERIFY2(
            text.contains(QRegularExpression("Household \u00a3 +2 +600\\.00 +80\\.00 +100\\.00 .* \u00a3\n")),
            qPrintable(text));
        QVERIFY(text.contains(QRegularExpression("Household \u20ac +2 .* 120\\.00 .* \u20ac\n")));
        // 220.00 is 100 + 120, the sum across currencies that must not appear.
        QVERIFY(!text.contains("220.00"));
        // One column for each vehicle, then one for each currency: March has 60 for the Golf, 70
        // for the Kangoo and nothing for the Mini, so 60 in pounds and 70 in euros.
        QVERIFY(text.contains(QRegularExpression("2024-03 +60\\.00 +70\\.00 +0\\.00 +60\\.00 +70\\.00\n")));

        // One currency: the one household row and month total of the usual table.
        const Household pounds =
            HouseholdOf({}, {"Golf", "Mini"},
                        {trends({{PackDate(2024, 3, 5), 60}}), trends({{PackDate(2024, 3, 7), 40}})});
        QVERIFY(!pounds.MixedCurrencies());
        QCOMPARE(pounds.All.Cost, 100.0);
        QCOMPARE(pounds.Months.size(), size_t(1));
        QCOMPARE(pounds.Months[0].Total, 100.0);
        QVERIFY(QString::fromStdString(HouseholdText(pounds)).contains("     Household\n2024-03 "));
    }

    void SeriesTakesWhatTheAveragesTake();
    void RangeFiguresAreTheAveragesOwn();
    void MonthlyTotalsFillTheGaps();
    void MovingAverageAtTheEnds();
    void AfterAMissedFillUpOnlyTheTotalsCount();
    void LitresPer100Km_data();
    void LitresPer100Km();
    void RangeOfTheLastApply();
    void EmptyRange();
    void StatsPicksTheFillUps();
    void StatsTiesGoToTheEarlierFillUp();
    void NearestPointUnderTheMouse_data();
    void NearestPointUnderTheMouse();
    void StatsText();
    void FiguresInTheDriversUnits();
    void ShownEconomyOfTheSwitch_data();
    void ShownEconomyOfTheSwitch();
    void StatsJson();
    void ThinningKeepsOnePointPerPixel();
    void HouseholdMonthsFromTheEarliestVehicle();
};

void TestTrendsCore::SeriesTakesWhatTheAveragesTake() {
    // Invalid, garbage and no-fuel records left out; the kilometre record converted; in date order.
    Fixture f(PeriodTrips());
    const Trends t = f.Read();
    // Record 5 comes first because its date is the earliest; the dash stands for the April
    // fill-up, which has no cost and so no price.
    QCOMPARE(Points(t), QStringList({"5 15 Dec 2023 33.90 1.500", "1 10 Jan 2024 34.10 1.500",
                                     "6 01 Apr 2024 45.46 -"}));
    // Miles holds the converted 480 / 1.609344, while Distance keeps the figure as it was entered,
    // in kilometres.
    QCOMPARE(Text(t.FillUps[0].Miles, 2), QStringLiteral("298.26"));
    QCOMPARE(t.FillUps[0].Distance, 480.0);
    QCOMPARE(t.FillUps[2].Cost, 0.0);

    // A typed range keeps only the fill-ups inside it, its ends included.
    QCOMPARE(Points(f.Read({PackDate(2024, 1, 10), PackDate(2024, 4, 1)})),
             QStringList({"1 10 Jan 2024 34.10 1.500", "6 01 Apr 2024 45.46 -"}));
}

void TestTrendsCore::RangeFiguresAreTheAveragesOwn() {
    Fixture f(PeriodTrips());
    AveragesState state;
    // Empty dates apply the averages to the whole file. RangeOf then carries the range over, so
    // both sides work on the same records and their totals and figures must match.
    QCOMPARE(ApplyAverages(*f.db, state, "", ""), ApplyEnd::Done);
    const Trends t = f.Read(RangeOf(state));
    QCOMPARE(t.Miles, state.PeriodDistance);
    QCOMPARE(t.Litres, state.PeriodLitres);
    QCOMPARE(t.Cost, state.PeriodCost);
    QCOMPARE(t.Figures.MilesPerGallon, state.Figures.MilesPerGallon);
    QCOMPARE(t.Figures.CostPer100Km, state.Figures.CostPer100Km);
    QCOMPARE(Text(t.Figures.MilesPerGallon, 2), QStringLiteral("35.27"));
    QCOMPARE(Text(t.LitresPer100Km, 2), QStringLiteral("8.01"));
}

void TestTrendsCore::MonthlyTotalsFillTheGaps() {
    Fixture f(PeriodTrips());
    // A month without a fill-up between the first and the last still gets a row, with its figures
    // at zero although there are no litres to divide by.
    QCOMPARE(MonthRows(f.Read()), QStringList({
                                      "2023-12 1 298.26 40.00 60.00 33.90 8.33",
                                      "2024-1 1 300.00 40.00 60.00 34.10 8.28",
                                      "2024-2 0 0.00 0.00 0.00 0.00 0.00",
                                      "2024-3 0 0.00 0.00 0.00 0.00 0.00",
                                      "2024-4 1 100.00 10.00 0.00 45.46 6.21",
                                  }));
    const Trends t = f.Read();
    QCOMPARE(MonthTotalsText(t.Months[0]),
             std::string("1 fill-up, 298.26 miles, 40.00 litres, \xA3 60.00, 33.90 mpg, 8.33 L/100 km"));
    QCOMPARE(MonthTotalsText(t.Months[1]).substr(0, 10), std::string("1 fill-up,"));
    // With no fill-ups the text stops after the cost instead of quoting an economy of zero.
    QCOMPARE(MonthTotalsText(t.Months[2]), std::string("0 fill-ups, 0.00 miles, 0.00 litres, \xA3 0.00"));
    QCOMPARE(MonthTotalsText(t.Months[2], {.currency = "$"}),
             std::string("0 fill-ups, 0.00 miles, 0.00 litres, $ 0.00"));
    // In the windows, with the regional separators, as the averages write their totals.
    MonthTotals big = t.Months[0];
    big.Miles = 1365.3;
    // The separators hold for the whole process, so they are set back before the comparison, where
    // a failure would return early.
    SetRegionalSeparators(",", ".");
    const std::string german = MonthTotalsText(big);
    SetRegionalSeparators(".", "");
    QCOMPARE(german.substr(0, 37), std::string("1 fill-up, 1.365,30 miles, 40,00 litr"));
    QCOMPARE(FillUpText(t.FillUps[2], Figure::Price).substr(0, 42),
             std::string("Record 6: 01 Apr 2024, 100.00 Miles, 10.00"));

    // Two fill-ups of one month add up; the month's figure comes from its totals.
    Fixture two({MakeTrip({.distance = 300, .litres = 40, .entryDate = PackDate(2024, 5, 2)}),
                 MakeTrip({.distance = 100, .litres = 10, .cost = 20, .entryDate = PackDate(2024, 5, 31)})});
    // 300 + 100 miles on 40 + 10 litres is 8 miles per litre, 36.37 mpg; the mean of 34.10 and
    // 45.46 would be 39.78.
    QCOMPARE(MonthRows(two.Read()), QStringList({"2024-5 2 400.00 50.00 80.00 36.37 7.77"}));
}

void TestTrendsCore::MovingAverageAtTheEnds() {
    // Ten litres each and 100 to 700 miles, stored out of date order. The first four values average
    // over the fill-ups so far; from the fifth on, over the last five.
    std::vector<TripRecord> trips;
    // i is both the day of January and the hundreds of miles, so in date order the distances are
    // 100, 200 and so on to 700, whatever order the records are stored in.
    for (int i : {3, 1, 7, 2, 5, 4, 6}) {
        trips.push_back(MakeTrip({.distance = 100.0 * i, .litres = 10, .entryDate = PackDate(2024, 1, i)}));
    }
    Fixture f(trips);
    const Trends t = f.Read();
    QStringList moving;
    QStringList movingLitres;
    for (const FillUp& p : t.FillUps) {
        moving << Text(p.MovingMilesPerGallon, 2);
        movingLitres << Text(p.MovingLitresPer100Km, 2);
    }
    // Miles per litre 10, 15, 20, 25, 30, then 40 and 50.
    QCOMPARE(moving, QStringList({"45.46", "68.19", "90.92", "113.65", "136.38", "181.84", "227.30"}));
    QCOMPARE(movingLitres, QStringList({"6.21", "4.14", "3.11", "2.49", "2.07", "1.55", "1.24"}));
    QCOMPARE(t.FillUps.front().MovingMilesPerGallon, t.FillUps.front().MilesPerGallon);

    // Fewer than five in all: every value averages over the fill-ups so far.
    Fixture three({trips[0], trips[1], trips[3]});
    const Trends s = three.Read();
    QCOMPARE(s.FillUps.size(), size_t{3});
    QCOMPARE(Text(s.FillUps.back().MovingMilesPerGallon, 2), QStringLiteral("90.92"));
}

// After a missed fill-up the distance covers fuel the log never saw. Worked by hand: 300 mi / 40 L and
// 400 mi / 40 L give 700 mi / 80 L, 39.78 mpg; the 900-mile one after a missed fill-up adds to the totals
// only, and is no point of the economy, no part of a moving average, a month's economy or best and worst.
void TestTrendsCore::AfterAMissedFillUpOnlyTheTotalsCount() {
    TripRecord missed =
        MakeTrip({.distance = 900, .litres = 30, .cost = 45, .entryDate = PackDate(2024, 5, 10)});
    // TripSpec has no field for the mark, so it is set on the finished record.
    missed.SetFillMarks(TripRecord::AfterMissedMark);
    Fixture f({MakeTrip({.distance = 300, .litres = 40, .cost = 60, .entryDate = PackDate(2024, 5, 1)}),
               missed,
               MakeTrip({.distance = 400, .litres = 40, .cost = 60, .entryDate = PackDate(2024, 5, 20)})});
    AveragesState state;
    QCOMPARE(ApplyAverages(*f.db, state, "", ""), ApplyEnd::Done);
    const Trends t = f.Read(RangeOf(state));
    QCOMPARE(t.FillUps.size(), size_t{3});
    QCOMPARE(t.Miles, 1600.0);
    QCOMPARE(t.Litres, 110.0);
    QCOMPARE(t.Cost, 165.0);
    QCOMPARE(t.Miles, state.PeriodDistance);
    QCOMPARE(t.Figures.MilesPerGallon, state.Figures.MilesPerGallon);
    QCOMPARE(Text(t.Figures.MilesPerGallon, 2), QStringLiteral("39.78"));
    QVERIFY(t.FillUps[1].AfterMissed);
    // The moving average steps over the marked fill-up: 700 miles on 80 litres. Had it counted,
    // 1600 on 110 would give 66.12.
    QCOMPARE(Text(t.FillUps[2].MovingMilesPerGallon, 2), QStringLiteral("39.78"));
    QCOMPARE(MonthRows(t), QStringList({"2024-5 3 1600.00 110.00 165.00 39.78 7.10"}));

    // The marked fill-up would be the best by far at 136.38 mpg, yet the best is record 3 with
    // 45.46. That leaves two figures, so the median is the lower one, record 1; the count is still
    // 3.
    const TrendsStats s = StatsOf(t);
    QCOMPARE(s.FillUps, 3);
    QCOMPARE(s.BestMpg.RecordNo, 3);
    QCOMPARE(s.WorstMpg.RecordNo, 1);
    QCOMPARE(s.MedianMpg.RecordNo, 1);

    // The household's economy leaves it out too; its totals keep it.
    const Household h = HouseholdOf({}, {"Van"}, {t});
    QCOMPARE(h.All.Miles, 1600.0);
    QCOMPARE(Text(h.All.MilesPerGallon, 2), QStringLiteral("39.78"));

    // Only fill-ups after a missed one: totals, and no economy to name.
    Fixture only({missed});
    const Trends o = only.Read();
    QCOMPARE(o.Miles, 900.0);
    QCOMPARE(o.Figures.MilesPerGallon, 0.0);
    const TrendsStats none = StatsOf(o);
    QVERIFY(!none.HasEconomy);
    // The :: picks the free function, because inside the class the name StatsText means the test
    // slot.
    QVERIFY(::StatsText(o, none, "a", "b")
                .find("Best mpg:            none (each fill-up follows a missed one)") != std::string::npos);
    QCOMPARE(HouseholdOf({}, {"Van"}, {o}).All.MilesPerGallon, 0.0);
}

void TestTrendsCore::LitresPer100Km_data() {
    QTest::addColumn<double>("distance");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("litres");
    QTest::addColumn<QString>("mpg");
    QTest::addColumn<QString>("litresPer100Km");
    QTest::newRow("300 miles") << 300.0 << 0 << 40.0 << "34.10"
                               << "8.28";
    QTest::newRow("480 km") << 480.0 << 1 << 40.0 << "33.90"
                            << "8.33";
    // 5 litres over 100 km is 5.00 by definition; for the miles per gallon the distance becomes
    // 62.14 miles, and 62.14 / 5 x 4.54609 is 56.50.
    QTest::newRow("100 km on 5 litres") << 100.0 << 1 << 5.0 << "56.50"
                                        << "5.00";
    QTest::newRow("thirsty") << 10.0 << 0 << 20.0 << "2.27"
                             << "124.27";
}

void TestTrendsCore::LitresPer100Km() {
    QFETCH(double, distance);
    QFETCH(int, unit);
    QFETCH(double, litres);
    Fixture f({MakeTrip({.distance = distance, .litres = litres, .unit = static_cast<uint16_t>(unit)})});
    const Trends t = f.Read();
    QCOMPARE(t.FillUps.size(), size_t{1});
    QTEST(Text(t.FillUps[0].MilesPerGallon, 2), "mpg");
    QTEST(Text(t.FillUps[0].LitresPer100Km, 2), "litresPer100Km");
    // With a single fill-up the range's figure is the fill-up's own, so both are held against the
    // same column.
    QTEST(Text(t.LitresPer100Km, 2), "litresPer100Km");
    // Zero gives zero instead of a division by zero, in line with the zero economy of a month
    // without fill-ups.
    QCOMPARE(::LitresPer100Km(0), 0.0);
}

void TestTrendsCore::RangeOfTheLastApply() {
    Fixture f(PeriodTrips());
    AveragesState state;
    // A state to which nothing has been applied gives an open range, from 0 to 0xFFFF.
    const TrendsRange whole = RangeOf(state);
    QCOMPARE(whole.Start, DateWord{0});
    QCOMPARE(whole.End, DateWord{0xFFFF});
    QCOMPARE(ApplyAverages(*f.db, state, "010124", "300624"), ApplyEnd::Done);
    QCOMPARE(RangeOf(state).Start, PackDate(2024, 1, 1));
    QCOMPARE(RangeOf(state).End, PackDate(2024, 6, 30));
    // An Apply that finds nothing changes nothing: the range on show in the averages stays.
    f.seam.Clear();
    // The last fill-up that counts is of April 2024, so a start in 2025 finds none.
    QCOMPARE(ApplyAverages(*f.db, state, "010125", ""), ApplyEnd::NoRecords);
    QCOMPARE(RangeOf(state).Start, PackDate(2024, 1, 1));
    QCOMPARE(RangeOf(state).End, PackDate(2024, 6, 30));
}

void TestTrendsCore::EmptyRange() {
    Fixture f(PeriodTrips());
    // A range without fill-ups is still a successful read: the lists are empty and the figures
    // stay at zero.
    const Trends t = f.Read({PackDate(2025, 1, 1), PackDate(2025, 12, 31)});
    QVERIFY(t.FillUps.empty());
    QVERIFY(t.Months.empty());
    QCOMPARE(t.Figures.MilesPerGallon, 0.0);
    const TrendsStats s = StatsOf(t);
    QCOMPARE(s.FillUps, 0);
    QCOMPARE(::StatsText(t, s, "01 Jan 2025", "31 Dec 2025"),
             std::string("Range:               01 Jan 2025 to 31 Dec 2025\nFill-ups:            0\n"));
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(::StatsJson(t, s))).object();
    // The default of -1 tells a missing key from a count of 0.
    QCOMPARE(json.value("fillUps").toInt(-1), 0);
    QVERIFY(json.value("months").toArray().isEmpty());
    QVERIFY(!json.contains("milesPerGallon"));
    // An empty file too.
    Fixture none({});
    QVERIFY(none.Read().FillUps.empty());
    QVERIFY(f.seam.messages.empty());
}

void TestTrendsCore::StatsPicksTheFillUps() {
    Fixture f(PeriodTrips());
    const TrendsStats s = StatsOf(f.Read());
    QCOMPARE(s.FillUps, 3);
    QCOMPARE(s.BestMpg.RecordNo, 6);
    QCOMPARE(s.WorstMpg.RecordNo, 5);
    QCOMPARE(s.MedianMpg.RecordNo, 1);
    // The fill-up with no cost has no price; of two equal prices the earlier counts.
    QVERIFY(s.HasPrices);
    QCOMPARE(s.LowestPrice.RecordNo, 5);
    QCOMPARE(s.HighestPrice.RecordNo, 5);
    // 120.00 over 698.26 miles, and over the same distance as 1123.74 km. The miles of the fill-up
    // with no cost are counted in.
    QCOMPARE(Text(s.CostPerMile, 3), QStringLiteral("0.172"));
    QCOMPARE(Text(s.CostPerKm, 3), QStringLiteral("0.107"));

    // An even count takes the lower middle one; equal figures go to the earlier fill-up.
    std::vector<TripRecord> trips;
    const double miles[] = {300, 400, 300, 200};
    for (int i = 0; i < 4; ++i) {
        // Later records get earlier dates: record 1 is of 10 March, record 4 of 7 March. Prices
        // rise with the record number, from 1.000 to 1.075 a litre.
        trips.push_back(MakeTrip(
            {.distance = miles[i], .litres = 40, .cost = 40.0 + i, .entryDate = PackDate(2024, 3, 10 - i)}));
    }
    Fixture even(trips);
    const TrendsStats e = StatsOf(even.Read());
    // From worst to best economy the records are 4, 3, 1, 2, and the second is taken.
    QCOMPARE(e.MedianMpg.RecordNo, 3); // 3 and 1 share 34.10; record 3 is dated earlier
    QCOMPARE(e.BestMpg.RecordNo, 2);
    QCOMPARE(e.WorstMpg.RecordNo, 4);
    QCOMPARE(e.LowestPrice.RecordNo, 1);
    QCOMPARE(e.HighestPrice.RecordNo, 4);

    // No fill-up with a cost: no prices at all.
    Fixture free({MakeTrip({.cost = 0})});
    QVERIFY(!StatsOf(free.Read()).HasPrices);
}

void TestTrendsCore::StatsTiesGoToTheEarlierFillUp() {
    // Records 1 and 2 share the best figure, 3 and 4 the worst; in each pair the later record is dated
    // earlier, so record order and date order disagree.
    std::vector<TripRecord> trips;
    const double miles[] = {300, 300, 100, 100, 200};
    const int day[] = {10, 9, 8, 7, 11};
    for (int i = 0; i < 5; ++i) {
        trips.push_back(MakeTrip(
            {.distance = miles[i], .litres = 40, .cost = 60, .entryDate = PackDate(2024, 3, day[i])}));
    }
    Fixture f(trips);
    const TrendsStats s = StatsOf(f.Read());
    QCOMPARE(s.BestMpg.RecordNo, 2);
    QCOMPARE(s.WorstMpg.RecordNo, 4);
    // Of 100, 100, 200, 300 and 300 miles on equal fuel the middle one is 200, record 5, although
    // it is dated last.
    QCOMPARE(s.MedianMpg.RecordNo, 5);
    QCOMPARE(s.LowestPrice.RecordNo, 4); // every price ties: the earliest fill-up
    QCOMPARE(s.HighestPrice.RecordNo, 4);
}

void TestTrendsCore::NearestPointUnderTheMouse_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("nearest");
    // Points at (100, 100), (120, 100) and (100, 100) again; the radius is 6 pixels.
    QTest::newRow("on the first") << 100.0 << 100.0 << 0;
    QTest::newRow("3 px right") << 103.0 << 100.0 << 0;
    QTest::newRow("6 px below: the last accepted") << 100.0 << 106.0 << 0;
    QTest::newRow("7 px below: the first refused") << 100.0 << 107.0 << -1;
    QTest::newRow("diagonal within") << 104.0 << 104.0 << 0;   // 5.66 px
    // The straight-line distance counts: 5 pixels off on both axes is already too far, though 6 on
    // one axis is not.
    QTest::newRow("diagonal outside") << 105.0 << 105.0 << -1; // 7.07 px
    QTest::newRow("nearer the second") << 115.0 << 100.0 << 1;
    QTest::newRow("halfway between: none near") << 110.0 << 100.0 << -1;
    QTest::newRow("far away") << 400.0 << 300.0 << -1;
}

void TestTrendsCore::NearestPointUnderTheMouse() {
    QFETCH(double, x);
    QFETCH(double, y);
    const std::vector<PixelPoint> points = {{100, 100}, {120, 100}, {100, 100}};
    QTEST(NearestWithin(points, x, y, 6), "nearest");
    QCOMPARE(NearestWithin({}, x, y, 6), -1);
}

void TestTrendsCore::StatsText() {
    Fixture f(PeriodTrips());
    const Trends t = f.Read();
    // The two dates are passed in as text; the Trends itself was read with the open range.
    QCOMPARE(::StatsText(t, StatsOf(t), "01 Dec 2023", "30 Jun 2024"), GoldenText("trends/stats_period.txt"));
}

// The month table, the month's text and the point's text follow the fuel and economy chosen; the
// figures are the same fill-ups' in the other unit.
void TestTrendsCore::FiguresInTheDriversUnits() {
    Fixture f(PeriodTrips());
    const Trends t = f.Read();
    const Units us{FuelUnit::UsGallons, EconomyUnit::UsMpg, "$"};
    const Units german{FuelUnit::Litres, EconomyUnit::LitresPer100Km, "\x80"};
    // Cuts the report at the heading of its month table and splits it into lines: row 0 is the
    // heading, row 1 December, row 3 the empty February.
    auto table = [&t](const Units& units) {
        const std::string text = ::StatsText(t, StatsOf(t), "01 Dec 2023", "30 Jun 2024", units);
        return QString::fromStdString(text.substr(text.find("Month "))).split('\n');
    };
    const QStringList usRows = table(us);
    QCOMPARE(usRows[0], QString("Month     Fill-ups       Miles     US Gal       Cost  US MPG  L/100km"));
    // 40 litres are 10.57 US gallons, and 298.26 miles over them give 28.23. The litres per 100 km
    // column does not change with the units.
    QCOMPARE(usRows[1], QString("Dec 2023         1      298.26      10.57      60.00   28.23     8.33"));
    QCOMPARE(usRows[3], QString("Feb 2024         0        0.00       0.00       0.00    0.00     0.00"));
    // Litres per 100 km chosen: one economy column, wide enough for its name.
    const QStringList germanRows = table(german);
    QCOMPARE(germanRows[0], QString("Month     Fill-ups       Miles     Litres       Cost  L/100km"));
    QCOMPARE(germanRows[1], QString("Dec 2023         1      298.26      40.00      60.00     8.33"));
    // 480 km on 40 litres is 12.00 km per litre, and 40 / 4.54609 is 8.80 UK gallons.
    QCOMPARE(table({FuelUnit::UkGallons, EconomyUnit::KmPerLitre, "\xA3"})[1],
             QString("Dec 2023         1      298.26       8.80      60.00   12.00     8.33"));

    QCOMPARE(MonthTotalsText(t.Months[0], us),
             std::string("1 fill-up, 298.26 miles, 10.57 US gallons, $ 60.00, 28.23 US mpg, 8.33 L/100 km"));
    QCOMPARE(MonthTotalsText(t.Months[0], german),
             std::string("1 fill-up, 298.26 miles, 40.00 litres, \x80 60.00, 8.33 L/100 km"));
    // The distance stays in the unit of the record; fuel and price follow the chosen one, 1.500 x
    // 3.78541 = 5.678.
    QCOMPARE(FillUpText(t.FillUps[0], Figure::Price, us),
             std::string("Record 5: 15 Dec 2023, 480.00 Kms, 10.57 US Gallons, $ 60.00, $ 5.678 a gallon"));
    QCOMPARE(FillUpText(t.FillUps[0], Figure::Economy, german),
             std::string("Record 5: 15 Dec 2023, 480.00 Kms, 40.00 Litres, \x80 60.00, 8.33 L/100 km"));
}

void TestTrendsCore::ShownEconomyOfTheSwitch_data() {
    QTest::addColumn<EconomyUnit>("chosen");
    QTest::addColumn<bool>("litresSwitch");
    QTest::addColumn<EconomyUnit>("shown");
    QTest::newRow("uk off") << EconomyUnit::UkMpg << false << EconomyUnit::UkMpg;
    QTest::newRow("uk on") << EconomyUnit::UkMpg << true << EconomyUnit::LitresPer100Km;
    QTest::newRow("us off") << EconomyUnit::UsMpg << false << EconomyUnit::UsMpg;
    QTest::newRow("km/l on") << EconomyUnit::KmPerLitre << true << EconomyUnit::LitresPer100Km;
    QTest::newRow("l/100km on") << EconomyUnit::LitresPer100Km << true << EconomyUnit::LitresPer100Km;
    // With litres per 100 km chosen, switching off leaves no chosen unit to go back to, so UK
    // miles per gallon is used.
    QTest::newRow("l/100km off") << EconomyUnit::LitresPer100Km << false << EconomyUnit::UkMpg;
}

void TestTrendsCore::ShownEconomyOfTheSwitch() {
    QFETCH(EconomyUnit, chosen);
    QFETCH(bool, litresSwitch);
    QTEST(ShownEconomy(chosen, litresSwitch), "shown");
}

void TestTrendsCore::StatsJson() {
    Fixture f(PeriodTrips());
    const Trends t = f.Read({PackDate(2023, 12, 1), PackDate(2024, 6, 30)});
    QJsonParseError error{};
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(::StatsJson(t, StatsOf(t))), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(json.value("from").toString(), QStringLiteral("2023-12-01"));
    QCOMPARE(json.value("to").toString(), QStringLiteral("2024-06-30"));
    QCOMPARE(json.value("fillUps").toInt(), 3);
    const QJsonObject mpg = json.value("milesPerGallon").toObject();
    // The whole object is compared, so an extra key fails as well as a wrong value. Economy
    // carries two decimals, cost per mile three.
    QCOMPARE(mpg.value("best").toObject(),
             QJsonObject({{"value", 45.46}, {"record", 6}, {"date", "2024-04-01"}}));
    QCOMPARE(mpg.value("median").toObject().value("record").toInt(), 1);
    QCOMPARE(json.value("pricePerLitre").toObject().value("lowest").toObject().value("value").toDouble(),
             1.5);
    QCOMPARE(json.value("costPerMile").toDouble(), 0.172);
    QCOMPARE(json.value("litresPer100Km").toDouble(), 8.01);
    const QJsonArray months = json.value("months").toArray();
    QCOMPARE(months.size(), 5);
    QCOMPARE(months[0].toObject(), QJsonObject({{"month", "2023-12"},
                                                {"fillUps", 1},
                                                {"miles", 298.26},
                                                {"litres", 40.0},
                                                {"cost", 60.0},
                                                {"milesPerGallon", 33.9},
                                                {"litresPer100Km", 8.33}}));
    // A month without fill-ups keeps its keys at zero, unlike an empty range, which has no
    // milesPerGallon at all; the -1 defaults would show a missing key.
    QCOMPARE(months[2].toObject().value("fillUps").toInt(-1), 0);
    QCOMPARE(months[2].toObject().value("milesPerGallon").toDouble(-1), 0.0);
}

void TestTrendsCore::ThinningKeepsOnePointPerPixel() {
    // Cells of 1 by 1: a cell's later points are dropped; x = 0.999 and 1.0 lie in different cells.
    const std::vector<double> xs = {0.1, 0.9, 0.999, 1.0, 1.2, 1.5};
    const std::vector<double> ys = {0.1, 0.9, 2.5, 0.5, 0.2, 1.0};
    // The result lists the indices kept. Point 1 shares cell (0, 0) with point 0, and point 4
    // shares (1, 0) with point 3; point 2 is in (0, 2) and point 5 in (1, 1).
    QCOMPARE(OnePointPerCell(xs, ys, 0, 1, 0, 1), (std::vector<int>{0, 2, 3, 5}));
    QCOMPARE(OnePointPerCell(xs, ys, 0, 0.01, 0, 0.01).size(), xs.size());

    // A line keeps per column its first, lowest, highest and last point, in order.
    const std::vector<double> lx = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0, 2.5};
    const std::vector<double> ly = {3, 1, 5, 2, 4, 7, 7};
    // Column 0 holds points 0 to 4: first 0, lowest 1, highest 2, last 4, and point 3 is dropped.
    // Points 5 and 6 stand alone in columns 1 and 2, and a point that fills several roles is
    // listed once.
    QCOMPARE(LineThroughColumns(lx, ly, 0, 1), (std::vector<int>{0, 1, 2, 4, 5, 6}));
    QCOMPARE(LineThroughColumns({}, {}, 0, 1), std::vector<int>{});
}

// Runs without an application object, so nothing tested here may need a window or an event loop.
QTEST_APPLESS_MAIN(TestTrendsCore)
#include "test_trendscore.moc"

// The household's months run from the earliest fill-up of any vehicle, here the one listed second, over
// a new year, to the latest; each month's year and number and each vehicle's cost land where they belong.
void TestTrendsCore::HouseholdMonthsFromTheEarliestVehicle() {
    Fixture golf({MakeTrip({.distance = 300, .litres = 40, .cost = 60, .entryDate = PackDate(2024, 1, 10)}),
                  MakeTrip({.distance = 310, .litres = 41, .cost = 61, .entryDate = PackDate(2024, 2, 20)})});
    Fixture vespa({MakeTrip({.distance = 100, .litres = 3, .cost = 5, .entryDate = PackDate(2023, 11, 30)}),
                   MakeTrip({.distance = 110, .litres = 3, .cost = 6, .entryDate = PackDate(2024, 1, 2)})});
    const Household h = HouseholdOf({}, {"Golf", "Vespa"}, {golf.Read(), vespa.Read()});
    QStringList months;
    for (const HouseholdMonth& m : h.Months) {
        months << QStringLiteral("%1-%2 %3 %4 %5")
                      .arg(m.Year)
                      .arg(m.Month)
                      .arg(Text(m.Cost[0], 2), Text(m.Cost[1], 2), Text(m.Total, 2));
    }
    // December 2023 has no fill-up of either vehicle and still gets its row; January adds 60 + 6.
    QCOMPARE(months, QStringList({"2023-11 0.00 5.00 5.00", "2023-12 0.00 0.00 0.00",
                                  "2024-1 60.00 6.00 66.00", "2024-2 61.00 0.00 61.00"}));
    const std::string text = HouseholdText(h);
    const size_t table = text.find("Cost per month");
    QVERIFY(table != std::string::npos);
    // The comparison runs to the end of the text, so nothing may follow the table. Here the month
    // is padded, 2024-01, unlike in the strings built above.
    QCOMPARE(text.substr(table), std::string("Cost per month\n"
                                             "Month             Golf         Vespa     Household\n"
                                             "2023-11           0.00          5.00          5.00\n"
                                             "2023-12           0.00          0.00          0.00\n"
                                             "2024-01          60.00          6.00         66.00\n"
                                             "2024-02          61.00          0.00         61.00\n"));
}
