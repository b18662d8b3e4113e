// The import against a real database folder: what the write puts in Milebook.dbf, and what a refused or
// failed import leaves (nothing changed).
#include "average/averagecore.h"
#include "import/importcore.h"
#include "maint/maintfixture.h"
#include "store/oddprocs.h"
#include "support/faultyfileio.h"

#include <QDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Message = ScriptedSeam::Message;

std::string FixturePath(const std::string& name) {
    return std::string(MILEBOOK_TEST_DATA_DIR) + "/import/" + name;
}

// Buffers what the export writes.
class StringOutput : public CsvOutput {
public:
    std::string text;
    bool Write(std::string_view bytes) override {
        text += bytes;
        return true;
    }
};

// Our export of every record, with its header line.
std::string ExportAll(Database& db) {
    AveragesState state;
    state.RangeStart = 33;
    state.RangeEnd = 0xFFFF;
    StringOutput out;
    WriteCsv(db, state, true, out);
    return out.text;
}

QStringList WithoutMpg(const std::string& csv) {
    QStringList lines = QString::fromStdString(csv).split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        line.truncate(line.lastIndexOf(QLatin1Char(',')));
    }
    return lines;
}

// Plans and writes, as the command line does.
bool Import(Database& db, const std::string& path, ImportPlan* planOut = nullptr) {
    const ImportPlan plan = PlanImportFile(db, path, {});
    if (planOut != nullptr) {
        *planOut = plan;
    }
    return !plan.Refused() && WriteImport(db, plan);
}

// A log of `trips` exported, and the export imported into an empty log.
struct RoundTrip {
    MaintFolder source, target;
    ScriptedSeam seam;
    Database from{source.dir.path().toStdString(), seam};
    Database db{target.dir.path().toStdString(), seam};
    std::string exported;
    bool imported = false;
    explicit RoundTrip(const std::vector<TripRecord>& trips) {
        source.Write("Milebook.dbf", trips);
        from.OpenDatabase();
        exported = ExportAll(from);
        target.Write("Milebook.dbf", {});
        WriteFileBytes(target.Path("export.csv"), exported);
        db.OpenDatabase();
        imported = Import(db, target.Path("export.csv"));
    }
};

// Notes, when the new file is renamed into place, whether another open of the data folder could take
// its lock.
class LockProbingIo : public FaultyFileIo {
public:
    std::string folder;
    int probes = 0;
    int lockedOut = 0;
    int Rename(const char* from, const char* to) override {
        if (std::string(to).ends_with("Milebook.dbf")) {
            const int fd = ::open((folder + "/" + LockFileName).c_str(), O_RDONLY | O_CLOEXEC);
            ++probes;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
                ++lockedOut;
            } else {
                ::flock(fd, LOCK_UN);
            }
            ::close(fd);
        }
        return FaultyFileIo::Rename(from, to);
    }
};

} // namespace

class TestImportWrite : public QObject {
    Q_OBJECT
private slots:
    void OurExportRoundTrips_data();
    void OurExportRoundTrips();
    void ExportOfKilometreRecordsRoundTrips();
    void ExportOfAnAmendedLogKeepsItsOrder();
    void TheLogsVehicle();
    void AppendsAfterTheRecordsInFileOrder();
    void SameFileTwiceAddsNothing();
    void RowErrorsChangeNoByte();
    void RefusesWhatIsNoFile_data();
    void RefusesWhatIsNoFile();
    void FailedWriteChangesNothing_data();
    void FailedWriteChangesNothing();
    void ADatabaseChangedSinceThePlanIsLeftAlone();
    void TheLockIsHeldWhileTheNewFileIsPutInPlace();
};

void TestImportWrite::OurExportRoundTrips_data() {
    QTest::addColumn<QString>("fixture");
    QTest::newRow("with header") << "ours.csv";
    QTest::newRow("without header") << "ours_noheader.csv";
}

void TestImportWrite::OurExportRoundTrips() {
    QFETCH(QString, fixture);
    MaintFolder f;
    f.Write("Milebook.dbf", {});
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    QVERIFY(Import(db, FixturePath(fixture.toStdString())));
    std::string expected = GoldenText("import/" + fixture.toStdString());
    if (!expected.starts_with(CsvHeaderLine)) {
        expected = std::string(CsvHeaderLine) + "\r\n" + expected;
    }
    QCOMPARE(ExportAll(db), expected);
}

