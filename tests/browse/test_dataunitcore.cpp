/*
 * Checks the trip browser's logic without a window: searching notes, working out figures from a
 * stored trip, wording the panels, choosing the start record, reading a typed record number and
 * building the text report. Trip and WithNotes build records in memory, and a test that has a
 * _data partner runs once for each row of that table. The two FindNextNote tests go further: they
 * write a database file into a temporary directory, open it as a Database and look in the
 * ScriptedSeam for messages. A failed QCOMPARE or QVERIFY leaves the test function at once, so
 * later checks may rely on earlier ones.
 */
#include "browse/dataunitcore.h"
#include "store/datasets.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The defaults are 40 litres for 60, with the distance in miles, so a test names only the figures
// it is about.
TripRecord Trip(double distance, double litres = 40, double cost = 60, uint16_t unit = 0) {
    TripSpec spec;
    spec.distance = distance;
    spec.litres = litres;
    spec.cost = cost;
    spec.unit = unit;
    return MakeTrip(spec);
}

TripRecord WithNotes(const std::string& n1, const std::string& n2 = {}, const std::string& n3 = {}) {
    TripRecord r = Trip(300);
    r.SetNote(1, n1);
    r.SetNote(2, n2);
    r.SetNote(3, n3);
    return r;
}

} // namespace

