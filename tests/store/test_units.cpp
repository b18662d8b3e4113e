/*
 * Checks the units a log is kept in: how they lie in its header record, and how fuel, economy,
 * limits and currency follow them. SetUnits and UnitsOf carry a Units value into and out of a
 * HeaderRecord. ToLitres and FromLitres convert amounts of fuel, EconomyOf expresses a computed
 * trip in a chosen unit, and ConvertLimits moves a driver's warning limits from one set of units
 * to another. The tables hold units as plain integers, which the test bodies cast to the enums, so
 * the numbers must stay in step with the enum values.
 */
#include "store/figures.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/records.h"
#include "store/units.h"

#include <QTest>

#include <cstring>

// Slots that need a header record build their own from Defaults(), so no change to one reaches
// another slot.
class TestUnits : public QObject {
    Q_OBJECT

private slots:
    // The units live in bytes a log without them holds as zero: such a log reads as Milebook's own units, and
    // going back to them gives its bytes again.
    void StoredInRecordZeroWithoutChangingItsOtherBytes() {
        HeaderRecord h = HeaderRecord::Defaults();
        QCOMPARE(UnitsOf(h), Units{});

        // All three values differ from the defaults, so a field that was not written would show in
        // the comparison below.
        SetUnits(h, {FuelUnit::UsGallons, EconomyUnit::LitresPer100Km, "CHF"});
        QCOMPARE(UnitsOf(h), (Units{FuelUnit::UsGallons, EconomyUnit::LitresPer100Km, "CHF"}));
        const HeaderRecord defaults = HeaderRecord::Defaults();
        for (int i = 0; i < RecordSize; ++i) {
            // Only the bytes from the fuel unit up to the end of the four at CurrencyOffset may
            // differ. A write outside that range fails with the number of the byte.
            if (i < HeaderRecord::FuelUnitOffset || i >= HeaderRecord::CurrencyOffset + 4) {
                QVERIFY2(h.Data()[i] == defaults.Data()[i], qPrintable(QString("byte %1").arg(i)));
            }
        }

        SetUnits(h, Units{});
        QVERIFY(std::memcmp(h.Data(), defaults.Data(), RecordSize) == 0);
    }

    void UnknownOrDamagedUnitsReadAsTheDefaults() {
        HeaderRecord h = HeaderRecord::Defaults();
        // 3 and 4 are each one past the largest known value, and the currency holds a digit and a
        // control character. The record must still read as a complete set of default units.
        h.SetFuelUnitWord(3);
        h.SetEconomyUnitWord(4);
        h.SetCurrency("1\x01");
        QCOMPARE(UnitsOf(h), Units{});
        // 2 and 3 are the largest known values, the other side of the boundary. The currency is
        // not set again here, and the fuel and economy units are still read as given.
        h.SetFuelUnitWord(2);
        h.SetEconomyUnitWord(3);
        QCOMPARE(UnitsOf(h).fuel, FuelUnit::UkGallons);
        QCOMPARE(UnitsOf(h).economy, EconomyUnit::KmPerLitre);
    }

    void FuelConverts_data() {
        // 0 is litres, 1 is US gallons and 2 is UK gallons.
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("typed");
        QTest::addColumn<QString>("litres");
        QTest::newRow("litres stay") << 0 << 40.0 << "40.000000";
        QTest::newRow("US gallon") << 1 << 1.0 << "3.785412";
        QTest::newRow("UK gallon") << 2 << 1.0 << "4.546092";
        QTest::newRow("12 US gallons") << 1 << 12.0 << "45.424941";
    }
    void FuelConverts() {
        QFETCH(int, unit);
        QFETCH(double, typed);
        QFETCH(QString, litres);
        const auto fuel = static_cast<FuelUnit>(unit);
        const double stored = ToLitres(typed, fuel);
        // Both directions are compared as text with six decimals, so a rounding error in the last
        // bits of a double does not fail the test.
        QCOMPARE(QString::number(stored, 'f', 6), litres);
        QCOMPARE(QString::number(FromLitres(stored, fuel), 'f', 6), QString::number(typed, 'f', 6));
    }