// A log whose dates were amended out of order, exported and imported into an empty log, comes back in its
// own order: its first date is later than its last, but its dates do not only fall.
void TestImportWrite::ExportOfAnAmendedLogKeepsItsOrder() {
    RoundTrip trip({MakeTrip({300, 40, 60, 0, PackDate(2024, 4, 20)}),
                    MakeTrip({310, 41, 61, 0, PackDate(2024, 4, 5)}),
                    MakeTrip({320, 42, 62, 0, PackDate(2024, 4, 25)}),
                    MakeTrip({330, 43, 63, 0, PackDate(2024, 4, 10)})});
    QVERIFY(trip.imported);
    QCOMPARE(ExportAll(trip.db), trip.exported);
}

// An import into an empty log gives it the file's vehicle name; another vehicle's rows go into a log of
// records only when the user names that vehicle.
void TestImportWrite::TheLogsVehicle() {
    MaintFolder f;
    f.Write("Milebook.dbf", {});
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    ImportPlan plan;
    QVERIFY(Import(db, FixturePath("fuelio.csv"), &plan));
    QVERIFY(plan.takesVehicleName);
    QVERIFY(ImportSummary(plan).find("The log takes the vehicle name Golf\n") != std::string::npos);
    QCOMPARE(db.Header.VehicleName(), std::string("Golf"));

    const ImportPlan other = PlanImportFile(db, FixturePath("drivvo.csv"), {});
    QCOMPARE(other.question, ImportQuestion::OtherVehicle);
    QCOMPARE(other.fileError,
             std::string("the file's fill-ups are of 'Clio', while this log's 10 records are of 'Golf'"));
    ImportOptions clio;
    clio.vehicle = "Clio";
    const ImportPlan consented = PlanImportFile(db, FixturePath("drivvo.csv"), clio);
    QVERIFY2(!consented.Refused(), consented.fileError.c_str());
    QVERIFY(!consented.takesVehicleName);
    QVERIFY(WriteImport(db, consented));
    QCOMPARE(db.Header.VehicleName(), std::string("Golf"));
}

void TestImportWrite::ExportOfKilometreRecordsRoundTrips() {
    RoundTrip trip({MakeTrip({612.5, 44.2, 68.91, 1, PackDate(2024, 4, 4)}),
                    MakeTrip({300.333, 40.125, 60.005, 0, PackDate(2024, 4, 9)})});
    QVERIFY(trip.imported);
    Database& db = trip.db;
    const std::string& exported = trip.exported;
    // The dates, miles, litres and costs as exported; the kilometres come back as miles. (The MPG column
    // is worked out again from the hundredths, so it may differ in its last digit.)
    QCOMPARE(WithoutMpg(ExportAll(db)), WithoutMpg(exported));
    db.ReadRecord(1, db.RecordBuffer);
    QCOMPARE(db.RecordBuffer.DistUnit(), uint16_t(0));
    // And the export counts as the same fill-ups as the records it came from.
    const ImportPlan again = PlanImportFile(trip.from, trip.target.Path("export.csv"), {});
    QCOMPARE(again.rows.size(), size_t(0));
    QCOMPARE(again.duplicates, 2);
}

