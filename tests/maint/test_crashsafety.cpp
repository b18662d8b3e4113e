// Backup, restore, rebuild and the import are killed (SIGKILL) at many moments; after every kill Milebook.dbf
// must open and hold, complete, the records from before or those from after the operation.
#include "maintfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int DatabaseTrips = 600; // more than one chunk of the copies
constexpr int BackupTrips = 300;
constexpr int ImportRows = 300;

struct Scenario {
    std::vector<std::string> database; // the database's notes before
    std::vector<std::string> backup;   // the backup's notes before
    std::vector<std::string> after;    // the database's notes after the rebuild
    std::vector<std::string> imported; // the database's notes after the import
};

// Dates running backwards with many repeats, every seventh record garbage; a backup of other records.
Scenario Prepare(const MaintFolder& f) {
    std::vector<int> days;
    std::vector<int> garbage;
    for (int i = 0; i < DatabaseTrips; ++i) {
        // Integer division takes the days from 31 down to 1: i = 0 to 19 give 31, i = 20 gives 30
        // and i = 599 gives 31 - 30 = 1. Each day is shared by 19 or 20 records, so the order
        // among equal dates is tested too.
        days.push_back(31 - (i * 31 / DatabaseTrips));
        if (i % 7 == 3) {
            // Record numbers start at 1 because record 0 is the header, so i = 3 marks record 4 as
            // garbage, then 11, 18 and so on.
            garbage.push_back(i + 1);
        }
    }
    f.Write("Milebook.dbf", MaintFolder::Trips(days, garbage));
    std::vector<TripRecord> backup = MaintFolder::Trips(std::vector<int>(BackupTrips, 9));
    for (size_t i = 0; i < backup.size(); ++i) {
        // The "b" notes cannot be mistaken for the "r" notes of the database, so a comparison of
        // notes tells which file the records came from.
        backup[i].SetNote(1, "b" + std::to_string(i + 1));
    }
    f.Write("Milebook.Bak", backup);

    Scenario s;
    // Both lists are read back with the same call that CheckFolder uses after the kill, so the
    // garbage records are compared in the form in which it returns them.
    s.database = f.Notes("Milebook.dbf");
    s.backup = f.Notes("Milebook.Bak");
    // Fill-ups of April, none equal to a stored one, each named by its note.
    std::string csv = "Date,Miles,Litres,Cost,Note\r\n";
    s.imported = s.database;
    // The day 1 + i % 9 stays within 1 to 9 and fits behind the fixed "0"; row 300 becomes
    // 2024-04-04 with 400 miles and the note i300. The expected list has the rows behind all
    // stored records, in file order.
    for (int i = 1; i <= ImportRows; ++i) {
        csv += "2024-04-0" + std::to_string(1 + i % 9) + "," + std::to_string(100 + i) + ",30,45,i" +
               std::to_string(i) + "\r\n";
        s.imported.push_back("i" + std::to_string(i));
    }
    WriteFileBytes(f.Path("import.csv"), csv);
    // Builds the expected rebuild result as a stable sort by day: the outer loop takes the days
    // upwards, the inner one keeps the stored order among equal days, and garbage is left out. The
    // first note is r582, the first record of day 1.
    for (int day = 1; day <= 31; ++day) {
        for (int i = 0; i < DatabaseTrips; ++i) {
            if (days[i] == day && std::find(garbage.begin(), garbage.end(), i + 1) == garbage.end()) {
                s.after.push_back("r" + std::to_string(i + 1));
            }
        }
    }
    return s;
}

