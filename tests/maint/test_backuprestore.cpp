/*
 * Runs backup, restore and rebuild on real files in temporary folders and checks what they return,
 * say, count and leave on the disk. A typical test writes a log and perhaps a backup, opens a
 * Database on the folder with a scripted seam, runs one operation, and compares messages and file
 * contents with expected ones. Faults come from folder rights, a process-wide file size limit, a
 * faulty I/O object handed to the database, or a step hook. The hook reads two file-level
 * variables, so it is disarmed after each test. The faults of the failure test are set up after
 * the database is opened, so that the operation meets them and not the opening.
 */
#include "maint/backuprestore.h"

#include "maintfixture.h"
#include "store/oddprocs.h"
#include "support/exchangesort.h"
#include "support/faultyfileio.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Message = ScriptedSeam::Message;

namespace {

// Takes away the right to create, rename or delete files in the folder. Root passes every permission
// check, so as root the work runs as the user "nobody", who then owns the folder and its files.
class ReadOnlyFolder {
public:
    // The order matters when running as root: ownership is handed over while the process still has
    // the right to do so, and the effective user changes last. A failed QVERIFY returns from the
    // constructor and skips the remaining steps, but the object counts as constructed, so the
    // destructor still undoes what was done.
    explicit ReadOnlyFolder(const QString& folder) : folder_(folder.toStdString()) {
        asNobody_ = geteuid() == 0;
        if (asNobody_) {
            QVERIFY(::chown(folder_.c_str(), Nobody, Nobody) == 0);
            for (const QString& name : QDir(folder).entryList(QDir::Files)) {
                QVERIFY(::chown((folder + "/" + name).toLocal8Bit().constData(), Nobody, Nobody) == 0);
            }
        }
        // Mode 0555 keeps reading and searching, so existing files can still be found and opened
        // under their own modes. Without the write bit no directory entry can be added, renamed or
        // removed.
        QVERIFY(::chmod(folder_.c_str(), 0555) == 0);
        // Only the effective user changes. The real user stays root, which is what lets the
        // destructor switch back.
        if (asNobody_) {
            QVERIFY(::seteuid(Nobody) == 0);
        }
    }
    // Root is taken back first, then the folder becomes writable again, so that the temporary
    // folder around it can be deleted with its contents.
    ~ReadOnlyFolder() {
        if (asNobody_) {
            (void)::seteuid(0);
        }
        ::chmod(folder_.c_str(), 0700);
    }

private:
    // Serves as the group as well as the user in the chown calls.
    static constexpr uid_t Nobody = 65534;
    std::string folder_;
    // Set once in the constructor. The destructor cannot ask geteuid() again, because by then the
    // effective user is no longer root.
    bool asNobody_ = false;
};

// Files may not grow beyond the limit while it is set: a write past it fails (EFBIG).
class FileSizeLimit {
public:
    // Applies to the whole process and not to one file, so it should live no longer than the
    // operation under test.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // The copy keeps the hard limit and lowers only the soft one. A process without privileges
        // may not raise a hard limit again, so lowering it too would make the restoring call in
        // the destructor fail.
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

private:
    // The limits as they were before, soft and hard, put back by the destructor.
    rlimit old_{};
};

// Maps the operation column of the failure test to a call. Any name other than "backup" and
// "restore" means a rebuild that drops garbage; the trips of that test carry no garbage flag, so
// it has none to drop.
bool Run(const QString& operation, Database& db, MaintCounts& counts) {
    if (operation == "backup") {
        return MakeBackupFile(db, counts);
    }
    if (operation == "restore") {
        return RestoreBackup(db, counts);
    }
    return RebuildData(db, true, counts);
}

// The step hook of the tests that break one step from outside.
std::string sabotageStep;
// An empty function means that nothing is armed. A test must set the step name and this function,
// and install SabotageHook, before it starts the operation.
std::function<void()> sabotage;
// Compares the step name by its text, not by its pointer. The sabotage works once: it is cleared
// after its first run, so a later step of the same name goes undisturbed. It is cleared after the
// call and not during it, since a function object must not be destroyed while it runs.
void SabotageHook(const char* step) {
    if (sabotage && sabotageStep == step) {
        sabotage();
        sabotage = nullptr;
    }
}

// The messages without the restore's comparison notice (DatedCopies tests it).
std::vector<Message> WithoutNotices(std::vector<Message> messages) {
    // The list was passed by value, so the seam's own messages stay complete.
    std::erase_if(messages, [](const Message& m) { return m.kind == "notice"; });
    return messages;
}

// Pseudo-random days from 1 to distinct. The same seed gives the same list in the same build, but
// the standard leaves the distribution's algorithm open, so tests should work out what they expect
// from the returned list. Callers use the values as days of March, so distinct must not exceed 31.
// A count of 0 gives an empty list.
std::vector<int> Days(int count, int seed, int distinct) {
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> day(1, distinct);
    std::vector<int> days;
    for (int i = 0; i < count; ++i) {
        days.push_back(day(random));
    }
    return days;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the slot of the same name without that ending, which then runs once
// for each row. QFETCH finds a column by name and type, so both must agree between the two.
class TestBackupsCore : public QObject {
    Q_OBJECT
private slots:
    void BackupCopiesEveryRecordAndDatesTheLog();
    void BackupOfAnEmptyDatabase();
    void RestoreWithoutBackupChangesNothing();
    void RestoreAnsweredNoChangesNothing();
    void RestoreBringsBackTheBackupButNotItsDate();
    void RestoreRefusesABackupWithoutRecords();
    void RestoreRefusesANonDatabase_data();
    void RestoreRefusesANonDatabase();
    void DamagedHeaderIsOnlyReplacedByARestore();
    void CopiesStopAtTheLastPossibleRecord();
    void Rebuild_data();
    void Rebuild();
    void RebuildKeepsEveryByteButCurrentRecord();
    void SecondRebuildReplacesSavedFile();
    void RebuildOfManyRecords();
    void SortMatchesExchangeSort_data();
    void SortMatchesExchangeSort();
    void FailureKeepsEveryFile_data();
    void FailureKeepsEveryFile();
    void RenameOfRebuiltFileFails_data();
    void RenameOfRebuiltFileFails();
    void SavedCopyCannotBeMade();
    void RebuildThroughALink();
    void cleanup();
};

// Qt Test calls this after each test function and each data row, also when a failed check made the
// test return early. The sabotage may hold a reference to a folder that was local to the finished
// test, so it must be dropped before another test can reach a step.
void TestBackupsCore::cleanup() {
    SetCrashTestHook(nullptr);
    sabotage = nullptr;
}

void TestBackupsCore::BackupCopiesEveryRecordAndDatesTheLog() {
    MaintFolder f;
    HeaderRecord header = HeaderRecord::Defaults();
    header.SetLastBackupDate(PackDate(2023, 12, 24));
    f.Write("Milebook.dbf", MaintFolder::Trips({5, 1, 3}), header);
    // An older backup with a single trip is already there, so the backup has to replace a file and
    // not just create one.
    f.Write("Milebook.Bak", MaintFolder::Trips({9}));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();

    std::vector<MaintCounts> shown;
    MaintCounts counts;
    QVERIFY(MakeBackupFile(db, counts, [&](const MaintCounts& c) { shown.push_back(c); }));

    QCOMPARE(seam.messages, (std::vector<Message>{{"info", "Backup File Created.", 0}}));
    QCOMPARE(counts.oldRecords, 3);
    QCOMPARE(shown.size(), size_t(2)); // zeros first, then the count before the message
    QCOMPARE(shown.front().oldRecords, 0);
    // The backup holds the log as it was; the log's new last-backup date is part of the backup's change,
    // on the disk as soon as the backup is reported.
    std::string log = ReadFileBytes(f.Path("Milebook.dbf"));
    // The header was written with 24 December 2023. The log moves on to 5 March 2024, while the
    // backup keeps the earlier date because it holds the log as it was before the change.
    QCOMPARE(f.HeaderOf("Milebook.dbf").LastBackupDate(), PackDate(2024, 3, 5));
    QCOMPARE(f.HeaderOf("Milebook.Bak").LastBackupDate(), PackDate(2023, 12, 24));
    HeaderRecord dated = f.HeaderOf("Milebook.Bak");
    dated.SetLastBackupDate(PackDate(2024, 3, 5));
    // Puts the backup's header, with nothing but its date changed, in place of the log's header.
    // The comparison holds only if the two headers agree in the other bytes.
    log.replace(0, RecordSize, reinterpret_cast<const char*>(dated.Data()), RecordSize);
    QCOMPARE(log, ReadFileBytes(f.Path("Milebook.dbf")));
    // The header in memory must follow the one on the disk, or a later write from memory could
    // bring the old date back.
    QCOMPARE(db.Header.LastBackupDate(), PackDate(2024, 3, 5));
    QVERIFY(db.IsOpen());
    // An intent file marks a change that is still to be finished (see RenameOfRebuiltFileFails),
    // so none may remain after a complete backup.
    QVERIFY(!f.Exists("Milebook.Intent"));
}

// A log without trips is still backed up and counts as a success. The result is the header alone:
// one record of 256 bytes.
void TestBackupsCore::BackupOfAnEmptyDatabase() {
    MaintFolder f;
    f.Write("Milebook.dbf", {});
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    MaintCounts counts;
    QVERIFY(MakeBackupFile(db, counts));
    QCOMPARE(ReadFileBytes(f.Path("Milebook.Bak")).size(), size_t(256));
    QCOMPARE(counts.oldRecords, 0);
}

// A missing backup is reported as plain information and not as an error, yet the call returns
// false. The exact message list also shows that no question is asked first.
void TestBackupsCore::RestoreWithoutBackupChangesNothing() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({5, 1}));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    const std::string before = ReadFileBytes(f.Path("Milebook.dbf"));
    MaintCounts counts;
    QVERIFY(!RestoreBackup(db, counts));
    QCOMPARE(seam.messages, (std::vector<Message>{{"info", "Backup File does not Exist.", 0}}));
    QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")), before);
    QVERIFY(db.IsOpen());
}

