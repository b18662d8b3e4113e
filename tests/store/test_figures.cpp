/*
 * Checks the trip figures worked out from miles, litres, cost and tank size by ComputeResults,
 * ComputeBrowserResults and ComputeAverageResults. Results are compared as display texts, through
 * Texts and PanelFigure, and as doubles, through OnReal48Grid or exact comparisons. The texts
 * depend on a shared decimal separator, so initTestCase sets it before the other tests run.
 */
#include "store/figures.h"
#include "store/oddprocs.h"
#include "store/real48.h"

#include <QTest>

namespace {

// The order here must match the expected lists in the tests, which are compared position by
// position. The two tank ranges are shown without decimals, the rest with two.
QStringList Texts(const ResultsSet& r) {
    return {QString::fromStdString(PanelFigure(r.MilesPerGallon, 2)),
            QString::fromStdString(PanelFigure(r.MilesPerLitre, 2)),
            QString::fromStdString(PanelFigure(r.KmPerLitre, 2)),
            QString::fromStdString(PanelFigure(r.CostPer100Miles, 2)),
            QString::fromStdString(PanelFigure(r.CostPer100Km, 2)),
            QString::fromStdString(PanelFigure(r.MaxMilesPerTank, 0)),
            QString::fromStdString(PanelFigure(r.MaxKmPerTank, 0))};
}

bool OnReal48Grid(const ResultsSet& r) {
    for (double v : {r.MilesPerGallon, r.MilesPerLitre, r.KmPerLitre, r.CostPer100Miles, r.CostPer100Km,
                     r.MaxMilesPerTank, r.MaxKmPerTank}) {
        // A value already on the grid comes back from Round48 unchanged, so a difference means
        // that a last rounding was left out.
        if (Round48(v) != v) {
            return false;
        }
    }
    return true;
}

} // namespace

class TestFigures : public QObject {
    Q_OBJECT
private slots:
    // PanelFigure takes no separator argument, so the expected texts with points hold only once
    // this is set.
    void initTestCase() { SetDecimalSeparator("."); }

    // The calculator's and the browser's ways give the same texts for the same trip.
    void ThreeTrips_data() {
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("litres");
        QTest::addColumn<double>("cost");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("300 miles") << 300.0 << 0 << 40.0 << 60.0
                                   << QStringList{"34.10", "7.50", "12.07", "20.00", "12.43", "413", "664"};
        QTest::newRow("480 km") << 480.0 << 1 << 40.0 << 60.0
                                << QStringList{"33.90", "7.46", "12.00", "20.12", "12.50", "410", "660"};
        // The price per litre is rounded before it is multiplied and the product is rounded again:
        // 1.45 x 30 = 43.5, and 43.5 / 250 x 100 = 17.40 per 100 miles.
        QTest::newRow("per litre 1.45")
            << 250.0 << 0 << 30.0 << Round48(Round48(1.45) * 30.0)
            << QStringList{"37.88", "8.33", "13.41", "17.40", "10.81", "458", "738"};
        QTest::newRow("zero cost") << 300.0 << 0 << 40.0 << 0.0
                                   << QStringList{"34.10", "7.50", "12.07", "0.00", "0.00", "413", "664"};
    }
    void ThreeTrips() {
        QFETCH(double, distance);
        QFETCH(int, unit);
        QFETCH(double, litres);
        QFETCH(double, cost);
        QFETCH(QStringList, texts);
        const double miles = DistanceInMiles(Round48(distance), static_cast<uint16_t>(unit));
        const ResultsSet calc = ComputeResults(miles, litres, cost, 55.0);
        QCOMPARE(Texts(calc), texts);
        QVERIFY(OnReal48Grid(calc));
        const ResultsSet browse = ComputeBrowserResults(miles, litres, cost, 55.0);
        QCOMPARE(Texts(browse), texts);
        QVERIFY(OnReal48Grid(browse));
    }

    void KilometresBecomeMiles() {
        QCOMPARE(QString::fromStdString(PlainFixed(8, 5, DistanceInMiles(480, 1), ".")),
                 QString("298.25817"));
        QVERIFY(DistanceInMiles(480, 0) == 480);
        // Unit 7 is converted just as unit 1 is; unit 0 leaves the distance in miles.
        QVERIFY(DistanceInMiles(100, 7) == Round48(100 * 0.62137119));
    }

    void TankRangeOfTheExampleIsExact() {
        const ResultsSet r = ComputeResults(300, 40, 60, 55);
        // 300 / 40 x 55 = 412.5 has an exact binary form, so comparing with == is sound here.
        QVERIFY(r.MaxMilesPerTank == 412.5);
        QVERIFY(Round48(60.0 / 40.0) == 1.5);
    }

    // The averages use their own factor for cost per 100 km and MilesPerLitre x tank for the range.
    void AveragesVariant() {
        const ResultsSet a = ComputeAverageResults(600, 80, 120, 55);
        const ResultsSet c = ComputeResults(600, 80, 120, 55);
        QVERIFY(a.MilesPerGallon == c.MilesPerGallon);
        QVERIFY(a.CostPer100Km == Round48(a.CostPer100Miles * 0.6213712));
        // The two factors differ only around the eighth decimal, so this strict comparison sees a
        // difference that the two-decimal texts below hide: both print 12.43.
        QVERIFY(a.CostPer100Km > c.CostPer100Km);
        QVERIFY(a.MaxMilesPerTank == Round48(a.MilesPerLitre * 55));
        // 600 miles, 80 litres and 120 cost are twice the first trip in ThreeTrips_data. The
        // ratios stay the same, and so do the texts.
        QCOMPARE(Texts(a), (QStringList{"34.10", "7.50", "12.07", "20.00", "12.43", "413", "664"}));
    }

    void PanelFigureExamples() {
        QCOMPARE(QString::fromStdString(PanelFigure(34.0956899, 2)), QString("34.10"));
        // An exact half goes up; rounding halves to even would give 412.
        QCOMPARE(QString::fromStdString(PanelFigure(412.5, 0)), QString("413"));
        QCOMPARE(QString::fromStdString(PanelFigure(1.5, 3)), QString("1.500"));
        QCOMPARE(QString::fromStdString(PanelFigure(0, 2)), QString("0.00"));
        QCOMPARE(QString::fromStdString(PanelFigure(55, 2)), QString("55.00"));
    }
};

QTEST_APPLESS_MAIN(TestFigures)
#include "test_figures.moc"
