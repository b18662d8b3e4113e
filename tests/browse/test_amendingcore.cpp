/*
 * Checks the dialog's rules without any window: reading the two kinds of box, the status and lock,
 * and the writing of a change into a record. The first three use data tables, where each _data
 * slot fills the rows that the slot of the same name then runs through.
 */
#include "browse/amendingcore.h"
#include "support/testsupport.h"

#include <QTest>

class TestAmendingCore : public QObject {
    Q_OBJECT
private slots:
    void DateBox_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("date"); // 0: rejected
        QTest::newRow("5 March 2004") << QByteArray("050304") << int(PackDate(2004, 3, 5));
        QTest::newRow("leap day") << QByteArray("290204") << int(PackDate(2004, 2, 29));
        QTest::newRow("31 April") << QByteArray("310404") << 0;
        QTest::newRow("29 Feb 2003") << QByteArray("290203") << 0;
        QTest::newRow("short") << QByteArray("0503") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
    }
    void DateBox() {
        QFETCH(QByteArray, text);
        QFETCH(int, date);
        // A refused date comes back empty and is turned into 0 here, the value the table uses for
        // it.
        QCOMPARE(int(ReadAmendDate(text.toStdString()).value_or(0)), date);
    }

    void NumberBox_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << QByteArray("123.45") << true << 123.45;
        QTest::newRow("lone point is zero") << QByteArray(".") << true << 0.0;
        QTest::newRow("trailing point") << QByteArray("12.") << true << 12.0;
        QTest::newRow("blanks") << QByteArray(" 7 ") << true << 7.0;
        QTest::newRow("letters") << QByteArray("12abc") << false << 0.0;
        QTest::newRow("two points") << QByteArray("1.2.3") << false << 0.0;
        // Fifty nines make about 1e50, a fair double but beyond the 48-bit real of the record,
        // which ends near 1.7e38.
        QTest::newRow("too large for the file") << QByteArray(50, '9') << false << 0.0;
    }
    void NumberBox() {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        QFETCH(double, value);
        const std::optional<double> got = ReadAmendNumber(text.toStdString(), ".");
        QCOMPARE(got.has_value(), read);
        if (read) {
            // 123.45 has no exact binary form, so the expected value is passed through a record to
            // get the same rounding.
            TripRecord r;
            r.SetDistance(value);
            QCOMPARE(*got, r.Distance()); // rounded as the file holds it
        }
    }

    void StatusAndLock_data() {
        QTest::addColumn<int>("invalid");
        QTest::addColumn<int>("garbage");
        QTest::addColumn<QString>("status");
        QTest::newRow("valid") << 0 << 0 << "Valid";
        QTest::newRow("invalid") << 1 << 0 << "Invalid";
        QTest::newRow("garbage") << 0 << 1 << "Garbage";
        // Garbage wins the status over invalid; for the lock either flag is enough.
        QTest::newRow("both") << 1 << 1 << "Garbage";
    }
    void StatusAndLock() {
        QFETCH(int, invalid);
        QFETCH(int, garbage);
        QFETCH(QString, status);
        TripSpec spec;
        spec.invalid = static_cast<uint16_t>(invalid);
        spec.garbage = static_cast<uint16_t>(garbage);
        const TripRecord r = MakeTrip(spec);
        QCOMPARE(QString::fromStdString(StatusText(r)), status);
        QCOMPARE(AmendLocked(r), invalid != 0 || garbage != 0);
    }

    void ApplyTouchesOnlyItsFields() {
        TripSpec spec;
        spec.note1 = "keep me";
        TripRecord r = MakeTrip(spec);
        r.SetCostMode(1);
        r.Data()[255] = 0x5A; // a reserved byte
        // Copied once the cost mode and the reserved byte are set, so comparing whole records
        // catches a stray write to either.
        TripRecord expected = r;
        const DateWord date = PackDate(2004, 3, 5);
        // In order: date, distance, litres, cost, unit. A cost of 0 is simply written, since the
        // question about it belongs to the dialog.
        ApplyAmend(r, {date, 100, 20, 0, 1});
        expected.SetDistance(100);
        expected.SetFuelLitres(20);
        expected.SetFuelCost(0);
        expected.SetEntryDate(date);
        expected.SetAmendDate(date);
        expected.SetDistUnit(1);
        QVERIFY(r == expected);
    }
};

QTEST_APPLESS_MAIN(TestAmendingCore)
#include "test_amendingcore.moc"