void TestBackupsCore::RestoreAnsweredNoChangesNothing() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({5, 1}));
    f.Write("Milebook.Bak", MaintFolder::Trips({9}));
    ScriptedSeam seam;
    // The backup differs from the log, so a restore that went ahead despite this answer would
    // change the bytes compared below.
    seam.answers = {"No"};
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    const std::string before = ReadFileBytes(f.Path("Milebook.dbf"));
    MaintCounts counts;
    QVERIFY(!RestoreBackup(db, counts));
    QCOMPARE(WithoutNotices(seam.messages),
             (std::vector<Message>{{"ask", "Are you SURE you want to Restore ?.", 0}}));
    QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")), before);
}

// The two files differ in name, MPG limit, current record, backup date and number of trips, so
// each value checked below shows which file it came from. No answer is scripted here, and the
// restore goes ahead.
void TestBackupsCore::RestoreBringsBackTheBackupButNotItsDate() {
    MaintFolder f;
    HeaderRecord backupHeader = HeaderRecord::Defaults();
    backupHeader.SetVehicleName("Old Van");
    backupHeader.SetMpgHigh(55);
    backupHeader.SetCurrentRecord(2);
    backupHeader.SetLastBackupDate(PackDate(2020, 1, 1));
    f.Write("Milebook.Bak", MaintFolder::Trips({7, 8}), backupHeader);
    HeaderRecord current = HeaderRecord::Defaults();
    current.SetLastBackupDate(PackDate(2024, 2, 29));
    f.Write("Milebook.dbf", MaintFolder::Trips({1, 2, 3, 4}), current);
    // Taken before the database is opened, so that the later comparison also notices a change made
    // to the backup by the restore.
    const std::string backup = ReadFileBytes(f.Path("Milebook.Bak"));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();

    MaintCounts counts;
    QVERIFY(RestoreBackup(db, counts));
    QCOMPARE(WithoutNotices(seam.messages),
             (std::vector<Message>{{"ask", "Are you SURE you want to Restore ?.", 0},
                                   {"info", "Backup File Restored.", 0}}));
    // The old count belongs to the log that is replaced and the new count to the backup: 4 trips
    // give way to 2.
    QCOMPARE(counts.oldRecords, 4);
    QCOMPARE(counts.newRecords, 2);
    // The restored log keeps the last-backup date of the log it replaces, on the disk at once.
    HeaderRecord restored = f.HeaderOf("Milebook.Bak");
    // The expected file is the backup's header with the date of the replaced log, 29 February 2024
    // instead of 1 January 2020, followed by the backup's bytes from the first trip on.
    restored.SetLastBackupDate(PackDate(2024, 2, 29));
    QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")),
             std::string(reinterpret_cast<const char*>(restored.Data()), RecordSize) +
                 backup.substr(RecordSize));
    QCOMPARE(ReadFileBytes(f.Path("Milebook.Bak")), backup);
    // The open database must have taken over the restored header and record count, not kept those
    // of the log with four trips.
    QCOMPARE(db.Header.VehicleName(), std::string("Old Van"));
    QCOMPARE(db.Header.MpgHigh(), 55.0);
    QCOMPARE(db.Header.CurrentRecord(), 2);
    QCOMPARE(db.Header.LastBackupDate(), PackDate(2024, 2, 29));
    QCOMPARE(db.LastRecordNumber(), 2);
    QVERIFY(!f.Exists("Milebook.dbf.new"));
}

