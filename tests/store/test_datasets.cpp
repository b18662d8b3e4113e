#include "store/datasets.h"
#include "support/faultyfileio.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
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

    // All-zero records at the end are what a power cut leaves of an add whose length reached the disk
    // and whose data did not, behind the header's count or counted by a header that did reach it: no
    // fill-up, never listed; the next add takes the first one's place.
    void ZeroRecordsAtTheEndAreNoFillUps_data() {
        QTest::addColumn<int>("headerCount");
        QTest::addColumn<int>("zeros");
        QTest::newRow("one behind the count") << 4 << 1;
        QTest::newRow("one counted") << 5 << 1;
        QTest::newRow("two, one counted") << 5 << 2;
        QTest::newRow("none") << 4 << 0;
    }
    void ZeroRecordsAtTheEndAreNoFillUps() {
        QFETCH(int, headerCount);
        QFETCH(int, zeros);
        HeaderRecord header = HeaderRecord::Defaults();
        WriteDatabaseFile(DbPath(), Trips(3), header);
        std::string bytes =
            ReadFileBytes(DbPath()) + std::string(static_cast<size_t>(zeros) * RecordSize, '\0');
        header.SetRecordCount(static_cast<uint16_t>(headerCount));
        bytes.replace(0, RecordSize, reinterpret_cast<const char*>(header.Data()), RecordSize);
        WriteFileBytes(DbPath(), bytes);
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.OpenDatabase();
        QCOMPARE(db.LastRecordNumber(), 3);
        TripRecord r;
        int scanned = 0;
        db.SeekRecord(1);
        while (db.ReadNextRecord(r)) {
            ++scanned;
        }
        QCOMPARE(scanned, 3);
        QCOMPARE(db.AppendRecord(MakeTrip({.note1 = "next"})), 4);
        db.CloseDatabase();
        QCOMPARE(ReadFileBytes(DbPath()).size(), size_t(std::max(5, 4 + zeros)) * RecordSize);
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

    // A file without a whole header is damaged: reported, not opened, and never written, not even at
    // close. One whole header opens.
    void ShortHeaderIsNeverWritten_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("opens");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("100 bytes") << 100 << false;
        QTest::newRow("255 bytes") << 255 << false;
        QTest::newRow("256 bytes") << 256 << true;
    }
    void ShortHeaderIsNeverWritten() {
        QFETCH(int, size);
        QFETCH(bool, opens);
        WriteDatabaseFile(DbPath(), {});
        WriteFileBytes(DbPath(), ReadFileBytes(DbPath()).substr(0, size));
        const std::string before = ReadFileBytes(DbPath());
        for (bool reading : {false, true}) {
            ScriptedSeam seam;
            seam.promptChoices = {"Create"};
            Database db(Folder(), seam);
            if (reading) {
                QCOMPARE(db.OpenForReading(), opens);
            } else {
                db.OpenDatabase();
            }
            QCOMPARE(db.IsOpen(), opens);
            QCOMPARE(db.HeaderDamaged(), !opens);
            QCOMPARE(seam.prompts, 0);
            QCOMPARE(seam.messages.size(), size_t{opens ? 0u : 1u});
            if (!opens) {
                QVERIFY(QString::fromStdString(seam.messages[0].text).contains("damaged"));
                QCOMPARE(db.AppendRecord(MakeTrip({})), 0);
            }
            db.CloseDatabase();
            QCOMPARE(ReadFileBytes(DbPath()), before);
        }
    }

    // A header read that fails at open: reported, the database is not opened, nothing is written.
    void FailedHeaderReadOpensNothing() {
        WriteDatabaseFile(DbPath(), Trips(2));
        const std::string before = ReadFileBytes(DbPath());
        FaultyFileIo io;
        io.FailAt("pread", 1, EIO);
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.SetFileIo(&io);
        db.OpenDatabase();
        QVERIFY(!db.IsOpen());
        QCOMPARE(seam.messages.size(), size_t{1});
        QVERIFY(QString::fromStdString(seam.messages[0].text).contains("cannot be read"));
        db.CloseDatabase();
        QCOMPARE(io.calls["pwrite"], 0);
        QCOMPARE(ReadFileBytes(DbPath()), before);
        // Nor is the lock kept: the next start gets in.
        ScriptedSeam next;
        Database again(Folder(), next);
        again.OpenDatabase();
        QVERIFY(again.IsOpen());
    }

    // An append is one write; when it fails the count and the file stay as they were. A failed header
    // write at close is a failure too.
    void InjectedWriteFailures() {
        WriteDatabaseFile(DbPath(), Trips(2));
        const std::string before = ReadFileBytes(DbPath());
        FaultyFileIo io;
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.SetFileIo(&io);
        db.OpenDatabase();
        io.FailAt("pwrite", 1, ENOSPC);
        QCOMPARE(db.AppendRecord(MakeTrip({})), 0);
        QVERIFY(!db.IoOk);
        QCOMPARE(int(db.Header.RecordCount()), 3);
        QCOMPARE(io.calls["pwrite"], 1);
        QCOMPARE(seam.Texts(), (std::vector<std::string>{FileErrorAt(3)}));
        // The header the file holds is not written again at close: a full copy-on-write disk would
        // refuse even that.
        io.FailAlways("pwrite", ENOSPC);
        db.CloseDatabase();
        QVERIFY(db.IoOk);
        QCOMPARE(io.calls["pwrite"], 1);
        QCOMPARE(ReadFileBytes(DbPath()), before);
        // A changed one is, and its failure counts.
        FaultyFileIo failing;
        Database changed(Folder(), seam);
        changed.SetFileIo(&failing);
        changed.OpenDatabase();
        changed.Header.SetCurrentRecord(2);
        failing.FailAt("pwrite", 1, EIO);
        changed.CloseDatabase();
        QVERIFY(!changed.IoOk);
        QCOMPARE(seam.Texts().back(), FileErrorAt(0));
        QCOMPARE(ReadFileBytes(DbPath()), before);
    }

    // A 0444 file is read without write access; the read-only database refuses every write.
    void ReadOnlyFileIsRead() {
        WriteDatabaseFile(DbPath(), Trips(3));
        QVERIFY(::chmod(DbPath().c_str(), 0444) == 0);
        const std::string before = ReadFileBytes(DbPath());
        ScriptedSeam seam;
        Database db(Folder(), seam);
        QVERIFY(db.OpenForReading());
        QVERIFY(db.IsReadOnly());
        QVERIFY(!db.LockedByOther());
        QCOMPARE(db.LastRecordNumber(), 3);
        db.SeekRecord(1);
        int read = 0;
        while (db.ReadNextRecord(db.RecordBuffer)) {
            ++read;
        }
        QCOMPARE(read, 3);
        QVERIFY(seam.messages.empty());
        db.WriteRecord(1, db.RecordBuffer);
        QVERIFY(!db.IoOk);
        QCOMPARE(db.AppendRecord(MakeTrip({})), 0);
        QCOMPARE(db.LastRecordNumber(), 3);
        {
            const Database::LockHold hold(db);
            QVERIFY(!hold.Held());
        }
        db.CloseDatabase();
        QCOMPARE(ReadFileBytes(DbPath()), before);
        ::chmod(DbPath().c_str(), 0644);
    }

    // A writer holds the lock: a reader reads anyway and is told; a second writer is refused.
    void ReaderBesideAWriter() {
        WriteDatabaseFile(DbPath(), Trips(2));
        ScriptedSeam first, second;
        Database writer(Folder(), first);
        writer.OpenDatabase();
        QVERIFY(writer.IsOpen());
        Database reader(Folder(), second);
        QVERIFY(reader.OpenForReading());
        QVERIFY(reader.LockedByOther());
        QCOMPARE(reader.LastRecordNumber(), 2);
        QVERIFY(second.messages.empty());
        reader.CloseDatabase();
        // A reader does not keep a writer out.
        QVERIFY(reader.OpenForReading());
        writer.CloseDatabase();
        Database next(Folder(), first);
        next.OpenDatabase();
        QVERIFY(next.IsOpen());
    }

    // A data folder that the prompt makes (a folder named at start) is locked once it exists.
    void FolderMadeByThePromptIsLocked() {
        struct MakingSeam : ScriptedSeam {
            void ShowCreatePrompt(Database& db) override {
                QDir().mkpath(QString::fromStdString(db.Folder()));
                ScriptedSeam::ShowCreatePrompt(db);
            }
        } seam;
        seam.promptChoices = {"Create"};
        const std::string folder = Folder() + "/new/data";
        Database db(folder, seam);
        db.OpenDatabase();
        QVERIFY(db.IsOpen());
        ScriptedSeam other;
        Database second(folder, other);
        second.OpenDatabase();
        QVERIFY(!second.IsOpen());
        QCOMPARE(other.messages.size(), size_t{1});
        QVERIFY(other.messages[0].text.find("in use by another Milebook") != std::string::npos);
        db.CloseDatabase();
    }

    // A lock the file system refuses is not "in use by another Milebook".
    void LockRefusedByTheFileSystem_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("said");
        QTest::newRow("busy") << int(EWOULDBLOCK) << "in use by another Milebook";
        QTest::newRow("ENOLCK") << int(ENOLCK) << QString::fromUtf8(std::strerror(ENOLCK));
        QTest::newRow("EOPNOTSUPP") << int(EOPNOTSUPP) << QString::fromUtf8(std::strerror(EOPNOTSUPP));
    }
    void LockRefusedByTheFileSystem() {
        QFETCH(int, error);
        QFETCH(QString, said);
        WriteDatabaseFile(DbPath(), Trips(1));
        FaultyFileIo io;
        io.FailAlways("flock", error);
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.SetFileIo(&io);
        db.OpenDatabase();
        QVERIFY(!db.IsOpen());
        QCOMPARE(seam.messages.size(), size_t{1});
        const QString text = QString::fromStdString(seam.messages[0].text);
        QVERIFY2(text.contains(said), qPrintable(text));
        QCOMPARE(text.contains("in use"), error == EWOULDBLOCK);
    }

    // A file longer than a database can hold: reported, and nothing behind record 65534 is read.
    void RecordsBeyondTheLimit() {
        WriteDatabaseFile(DbPath(), Trips(1));
        QVERIFY(::truncate(DbPath().c_str(), off_t{65537} * 256) == 0);
        PutTripAt(DbPath(), 65536); // no all-zero tail, which would be an add cut short
        for (bool reading : {false, true}) {
            ScriptedSeam seam;
            Database db(Folder(), seam);
            if (reading) {
                QVERIFY(db.OpenForReading());
            } else {
                db.OpenDatabase();
            }
            QVERIFY(db.IsOpen());
            QCOMPARE(db.RecordsBeyondLimit(), 2LL);
            QCOMPARE(seam.messages.size(), size_t{1});
            QVERIFY(QString::fromStdString(seam.messages[0].text).contains("damaged beyond record 65534"));
            QCOMPARE(db.LastRecordNumber(), 65534);
            db.SeekRecord(65530);
            int read = 0;
            while (db.ReadNextRecord(db.RecordBuffer)) {
                ++read;
            }
            QCOMPARE(read, 5);
            TripRecord r = MakeTrip({.note1 = "kept"});
            db.ReadRecord(65535, r);
            QCOMPARE(r.Note(1), std::string("kept"));
            db.CloseDatabase();
        }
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
        PutTripAt(DbPath(), 65534);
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

    // A disk that fails half-way through a create, and then refuses even the removal of what it wrote
    // (as one gone read-only does), leaves no log without its header: the log takes its name only whole.
    void CreateCutShortLeavesNoLog_data() {
        QTest::addColumn<QString>("call");
        for (const char* call : {"pwrite", "fdatasync", "close", "link"}) {
            QTest::newRow(call) << QString(call);
        }
    }
    void CreateCutShortLeavesNoLog() {
        QFETCH(QString, call);
        FaultyFileIo faulty;
        faulty.FailAt(call.toStdString(), 1, EIO);
        faulty.FailAlways("unlink", EROFS);
        ScriptedSeam seam;
        Database db(Folder(), seam);
        db.SetFileIo(&faulty);
        QVERIFY(!db.CreateDatabase());
        QVERIFY(!QFile::exists(QString::fromStdString(DbPath())));
        // Without the faults, the same create then goes through.
        Database again(Folder(), seam);
        QVERIFY(again.CreateDatabase());
        QCOMPARE(QFileInfo(QString::fromStdString(DbPath())).size(), qint64{RecordSize});
    }

    void CreateInAMissingFolderIsReported() {
        ScriptedSeam seam;
        seam.promptChoices = {"Create"};
        Database db(Folder() + "/no/such/folder", seam);
        db.OpenDatabase();
        // The create fails (record 0); the prompt then counts as closed and nothing more is tried.
        QCOMPARE(seam.Texts(), (std::vector<std::string>{FileErrorAt(0)}));
        QVERIFY(!db.IsOpen());
        QVERIFY(db.CreateDeclined);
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
            return !db.IsOpen() && seam.Texts() == std::vector<std::string>{FileErrorAt(0)} &&
                   db.CreateDeclined && !QFile::exists(folder + "/Milebook.dbf");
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

    // A create cut short by a file-size limit of 0: the error is shown, the file it made is removed,
    // nothing says the database was created, and the prompt counts as closed.
    void CreateUnderAFileSizeLimit() {
        ScriptedSeam seam;
        seam.promptChoices = {"Create"};
        Database db(Folder(), seam);
        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        rlimit none = old;
        none.rlim_cur = 0;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &none) == 0);
        db.OpenDatabase();
        QVERIFY(setrlimit(RLIMIT_FSIZE, &old) == 0);
        QCOMPARE(seam.Texts(), (std::vector<std::string>{FileErrorAt(0)}));
        QVERIFY(db.CreateDeclined);
        QVERIFY(!db.IsOpen());
        QVERIFY(!QFile::exists(QString::fromStdString(DbPath())));
        db.CloseDatabase();
        QVERIFY(!QFile::exists(QString::fromStdString(DbPath())));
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
        db.ShowHelp(HelpSection::Main);
        db.SetHelpFallback("/usr/share/milebook/Tankguide.html");
        db.ShowHelp(HelpSection::Main);
        WriteFileBytes(Folder() + "/Tankguide.chm", "x");
        db.ShowHelp(HelpSection::Main);
        QCOMPARE(seam.documents,
                 (std::vector<std::string>{Folder() + "/Tankguide.chm", "/usr/share/milebook/Tankguide.html",
                                           Folder() + "/Tankguide.chm"}));
        // Only our own page is opened at the window's section.
        QCOMPARE(seam.documentSections, (std::vector<std::string>{"", "main", ""}));
        QVERIFY(seam.messages.empty());
    }

    // With no program to open it, Help names the page it tried, once per press.
    void HelpWithNoViewerNamesThePage() {
        ScriptedSeam seam;
        seam.documentsOpen = false;
        Database db(Folder(), seam);
        db.SetHelpFallback("/usr/share/milebook/Tankguide.html");
        db.ShowHelp();
        WriteFileBytes(Folder() + "/Tankguide.chm", "x");
        db.ShowHelp();
        QCOMPARE(seam.messages.size(), size_t{2});
        QCOMPARE(seam.messages[0].kind, std::string("error"));
        QCOMPARE(seam.messages[0].text, HelpNotOpenedText("/usr/share/milebook/Tankguide.html"));
        QCOMPARE(seam.messages[1].text, HelpNotOpenedText(Folder() + "/Tankguide.chm"));
        QVERIFY(seam.messages[1].text.find(Folder() + "/Tankguide.chm") != std::string::npos);
    }
};

QTEST_APPLESS_MAIN(TestDatasets)
#include "test_datasets.moc"