void TestImportWrite::AppendsAfterTheRecordsInFileOrder() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({20, 2}));
    const std::string before = ReadFileBytes(f.Path("Milebook.dbf"));
    ScriptedSeam seam;
    seam.today = {2024, 12, 14};
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    QVERIFY(Import(db, FixturePath("comma_reordered.csv")));
    QCOMPARE(seam.messages, (std::vector<Message>{{"info", "3 Records Imported.", 0}}));
    QVERIFY(db.IsOpen());
    QVERIFY(db.WroteChanges()); // the end of the run keeps a dated copy
    QCOMPARE(db.LastRecordNumber(), 5);
    db.CloseDatabase();

    // The old file is kept whole as Milebook.Sav; the new one starts with the old records unchanged.
    QCOMPARE(ReadFileBytes(f.Path("Milebook.Sav")), before);
    const std::string after = ReadFileBytes(f.Path("Milebook.dbf"));
    QCOMPARE(after.size(), size_t(6 * RecordSize));
    QCOMPARE(after.substr(RecordSize, 2 * RecordSize), before.substr(RecordSize, 2 * RecordSize));
    QCOMPARE(f.HeaderOf("Milebook.dbf").RecordCount(), uint16_t(6));
    QCOMPARE(f.Notes("Milebook.dbf"),
             NoteList({"r1", "r2", "Shell, M4 services", "He said \"fill it up\"",
                       "A very long note that goes on and on past the sixty characte"}));
    for (int n = 3; n <= 5; ++n) {
        TripRecord r;
        std::memcpy(r.Data(), after.data() + n * RecordSize, RecordSize);
        QCOMPARE(r.AmendDate(), PackDate(2024, 12, 14));
        QCOMPARE(r.InvalidFlag(), uint16_t(0));
        QCOMPARE(r.GarbageFlag(), uint16_t(0));
    }
    QVERIFY(!f.Exists("Milebook.Tmp"));
}

void TestImportWrite::SameFileTwiceAddsNothing() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({1}));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    QVERIFY(Import(db, FixturePath("semicolon_km.csv")));
    const std::string once = ReadFileBytes(f.Path("Milebook.dbf"));
    ImportPlan plan = PlanImportFile(db, FixturePath("semicolon_km.csv"), {});
    QVERIFY(!plan.Refused());
    QCOMPARE(plan.rows.size(), size_t(0));
    QCOMPARE(plan.duplicates, 2);
    QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")), once);
}

void TestImportWrite::RefusesWhatIsNoFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder"
                              << "it is a folder";
    QTest::newRow("a pipe with no writer") << "pipe"
                                           << "it is not a plain file";
    QTest::newRow("a device") << "/dev/zero"
                              << "it is not a plain file";
    QTest::newRow("nothing") << "missing.csv"
                             << "No such file or directory";
    QTest::newRow("an empty file") << "empty.csv"
                                   << "holds no rows";
}

// The file is judged before it is read: a pipe is not waited for, a device not read without end.
void TestImportWrite::RefusesWhatIsNoFile() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({1}));
    QVERIFY(QDir(f.dir.path()).mkdir("folder"));
    QCOMPARE(::mkfifo(f.Path("pipe").c_str(), 0600), 0);
    WriteFileBytes(f.Path("empty.csv"), "");
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    const std::string path = name.startsWith('/') ? name.toStdString() : f.Path(name.toStdString());
    const ImportPlan plan = PlanImportFile(db, path, {});
    QVERIFY2(QString::fromStdString(plan.fileError).contains(reason), plan.fileError.c_str());
    QVERIFY(plan.rows.empty());
}

void TestImportWrite::RowErrorsChangeNoByte() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({1, 2}));
    const std::string before = ReadFileBytes(f.Path("Milebook.dbf"));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    ImportPlan plan;
    QVERIFY(!Import(db, FixturePath("three_bad.csv"), &plan));
    QCOMPARE(plan.rowErrors.size(), size_t(3));
    // Even when asked to, a refused plan writes nothing.
    QVERIFY(!WriteImport(db, plan));
    QVERIFY(seam.messages.empty());
    QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")), before);
    QVERIFY(!f.Exists("Milebook.Sav"));
    QVERIFY(!f.Exists("Milebook.Tmp"));
}

void TestImportWrite::FailedWriteChangesNothing_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("pathPart");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reported");
    QTest::newRow("size limit") << ""
                                << "" << 0 << "cannot write";
    QTest::newRow("create") << "open"
                            << ".Milebook.dbf.staged" << ENOSPC << "cannot create";
    QTest::newRow("write") << "write"
                           << "" << ENOSPC << "cannot write";
    QTest::newRow("flush") << "fdatasync"
                           << "" << EIO << "cannot flush";
    QTest::newRow("flush of the folder") << "fsync"
                                         << "" << EIO << "cannot flush the folder";
    QTest::newRow("saved copy") << "link"
                                << "" << EACCES << "Milebook.Sav: Permission denied";
    QTest::newRow("rename of the intent record") << "rename"
                                                 << "Milebook.Intent.staged" << EIO << "cannot rename";
}