void TestBackupsCore::RestoreRefusesABackupWithoutRecords() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({1, 2}));
    // 100 bytes are less than the 256 of a header, so the file has no first trip and not even a
    // complete header.
    WriteFileBytes(f.Path("Milebook.Bak"), std::string(100, 'x'));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    MaintCounts counts;
    QVERIFY(!RestoreBackup(db, counts));
    QCOMPARE(seam.messages.back().kind, std::string("error"));
    QVERIFY(seam.messages.back().text.find("less than one header record") != std::string::npos);
    QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r1", "r2"}));
    QVERIFY(!f.Exists("Milebook.dbf.new"));
}

// Only a file that is a database is restored; anything else is refused and nothing changes.
void TestBackupsCore::RestoreRefusesANonDatabase_data() {
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<QString>("said");
    QByteArray passwd;
    // One line has 32 bytes, so the loop stops after 16 lines at exactly 512 bytes, two whole
    // records. The first row adds 4 bytes, and 516 is no multiple of 256.
    while (passwd.size() < 2 * RecordSize) {
        passwd += "root:x:0:0:root:/root:/bin/bash\n";
    }
    QTest::newRow("a text file") << passwd + "end\n"
                                 << "not a whole number";
    // The size is acceptable here, so the header has to give the file away: its first byte is the
    // letter r, 114, far above the 12 that a vehicle name may have. The row before starts with the
    // same letter but expects the complaint about the size, so the size is judged first.
    QTest::newRow("a text file of whole records") << passwd.left(2 * RecordSize) << "vehicle name";
    QByteArray header(RecordSize, '\0');
    // Each length goes one past its limit in turn: 13 where 12 is the most, then 22 where 21 is
    // the most. Before the next check is tried the earlier byte is set back to its limit, so that
    // only one thing is wrong. The rows already added keep their own contents, since QByteArray
    // copies on write.
    header[0] = 13;
    QTest::newRow("vehicle name of 13") << header << "vehicle name";
    header[0] = 12;
    header[13] = 22;
    QTest::newRow("search text of 22") << header << "search text";
    header[13] = 21;
    // Both lengths are now at their limits and acceptable, so the 10 bytes behind the header are
    // the reason left for refusing the file.
    QTest::newRow("a partial record") << header + QByteArray(10, 'x') << "not a whole number";
    QTest::newRow("255 bytes") << header.left(RecordSize - 1) << "less than one header record";
    // The empty array is a marker and not a backup of no bytes: the test builds the oversized file
    // itself when it sees it.
    QTest::newRow("too many records") << QByteArray() << "more than the 65535";
}

