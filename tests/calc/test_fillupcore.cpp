#include "calc/fillupcore.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "support/faultyfileio.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

namespace {

const DateStyle German = DateStyleOf("dd.MM.yy");

// A log in a folder of its own, opened, with Apply and Add as the main window runs them.
struct Log {
    explicit Log(const std::vector<TripRecord>& trips = {MakeTrip({})}) {
        WriteDatabaseFile(Path(DatabaseFileName), trips);
        db = std::make_unique<Database>(dir.path().toStdString(), seam);
        db->OpenDatabase();
    }
    std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    // Apply, then Add; the end of Add (NotStored when Apply did not complete).
    AddEnd Add(const std::string& first, const std::string& fuel, const std::string& cost,
               FillUpKind kind = {}, bool odometer = false, int unit = 0) {
        CalcEntry entry{first, fuel, cost, unit, 0, odometer};
        bool readingOnly = false;
        const ApplyOutcome out = ApplyFromReading(entry, working, *db, seam, readingOnly);
        if (!out.complete && !readingOnly) {
            return {};
        }
        return AddFillUp(working, entry, kind, *db, seam, German);
    }
    FillUpState State() {
        FillUpStateFile file;
        FillUpState now;
        std::string problem;
        if (!CurrentFillUpState(*db, file, now, problem)) {
            qWarning("%s", problem.c_str());
        }
        return now;
    }
    TripRecord Record(int n) {
        TripRecord r;
        db->ReadRecord(n, r);
        return r;
    }

    QTemporaryDir dir;
    ScriptedSeam seam;
    std::unique_ptr<Database> db;
    CalcWorking working;
};

} // namespace

class TestFillUpCore : public QObject {
    Q_OBJECT

private slots:
    // A partial fill-up is held beside the log, not stored; the next full one takes it in and says so.
    void PartialIsHeldThenMerged() {
        Log log;
        const AddEnd held = log.Add("120", "30", "45", {.partial = true});
        QCOMPARE(held.kind, AddEnd::Kind::Held);
        QCOMPARE(log.db->LastRecordNumber(), 1);
        QCOMPARE(log.State().partial.count, 1);
        QVERIFY(log.seam.Texts().back() == "Do you want to HOLD this partial fill-up.");
        const AddEnd stored = log.Add("300", "40", "60", {.date = PackDate(2024, 3, 4)});
        QCOMPARE(stored.kind, AddEnd::Kind::Stored);
        QCOMPARE(stored.record, 2);
        QCOMPARE(stored.line,
                 std::string("Stored as record 2, 04.03.2024, the held partial fill-up merged into it"));
        const TripRecord r = log.Record(2);
        QCOMPARE(r.Distance(), 420.0);
        QCOMPARE(r.FuelLitres(), 70.0);
        QCOMPARE(r.FuelCost(), 105.0);
        QCOMPARE(r.EntryDate(), PackDate(2024, 3, 4));
        QCOMPARE(r.AmendDate(), PackDate(2024, 3, 5)); // today
        QCOMPARE(r.FillMarks(), TripRecord::MergedPartialMark);
        QCOMPARE(log.State().partial.count, 0);
        // The state beside the log is for the log with the record: without it, the partial is still held.
        FillUpStateFile file;
        std::string problem;
        QCOMPARE(LoadFillUpState(PosixFileIo(), log.Path(FillUpStateFileName), file, problem),
                 StateLoad::Read);
        QCOMPARE(file.For(2).partial.count, 1);
        QCOMPARE(file.For(3).partial.count, 0);
    }