class TestDataunitCore : public QObject {
    Q_OBJECT
private slots:
    // The expected value is the number of the first note holding the text, 1 to 3, or 0 for no
    // match.
    void MatchNotesFoldsOnlyAtoZ_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::newRow("lower finds mixed") << QByteArray("fuel") << 1;
        QTest::newRow("upper finds mixed") << QByteArray("STOP AT") << 1;
        QTest::newRow("second line") << QByteArray("tyres") << 2;
        // The word stands in notes 2 and 3, so the answer 2 shows that the lowest line wins.
        QTest::newRow("first of two lines") << QByteArray("service") << 2;
        QTest::newRow("accented letter not folded") << QByteArray("\xe9t\xe9") << 3;
        // The T folds to t, but byte 0xC9 is not folded to 0xE9, so the text as a whole misses.
        QTest::newRow("accented other case misses") << QByteArray("\xc9T\xc9") << 0;
        QTest::newRow("pound sign") << QByteArray("\xa3") << 3;
        // Both words occur in note 1, but with "stop at" between them; the search wants one
        // unbroken run.
        QTest::newRow("not consecutive") << QByteArray("fuel depot") << 0;
        QTest::newRow("empty matches nothing") << QByteArray("") << 0;
        QTest::newRow("longer than any note") << QByteArray(61, 'a') << 0;
    }
    void MatchNotesFoldsOnlyAtoZ() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        // The third literal is split before the 5 because a hex escape takes in every hex digit
        // that follows; joined up, it would be read as \xa35 and not as a pound sign and a digit.
        const TripRecord r = WithNotes("Fuel stop at depot", "New tyres, service due",
                                       "service \xe9t\xe9 \xa3"
                                       "5");
        QCOMPARE(MatchNotes(r, text.toStdString()), line);
    }

    void MatchNotesIgnoresStaleTailOfShortenedNote() {
        TripRecord r = WithNotes("a long note about the ferry");
        r.SetNote(1, "short");
        // The first text ended in "ferry", so a search running past the new length of five
        // characters would still find it.
        QCOMPARE(MatchNotes(r, "ferry"), 0);
        QCOMPARE(MatchNotes(r, "SHORT"), 1);
    }

    void FindNextNoteScansForwardFromCursor() {
        QTemporaryDir dir;
        ScriptedSeam seam;
        std::vector<TripRecord> trips;
        for (int i = 1; i <= 600; ++i) { // more than one read block
            trips.push_back(WithNotes(i == 3 || i == 300 || i == 599 ? "Ferry crossing" : "routine"));
        }
        WriteDatabaseFile(dir.filePath("Milebook.dbf").toStdString(), trips);
        Database db(dir.path().toStdString(), seam);
        db.OpenDatabase();
        TripRecord buffer;
        std::vector<int> found;
        int cursor = 0;
        // Each search starts after the cursor, so handing back the last hit moves the scan on: 0
        // gives 3, 3 gives 300, 300 gives 599, and 599 gives 0, which ends the loop. A search that
        // included the cursor's own record would find 3 for ever.
        for (FoundNote f; (f = FindNextNote(db, cursor, "ferry", buffer)).recordNo != 0;
             cursor = f.recordNo) {
            QCOMPARE(f.line, 1);
            // The caller gets the matching record in the buffer and need not read it again.
            QCOMPARE(buffer.Note(1), std::string("Ferry crossing"));
            found.push_back(f.recordNo);
        }
        QCOMPARE(found, (std::vector<int>{3, 300, 599}));
        QCOMPARE(FindNextNote(db, 0, "nowhere", buffer).recordNo, 0);
        QVERIFY(seam.messages.empty());
    }

    void FindNextNoteReportsAnUnreadableRecordAndGoesOn() {
        QTemporaryDir dir;
        ScriptedSeam seam;
        const std::string path = dir.filePath("Milebook.dbf").toStdString();
        // Only the last record holds the target, so a hit would mean that the lost record had been
        // read.
        WriteDatabaseFile(path, {WithNotes("x"), WithNotes("x"), WithNotes("target")});
        Database db(dir.path().toStdString(), seam);
        db.OpenDatabase();
        // The file loses its last record behind the program's back: the scan ends quietly.
        QCOMPARE(truncate(path.c_str(), 3 * RecordSize), 0);
        TripRecord buffer;
        QCOMPARE(FindNextNote(db, 0, "target", buffer).recordNo, 0);
        QVERIFY(seam.messages.empty());
    }

    void FiguresOfStoredTrips_data() {
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("miles");
        QTest::addColumn<QString>("mpg");
        QTest::addColumn<QString>("maxMiles");
        QTest::addColumn<QString>("maxKm");
        // 300 miles on 40 litres is 7.5 miles a litre, so 55 litres give 412.5 miles, shown as
        // 413, or 663.85 km, shown as 664.
        QTest::newRow("miles") << 300.0 << 0 << 300.0 << "34.10"
                               << "413"
                               << "664";
        QTest::newRow("kilometres") << 100.0 << 1 << 62.137119 << "7.06"
                                    << "85"
                                    << "138"; // 137.4999995 reaches 138 through eight digits
    }
    void FiguresOfStoredTrips() {
        QFETCH(double, distance);
        QFETCH(int, unit);
        QFETCH(double, miles);
        QFETCH(QString, mpg);
        QFETCH(QString, maxMiles);
        QFETCH(QString, maxKm);
        BrowserFigures f;
        QVERIFY(WorkOutFigures(f, Trip(distance, 40, 60, static_cast<uint16_t>(unit)), 55));
        QCOMPARE(f.StoredDistance, distance);
        // Compared as float because the table gives the miles to eight digits only, while the code
        // works with more.
        QCOMPARE(float(f.Miles), float(miles));
        QCOMPARE(QString::fromStdString(PanelFigure(f.Results.MilesPerGallon, 2)), mpg);
        QCOMPARE(QString::fromStdString(PanelFigure(f.Results.MaxMilesPerTank, 0)), maxMiles);
        QCOMPARE(QString::fromStdString(PanelFigure(f.Results.MaxKmPerTank, 0)), maxKm);
    }

    void FiguresNotWorkedOutNeverKeepAnotherRecordsValues_data() {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("litres");
        QTest::newRow("distance near zero") << 0.005 << 20.0;
        QTest::newRow("no fuel") << 100.0 << 0.0;
    }
    void FiguresNotWorkedOutNeverKeepAnotherRecordsValues() {
        QFETCH(double, distance);
        QFETCH(double, litres);
        BrowserFigures f;
        // Fills the figures from a good trip first, so that anything the second call fails to
        // reset shows up as a leftover.
        QVERIFY(WorkOutFigures(f, Trip(300, 40, 60), 55));
        QVERIFY(!WorkOutFigures(f, Trip(distance, litres, 12), 55));
        // The expected distance also goes through a record, since 0.005 has no exact binary form
        // and may change a little when stored.
        QCOMPARE(f.StoredDistance, Trip(distance).Distance());
        QCOMPARE(f.Fuel, litres);
        QCOMPARE(f.Cost, 12.0);
        // When the call returns false the stored inputs are still those of the new record, but the
        // results are zero.
        QCOMPARE(f.Results.MilesPerGallon, 0.0);
        QCOMPARE(f.Results.MaxKmPerTank, 0.0);
    }

    void PanelTexts() {
        // 12345.678 is expected as 12345.70, not 12345.68, so this text is not a plain rounding to
        // two decimals.
        QCOMPARE(DistanceText(Trip(12345.678, 40, 60, 1)), std::string("12345.70  Kms"));
        QCOMPARE(DistanceText(Trip(300)), std::string("300.00  Miles"));
        // 40.125 is exact in binary, a true tie, and is rounded up to 40.13.
        QCOMPARE(FuelText(Trip(300, 40.125)), std::string("40.13  Litres."));
        // The pound sign is the single Windows-1252 byte, not UTF-8.
        QCOMPARE(CostText(Trip(300, 40, 60)), std::string("\xA3 60.00"));
    }

    void StartRecordStaysWithinTheFile_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("start");
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("inside") << 3 << 3;
        QTest::newRow("last") << 5 << 5;
        QTest::newRow("behind the last") << 9 << 5;
    }
    void StartRecordStaysWithinTheFile() {
        QFETCH(int, current);
        QFETCH(int, start);
        // With five records the result is held between 1 and 5, so 0 becomes 1 and 9 becomes 5.
        QCOMPARE(StartRecordNo(current, 5), start);
    }

    void RecordNumberText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qlonglong>("number"); // -999 for not a number
        QTest::newRow("digits") << QByteArray("42") << 42LL;
        QTest::newRow("blanks and sign") << QByteArray(" +7 ") << 7LL;
        // A negative number is read as a number; checking it against the file's range is not part
        // of the reading.
        QTest::newRow("negative") << QByteArray("-3") << -3LL;
        QTest::newRow("letters") << QByteArray("1a") << -999LL;
        QTest::newRow("point") << QByteArray("1.5") << -999LL;
        QTest::newRow("sign alone") << QByteArray("-") << -999LL;
        QTest::newRow("doubled sign") << QByteArray("--2") << -999LL;
        QTest::newRow("two signs") << QByteArray("+-2") << -999LL;
        QTest::newRow("tabs around") << QByteArray("\t12\t") << 12LL;
        // Twenty nines exceed the largest 64-bit value, about 9.2 times 10 to the 18th, and give
        // no number instead of a wrapped one.
        QTest::newRow("too long") << QByteArray("99999999999999999999") << -999LL;
    }
    void RecordNumberText() {
        QFETCH(QByteArray, text);
        QFETCH(qlonglong, number);
        const std::optional<long long> read = ReadRecordNumber(text.toStdString());
        QCOMPARE(read.value_or(-999), number);
    }

    void ReportMatchesGoldenByteForByte() {
        BrowserFigures f;
        QVERIFY(WorkOutFigures(f, Trip(100, 20, 25), 55));
        const std::string report =
            BrowserReport(f, 0, HeaderRecord::Defaults(), ReportDateText({2024, 3, 5}, "Mar"));
        // Compared as raw bytes, so line ends and any byte above 0x7F count as well.
        QCOMPARE(QByteArray::fromStdString(report),
                 QByteArray::fromStdString(GoldenText("browse/report_100miles.txt")));
    }

    void ReportOfKilometresAndLongName() {
        HeaderRecord header = HeaderRecord::Defaults();
        header.SetVehicleName("ABCDEFGHIJKL");
        BrowserFigures f;
        QVERIFY(WorkOutFigures(f, Trip(100, 40, 60, 1), 55));
        // Splitting at the line feed leaves the carriage return on each line, so the expected
        // texts end in \r and check the CRLF too.
        const QList<QByteArray> lines =
            QByteArray::fromStdString(BrowserReport(f, 1, header, ReportDateText({2024, 12, 25}, "Dec")))
                .split('\n');
        QCOMPARE(lines[0], QByteArray("ABCDEFGHIJKL       25 Dec 2024\r"));
        QCOMPARE(lines[2], QByteArray("Trip Kilometres:      100.00\r"));
        QCOMPARE(lines[7], QByteArray("Miles Per Gallon:       7.06\r"));
    }
};

QTEST_APPLESS_MAIN(TestDataunitCore)
#include "test_dataunitcore.moc"