void TestBackupsCore::RestoreRefusesANonDatabase() {
    QFETCH(QByteArray, backup);
    QFETCH(QString, said);
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({1, 2}));
    const std::string before = ReadFileBytes(f.Path("Milebook.dbf"));
    if (backup.isEmpty()) {
        f.Write("Milebook.Bak", MaintFolder::Trips({3}));
        // Growing the file with truncate fills it with zero bytes without writing them. It becomes
        // 65536 records long, header included, one more than the 65535 named in the message.
        QVERIFY(::truncate(f.Path("Milebook.Bak").c_str(), off_t{65536} * RecordSize) == 0);
    } else {
        WriteFileBytes(f.Path("Milebook.Bak"), backup.toStdString());
    }
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    MaintCounts counts;
    QVERIFY(!RestoreBackup(db, counts));
    // A refusal must leave the log open and usable, not closed halfway through a replacement.
    QVERIFY(db.IsOpen());
    QCOMPARE(seam.messages.back().kind, std::string("error"));
    QVERIFY2(QString::fromStdString(seam.messages.back().text).contains(said),
             seam.messages.back().text.c_str());
    // Refused before the note and the question: nothing to compare, nothing to confirm.
    QCOMPARE(seam.messages.size(), size_t(1));
    db.CloseDatabase();
    QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r1", "r2"}));
    QVERIFY(!f.Exists("Milebook.dbf.new"));
}

// A database shorter than its header is never written by a backup, a rebuild or a restore without a
// backup; a restore replaces it whole.
void TestBackupsCore::DamagedHeaderIsOnlyReplacedByARestore() {
    MaintFolder f;
    WriteFileBytes(f.Path("Milebook.dbf"), std::string(100, 'x'));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    QVERIFY(!db.IsOpen());
    // IsOpen() alone does not tell why the opening failed; this sets a damaged header apart from
    // other causes.
    QVERIFY(db.HeaderDamaged());
    MaintCounts counts;
    QVERIFY(!MakeBackupFile(db, counts));
    QVERIFY(!RebuildData(db, true, counts));
    // Without a backup there is nothing to replace the damaged log with, so the answer is the same
    // as for a healthy one.
    QVERIFY(!RestoreBackup(db, counts));
    QCOMPARE(seam.messages.back().text, std::string("Backup File does not Exist."));
    db.CloseDatabase();
    QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")), std::string(100, 'x'));
    for (const char* leftover : {"Milebook.Bak", "Milebook.Sav", "Milebook.Tmp"}) {
        QVERIFY2(!f.Exists(leftover), leftover);
    }

    f.Write("Milebook.Bak", MaintFolder::Trips({7, 8}));
    // Drops the messages of the three refused operations, so that the list compared below belongs
    // to the restore alone.
    seam.Clear();
    // The database is closed at this point. The restore has to work without an open log and leave
    // the restored one open.
    QVERIFY(RestoreBackup(db, counts));
    QVERIFY(db.IsOpen());
    QCOMPARE(db.LastRecordNumber(), 2);
    QCOMPARE(WithoutNotices(seam.messages),
             (std::vector<Message>{{"ask", "Are you SURE you want to Restore ?.", 0},
                                   {"info", "Backup File Restored.", 0}}));
    db.CloseDatabase();
    QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r1", "r2"}));
}

