// Dated copies: made by every backup, by a restore (of the database it replaces) and at the end of a run
// that changed the database; the newest ten are kept.
#include "maint/backuprestore.h"

#include "import/importcore.h"

#include "maintfixture.h"
#include "support/faultyfileio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace {

// This stands in for the time of day and is shared by every test in the file. init() sets it to
// 14:02:11 on 5 March 2024, and a test that needs later copies moves it forward by hand, so the
// names of new copies can be written out in the checks.
std::time_t clockNow = 0;
// It reads clockNow at the time of the call, so a test that changes clockNow does not have to
// install the clock again.
std::time_t FixedClock() {
    return clockNow;
}

// Turns a local date and time into a time_t with mktime, which counts years from 1900 and months
// from 0: 5 March 2024 goes in as tm_year 124 and tm_mon 2. With tm_isdst at -1 the library works
// out whether summer time applies, so the names come out alike in whatever time zone the tests
// run.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The names hold year, month, day and time in fixed widths, so sorting by name also sorts by time:
// first() is the oldest copy and last() the one with the latest name. Any plain file in Backups is
// listed, whether or not it holds a database, and a folder that is not there gives an empty list.
QStringList DatedCopies(const MaintFolder& f) {
    return QDir(QString::fromStdString(f.Path("Backups"))).entryList(QDir::Files, QDir::Name);
}