    // A trip of 300 miles on 40 litres in each economy unit.
    void EconomyOfATypicalTrip_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("text");
        // 40 litres are 8.80 UK gallons, and 300 miles over those give 34.10. The smaller US
        // gallon makes it 10.57 gallons and 28.39.
        QTest::newRow("UK mpg") << 0 << "34.10";
        QTest::newRow("US mpg") << 1 << "28.39";
        // 300 miles are 482.80 km: 40 litres over that distance are 8.28 for each 100 km, and the
        // inverse is 12.07 km for each litre.
        QTest::newRow("l/100 km") << 2 << "8.28";
        QTest::newRow("km/l") << 3 << "12.07";
    }
    void EconomyOfATypicalTrip() {
        QFETCH(int, unit);
        QFETCH(QString, text);
        const ResultsSet r = ComputeResults(300, 40, 60, 55);
        QCOMPARE(QString::fromStdString(PanelFigure(EconomyOf(r, static_cast<EconomyUnit>(unit)), 2)), text);
        // An empty result has no distance to divide by; the answer is 0.0, not infinity or NaN.
        QCOMPARE(EconomyOf(ResultsSet{}, EconomyUnit::LitresPer100Km), 0.0);
    }

    // New units: limits still at the old defaults take the new ones; the driver's own are the same
    // economy or price in the new unit.
    void LimitsFollowTheUnits_data() {
        QTest::addColumn<int>("fromFuel");
        QTest::addColumn<int>("fromEconomy");
        QTest::addColumn<int>("toFuel");
        QTest::addColumn<int>("toEconomy");
        QTest::addColumn<QString>("limits"); // mpg high, mpg low, cost high, cost low
        QTest::addColumn<QString>("converted");
        // 40 and 20 are the defaults for UK mpg, so they are exchanged for the l/100 km defaults
        // 12 and 4, not calculated. The fuel unit stays, and so do the prices.
        QTest::newRow("defaults to l/100 km") << 0 << 0 << 0 << 2 << "40 20 2 1"
                                              << "12.00 4.00 2.00 1.00";
        QTest::newRow("defaults to a US driver") << 0 << 0 << 1 << 1 << "40 20 2 1"
                                                 << "40.00 15.00 6.00 2.00";
        // In l/100 km a smaller figure is the better economy, so the pair changes places: 45 mpg
        // becomes the low limit 6.28, and 25 mpg the high limit 11.30.
        QTest::newRow("own limits to l/100 km turn round") << 0 << 0 << 0 << 2 << "45 25 2 1"
                                                           << "11.30 6.28 2.00 1.00";
        QTest::newRow("own limits to US mpg") << 0 << 0 << 0 << 1 << "45 25 2 1"
                                              << "37.47 20.82 2.00 1.00";
        // The economy pair and the price pair are treated separately: only the prices change here.
        // 1.2 times 4.546 is 5.46, but 1.8 times 4.546 is 8.18 and the row expects the rounder
        // 8.20, which still divides back to 1.80 at two decimals.
        QTest::newRow("own prices to UK gallons") << 0 << 0 << 2 << 0 << "40 20 1.8 1.2"
                                                  << "40.00 20.00 8.20 5.46";
        // A low limit of 0 mpg would be an endless number of litres, so the high limit becomes
        // 999.99 instead of a division by zero.
        QTest::newRow("no low limit becomes the largest high") << 0 << 0 << 0 << 2 << "45 0 2 1"
                                                               << "999.99 6.28 2.00 1.00";
        // Plain division turns 6.28 into 44.98 mpg; the expected figure is the 45.00 that gives
        // 6.28 in the other direction.
        QTest::newRow("back from l/100 km") << 0 << 2 << 0 << 0 << "11.30 6.28 2 1"
                                            << "45.00 25.00 2.00 1.00";
        // 40 is a default but 25 is not, so the whole pair counts as the driver's own and is
        // calculated: 40 mpg becomes 7.06 and 25 mpg becomes 11.30.
        QTest::newRow("one default of a pair is no default") << 0 << 0 << 0 << 2 << "40 25 2 1"
                                                             << "11.30 7.06 2.00 1.00";
    }
    void LimitsFollowTheUnits() {
        QFETCH(int, fromFuel);
        QFETCH(int, fromEconomy);
        QFETCH(int, toFuel);
        QFETCH(int, toEconomy);
        QFETCH(QString, limits);
        QFETCH(QString, converted);
        const QStringList v = limits.split(' ');
        const Limits in{v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble()};
        // Both sides carry the same currency, so differences in the result come from the fuel and
        // economy units alone.
        const Units from{static_cast<FuelUnit>(fromFuel), static_cast<EconomyUnit>(fromEconomy), PoundSign};
        const Units to{static_cast<FuelUnit>(toFuel), static_cast<EconomyUnit>(toEconomy), PoundSign};
        const Limits out = ConvertLimits(in, from, to);
        const QString text =
            QStringList{QString::number(out.mpgHigh, 'f', 2), QString::number(out.mpgLow, 'f', 2),
                        QString::number(out.costHigh, 'f', 2), QString::number(out.costLow, 'f', 2)}
                .join(' ');
        QCOMPARE(text, converted);
    }

    // A driver's own limits, to every other unit and back: each comes back as it was typed, both sides
    // of both pairs.
    void LimitsComeBackAfterAChangeAndBack_data() {
        QTest::addColumn<int>("fuel");
        QTest::addColumn<int>("economy");
        QTest::addColumn<QString>("limits");
        QTest::newRow("US driver") << 1 << 1 << "50 25 5.5 2.5";
        QTest::newRow("German driver") << 0 << 2 << "9.5 5.5 1.85 1.45";
        QTest::newRow("UK driver") << 2 << 0 << "45 25 8.2 5.46";
        QTest::newRow("km/l") << 0 << 3 << "18.5 9 1.99 0.87";
    }
    void LimitsComeBackAfterAChangeAndBack() {
        QFETCH(int, fuel);
        QFETCH(int, economy);
        QFETCH(QString, limits);
        const QStringList v = limits.split(' ');
        // As a box stores them.
        const Limits typed{Round48(v[0].toDouble()), Round48(v[1].toDouble()), Round48(v[2].toDouble()),
                           Round48(v[3].toDouble())};
        const Units own{static_cast<FuelUnit>(fuel), static_cast<EconomyUnit>(economy), PoundSign};
        // The loops also pass through the driver's own units, where nothing should change. Ways
        // through l/100 km make the high and low limits change places twice.
        for (int f = 0; f < FuelUnitCount; ++f) {
            for (int e = 0; e < EconomyUnitCount; ++e) {
                const Units via{static_cast<FuelUnit>(f), static_cast<EconomyUnit>(e), PoundSign};
                const Limits back = ConvertLimits(ConvertLimits(typed, own, via), via, own);
                // The limits are compared with their own equality, not as text with two decimals,
                // so a figure that only looks the same when printed is not enough. The message
                // names the units passed through and the four values that came back.
                QVERIFY2(back == typed, qPrintable(QStringLiteral("via %1 %2: %3 %4 %5 %6")
                                                       .arg(f)
                                                       .arg(e)
                                                       .arg(back.mpgHigh)
                                                       .arg(back.mpgLow)
                                                       .arg(back.costHigh)
                                                       .arg(back.costLow)));
            }
        }
    }

    void CurrencySymbols_data() {
        QTest::addColumn<QByteArray>("symbol");
        QTest::addColumn<bool>("typeable");
        QTest::newRow("dollar") << QByteArray("$") << true;
        // The symbol is one Windows-1252 byte, not the three bytes of UTF-8, so the euro takes one
        // place of the three.
        QTest::newRow("euro") << QByteArray("\x80") << true;
        QTest::newRow("three letters") << QByteArray("CHF") << true;
        QTest::newRow("four letters") << QByteArray("EURO") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        // This row and those after it are at most three bytes long, so it is the character that
        // gets them refused, not the length. The dollar sign alone is accepted above.
        QTest::newRow("a digit") << QByteArray("$1") << false;
        QTest::newRow("a blank") << QByteArray("k r") << false;
        QTest::newRow("a point") << QByteArray("kr.") << false;
        QTest::newRow("a sign") << QByteArray("-") << false;
        QTest::newRow("a control character") << QByteArray("\x1b$") << false;
    }
    void CurrencySymbols() {
        QFETCH(QByteArray, symbol);
        QFETCH(bool, typeable);
        QCOMPARE(CurrencyTypeable(symbol.toStdString()), typeable);
    }

    // The pound keeps the reports' own words; any other symbol stands where "Pounds" stood.
    void CurrencyWordOfTheReports() {
        QCOMPARE(QString::fromStdString(CurrencyWord(Units{})), QStringLiteral("Pounds"));
        QCOMPARE(QString::fromStdString(CurrencyWord({FuelUnit::Litres, EconomyUnit::UkMpg, "$"})),
                 QStringLiteral("$"));
    }

    // A log kept in kilometres totals in kilometres, whatever the check box says.
    void KilometreLogTotalsInKilometres() {
        HeaderRecord h = HeaderRecord::Defaults();
        QVERIFY(!TotalsShownInKm(h));
        h.SetDefaultDistUnit(1);
        QVERIFY(TotalsShownInKm(h));
        // The distance unit goes back to 0 first, so that the check box is tested alone. Either of
        // the two is enough for kilometres.
        h.SetDefaultDistUnit(0);
        h.SetTotalsInKm(1);
        QVERIFY(TotalsShownInKm(h));
    }
};

QTEST_APPLESS_MAIN(TestUnits)
#include "test_units.moc"