// A file longer than a database can hold: a backup and a rebuild copy no record behind 65534.
void TestBackupsCore::CopiesStopAtTheLastPossibleRecord() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({3, 1}));
    // Room for the header and 65536 trips, two trips more than can be used. The added part is zero
    // bytes.
    QVERIFY(::truncate(f.Path("Milebook.dbf").c_str(), off_t{65537} * RecordSize) == 0);
    // A real trip in the last usable place, so that the limit falls right behind a written record.
    PutTripAt(f.Path("Milebook.dbf"), 65534);
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    QVERIFY(db.IsOpen());
    MaintCounts counts;
    QVERIFY(MakeBackupFile(db, counts));
    QCOMPARE(counts.oldRecords, 65534LL);
    // 65535 records are the header and 65534 trips; the two records behind them are not copied.
    QCOMPARE(QFileInfo(QString::fromStdString(f.Path("Milebook.Bak"))).size(), qint64{65535} * RecordSize);
    // Garbage is kept, so the new count is the number of records copied, unaffected by any flag.
    QVERIFY(RebuildData(db, false, counts));
    QCOMPARE(counts.newRecords, 65534LL);
    db.CloseDatabase();
    QCOMPARE(QFileInfo(QString::fromStdString(f.Path("Milebook.dbf"))).size(), qint64{65535} * RecordSize);
}

// The garbage column holds trip numbers counted from 1, matching the notes r1, r2 and so on. With
// days 9, 3, 6, 1 the order by date is r4, r2, r3, r1; dropping trips 1 and 3 leaves r4, r2. An
// undated trip has the date word 0 and so sorts before dated ones, and trips with equal dates stay
// in file order.
void TestBackupsCore::Rebuild_data() {
    QTest::addColumn<std::vector<int>>("days");
    QTest::addColumn<std::vector<int>>("garbage");
    QTest::addColumn<bool>("deleteGarbage");
    QTest::addColumn<std::vector<std::string>>("order");
    QTest::addColumn<int>("kept");

    QTest::newRow("equal dates keep their order")
        << std::vector<int>{5, 1, 5} << std::vector<int>{} << false << NoteList({"r2", "r1", "r3"}) << 3;
    QTest::newRow("garbage kept and counted") << std::vector<int>{9, 3, 6, 1} << std::vector<int>{1, 3}
                                              << false << NoteList({"r4", "r2", "r3", "r1"}) << 4;
    QTest::newRow("garbage dropped") << std::vector<int>{9, 3, 6, 1} << std::vector<int>{1, 3} << true
                                     << NoteList({"r4", "r2"}) << 2;
    QTest::newRow("all garbage dropped")
        << std::vector<int>{2, 1} << std::vector<int>{1, 2} << true << NoteList({}) << 0;
    QTest::newRow("undated records first") << std::vector<int>{4, 0, 2, 0} << std::vector<int>{} << false
                                           << NoteList({"r2", "r4", "r3", "r1"}) << 4;
    QTest::newRow("single record") << std::vector<int>{7} << std::vector<int>{} << false << NoteList({"r1"})
                                   << 1;
    QTest::newRow("no records") << std::vector<int>{} << std::vector<int>{} << true << NoteList({}) << 0;
}

void TestBackupsCore::Rebuild() {
    QFETCH(std::vector<int>, days);
    QFETCH(std::vector<int>, garbage);
    QFETCH(bool, deleteGarbage);
    QFETCH(std::vector<std::string>, order);
    QFETCH(int, kept);

    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips(days, garbage));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    MaintCounts counts;
    QVERIFY(RebuildData(db, deleteGarbage, counts));

    QCOMPARE(seam.messages, (std::vector<Message>{{"info", "Database Rebuild Complete.", 0}}));
    QCOMPARE(f.Notes("Milebook.dbf"), order);
    QCOMPARE(counts.oldRecords, static_cast<long long>(days.size()));
    QCOMPARE(counts.newRecords, kept);
    // Flagged trips are counted whether they are dropped or kept, so this is the same for both
    // values of deleteGarbage.
    QCOMPARE(counts.garbage, static_cast<long long>(garbage.size()));
    QCOMPARE(db.LastRecordNumber(), kept);
    // Holds even when no trip is left: the current record is 1 and not 0.
    QCOMPARE(db.Header.CurrentRecord(), 1);
    QVERIFY(!f.Exists("Milebook.Tmp"));
    // The saved file keeps the flagged trips as well, so its count is that of the input and not
    // the number kept.
    QCOMPARE(f.Notes("Milebook.Sav").size(), days.size());
}

void TestBackupsCore::RebuildKeepsEveryByteButCurrentRecord() {
    MaintFolder f;
    HeaderRecord header = HeaderRecord::Defaults();
    header.SetCurrentRecord(3);
    header.SetVehicleName("Camper");
    header.Data()[100] = 0x5A; // reserved bytes survive
    std::vector<TripRecord> trips = MaintFolder::Trips({8, 2, 5}, {2});
    // Marks that a field-by-field copy could lose: a single raw byte in one trip, and an invalid
    // flag on another that is garbage too.
    trips[0].Data()[210] = 0x77;
    trips[1].SetInvalidFlag(1);
    f.Write("Milebook.dbf", trips, header);
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    MaintCounts counts;
    QVERIFY(RebuildData(db, false, counts));

    HeaderRecord expected = header;
    expected.SetCurrentRecord(1);
    // The record count includes the header: three trips give 4.
    expected.SetRecordCount(4);
    // Days 8, 2, 5 put the second trip first, then the third, then the first. Whole records are
    // joined, so a change to any byte of a trip would show.
    const std::string want = std::string(reinterpret_cast<const char*>(expected.Data()), RecordSize) +
                             std::string(reinterpret_cast<const char*>(trips[1].Data()), RecordSize) +
                             std::string(reinterpret_cast<const char*>(trips[2].Data()), RecordSize) +
                             std::string(reinterpret_cast<const char*>(trips[0].Data()), RecordSize);
    QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")), want);
    // The old file is kept as it was when the rebuild began, its current record too: only the new file
    // starts at record 1.
    QCOMPARE(f.Notes("Milebook.Sav"), NoteList({"r1", "r2", "r3"}));
    HeaderRecord old = header;
    old.SetRecordCount(4);
    QCOMPARE(f.HeaderOf("Milebook.Sav"), old);
}