    // Taken back, a held partial is gone and the odometer count goes back to before it.
    void PartialTakenBack() {
        Log log;
        QCOMPARE(log.Add("20000", "1", "1", {}, true).kind, AddEnd::Kind::ReadingKept);
        QCOMPARE(log.Add("20150", "20", "30", {.partial = true}, true).kind, AddEnd::Kind::Held);
        QCOMPARE(log.State().odometer.reading, 20150.0);
        QCOMPARE(QString::fromStdString(HeldText(log.State().partial)),
                 QString("1 partial fill-up held: 150.00 miles, 20.00 litres"));
        QCOMPARE(TakeBackPartial(*log.db), std::string());
        QCOMPARE(log.State().partial.count, 0);
        QCOMPARE(log.State().odometer.reading, 20000.0);
        QCOMPARE(TakeBackPartial(*log.db), std::string("no partial fill-up is held"));
        QCOMPARE(log.Add("20300", "40", "60", {}, true).kind, AddEnd::Kind::Stored);
        QCOMPARE(log.Record(2).Distance(), 300.0);
        QCOMPARE(log.Record(2).FillMarks(), uint16_t(0));

        // The count started again (a new odometer) while partials were held: taking them back goes back
        // to the new start, less the one held since; the held distance is not taken off the new count.
        QCOMPARE(log.Add("20400", "20", "30", {.partial = true}, true).kind, AddEnd::Kind::Held);
        QCOMPARE(log.Add("50", "1", "1", {}, true).kind, AddEnd::Kind::ReadingKept);
        QCOMPARE(log.Add("90", "5", "8", {.partial = true}, true).kind, AddEnd::Kind::Held);
        QCOMPARE(log.State().partial.count, 2);
        QCOMPARE(TakeBackPartial(*log.db), std::string());
        QCOMPARE(log.State().odometer.reading, 50.0);
        // A partial held in kilometres after a reading in miles goes back to the reading in miles.
        QCOMPARE(log.Add("150", "10", "15", {.partial = true}, false, 1).kind, AddEnd::Kind::Held);
        QCOMPARE(TakeBackPartial(*log.db), std::string());
        QCOMPARE(log.State().odometer, (OdometerReading{true, 50, 0}));
    }

    // The trip from the readings: a first reading starts the count, a lower one is asked about, the same
    // one is no trip, one in another unit is converted; a trip typed meanwhile moves the count on.
    void OdometerReadings() {
        Log log;
        QCOMPARE(log.Add("12000", "40", "60", {}, true).kind, AddEnd::Kind::ReadingKept);
        QCOMPARE(log.seam.Texts().front(),
                 std::string("The first odometer reading only starts the count: Add keeps it."));
        QCOMPARE(log.db->LastRecordNumber(), 1);
        QCOMPARE(log.Add("12300", "40", "60", {}, true).kind, AddEnd::Kind::Stored);
        QCOMPARE(log.Record(2).Distance(), 300.0);
        QCOMPARE(log.Add("12300", "40", "60", {}, true).kind, AddEnd::Kind::NotStored);
        QCOMPARE(log.seam.Texts().back(), std::string("No Trip Distance Entered."));
        // A trip typed as a trip counts on from the reading.
        QCOMPARE(log.Add("100", "10", "15").kind, AddEnd::Kind::Stored);
        QCOMPARE(log.State().odometer.reading, 12400.0);
        // Lower: No changes nothing.
        log.seam.Clear();
        log.seam.answers = {"No"};
        QCOMPARE(log.Add("11900", "40", "60", {}, true).kind, AddEnd::Kind::NotStored);
        QCOMPARE(
            log.seam.Texts().back(),
            std::string("The odometer reading 11900.00 is lower than the last one, 12400.00. Do you want "
                        "to count the next trip from 11900.00."));
        QCOMPARE(log.State().odometer.reading, 12400.0);
        // Yes starts the count again, storing nothing.
        QCOMPARE(log.Add("11900", "40", "60", {}, true).kind, AddEnd::Kind::ReadingKept);
        QCOMPARE(log.State().odometer.reading, 11900.0);
        QCOMPARE(log.db->LastRecordNumber(), 3);
        // Kilometres after miles: the last reading is taken in kilometres.
        QCOMPARE(log.Add("19630", "40", "60", {}, true, 1).kind, AddEnd::Kind::Stored);
        QCOMPARE(PlainFixed(8, 2, log.Record(4).Distance(), "."), std::string("478.81"));
        QCOMPARE(log.Record(4).DistUnit(), uint16_t(1));
    }

    // A fill-up after a missed one is stored as a fill-up (not invalid) carrying the mark; a partial that
    // follows one passes the mark to the record it is merged into.
    void MissedFillUpIsMarked() {
        Log log;
        QCOMPARE(log.Add("500", "30", "45", {.missed = true}).kind, AddEnd::Kind::Stored);
        QCOMPARE(log.Record(2).InvalidFlag(), uint16_t(0));
        QCOMPARE(log.Record(2).FillMarks(), TripRecord::AfterMissedMark);
        QVERIFY(log.Add("100", "10", "15", {.partial = true, .missed = true}).kind == AddEnd::Kind::Held);
        const AddEnd merged = log.Add("200", "20", "30");
        QVERIFY(merged.line.ends_with("; its economy is left out of the averages"));
        QCOMPARE(log.Record(3).FillMarks(),
                 uint16_t(TripRecord::AfterMissedMark | TripRecord::MergedPartialMark));
    }