void TestImportWrite::FailedWriteChangesNothing() {
    QFETCH(QString, call);
    QFETCH(QString, pathPart);
    QFETCH(int, error);
    QFETCH(QString, reported);
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips(std::vector<int>(300, 3)));
    const std::string before = ReadFileBytes(f.Path("Milebook.dbf"));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    FaultyFileIo io;
    db.SetFileIo(&io);
    db.OpenDatabase();
    const ImportPlan plan = PlanImportFile(db, FixturePath("comma_reordered.csv"), {});
    bool done = true;
    if (call.isEmpty()) {
        // The new file may not grow past 100 records: its writes fail (EFBIG).
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 100 * RecordSize;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        done = WriteImport(db, plan);
        ::setrlimit(RLIMIT_FSIZE, &old);
    } else {
        io.FailAt(call.toStdString(), 1, error, pathPart.toStdString());
        done = WriteImport(db, plan);
        QCOMPARE(io.injected.size(), size_t(1));
    }
    QVERIFY(!done);
    QCOMPARE(seam.messages.size(), size_t(1));
    QCOMPARE(seam.messages[0].kind, std::string("error"));
    QVERIFY2(seam.messages[0].text.starts_with("Import failed: ") &&
                 seam.messages[0].text.find(reported.toStdString()) != std::string::npos &&
                 seam.messages[0].text.ends_with("Milebook.dbf has been left as it was."),
             seam.messages[0].text.c_str());
    QVERIFY(db.IsOpen());
    QCOMPARE(db.LastRecordNumber(), 300);
    db.CloseDatabase();
    QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")), before);
    QVERIFY(!f.Exists("Milebook.Tmp"));
    QVERIFY(!f.Exists("Milebook.Sav"));
}

// A plan made against records that have changed since is not written: the database keeps the change.
void TestImportWrite::ADatabaseChangedSinceThePlanIsLeftAlone() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({1, 2}));
    ScriptedSeam seam;
    Database db(f.dir.path().toStdString(), seam);
    db.OpenDatabase();
    const ImportPlan plan = PlanImportFile(db, FixturePath("comma_reordered.csv"), {});
    QVERIFY(db.AppendRecord(MakeTrip({100, 10, 15, 0, PackDate(2024, 4, 1)})) > 0);
    const std::string changed = ReadFileBytes(f.Path("Milebook.dbf"));
    QVERIFY(!WriteImport(db, plan));
    QCOMPARE(seam.messages.size(), size_t(1));
    QCOMPARE(seam.messages[0].text, "Import failed: " + f.Path("Milebook.dbf") +
                                        " changed after it was read.\nMilebook.dbf has been left as it was.");
    QCOMPARE(db.LastRecordNumber(), 3);
    db.CloseDatabase();
    // The records as they were after the change (closing writes only the header's settings).
    QCOMPARE(ReadFileBytes(f.Path("Milebook.dbf")).substr(RecordSize), changed.substr(RecordSize));
    QVERIFY(!f.Exists("Milebook.Sav"));
}

// No other Milebook can take the lock while the new file is put in place.
void TestImportWrite::TheLockIsHeldWhileTheNewFileIsPutInPlace() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({1, 2}));
    ScriptedSeam seam;
    LockProbingIo io; // outlives the database, which closes its files through it
    io.folder = f.dir.path().toStdString();
    Database db(f.dir.path().toStdString(), seam);
    db.SetFileIo(&io);
    db.OpenDatabase();
    const ImportPlan plan = PlanImportFile(db, FixturePath("comma_reordered.csv"), {});
    QVERIFY(WriteImport(db, plan));
    QCOMPARE(io.probes, 1);
    QCOMPARE(io.lockedOut, 1);
    QCOMPARE(db.LastRecordNumber(), 5);
    db.CloseDatabase(); // while its file layer, made after it, still lives
}

QTEST_APPLESS_MAIN(TestImportWrite)
#include "test_importwrite.moc"