// The first rebuild sorts to r3, r2, r1 and keeps the flagged r1; the second drops it.
// Milebook.Sav must then hold the result of the first rebuild, not the original log: just one
// earlier state is kept.
void TestBackupsCore::SecondRebuildReplacesSavedFile() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({3, 2, 1}, {1}));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    MaintCounts counts;
    QVERIFY(RebuildData(db, false, counts));
    const std::string afterFirst = ReadFileBytes(f.Path("Milebook.dbf"));
    QVERIFY(RebuildData(db, true, counts));
    QCOMPARE(ReadFileBytes(f.Path("Milebook.Sav")), afterFirst);
    QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r3", "r2"}));
    QCOMPARE(seam.Texts(),
             (std::vector<std::string>{"Database Rebuild Complete.", "Database Rebuild Complete."}));
}

void TestBackupsCore::RebuildOfManyRecords() {
    // Far more than the 1000 entries of the old index table, with many records on each date.
    const std::vector<int> days = Days(3000, 7, 31);
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips(days));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    MaintCounts counts;
    QVERIFY(RebuildData(db, false, counts));
    QCOMPARE(counts.newRecords, 3000);

    std::vector<std::string> expected;
    // Going through the days and, within each day, through the trips in file order gives the
    // stable order directly, without using the sort under test.
    for (int day = 1; day <= 31; ++day) {
        for (size_t i = 0; i < days.size(); ++i) {
            if (days[i] == day) {
                expected.push_back("r" + std::to_string(i + 1));
            }
        }
    }
    QCOMPARE(f.Notes("Milebook.dbf"), expected);
    QCOMPARE(db.LastRecordNumber(), 3000);
}

void TestBackupsCore::SortMatchesExchangeSort_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distinct");
    QTest::newRow("empty") << 0 << 1;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("all equal") << 50 << 1;
    QTest::newRow("few dates") << 500 << 4;
    QTest::newRow("many dates") << 800 << 30000;
}

void TestBackupsCore::SortMatchesExchangeSort() {
    QFETCH(int, count);
    QFETCH(int, distinct);
    // The seed comes from the row's own numbers, so a row gets the same data on each run of the
    // same build and a failure can be repeated.
    std::mt19937 random(static_cast<unsigned>(count * 31 + distinct));
    // Dates across the whole 16-bit range, undated ones included: the comparison is unsigned.
    std::uniform_int_distribution<int> pick(0, distinct - 1);
    std::vector<RebuildEntry> index;
    for (int i = 0; i < count; ++i) {
        // Spreads the dates over the range of DateWord. With 4 distinct dates the step is 65535 /
        // 4 = 16383, giving 0, 16383, 32766 and 49149; the last would sort before 0 if it were
        // compared as a signed 16-bit number. The record number i + 1 tells entries with the same
        // date apart.
        index.push_back(
            {static_cast<DateWord>(pick(random) * (65535 / distinct)), static_cast<uint32_t>(i + 1)});
    }
    // Both sorts must start from the same unsorted list, so the copy is made before either of them
    // runs.
    std::vector<RebuildEntry> exchanged = index;
    ExchangeSortRebuildIndex(exchanged);
    SortRebuildIndex(index);
    QVERIFY(index == exchanged);
}

// Three operations with five faults each, less the one combination left out, make 14 rows.
void TestBackupsCore::FailureKeepsEveryFile_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("fault");
    for (const char* operation : {"backup", "restore", "rebuild"}) {
        for (const char* fault : {"read-only folder", "size limit", "write", "fsync", "rename"}) {
            // A rebuild's failed rename has messages of its own (RenameOfRebuiltFileFails).
            if (std::string(operation) != "rebuild" || std::string(fault) != "rename") {
                QTest::newRow((std::string(operation) + ", " + fault).c_str()) << operation << fault;
            }
        }
    }
}