    // A date the user may not have meant is asked about; today's date and one near the log's are not.
    void DoubtfulDates_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("doubt"); // "" for none; the log holds 5 March 2024, today is 5 March 2024
        QTest::newRow("today") << 2024 << 3 << 5 << "";
        QTest::newRow("tomorrow") << 2024 << 3 << 6 << "The date 06.03.2024 is in the future.";
        QTest::newRow("366 days before") << 2023 << 3 << 5 << "";
        QTest::newRow("367 days before")
            << 2023 << 3 << 4
            << "The date 04.03.2023 is more than a year from the log's other fill-ups (05.03.2024 "
               "to 05.03.2024).";
    }
    void DoubtfulDates() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, doubt);
        Log log;
        log.seam.answers = {"No"};
        const AddEnd end = log.Add("300", "41", "60", {.date = PackDate(year, month, day)});
        if (doubt.isEmpty()) {
            QCOMPARE(log.seam.Texts().front(), std::string("Do you want to ADD this record."));
        } else {
            QCOMPARE(QString::fromStdString(log.seam.Texts().front()),
                     doubt + " Do you want to ADD the fill-up under it.");
        }
        QCOMPARE(end.kind, AddEnd::Kind::NotStored);
        QCOMPARE(log.db->LastRecordNumber(), 1);
        // Where nobody can be asked, it is refused.
        Log quiet;
        FillUpKind kind{.date = PackDate(year, month, day), .refuseDoubts = true};
        QCOMPARE(quiet.Add("300", "41", "60", kind).kind,
                 doubt.isEmpty() ? AddEnd::Kind::Stored : AddEnd::Kind::NotStored);
    }

    // A second Add of the same figures on the same date asks first.
    void SameFillUpTwiceIsAsked() {
        Log log;
        QCOMPARE(log.Add("300", "40", "60").kind, AddEnd::Kind::Stored); // answered Yes
        QCOMPARE(log.seam.Texts().back(),
                 std::string("Record 1 holds the same fill-up on 05.03.2024. Do you want to ADD it again."));
        log.seam.Clear();
        log.seam.answers = {"Yes", "No"};
        QCOMPARE(log.Add("300", "40", "60").kind, AddEnd::Kind::NotStored);
        QCOMPARE(log.db->LastRecordNumber(), 2);
    }

    // The state file is written before the record: when it cannot be written nothing is stored, and when
    // the record then fails the state stays as it was for the log as it is.
    void FailuresLeaveBothAsTheyWere() {
        FaultyFileIo io;
        Log log;
        QCOMPARE(log.Add("120", "30", "45", {.partial = true}).kind, AddEnd::Kind::Held);
        const std::string heldBefore = ReadFileBytes(log.Path(FillUpStateFileName));
        log.db->SetFileIo(&io);
        io.FailAt("write", 1, ENOSPC);
        QCOMPARE(log.Add("300", "40", "60").kind, AddEnd::Kind::NotStored);
        QVERIFY2(log.seam.Texts().back().starts_with("The fill-up has not been stored: cannot write"),
                 log.seam.Texts().back().c_str());
        QVERIFY(log.seam.Texts().back().ends_with("; nothing has been changed"));
        QCOMPARE(log.db->LastRecordNumber(), 1);
        QCOMPARE(ReadFileBytes(log.Path(FillUpStateFileName)), heldBefore);

        io.FailAt("pwrite", 1, ENOSPC);
        QCOMPARE(log.Add("300", "40", "60").kind, AddEnd::Kind::NotStored);
        QCOMPARE(log.db->LastRecordNumber(), 1);
        QCOMPARE(log.State().partial.count, 1); // still held: the record never reached the log
        log.db->SetFileIo(nullptr);
    }

    // A state file that does not read back is reported and never written over.
    void DamagedStateIsLeftAlone() {
        Log log;
        WriteFileBytes(log.Path(FillUpStateFileName), "Milebook held fill-up 1\nat x\nbefore\nafter\n");
        QCOMPARE(log.Add("300", "40", "60").kind, AddEnd::Kind::NotStored);
        QVERIFY2(log.seam.Texts().back().find(
                     "is damaged (line 2 is not a record count); nothing was stored") != std::string::npos,
                 log.seam.Texts().back().c_str());
        QCOMPARE(ReadFileBytes(log.Path(FillUpStateFileName)),
                 std::string("Milebook held fill-up 1\nat x\nbefore\nafter\n"));
        QCOMPARE(log.db->LastRecordNumber(), 1);
    }

    // A restore, a rebuild or a merge leaves the file beside the log as it was. A partial held for a log
    // of another count stays held and is said; the next full fill-up asks before it takes it in.
    void PartialHeldForAnotherLog() {
        Log log;
        QCOMPARE(log.Add("120", "30", "45", {.partial = true}).kind, AddEnd::Kind::Held);
        FillUpStateFile file;
        std::string problem;
        QCOMPARE(LoadFillUpState(PosixFileIo(), log.Path(FillUpStateFileName), file, problem),
                 StateLoad::Read);
        QCOMPARE(HeldElsewhereText(file, 2), std::string());
        QCOMPARE(HeldElsewhereText(file, 3), std::string()); // one add on
        // Restored from a copy of three fill-ups: the state is for a log of one.
        log.db->CloseFile();
        WriteDatabaseFile(log.Path(DatabaseFileName), {MakeTrip({}), MakeTrip({}), MakeTrip({})});
        log.db->OpenDatabase();
        QCOMPARE(HeldElsewhereText(file, log.db->Header.RecordCount()),
                 std::string("held while the log had 1 record; it has 3 now"));
        QCOMPARE(HeldElsewhereText(FillUpStateFile::Only({}, 2), 4), std::string()); // nothing held

        log.seam.Clear();
        log.seam.answers = {"No"};
        QCOMPARE(log.Add("300", "40", "60").kind, AddEnd::Kind::NotStored);
        QCOMPARE(log.seam.Texts().back(),
                 std::string("The partial fill-up of 120.00 miles, 30.00 litres was held while the log had 1 "
                             "record; it has 3 now. Do you want to MERGE it into this fill-up."));
        QCOMPARE(log.db->LastRecordNumber(), 3);
        QCOMPARE(log.State().partial.count, 1);
        // Where nobody can be asked, nothing is stored.
        QCOMPARE(log.Add("300", "40", "60", {.refuseDoubts = true}).kind, AddEnd::Kind::NotStored);
        QCOMPARE(log.db->LastRecordNumber(), 3);
        const AddEnd merged = log.Add("300", "40", "60");
        QCOMPARE(merged.kind, AddEnd::Kind::Stored);
        QCOMPARE(log.Record(4).Distance(), 420.0);
        QCOMPARE(log.State().partial.count, 0);
    }

    // The file reads back as written, with the count's start and without it (as older files hold it);
    // a start cut short is damage.
    void StateFileReadsBack() {
        FillUpState held;
        held.partial = {2, 150, 0, 20, 30, PackDate(2024, 3, 5), true, {true, 12000.5, 1}};
        held.odometer = {true, 12150.5, 1};
        const FillUpStateFile written{4, {}, held};
        FillUpStateFile read;
        std::string error;
        QVERIFY(ParseFillUpState(FillUpStateText(written), read, error));
        QVERIFY(read.before == written.before && read.after == written.after && read.atCount == 4);

        std::string text = FillUpStateText(written);
        const size_t start = text.find(" start=");
        std::string older = text;
        older.erase(start, older.find('\n', start) - start);
        QVERIFY2(ParseFillUpState(older, read, error), error.c_str());
        QVERIFY(!read.after.partial.start.known);
        QCOMPARE(read.after.partial.count, 2);

        std::string cut = text;
        cut.erase(cut.find(" startunit="), 12);
        QVERIFY(!ParseFillUpState(cut, read, error));
        QCOMPARE(error, std::string("line 4 is not as Milebook writes it"));
    }
};

QTEST_APPLESS_MAIN(TestFillUpCore)
#include "test_fillupcore.moc"
