#include "store/datasets.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray Raw(const RecordBytes& r) {
    return QByteArray(reinterpret_cast<const char*>(r.Data()), RecordSize);
}

std::vector<TripRecord> Trips(int count) {
    std::vector<TripRecord> trips;
    for (int i = 1; i <= count; ++i) {
        trips.push_back(MakeTrip({.distance = 100.0 * i, .note1 = "trip " + std::to_string(i)}));
    }
    return trips;
}

const std::string FileErrorAt(int n) {
    return "File Error:\n\rAt Record No: " + std::to_string(n);
}

} // namespace

class TestDatasets : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::string Folder() const { return dir_.path().toStdString(); }
    std::string DbPath() const { return Folder() + "/Milebook.dbf"; }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        for (const char* name : {"Milebook.dbf", "Tankguide.chm"}) {
            QFile::remove(dir_.filePath(name));
        }
        QDir(dir_.filePath("Milebook.dbf")).removeRecursively();
    }

    void CreatesANewDatabase() {
        ScriptedSeam seam;
        seam.promptChoices = {"Create"};
        Database db(Folder(), seam);
        db.OpenDatabase();
        QCOMPARE(seam.prompts, 1);
        QVERIFY(!db.CreateDeclined);
        QVERIFY(db.IsOpen());
        QCOMPARE(seam.messages, (std::vector<ScriptedSeam::Message>{{"info", "New Database Created.", 0}}));
        QCOMPARE(db.Header.VehicleName(), std::string("Mazda Bongo"));
        QVERIFY(db.Header.TankSize() == 55.0);
        QCOMPARE(int(db.Header.RecordCount()), 1);
        QCOMPARE(db.LastRecordNumber(), 0);
        HeaderRecord counted = HeaderRecord::Defaults();
        counted.SetRecordCount(1);
        QCOMPARE(Raw(db.Header), Raw(counted));
        QCOMPARE(ReadFileBytes(DbPath()).size(), size_t{256});
        // Closing writes the count.
        db.CloseDatabase();
        QVERIFY(db.IoOk);
        HeaderRecord expected = HeaderRecord::Defaults();
        expected.SetRecordCount(1);
        QCOMPARE(QByteArray::fromStdString(ReadFileBytes(DbPath())), Raw(expected));
    }

    void DecliningCreatesNothing() {
        ScriptedSeam seam;
        seam.promptChoices = {"Close"};
        Database db(Folder(), seam);
        db.OpenDatabase();
        QVERIFY(db.CreateDeclined);
        QVERIFY(!db.IsOpen());
        QVERIFY(seam.messages.empty());
        db.CloseDatabase(); // the exit path writes nothing when nothing was opened
        QVERIFY(!QFile::exists(QString::fromStdString(DbPath())));
        QVERIFY(seam.messages.empty());
    }

    void ReadsWritesAndAppends() {
        WriteDatabaseFile(DbPath(), Trips(2));
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.OpenDatabase();
        QCOMPARE(seam.prompts, 0);
        QCOMPARE(int(db.Header.RecordCount()), 3);

        // A read behind the end leaves the buffer as it was and says nothing.
        TripRecord buffer = MakeTrip({.note1 = "kept"});
        db.ReadRecord(5, buffer);
        QCOMPARE(buffer.Note(1), std::string("kept"));
        QVERIFY(db.IoOk);
        db.ReadRecord(2, buffer);
        QCOMPARE(buffer.Note(1), std::string("trip 2"));

        QCOMPARE(db.AppendRecord(MakeTrip({.note1 = "new"})), 3);
        QCOMPARE(int(db.Header.RecordCount()), 4);
        QCOMPARE(db.LastRecordNumber(), 3);
        // Record 0 in the file keeps the old count until the database is closed.
        HeaderRecord onDisk;
        std::memcpy(onDisk.Data(), ReadFileBytes(DbPath()).data(), RecordSize);
        QCOMPARE(int(onDisk.RecordCount()), 3);

        buffer.SetNote(2, "second line");
        db.WriteRecord(2, buffer);
        db.CloseDatabase();
        QVERIFY(seam.messages.empty());
        const std::string bytes = ReadFileBytes(DbPath());
        QCOMPARE(bytes.size(), size_t{4 * 256});
        std::memcpy(onDisk.Data(), bytes.data(), RecordSize);
        QCOMPARE(int(onDisk.RecordCount()), 4);
        TripRecord second;
        std::memcpy(second.Data(), bytes.data() + 512, RecordSize);
        QCOMPARE(second.Note(2), std::string("second line"));
    }

    // The scan reads through a buffer; a record written meanwhile is still seen as it is now.
    void ScansSequentially() {
        WriteDatabaseFile(DbPath(), Trips(600));
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.OpenDatabase();
        db.SeekRecord(1);
        TripRecord r;
        int n = 0;
        while (!db.AtEndOfFile()) {
            QVERIFY(db.ReadNextRecord(r));
            ++n;
            QCOMPARE(r.Note(1), n == 11 ? std::string("changed") : "trip " + std::to_string(n));
            if (n == 10) {
                TripRecord changed = MakeTrip({.note1 = "changed"});
                db.WriteRecord(11, changed);
                db.SeekRecord(11);
            }
        }
        QCOMPARE(n, 600);
        QVERIFY(!db.ReadNextRecord(r));
        db.ReadRecord(11, r);
        QCOMPARE(r.Note(1), std::string("changed"));
        QVERIFY(seam.messages.empty());
    }

    // A partial record at the end does not count and is overwritten by the next append.
    void TruncatedFile() {
        WriteDatabaseFile(DbPath(), Trips(2));
        QVERIFY(::truncate(DbPath().c_str(), 3 * 256 - 100) == 0);
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.OpenDatabase();
        QCOMPARE(int(db.Header.RecordCount()), 2);
        TripRecord r = MakeTrip({.note1 = "kept"});
        db.ReadRecord(2, r);
        QCOMPARE(r.Note(1), std::string("kept"));
        QCOMPARE(db.AppendRecord(MakeTrip({.note1 = "appended"})), 2);
        db.CloseDatabase();
        QCOMPARE(ReadFileBytes(DbPath()).size(), size_t{3 * 256});
        QVERIFY(seam.messages.empty());
    }

    // An empty file has no header record: the first append still lands at record 1.
    void EmptyFileNeverAppendsOverTheHeader() {
        WriteFileBytes(DbPath(), "");
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.OpenDatabase();
        QCOMPARE(db.LastRecordNumber(), 0);
        QCOMPARE(db.AppendRecord(MakeTrip({})), 1);
        db.CloseDatabase();
        QCOMPARE(ReadFileBytes(DbPath()).size(), size_t{2 * 256});
    }

    void RandomBytesOpenAndRead() {
        std::string junk(256 * 5 + 17, '\0');
        uint32_t x = 12345;
        for (char& c : junk) {
            x = x * 1103515245 + 12345;
            c = static_cast<char>(x >> 24);
        }
        WriteFileBytes(DbPath(), junk);
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.OpenDatabase();
        QCOMPARE(int(db.Header.RecordCount()), 5);
        QVERIFY(db.Header.VehicleName().size() <= 12);
        for (int n = 1; n <= 5; ++n) {
            db.ReadRecord(n, db.RecordBuffer);
            for (int i = 1; i <= 3; ++i) {
                QVERIFY(db.RecordBuffer.Note(i).size() <= 60);
            }
        }
        QVERIFY(seam.messages.empty());
    }

    void FullFileRefusesAnAppend() {
        const int fd = ::open(DbPath().c_str(), O_CREAT | O_RDWR, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(::ftruncate(fd, off_t{65535} * 256) == 0);
        ::close(fd);
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.OpenDatabase();
        QCOMPARE(int(db.Header.RecordCount()), 65535);
        QCOMPARE(db.AppendRecord(MakeTrip({})), 0);
        QCOMPARE(int(db.Header.RecordCount()), 65535);
        QCOMPARE(seam.messages.size(), size_t{1});
        QVERIFY(QString::fromStdString(seam.messages[0].text).contains("full"));
        QCOMPARE(QFileInfo(QString::fromStdString(DbPath())).size(), qint64{65535} * 256);
    }

    // A write cut short by the file-size limit is reported with the record number, and the append is undone.
    void FailedWriteIsReported() {
        WriteDatabaseFile(DbPath(), Trips(2));
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.OpenDatabase();
        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        rlimit small = old;
        small.rlim_cur = 3 * 256 + 100;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const int n = db.AppendRecord(MakeTrip({}));
        const bool ok = db.IoOk;
        const uint16_t count = db.Header.RecordCount();
        QVERIFY(setrlimit(RLIMIT_FSIZE, &old) == 0);
        QCOMPARE(n, 0);
        QVERIFY(!ok);
        QCOMPARE(int(count), 3);
        QCOMPARE(seam.Texts(), (std::vector<std::string>{FileErrorAt(3)}));
        QCOMPARE(ReadFileBytes(DbPath()).size(), size_t{3 * 256});
        // The next append, with room again, goes where the failed one should have.
        QCOMPARE(db.AppendRecord(MakeTrip({})), 3);
    }

    // A folder named Milebook.dbf exists but is no database: reported, never offered for creation.
    void UnopenableFileIsNotMissing() {
        QVERIFY(QDir(dir_.path()).mkdir("Milebook.dbf"));
        ScriptedSeam seam;
        seam.promptChoices = {"Create"};
        Database db(Folder(), seam);
        db.OpenDatabase();
        QCOMPARE(seam.prompts, 0);
        QVERIFY(!db.IsOpen());
        QCOMPARE(seam.messages.size(), size_t{1});
        QCOMPARE(seam.messages[0].kind, std::string("error"));
        QVERIFY(QString::fromStdString(seam.messages[0].text).contains(QString::fromStdString(DbPath())));
        QVERIFY(QFileInfo(QString::fromStdString(DbPath())).isDir());
    }

    void SecondMilebookIsToldItIsInUse() {
        WriteDatabaseFile(DbPath(), Trips(1));
        const std::string before = ReadFileBytes(DbPath());
        ScriptedSeam first, second;
        Database a(Folder(), first);
        a.OpenDatabase();
        Database b(Folder(), second);
        b.OpenDatabase();
        QVERIFY(!b.IsOpen());
        QCOMPARE(second.prompts, 0);
        QCOMPARE(second.messages.size(), size_t{1});
        QVERIFY(QString::fromStdString(second.messages[0].text).contains("in use"));
        b.CloseDatabase();
        QCOMPARE(ReadFileBytes(DbPath()), before);
        a.CloseDatabase();
        // Free again once the first has closed.
        b.OpenDatabase();
        QVERIFY(b.IsOpen());
    }

    void CreateNeverReplacesAFile() {
        WriteDatabaseFile(DbPath(), Trips(3));
        const std::string before = ReadFileBytes(DbPath());
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.CreateDatabase();
        QVERIFY(!db.IoOk);
        QCOMPARE(ReadFileBytes(DbPath()), before);
        QCOMPARE(seam.messages.size(), size_t{1});
        QCOMPARE(seam.messages[0].kind, std::string("error"));
    }

    void CreateInAMissingFolderIsReported() {
        ScriptedSeam seam;
        seam.promptChoices = {"Create"};
        Database db(Folder() + "/no/such/folder", seam);
        db.OpenDatabase();
        // The create fails (record 0), and so does the second open.
        QCOMPARE(seam.Texts(), (std::vector<std::string>{FileErrorAt(0), FileErrorAt(0)}));
        QVERIFY(!db.IsOpen());
    }

    // A folder the user may not write to: the create is reported and nothing is made. Root writes
    // anywhere, so as root the check runs in a child that has become "nobody".
    void CreateInAReadOnlyFolderIsReported() {
        const QString folder = dir_.filePath("readonly");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(dir_.path().toUtf8().constData(), 0755) == 0);
        QVERIFY(::chmod(folder.toUtf8().constData(), 0555) == 0);
        auto check = [&folder]() {
            ScriptedSeam seam;
            seam.promptChoices = {"Create"};
            Database db(folder.toStdString(), seam);
            db.OpenDatabase();
            return !db.IsOpen() && seam.Texts() == std::vector<std::string>{FileErrorAt(0), FileErrorAt(0)} &&
                   !QFile::exists(folder + "/Milebook.dbf");
        };
        bool ok = false;
        if (::geteuid() != 0) {
            ok = check();
        } else {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
                ::_exit(dropped && check() ? 0 : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        ::chmod(folder.toUtf8().constData(), 0755);
        QVERIFY(ok);
    }

    void FileOperationsOnAClosedDatabaseAreReported() {
        ScriptedSeam seam;
        Database db(Folder(), seam);
        TripRecord r;
        db.ReadRecord(7, r);
        // Positioning and transfer each report.
        QCOMPARE(seam.Texts(), (std::vector<std::string>{FileErrorAt(7), FileErrorAt(7)}));
        QVERIFY(!db.IoOk);
    }

    void ShowsHelp() {
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.ShowHelp();
        db.SetHelpFallback("/usr/share/milebook/Tankguide.html");
        db.ShowHelp();
        WriteFileBytes(Folder() + "/Tankguide.chm", "x");
        db.ShowHelp();
        QCOMPARE(seam.documents,
                 (std::vector<std::string>{Folder() + "/Tankguide.chm", "/usr/share/milebook/Tankguide.html",
                                           Folder() + "/Tankguide.chm"}));
        QVERIFY(seam.messages.empty());
    }
};

QTEST_APPLESS_MAIN(TestDatasets)
#include "test_datasets.moc"