void TestBackupsCore::FailureKeepsEveryFile() {
    QFETCH(QString, operation);
    QFETCH(QString, fault);
    const bool sizeLimit = fault == "size limit";
    // The other faults are injected at every call of that name through the store's I/O seam.
    const bool injected = fault != "size limit" && fault != "read-only folder";
    // Declared before the database, which only gets a pointer to it, so that it outlives the
    // database.
    FaultyFileIo io;
    if (injected) {
        io.FailAlways(fault.toStdString(), fault == "write" ? ENOSPC : EIO);
    }
    // The error shown must carry the system's own reason. Disk full is used for a failing write
    // and an I/O error for fsync and rename, matching the codes injected above.
    const std::string said = sizeLimit          ? "File too large"
                             : !injected        ? "Permission denied"
                             : fault == "write" ? std::strerror(ENOSPC)
                                                : std::strerror(EIO);
    MaintFolder f;
    // The file that is copied is larger than the size limit; the database and the backup differ.
    const std::vector<int> large = Days(300, 1, 28);
    // The large file is the one the operation reads: the backup for a restore, the log otherwise.
    // Its header and 300 trips come to 77056 bytes.
    f.Write("Milebook.dbf", MaintFolder::Trips(operation == "restore" ? std::vector<int>{4, 2} : large));
    f.Write("Milebook.Bak", MaintFolder::Trips(operation == "restore" ? large : std::vector<int>{1}));
    const std::vector<std::string> database = f.Notes("Milebook.dbf");
    const std::string backup = ReadFileBytes(f.Path("Milebook.Bak"));

    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    db.SetFileIo(&io);
    MaintCounts counts;
    bool done = true;
    {
        // Pointers, so that at most one of the two guards is created, depending on the row. Both
        // end with this block, after the database is closed and before the results are read.
        std::unique_ptr<ReadOnlyFolder> readOnly;
        std::unique_ptr<FileSizeLimit> limit;
        if (sizeLimit) {
            // 100 records are 25600 bytes, so copying the large file starts normally and fails
            // partway. A partly written file therefore exists that has to be cleaned up.
            limit = std::make_unique<FileSizeLimit>(100 * RecordSize);
        } else if (!injected) {
            readOnly = std::make_unique<ReadOnlyFolder>(f.dir.path());
        }
        done = Run(operation, db, counts);
        db.SetFileIo(nullptr);
        db.CloseDatabase();
    }
    QVERIFY(!done);
    const std::vector<std::string> texts = seam.Texts();
    const auto error = std::find_if(seam.messages.begin(), seam.messages.end(),
                                    [](const Message& m) { return m.kind == "error"; });
    QVERIFY(error != seam.messages.end());
    QVERIFY2(error->text.find(said) != std::string::npos, error->text.c_str());
    QVERIFY(error->text.find("has been left as it was.") != std::string::npos);
    for (const char* success :
         {"Backup File Created.", "Backup File Restored.", "Database Rebuild Complete."}) {
        // An error message alone is not enough: a success message beside it would tell the user
        // the opposite.
        QVERIFY(std::find(texts.begin(), texts.end(), success) == texts.end());
    }
    QCOMPARE(seam.prompts, 0);
    // Neither the log nor the backup may have changed, whichever of them the operation was to
    // replace.
    QCOMPARE(f.Notes("Milebook.dbf"), database);
    QCOMPARE(ReadFileBytes(f.Path("Milebook.Bak")), backup);
    for (const char* leftover : {"Milebook.Sav", "Milebook.Tmp", "Milebook.Bak.new", "Milebook.dbf.new"}) {
        QVERIFY2(!f.Exists(leftover), leftover);
    }
}

// The renames come after the commit point: one that fails leaves the rebuild made, finished by the
// reopening or, when even that cannot finish it, by the next open of the folder; it is never reported as
// a failure, and no second rebuild is needed.
void TestBackupsCore::RenameOfRebuiltFileFails_data() {
    QTest::addColumn<bool>("always");
    QTest::newRow("once") << false;
    QTest::newRow("until the next run") << true;
}