// Ten copies from March 2023, each holding one trip whose note names its day.
void TenOldCopies(const MaintFolder& f, int count = 10) {
    // mkpath also succeeds when the folder exists already, and it stands outside the loop, so a
    // count of 0 still leaves an empty Backups behind.
    QVERIFY(QDir().mkpath(QString::fromStdString(f.Path("Backups"))));
    for (int day = 1; day <= count; ++day) {
        std::vector<TripRecord> trips = MaintFolder::Trips({day});
        // PruningKeepsTheTenNewestValid restores the copy of day 1 and looks for "old1" in the
        // log, so this text has to stay in step with that check.
        trips[0].SetNote(1, "old" + std::to_string(day));
        // Day 1 gives Milebook-20230301-120000.dbf, a name several tests spell out. All these
        // dates lie before the clock set by init(), so none of them counts as a copy from the
        // future. The count must stay within the days of March.
        f.Write("Backups/" + DatedCopyName(LocalTime(2023, 3, day, 12, 0, 0)), trips);
    }
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. The tests mostly take one path: write files into a
// MaintFolder, open the Database on it with a ScriptedSeam that records the messages, run one
// operation, close, and then compare the files with what was read beforehand.
class TestDatedCopies : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. Tests move clockNow forward, so without this the
    // rows that follow would find copies under other names than they expect.
    void init() {
        clockNow = LocalTime(2024, 3, 5, 14, 2, 11);
        SetDatedCopyClock(FixedClock);
    }
    // Runs after a failed test too, so FixedClock does not stay installed once a test has ended.
    void cleanup() { SetDatedCopyClock(nullptr); }

    void NamesFollowTheLocalTime() {
        // The single-digit month, day and minute must be padded to two digits (3 becomes 03), or
        // the names would no longer sort by time. The second check puts the largest month, day,
        // hour, minute and second through the same pattern.
        QCOMPARE(DatedCopyName(LocalTime(2024, 3, 5, 14, 2, 11)),
                 std::string("Milebook-20240305-140211.dbf"));
        QCOMPARE(DatedCopyName(LocalTime(2099, 12, 31, 23, 59, 59)),
                 std::string("Milebook-20991231-235959.dbf"));
    }

    // Each backup keeps a copy of the database as it was backed up; two in one second get two names.
    void BackupKeepsADatedCopy() {
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}));
        // Read before the first backup, because a backup writes its date into the log. The first
        // dated copy must match these bytes, not the log as the backup leaves it.
        const std::string before = ReadFileBytes(f.Path("Milebook.dbf"));
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        MaintCounts counts;
        QVERIFY(MakeBackupFile(db, counts));
        // The clock has not moved, so the name for 14:02:11 is taken and this copy gets the next
        // second, 14:02:12. A copy is made at all only because the first backup changed the log,
        // which therefore no longer equals the newest copy.
        QVERIFY(MakeBackupFile(db, counts));
        db.CloseDatabase();
        QCOMPARE(DatedCopies(f),
                 (QStringList{"Milebook-20240305-140211.dbf", "Milebook-20240305-140212.dbf"}));
        QCOMPARE(ReadFileBytes(f.Path("Backups/Milebook-20240305-140211.dbf")), before);
        QCOMPARE(seam.Texts(), (std::vector<std::string>{"Backup File Created.", "Backup File Created."}));
    }

    // A backup that fails after its dated copy was made whole (the intent record cannot be made) leaves
    // Backups/ as it was: no copy, no staged file, no folder of its own.
    void BackupFailingAfterItsCopyLeavesNoCopy_data() {
        // The two rows differ in who made the folder: undoing the failed backup must remove a
        // Backups it made itself, but leave one that was there before.
        QTest::addColumn<bool>("folderBefore");
        QTest::newRow("Backups/ there before") << true;
        QTest::newRow("Backups/ made by the backup") << false;
    }
    void BackupFailingAfterItsCopyLeavesNoCopy() {
        QFETCH(bool, folderBefore);
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}));
        f.Write("Milebook.Bak", MaintFolder::Trips({7}));
        if (folderBefore) {
            // Three copies are well below the limit of ten, so pruning plays no part in this test.
            TenOldCopies(f, 3);
        }
        const std::string backup = ReadFileBytes(f.Path("Milebook.Bak"));
        const std::string database = ReadFileBytes(f.Path("Milebook.dbf"));
        const QStringList copies = DatedCopies(f);
        FaultyFileIo io;
        // The fault is tied to the name of the intent record, so the files opened for the dated
        // copy are not touched by it and the failure comes only once that copy is there to be
        // undone.
        io.FailAt("open", 1, ENOSPC, "Milebook.Intent");
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        // The faulty file layer goes in after the database is opened and comes out before it is
        // closed, so only the backup itself meets the fault.
        db.SetFileIo(&io);
        MaintCounts counts;
        QVERIFY(!MakeBackupFile(db, counts));
        db.SetFileIo(nullptr);
        db.CloseDatabase();
        // Proves that the planned fault was the one that struck. A backup that failed for some
        // other reason would not show that the copy is taken back.
        QCOMPARE(io.injected.size(), size_t(1));
        // The copy was written and flushed before the failure.
        QVERIFY(io.calls["fdatasync"] >= 2);
        QCOMPARE(seam.messages.back().kind, std::string("error"));
        QVERIFY2(seam.messages.back().text.starts_with("Backup failed: cannot create "),
                 seam.messages.back().text.c_str());
        QCOMPARE(QDir(QString::fromStdString(f.Path("Backups"))).exists(), folderBefore);
        if (folderBefore) {
            // Hidden files are listed as well, so a staged file with a leading dot would show up
            // here as an extra name.
            QCOMPARE(QDir(QString::fromStdString(f.Path("Backups"))).entryList(QDir::Files | QDir::Hidden),
                     copies);
        }
        // The database has to be closed by now, because its lock file lies in this folder while it
        // is open. The exact list also shows that no intent record or staged backup was left.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"Milebook.Bak", "Milebook.dbf"}));
        QCOMPARE(ReadFileBytes(f.Path("Milebook.Bak")), backup);
        QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")), database);
    }

    // Only the newest copy stands for the state before: an older one that holds the same bytes does not,
    // and a backup of a log that the newest copy holds already makes no second copy.
    void ANewCopyUnlessTheNewestHoldsTheLog_data() {
        // The rows vary which of two planted copies equals the log. In the second row the 1 March
        // copy equals it but the 4 March one does not, so a third file must appear.
        QTest::addColumn<QString>("older");  // the older copy holds: "log" or "other"
        QTest::addColumn<QString>("newest"); // the newest copy holds: "log" or "other"
        QTest::addColumn<bool>("made");
        QTest::newRow("the newest holds the log") << "other"
                                                  << "log" << false;
        QTest::newRow("only an older one holds the log") << "log"
                                                         << "other" << true;
        QTest::newRow("neither holds it") << "other"
                                          << "other" << true;
    }
    void ANewCopyUnlessTheNewestHoldsTheLog() {
        QFETCH(QString, older);
        QFETCH(QString, newest);
        QFETCH(bool, made);
        MaintFolder f;
        // Backed up today already: a backup changes nothing of the log.
        HeaderRecord header = HeaderRecord::Defaults();
        // This has to be the day that init() sets on the clock. With another date the backup would
        // write the new one into the log, and the comparison with the bytes read before would
        // fail.
        header.SetLastBackupDate(PackDate(2024, 3, 5));
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}), header);
        QVERIFY(QDir().mkpath(QString::fromStdString(f.Path("Backups"))));
        const std::string log = ReadFileBytes(f.Path("Milebook.dbf"));
        // The log is a header and two trips, three records in all. Keeping the first two gives a
        // shorter file cut at a record boundary, which therefore cannot equal the log.
        const std::string other = log.substr(0, 2 * RecordSize);
        const std::string olderName = "Backups/" + DatedCopyName(LocalTime(2024, 3, 1, 12, 0, 0));
        // Both planted copies are dated before the clock's 5 March, since a name later than now
        // would count as the oldest and turn the meaning of the rows round.
        const std::string newestName = "Backups/" + DatedCopyName(LocalTime(2024, 3, 4, 12, 0, 0));
        WriteFileBytes(f.Path(olderName), older == "log" ? log : other);
        WriteFileBytes(f.Path(newestName), newest == "log" ? log : other);
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        MaintCounts counts;
        QVERIFY(MakeBackupFile(db, counts));
        QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")), log);
        QCOMPARE(DatedCopies(f).size(), made ? 3 : 2);
        if (made) {
            QCOMPARE(ReadFileBytes(f.Path("Backups/Milebook-20240305-140211.dbf")), log);
        }
        // The same log backed up again: no second copy of it.
        clockNow += 60;
        // In the row that made a copy, that copy is now the newest and equals the log; in the
        // other row the 4 March copy still does. Another copy would be named for 14:03:11 and
        // raise the count by one.
        QVERIFY(MakeBackupFile(db, counts));
        db.CloseDatabase();
        QCOMPARE(DatedCopies(f).size(), made ? 3 : 2);
    }

    // The tenth copy removes nothing; the eleventh removes the oldest, once it is complete.
    void TheNewestTenAreKept() {
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}));
        // Nine old copies and the one from the first backup make exactly ten, the largest number
        // at which nothing is removed.
        TenOldCopies(f, 9);
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        MaintCounts counts;
        QVERIFY(MakeBackupFile(db, counts));
        QStringList copies = DatedCopies(f);
        QCOMPARE(copies.size(), 10);
        QCOMPARE(copies.first(), QString("Milebook-20230301-120000.dbf"));
        // A minute later the next copy is named for 14:03:11. The first backup changed the log by
        // writing its date, so the second one has something new to keep: eleven copies, of which 1
        // March goes and 2 March becomes the first.
        clockNow += 60;
        QVERIFY(MakeBackupFile(db, counts));
        db.CloseDatabase();
        copies = DatedCopies(f);
        QCOMPARE(copies.size(), 10);
        QCOMPARE(copies.first(), QString("Milebook-20230302-120000.dbf"));
        QCOMPARE(copies.last(), QString("Milebook-20240305-140311.dbf"));
    }

    // Pruning keeps the ten newest valid copies: a copy named later than now counts as older than every
    // other, a file that is no valid copy is neither counted nor removed, and the copy being restored and
    // the copy just made always stay.
    void PruningKeepsTheTenNewestValid_data() {
        QTest::addColumn<int>("past");           // copies of March 2023, day 1, 2, ...
        QTest::addColumn<int>("future");         // copies named in 2030
        QTest::addColumn<int>("junk");           // files with a copy's name that hold no database
        // A row with true needs at least one past copy, because the test restores the copy of 1
        // March by its name.
        QTest::addColumn<bool>("restoreOldest"); // a restore of the oldest past copy, else a backup
        QTest::addColumn<QStringList>("gone");
        const QString old1 = "Milebook-20230301-120000.dbf";
        QTest::newRow("nine: none goes") << 9 << 0 << 0 << false << QStringList{};
        // Ten old copies and the new one make eleven valid ones, one too many, so the copy of 1
        // March goes.
        QTest::newRow("ten: the oldest goes") << 10 << 0 << 0 << false << QStringList{old1};
        QTest::newRow("ten in the future: the earliest of them goes")
            << 0 << 10 << 0 << false << QStringList{"Milebook-20300101-120000.dbf"};
        // Nine past copies, one from 2030 and the new one make eleven. By name the 2030 copy would
        // be the newest, but it counts as the oldest, so it goes and 1 March stays.
        QTest::newRow("nine and one in the future: that one goes")
            << 9 << 1 << 0 << false << QStringList{"Milebook-20300101-120000.dbf"};
        // Nine valid copies and the new one make ten, so nothing goes although thirteen files then
        // lie in the folder. Counting the three junk files would wrongly cost some file its place.
        QTest::newRow("junk is not counted") << 9 << 0 << 3 << false << QStringList{};
        QTest::newRow("junk is not counted, ten valid") << 10 << 0 << 3 << false << QStringList{old1};
        // Here too there are eleven valid copies, and the oldest would be due to go. It is the
        // very copy being restored, so all eleven stay.
        QTest::newRow("restoring the oldest of ten keeps it") << 10 << 0 << 0 << true << QStringList{};
    }
    void PruningKeepsTheTenNewestValid() {
        QFETCH(int, past);
        QFETCH(int, future);
        QFETCH(int, junk);
        QFETCH(bool, restoreOldest);
        QFETCH(QStringList, gone);
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}));
        TenOldCopies(f, past);
        QVERIFY(QDir().mkpath(QString::fromStdString(f.Path("Backups"))));
        for (int i = 0; i < future; ++i) {
            // The loop number is used as the second, so the names differ and the first,
            // Milebook-20300101-120000.dbf, is the earliest of them.
            f.Write("Backups/" + DatedCopyName(LocalTime(2030, 1, 1, 12, 0, i)), MaintFolder::Trips({i + 1}));
        }
        for (int i = 0; i < junk; ++i) {
            // Dated January 2023, before all the valid copies, so if junk did take part in pruning
            // these files would be the first to go and the comparison would show it.
            WriteFileBytes(f.Path("Backups/" + DatedCopyName(LocalTime(2023, 1, 1, 12, 0, i))),
                           "not a database");
        }
        const QStringList before = DatedCopies(f);
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        MaintCounts counts;
        if (restoreOldest) {
            QVERIFY(RestoreFrom(db, f.Path("Backups/Milebook-20230301-120000.dbf"), counts));
            // Shows that the copy of 1 March really became the log, and not merely that its file
            // survived.
            QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"old1"}));
        } else {
            QVERIFY(MakeBackupFile(db, counts));
        }
        db.CloseDatabase();
        QStringList expected = before;
        for (const QString& name : gone) {
            expected.removeOne(name);
        }
        // The new copy is appended and the list sorted again, because names from 2030 come after
        // it in the order in which DatedCopies lists them.
        expected.append("Milebook-20240305-140211.dbf");
        expected.sort();
        QCOMPARE(DatedCopies(f), expected);
    }

    // A Backups that is no real folder (a link to one, a plain file) is refused with the reason: the
    // backup or restore does not go on, and nothing is pruned through the link.
    void BackupsMustBeARealFolder_data() {
        // A backup and a restore both write a dated copy first, so both have to meet the refusal
        // before they touch the log or Milebook.Bak.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("link");
        QTest::newRow("backup, link") << "backup" << true;
        QTest::newRow("restore, link") << "restore" << true;
        QTest::newRow("backup, plain file") << "backup" << false;
        QTest::newRow("restore, plain file") << "restore" << false;
    }
    void BackupsMustBeARealFolder() {
        QFETCH(QString, operation);
        QFETCH(bool, link);
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}));
        f.Write("Milebook.Bak", MaintFolder::Trips({7}));
        const std::string database = ReadFileBytes(f.Path("Milebook.dbf"));
        const std::string backup = ReadFileBytes(f.Path("Milebook.Bak"));
        QTemporaryDir elsewhere;
        if (link) {
            // The linked folder gets ten valid copies, just as many as are kept, so a further copy
            // made there would make one of them due for pruning.
            for (int day = 1; day <= 10; ++day) {
                WriteDatabaseFile(
                    elsewhere
                        .filePath(QString::fromStdString(DatedCopyName(LocalTime(2023, 3, day, 12, 0, 0))))
                        .toStdString(),
                    MaintFolder::Trips({day}));
            }
            QVERIFY(QFile::link(elsewhere.path(), QString::fromStdString(f.Path("Backups"))));
        } else {
            WriteFileBytes(f.Path("Backups"), "a plain file");
        }
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        MaintCounts counts;
        QVERIFY(!(operation == "backup" ? MakeBackupFile(db, counts) : RestoreBackup(db, counts)));
        db.CloseDatabase();
        QCOMPARE(seam.messages.back().kind, std::string("error"));
        QVERIFY2(seam.messages.back().text.find("Backups: it is not a folder but a link or a file") !=
                     std::string::npos,
                 seam.messages.back().text.c_str());
        // Both files are compared in every row: a backup that went on would have replaced
        // Milebook.Bak, a restore Milebook.dbf.
        QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")), database);
        QCOMPARE(ReadFileBytes(f.Path("Milebook.Bak")), backup);
        if (link) {
            QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files).size(), 10);
        }
    }

    // A full disk: the error is said, no success message, and no copy is removed or left half-made.
    void FullDiskRemovesNothing_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
    }
    void FullDiskRemovesNothing() {
        QFETCH(QString, operation);
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}));
        f.Write("Milebook.Bak", MaintFolder::Trips({7}));
        // With ten copies in place a successful operation would add one and remove the oldest. An
        // unchanged list therefore shows that neither happened.
        TenOldCopies(f);
        const QStringList copies = DatedCopies(f);
        const std::string database = ReadFileBytes(f.Path("Milebook.dbf"));
        const std::string backup = ReadFileBytes(f.Path("Milebook.Bak"));
        FaultyFileIo io;
        // Every write fails, not just the first, so trying again cannot succeed. It is installed
        // only after the open, as the operation is what is being tested.
        io.FailAlways("write", ENOSPC);
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        db.SetFileIo(&io);
        MaintCounts counts;
        QVERIFY(!(operation == "backup" ? MakeBackupFile(db, counts) : RestoreBackup(db, counts)));
        db.SetFileIo(nullptr);
        db.CloseDatabase();
        QVERIFY(seam.messages.back().kind == "error");
        // The message must carry the system's own words for the error, so the user learns that the
        // disk is full and not merely that something failed.
        QVERIFY2(seam.messages.back().text.find(std::strerror(ENOSPC)) != std::string::npos,
                 seam.messages.back().text.c_str());
        for (const std::string& text : seam.Texts()) {
            QVERIFY(text != "Backup File Created." && text != "Backup File Restored.");
        }
        QCOMPARE(DatedCopies(f), copies);
        QCOMPARE(ReadFileBytes(f.Path("Milebook.Bak")), backup);
        QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r1", "r2"}));
    }

    // A restore keeps the database it replaces, and its question is preceded by what it replaces with what.
    void RestoreKeepsTheCurrentDatabase() {
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1, 2}));
        f.Write("Milebook.Bak", MaintFolder::Trips({7}));
        const std::string before = ReadFileBytes(f.Path("Milebook.dbf"));
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        MaintCounts counts;
        QVERIFY(RestoreBackup(db, counts));
        db.CloseDatabase();
        QCOMPARE(DatedCopies(f), QStringList{"Milebook-20240305-140211.dbf"});
        QCOMPARE(ReadFileBytes(f.Path("Backups/Milebook-20240305-140211.dbf")), before);
        // Trips names its notes by position, so the single trip of Milebook.Bak reads r1 while the
        // three trips of the old log read r1, r2 and r3. The number of notes tells the two
        // databases apart.
        QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r1"}));
        // The order matters as well as the count: the notice must come before the question, so
        // that the user can read what would be lost before answering.
        QCOMPARE(seam.messages.size(), size_t{3});
        QCOMPARE(seam.messages[0].kind, std::string("notice"));
        const QString notice = QString::fromStdString(seam.messages[0].text);
        QVERIFY2(notice.contains("Milebook.Bak of ") && notice.contains("holds 1 record;") &&
                     notice.contains("Milebook.dbf of ") && notice.contains("holds 3 records now.") &&
                     notice.contains("kept in Backups"),
                 qPrintable(notice));
        QCOMPARE(seam.messages[1].text, std::string("Are you SURE you want to Restore ?."));

        // The dated copy brings the database back, and the restored backup is kept in turn.
        db.OpenDatabase();
        // The clock still stands at 14:02:11 and that name is taken, so the copy of the log being
        // replaced now is named for 14:02:12. It holds the single trip restored above.
        QVERIFY(RestoreCopy(db, f.Path("Backups/Milebook-20240305-140211.dbf"), counts));
        db.CloseDatabase();
        QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r1", "r2", "r3"}));
        QCOMPARE(DatedCopies(f),
                 (QStringList{"Milebook-20240305-140211.dbf", "Milebook-20240305-140212.dbf"}));
        QCOMPARE(f.Notes("Backups/Milebook-20240305-140212.dbf"), NoteList({"r1"}));
    }

    // At the end of a run: a copy only when the run changed a record or a setting.
    void CopyAtExit_data() {
        // The first three rows leave the records and settings as they were: moving to another
        // record or noting a backup date is not a change worth a copy. The last two rows alter
        // what the user entered.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("copied");
        QTest::newRow("nothing") << "nothing" << false;
        QTest::newRow("current record") << "current record" << false;
        QTest::newRow("last backup date") << "last backup date" << false;
        QTest::newRow("vehicle") << "vehicle" << true;
        QTest::newRow("an added record") << "add" << true;
    }
    void CopyAtExit() {
        QFETCH(QString, change);
        QFETCH(bool, copied);
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}));
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        const Database::LockHold hold(db);
        if (change == "current record") {
            db.Header.SetCurrentRecord(2);
        } else if (change == "last backup date") {
            db.Header.SetLastBackupDate(PackDate(2024, 3, 5));
        } else if (change == "vehicle") {
            db.Header.SetVehicleName("Van");
            // Record 0 is the header, so this puts the new vehicle name into the file.
            db.WriteRecord(0, db.Header);
        } else if (change == "add") {
            // Two trips are there already, so the new one gets number 3.
            QCOMPARE(db.AppendRecord(MakeTrip({})), 3);
        }
        db.CloseDatabase();
        // Called after the close, so the copy holds the log as the run left it, unlike a backup's
        // copy, which holds the state before. True is also the answer when there was nothing to
        // copy.
        QVERIFY(KeepCopyAtExit(db));
        QCOMPARE(DatedCopies(f).size(), copied ? 1 : 0);
        if (copied) {
            QCOMPARE(ReadFileBytes(f.Path("Backups/Milebook-20240305-140211.dbf")),
                     ReadFileBytes(f.Path("Milebook.dbf")));
        }
        QVERIFY(seam.messages.empty());
    }

    // Each file call of each maintenance operation of the window fails in turn: before the commit point
    // the folder is byte for byte as it was and the failure is said; after it the change is made (at the
    // latest by the next open) and every message says it was made.
    void EveryCallFailedInTurn_data() {
        // The second column is the opening of the notice given when a step fails although the
        // change itself has been made.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("done");
        QTest::newRow("backup") << "backup"
                                << "The backup Milebook.Bak has been made";
        QTest::newRow("restore") << "restore"
                                 << "Milebook.dbf has been restored from Milebook.Bak";
        QTest::newRow("rebuild") << "rebuild"
                                 << "Milebook.dbf has been rebuilt";
        QTest::newRow("copy at exit") << "exit"
                                      << "A dated copy of Milebook.dbf has been kept as Backups/";
        QTest::newRow("import") << "import"
                                << "2 records have been imported into Milebook.dbf";
    }
    void EveryCallFailedInTurn() {
        QFETCH(QString, operation);
        QFETCH(QString, done);
        using Files = std::map<std::string, std::string>;
        // Takes the folder as a map from name to bytes, with the files of Backups under their own
        // prefix. Two snapshots are equal only if the same files are there with the same contents.
        auto snapshot = [](const MaintFolder& f) {
            Files files;
            for (const QString& name : QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden)) {
                if (name != LockFileName) { // there while the database is open
                    files[name.toStdString()] = ReadFileBytes(f.Path(name.toStdString()));
                }
            }
            for (const QString& name : DatedCopies(f)) {
                files["Backups/" + name.toStdString()] =
                    ReadFileBytes(f.Path("Backups/" + name.toStdString()));
            }
            return files;
        };
        // One run: true when the operation says it made its change.
        auto run = [&](MaintFolder& f, FaultyFileIo& io, ScriptedSeam& seam, Files& before) {
            f.Write("Milebook.dbf", MaintFolder::Trips({3, 1, 2}, {2}));
            f.Write("Milebook.Bak", MaintFolder::Trips({7}));
            // Ten copies are there so that the new one makes the oldest due for removal, which
            // brings the pruning calls into the set that fails in turn.
            TenOldCopies(f);
            WriteFileBytes(f.Path("in.csv"),
                           "Date,Miles,Litres,Cost\n2024-04-01,300,40,60\n2024-04-02,310,41,62\n");
            Database db(f.dir.path().toStdString(), seam);
            db.OpenDatabase();
            MaintCounts counts;
            bool made = false;
            // The plan is made before the faults go in, so for the import row it is the writing
            // that is tested and not the reading of the CSV file.
            const ImportPlan plan = PlanImportFile(db, f.Path("in.csv"), {});
            if (operation == "exit") {
                const Database::LockHold hold(db);
                // The run needs a change, or there would be nothing to copy. The snapshot is taken
                // after the close, so the added record belongs to the state before and only the
                // dated copy counts as the operation's work.
                db.AppendRecord(MakeTrip({}));
                db.CloseDatabase();
                before = snapshot(f);
                db.SetFileIo(&io);
                made = KeepCopyAtExit(db);
            } else {
                before = snapshot(f);
                db.SetFileIo(&io);
                made = operation == "backup"    ? MakeBackupFile(db, counts)
                       : operation == "restore" ? RestoreBackup(db, counts)
                       : operation == "import"  ? WriteImport(db, plan, {}, DatedCopyStage(db, "import"))
                                                : RebuildData(db, true, counts);
            }
            db.SetFileIo(nullptr);
            db.CloseDatabase();
            return made;
        };
        // A first run without faults gives the finished state and the number of file calls. The
        // clock stands still throughout this test, so later runs in other folders give their
        // copies the same names and can be compared with this state.
        Files after;
        size_t calls = 0;
        {
            MaintFolder f;
            FaultyFileIo io;
            ScriptedSeam seam;
            Files before;
            QVERIFY(run(f, io, seam, before));
            after = snapshot(f);
            // If the operation changed nothing, the states before and after could not be told
            // apart and the checks below would prove nothing.
            QVERIFY(after != before);
            calls = io.log.size();
        }
        int failed = 0;
        // Each round has a new folder and a single fault, so failures do not pile up. If the run
        // without faults makes 40 calls, there are 40 rounds.
        for (size_t k = 1; k <= calls; ++k) {
            MaintFolder f;
            FaultyFileIo io;
            io.FailCall(static_cast<int>(k));
            ScriptedSeam seam;
            Files before;
            const bool made = run(f, io, seam, before);
            // Up to the fault a round makes the same calls as the first run, so call k must be
            // reached. If it were not, the round would have tested nothing.
            QVERIFY2(!io.injected.empty(), (operation.toStdString() + ": call " + std::to_string(k)).c_str());
            const std::string what = std::to_string(k) + " (" + io.injected.front() + ")";
            const bool errorShown =
                std::any_of(seam.messages.begin(), seam.messages.end(),
                            [](const ScriptedSeam::Message& m) { return m.kind == "error"; });
            if (!made) {
                ++failed;
                QVERIFY2(errorShown, what.c_str());
                QVERIFY2(snapshot(f) == before, what.c_str());
                for (const std::string& text : seam.Texts()) {
                    QVERIFY2(text != "Backup File Created." && text != "Backup File Restored." &&
                                 text != "Database Rebuild Complete." && text != "2 Records Imported.",
                             what.c_str());
                }
                continue;
            }
            // Once the change is made, a failed later step may give a notice but not an error,
            // which would make the user think that nothing had happened.
            QVERIFY2(!errorShown, what.c_str());
            for (const ScriptedSeam::Message& m : seam.messages) {
                // A restore is exempt because it also gives a notice before its question, saying
                // what it would replace, and that one has a different opening.
                QVERIFY2(m.kind != "notice" || operation == "restore" ||
                             m.text.starts_with(done.toStdString()),
                         (what + ": " + m.text).c_str());
            }
            // The next open finishes whatever was left.
            ScriptedSeam next;
            Database db(f.dir.path().toStdString(), next);
            db.OpenDatabase();
            QVERIFY2(db.IsOpen(), what.c_str());
            db.CloseDatabase();
            QVERIFY2(snapshot(f) == after, what.c_str());
        }
        // At least one fault must fall before the commit point, or the branch that checks the
        // untouched folder would never have run.
        QVERIFY(failed > 0);
    }

    // Every operation that replaces the log keeps it as it was, and the listing says which one made the
    // copy; the import's copy has the name planned for it before it was made.
    void EachCopySaysWhatMadeIt_data() {
        QTest::addColumn<QString>("operation");
        // The row name serves as the operation to run and also as the maker expected in the
        // listing.
        for (const char* operation : {"backup", "restore", "rebuild", "import", "exit"}) {
            QTest::newRow(operation) << operation;
        }
    }
    void EachCopySaysWhatMadeIt() {
        QFETCH(QString, operation);
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}));
        f.Write("Milebook.Bak", MaintFolder::Trips({7}));
        WriteFileBytes(f.Path("in.csv"), "Date,Miles,Litres,Cost\n2024-04-01,300,40,60\n");
        const std::string before = ReadFileBytes(f.Path("Milebook.dbf"));
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        std::time_t at = 0;
        // The call also hands back the time it planned with in at, which the import later passes
        // to DatedCopyStage so that both arrive at the same name.
        const std::string planned = PlanDatedCopy(db, at);
        clockNow += 30; // the import names its copy by the time planned, not by the time it is made
        MaintCounts counts;
        if (operation == "backup") {
            QVERIFY(MakeBackupFile(db, counts));
        } else if (operation == "restore") {
            QVERIFY(RestoreBackup(db, counts));
        } else if (operation == "rebuild") {
            QVERIFY(RebuildData(db, false, counts));
        } else if (operation == "import") {
            QVERIFY(WriteImport(db, PlanImportFile(db, f.Path("in.csv"), {}), {},
                                DatedCopyStage(db, "import", at)));
        } else {
            const Database::LockHold hold(db);
            db.Header.SetVehicleName("Van");
            db.WriteRecord(0, db.Header);
            db.CloseDatabase();
            QVERIFY(KeepCopyAtExit(db));
        }
        db.CloseDatabase();
        const std::vector<BackupFile> files = ListBackupFiles(db);
        // The listing has Milebook.Bak first and the one dated copy second, which is why the
        // checks below look at index 1.
        QCOMPARE(files.size(), size_t{2});
        // The maker is kept as a user attribute of the file, and not every file system stores
        // those. Where they are not kept, the listing must leave the maker empty.
        const bool noted = KeepsUserAttributes(f.dir.path().toStdString());
        QCOMPARE(files[1].madeBy, noted ? operation.toStdString() : std::string());
        if (operation == "import") {
            QCOMPARE(files[1].name, "Backups/" + planned);
        }
        // The copy at exit is left out because it is taken after the vehicle name was changed, so
        // it differs from the bytes read at the start.
        if (operation != "exit") {
            QCOMPARE(ReadFileBytes(files[1].path), before);
        }
    }

    void ListsBackupsNewestFirst() {
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}));
        f.Write("Milebook.Bak", MaintFolder::Trips({7, 8, 9}));
        TenOldCopies(f, 2);
        WriteFileBytes(f.Path("Backups/Milebook-20230310-120000.dbf"), "not a database");
        WriteFileBytes(f.Path("Backups/notes.txt"), "mine");
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        // The database is not opened in this test: the listing needs only the folder.
        const std::vector<BackupFile> files = ListBackupFiles(db);
        // Milebook.Bak, two valid copies and the junk file with a copy's name make four. notes.txt
        // is left out because its name is not that of a copy.
        QCOMPARE(files.size(), size_t{4});
        QCOMPARE(files[0].name, std::string("Milebook.Bak"));
        QCOMPARE(files[0].records, 3LL);
        // Three trips and the header make four records in the file, while the count shown above
        // leaves the header out.
        QCOMPARE(files[0].size, 4LL * RecordSize);
        QVERIFY(files[0].problem.empty());
        QCOMPARE(files[1].name, std::string("Backups/Milebook-20230310-120000.dbf"));
        // A file that cannot be read as a database is still listed, in the place its name gives
        // it, with the reason in problem.
        QVERIFY(!files[1].problem.empty());
        QCOMPARE(files[2].name, std::string("Backups/Milebook-20230302-120000.dbf"));
        // The time comes from the name: the file was written only moments ago, yet it is listed
        // under 2 March 2023.
        QCOMPARE(files[2].time, LocalTime(2023, 3, 2, 12, 0, 0));
        QCOMPARE(files[2].records, 1LL);
        QCOMPARE(files[3].name, std::string("Backups/Milebook-20230301-120000.dbf"));
    }
};

// No application object is made, so tests added here cannot use widgets; those belong in a test
// with a window main.
QTEST_APPLESS_MAIN(TestDatedCopies)
#include "test_datedcopies.moc"