// Runs the helper in a child process and returns without waiting, so the caller must collect the
// child with waitpid. A stopAtStep of 0 means an undisturbed run; the variable is then removed in
// case the test itself inherited one.
pid_t Start(const MaintFolder& f, const QString& operation, long stopAtStep) {
    const std::string folder = f.dir.path().toStdString();
    const std::string op = operation.toStdString();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (stopAtStep > 0) {
            ::setenv("MILEBOOK_STOP_AT_STEP", std::to_string(stopAtStep).c_str(), 1);
        } else {
            ::unsetenv("MILEBOOK_STOP_AT_STEP");
        }
        ::execl(MAINT_CRASH_HELPER, MAINT_CRASH_HELPER, folder.c_str(), op.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// What a killed (or finished) run left behind.
void CheckFolder(const MaintFolder& f, const QString& operation, const Scenario& s, bool finished) {
    // The open comes first: it finishes a change that was killed after its commit point.
    ScriptedSeam seam;
    {
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        QVERIFY(db.IsOpen());
        const std::string bytes = ReadFileBytes(f.Path("Milebook.dbf"));
        QVERIFY(!bytes.empty());
        QCOMPARE(bytes.size() % RecordSize, size_t(0));
        QCOMPARE(static_cast<size_t>(db.LastRecordNumber()), bytes.size() / RecordSize - 1);
    }
    QVERIFY(!QFile::exists(QString::fromStdString(f.Path("Milebook.Intent"))));
    QCOMPARE(seam.prompts, 0);
    QVERIFY(seam.messages.empty());

    const std::vector<std::string> notes = f.Notes("Milebook.dbf");
    const std::vector<std::string>& after = operation == "restore"   ? s.backup
                                            : operation == "rebuild" ? s.after
                                            : operation == "import"  ? s.imported
                                                                     : s.database;
    if (finished) {
        QCOMPARE(notes, after);
    } else {
        QVERIFY(notes == s.database || notes == after);
    }
    // Backup and restore keep the database as it was before as a dated copy: complete once it has its name.
    const QStringList copies =
        QDir(QString::fromStdString(f.Path("Backups"))).entryList({"Milebook-*.dbf"}, QDir::Files);
    QVERIFY(copies.size() <= 1);
    for (const QString& copy : copies) {
        QCOMPARE(f.Notes("Backups/" + copy.toStdString()), s.database);
    }
    if (finished && operation != "rebuild" && operation != "import") {
        QCOMPARE(copies.size(), 1);
    }
    if (operation == "backup") {
        const std::vector<std::string> backup = f.Notes("Milebook.Bak");
        QVERIFY(backup == s.backup || backup == s.database);
        if (finished) {
            QCOMPARE(backup, s.database);
        }
    }
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void KilledAtEveryStep_data();
    void KilledAtEveryStep();
    void KilledAfterVaryingDelays_data();
    void KilledAfterVaryingDelays();
};

void TestCrashSafety::KilledAtEveryStep_data() {
    QTest::addColumn<QString>("operation");
    for (const char* operation : {"backup", "restore", "rebuild", "import"}) {
        QTest::newRow(operation) << operation;
    }
}

// Stops the helper at step 1, then 2 and so on, each time in a fresh folder, and kills it there.
// The first number beyond the operation's last step lets the helper run to its end, which ends the
// loop.
void TestCrashSafety::KilledAtEveryStep() {
    QFETCH(QString, operation);
    int kills = 0;
    for (long step = 1;; ++step) {
        QVERIFY2(step < 100, "the helper never finished");
        MaintFolder f;
        const Scenario s = Prepare(f);
        const pid_t pid = Start(f, operation, step);
        int status = 0;
        // WUNTRACED makes waitpid return for a stopped child as well; without it the test would
        // hang on a helper that waits at its step.
        QCOMPARE(::waitpid(pid, &status, WUNTRACED), pid);
        if (WIFSTOPPED(status)) {
            ::kill(pid, SIGKILL);
            // The second wait collects the killed child, so nothing can still be writing when the
            // folder is checked.
            QCOMPARE(::waitpid(pid, &status, 0), pid);
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            ++kills;
            CheckFolder(f, operation, s, false);
            if (QTest::currentTestFailed()) {
                qWarning("killed before step %ld", step);
                return;
            }
            continue;
        }
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        CheckFolder(f, operation, s, true);
        break;
    }
    // Guards against a run that proves nothing: if the helper ignored the step variable, it would
    // finish at once with kills still at 0.
    QVERIFY(kills >= 10);
}

void TestCrashSafety::KilledAfterVaryingDelays_data() {
    KilledAtEveryStep_data();
}

void TestCrashSafety::KilledAfterVaryingDelays() {
    QFETCH(QString, operation);
    // One undisturbed run gives the span over which the kills are spread.
    qint64 span = 0;
    {
        MaintFolder f;
        const Scenario s = Prepare(f);
        QElapsedTimer timer;
        timer.start();
        const pid_t pid = Start(f, operation, 0);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        // Nanoseconds become microseconds, the unit that usleep takes.
        span = timer.nsecsElapsed() / 1000;
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        CheckFolder(f, operation, s, true);
    }
    // The delays run from 0 to 29/30 of the span; a span of 60000 us gives kills at 0, 2000, 4000
    // and up to 58000 us.
    constexpr int Kills = 30;
    for (int i = 0; i < Kills; ++i) {
        MaintFolder f;
        const Scenario s = Prepare(f);
        const pid_t pid = Start(f, operation, 0);
        ::usleep(static_cast<useconds_t>(span * i / Kills));
        ::kill(pid, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        // The helper may be done before the signal arrives. Its exit status then still waits to be
        // collected, WIFEXITED is true, and the folder must pass the stricter check for a finished
        // run.
        CheckFolder(f, operation, s, WIFEXITED(status));
        if (QTest::currentTestFailed()) {
            qWarning("killed after %lld us", static_cast<long long>(span * i / Kills));
            return;
        }
    }
}

QTEST_APPLESS_MAIN(TestCrashSafety)
#include "test_crashsafety.moc"