void TestBackupsCore::RenameOfRebuiltFileFails() {
    QFETCH(bool, always);
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({3, 1, 2}));
    f.Write("Milebook.Sav", MaintFolder::Trips({9}));
    const std::string old = ReadFileBytes(f.Path("Milebook.dbf"));
    ScriptedSeam seam;
    FaultyFileIo io;
    if (always) {
        // The fault is tied to the staged log by name, so that renames of other files still work
        // and the failure falls on this one step.
        io.FailAlways("rename", EROFS, ".Milebook.dbf.staged");
    } else {
        io.FailAt("rename", 1, EROFS, ".Milebook.dbf.staged");
    }
    {
        // The inner block destroys the database before another one is opened on the same folder,
        // as if the program had ended.
        Database db(f.dir.path().toStdString(), seam);
        db.SetFileIo(&io);
        db.OpenDatabase();
        MaintCounts counts;
        // Success is reported even if the rename never works, because the change is already
        // committed and will be completed later.
        QVERIFY(RebuildData(db, false, counts));
        // After a single failure the reopening completes the rename and the database is usable. If
        // the rename keeps failing, the database stays closed, so that nobody works on the old log
        // while its replacement is waiting.
        QCOMPARE(db.IsOpen(), !always);
        if (!always) {
            QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r2", "r3", "r1"}));
        }
    }
    QCOMPARE(seam.messages.size(), size_t(always ? 2 : 2));
    QCOMPARE(seam.messages[0].kind, std::string("notice"));
    QVERIFY2(seam.messages[0].text.starts_with("Milebook.dbf has been rebuilt, but it is not finished yet: "
                                               "cannot rename "),
             seam.messages[0].text.c_str());
    QVERIFY(seam.messages[0].text.ends_with("It will be finished when the data folder is next opened."));
    if (always) {
        QCOMPARE(seam.messages[1].kind, std::string("notice"));
        QVERIFY2(seam.messages[1].text.starts_with("Milebook.dbf has been rebuilt, but "),
                 seam.messages[1].text.c_str());
        // The log still shows the old order, and the intent file is what tells the next opening
        // that work remains.
        QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r1", "r2", "r3"}));
        QVERIFY(f.Exists("Milebook.Intent"));
        // A reader leaves it alone (it holds no lock that would keep a writer out).
        {
            ScriptedSeam reading;
            Database reader(f.dir.path().toStdString(), reading);
            QVERIFY(reader.OpenForReading());
            reader.CloseDatabase();
            QVERIFY(f.Exists("Milebook.Intent"));
        }
        // The next run finishes the rebuild before anything else.
        ScriptedSeam next;
        // This database has no faulty I/O, so its rename succeeds. It finishes the rebuild without
        // a message.
        Database db(f.dir.path().toStdString(), next);
        db.OpenDatabase();
        QVERIFY(db.IsOpen());
        QVERIFY(next.messages.empty());
    } else {
        QCOMPARE(seam.messages[1], (Message{"info", "Database Rebuild Complete.", 0}));
    }
    QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r2", "r3", "r1"}));
    // The saved file that existed before, with a single trip, has been replaced by the log as it
    // was before the rebuild.
    QCOMPARE(ReadFileBytes(f.Path("Milebook.Sav")), old);
    QVERIFY(!f.Exists("Milebook.Intent"));
}

void TestBackupsCore::SavedCopyCannotBeMade() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({3, 1, 2}));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    SetCrashTestHook(SabotageHook);
    // When the rebuild reaches its step named "link", a directory appears under the name of the
    // saved file, and a directory cannot be replaced by a file. Creating it at that step and not
    // earlier lets the rebuild get that far first.
    sabotageStep = "link";
    sabotage = [&f]() { QDir().mkdir(QString::fromStdString(f.Path("Milebook.Sav"))); };
    MaintCounts counts;
    QVERIFY(!RebuildData(db, false, counts));

    QCOMPARE(seam.messages.size(), size_t{3});
    QVERIFY2(seam.messages[0].text.starts_with("Rebuild failed: cannot replace ") &&
                 seam.messages[0].text.ends_with("Milebook.dbf has been left as it was."),
             seam.messages[0].text.c_str());
    // After the detailed error come two short notices, with the number 10 in each. They are
    // compared in full, so their wording and order are fixed.
    QCOMPARE(seam.messages[1], (Message{"info", "Error renaming Source file.", 10}));
    QCOMPARE(seam.messages[2], (Message{"info", "Error renaming Saved file.", 10}));
    QVERIFY(db.IsOpen());
    QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"r1", "r2", "r3"}));
    // Nothing of the failed rebuild stays behind (the lock file is the open database's).
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({".Milebook.lock", "Milebook.dbf"}));
}

// A Milebook.dbf that is a link: the file it names is replaced beside itself and the link stays;
// Milebook.Sav holds the log as it was, not a link to the new one.
void TestBackupsCore::RebuildThroughALink() {
    MaintFolder f;
    QVERIFY(QDir().mkpath(QString::fromStdString(f.Path("real"))));
    f.Write("real/log.dbf", MaintFolder::Trips({3, 1, 2}));
    const std::string old = ReadFileBytes(f.Path("real/log.dbf"));
    // The target is relative and is resolved from the folder that holds the link, so it leads to
    // real/log.dbf.
    QVERIFY(::symlink("real/log.dbf", f.Path("Milebook.dbf").c_str()) == 0);
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    MaintCounts counts;
    QVERIFY(RebuildData(db, false, counts));
    db.CloseDatabase();
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link were intact.
    QVERIFY(::lstat(f.Path("Milebook.dbf").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    QCOMPARE(f.Notes("real/log.dbf"), NoteList({"r2", "r3", "r1"}));
    // Milebook.Sav must be a regular file. If the link itself had been saved, it would lead to the
    // rebuilt log and the old contents would be lost.
    QVERIFY(::lstat(f.Path("Milebook.Sav").c_str(), &st) == 0 && S_ISREG(st.st_mode));
    QCOMPARE(ReadFileBytes(f.Path("Milebook.Sav")), old);
    // The replacement is prepared beside the file that the link names, so that folder too must
    // hold no staged file afterwards.
    QCOMPARE(QDir(QString::fromStdString(f.Path("real"))).entryList(QDir::Files | QDir::Hidden),
             QStringList({"log.dbf"}));
}

// Supplies main() without creating an application object, since these tests need no event loop.
// The .moc file has to be included here because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_APPLESS_MAIN(TestBackupsCore)
#include "test_backuprestore.moc"
