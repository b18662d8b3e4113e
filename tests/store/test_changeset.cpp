#include "store/changeset.h"

#include "store/datasets.h"
#include "support/faultyfileio.h"
#include "support/recordingfileio.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Files = RecordingFileIo::Files;

const std::string Source(3 * 256, 's');

// A data folder before the change: a file to replace, the source of a copy, a file to remove and one
// whose bytes are written in place.
void Prepare(const std::string& dir) {
    WriteFileBytes(dir + "/a.dat", "old A");
    WriteFileBytes(dir + "/src.dat", Source);
    WriteFileBytes(dir + "/old.dat", "to be removed");
    WriteFileBytes(dir + "/c.dat", "c-......");
}

// The change: a.dat replaced, a copy of src.dat made in a new folder, old.dat removed, c.dat written.
Files After(Files files) {
    files["a.dat"] = "new A, longer";
    files["Backups/"] = "";
    files["Backups/b.dat"] = Source;
    files.erase("old.dat");
    files["c.dat"] = "c-XY....";
    return files;
}

ChangeEnd Change(FileIo& io, const std::string& dir, FileFailure& failure) {
    ChangeSet set(io, dir);
    const int fd = set.Stage(dir + "/a.dat", failure);
    const std::string bytes = "new A, longer";
    if (fd >= 0) {
        WriteOut(io, fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "a.dat", failure);
    }
    if (!failure.Failed() && set.MakeFolder(dir + "/Backups", failure)) {
        FileHandle in(io, OpenForReading(io, dir + "/src.dat", failure));
        if (in.Valid()) {
            set.StageCopy(in.Get(), "src.dat", dir + "/Backups/b.dat", failure);
        }
    }
    set.Remove(dir + "/old.dat");
    set.Patch(dir + "/c.dat", 2, "XY");
    if (failure.Failed()) {
        set.Abandon();
        return {};
    }
    return set.Commit(failure);
}

// The files of a folder, without what a crash before the commit point leaves behind: staged files and
// a folder made for them, still empty (nothing reads either).
Files Visible(const std::string& dir) {
    Files files = RecordingFileIo::Snapshot(dir);
    std::erase_if(files, [](const auto& entry) { return entry.first.find(".staged-") != std::string::npos; });
    std::erase_if(files, [&files](const auto& entry) {
        if (!entry.first.ends_with("/")) {
            return false;
        }
        return std::none_of(files.begin(), files.end(), [&entry](const auto& other) {
            return other.first != entry.first && other.first.starts_with(entry.first);
        });
    });
    return files;
}

} // namespace

class TestChangeSet : public QObject {
    Q_OBJECT
private slots:
    void EveryCallFailedInTurn();
    void EveryCrashStateIsOldOrNew();
    void TornIntentIsNotCommitted_data();
    void TornIntentIsNotCommitted();
    void LinkStaysALinkAndModeAndGroupAreKept();
    void WhatACrashStagedGoesWithTheNextChange();
    void ADiskFailingAtTheCommitPoint_data();
    void ADiskFailingAtTheCommitPoint();
};

// Before the commit point a failure leaves the folder byte for byte as it was; after it the change is
// made at once or, at the latest, by the next open.
void TestChangeSet::EveryCallFailedInTurn() {
    int calls = 0;
    {
        QTemporaryDir dir;
        Prepare(dir.path().toStdString());
        FaultyFileIo io;
        FileFailure failure;
        QVERIFY(Change(io, dir.path().toStdString(), failure).kind == ChangeEnd::Kind::Done);
        calls = static_cast<int>(io.log.size());
    }
    int failed = 0, warned = 0;
    for (int k = 1; k <= calls; ++k) {
        QTemporaryDir dir;
        const std::string d = dir.path().toStdString();
        Prepare(d);
        const Files before = RecordingFileIo::Snapshot(d);
        FaultyFileIo io;
        io.FailCall(k);
        FileFailure failure;
        const ChangeEnd end = Change(io, d, failure);
        const std::string what = std::to_string(k) + ": " + io.log[static_cast<size_t>(k) - 1];
        if (!end.Made()) {
            ++failed;
            QVERIFY2(failure.Failed(), what.c_str());
            QVERIFY2(RecordingFileIo::Snapshot(d) == before, what.c_str());
            continue;
        }
        QVERIFY2(!failure.Failed(), what.c_str());
        if (end.kind == ChangeEnd::Kind::Done) {
            QVERIFY2(RecordingFileIo::Snapshot(d) == After(before), what.c_str());
            continue;
        }
        ++warned;
        QVERIFY2(!end.remains.empty(), what.c_str());
        QVERIFY2(RecordingFileIo::Snapshot(d).count(IntentFileName) == 1, what.c_str());
        const PendingChange pending = FinishPendingChange(PosixFileIo(), d);
        QVERIFY2(pending.found && pending.finished, what.c_str());
        QVERIFY2(RecordingFileIo::Snapshot(d) == After(before), what.c_str());
    }
    QVERIFY(failed > 0);
    QVERIFY(warned > 0);
}

// A power cut at any moment, with or without what was not flushed, then the next open: the old files
// or the new ones, never a mix.
void TestChangeSet::EveryCrashStateIsOldOrNew() {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    Prepare(d);
    const Files before = RecordingFileIo::Snapshot(d);
    const Files after = After(before);
    RecordingFileIo io(d);
    FileFailure failure;
    QVERIFY(Change(io, d, failure).kind == ChangeEnd::Kind::Done);
    bool sawNew = false;
    for (size_t count = 0; count <= io.ops.size(); ++count) {
        for (const bool durableOnly : {false, true}) {
            QTemporaryDir crashed;
            const std::string c = crashed.path().toStdString();
            RecordingFileIo::Materialize(io.StateAfter(count, durableOnly, durableOnly), c);
            const PendingChange pending = FinishPendingChange(PosixFileIo(), c);
            QVERIFY(pending.finished);
            const Files state = Visible(c);
            const std::string what = std::to_string(count) + (durableOnly ? " durable" : "");
            QVERIFY2(state == before || state == after, what.c_str());
            sawNew = sawNew || state == after;
        }
    }
    QVERIFY(sawNew);
}

void TestChangeSet::TornIntentIsNotCommitted_data() {
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("flipped");
    QTest::newRow("whole") << 0 << false;
    QTest::newRow("one byte short") << 1 << false;
    QTest::newRow("end line cut") << 10 << false;
    QTest::newRow("half") << -2 << false;
    QTest::newRow("a byte changed") << 0 << true;
}

void TestChangeSet::TornIntentIsNotCommitted() {
    QFETCH(int, cut);
    QFETCH(bool, flipped);
    // The record of a committed change, taken before its steps ran.
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    Prepare(d);
    const Files before = RecordingFileIo::Snapshot(d);
    RecordingFileIo io(d);
    FileFailure failure;
    QVERIFY(Change(io, d, failure).Made());
    std::string record;
    for (const auto& op : io.ops) {
        if (op.kind == RecordingFileIo::Op::Write && op.data.starts_with("Milebook change")) {
            record = op.data;
        }
    }
    QVERIFY(!record.empty());
    size_t renamed = 0; // the operation after which the record has its name
    for (size_t i = 0; i < io.ops.size(); ++i) {
        if (io.ops[i].kind == RecordingFileIo::Op::Rename && io.ops[i].to == IntentFileName) {
            renamed = i + 1;
        }
    }
    QTemporaryDir crashed;
    const std::string c = crashed.path().toStdString();
    RecordingFileIo::Materialize(io.StateAfter(renamed, false, false), c);
    const size_t keep = cut >= 0 ? record.size() - static_cast<size_t>(cut) : record.size() / 2;
    std::string torn = record.substr(0, keep);
    if (flipped) {
        torn[torn.size() / 2] ^= 1;
    }
    WriteFileBytes(c + "/" + IntentFileName, torn);
    const PendingChange pending = FinishPendingChange(PosixFileIo(), c);
    QVERIFY(pending.finished);
    QCOMPARE(pending.found, cut == 0 && !flipped);
    QCOMPARE(Visible(c), cut == 0 && !flipped ? After(before) : before);
}

// The file a link names is replaced beside itself; the link stays, and the new file keeps the old one's
// mode and group.
void TestChangeSet::LinkStaysALinkAndModeAndGroupAreKept() {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    std::filesystem::create_directory(d + "/real");
    WriteFileBytes(d + "/real/a.dat", "old");
    QVERIFY(::chmod((d + "/real/a.dat").c_str(), 0640) == 0);
    const gid_t group = geteuid() == 0 ? 65534 : getegid();
    QVERIFY(::chown((d + "/real/a.dat").c_str(), static_cast<uid_t>(-1), group) == 0);
    QVERIFY(::symlink("real/a.dat", (d + "/a.dat").c_str()) == 0);

    ChangeSet set(PosixFileIo(), d);
    FileFailure failure;
    const int fd = set.Stage(d + "/a.dat", failure);
    QVERIFY(fd >= 0);
    QVERIFY(WriteOut(PosixFileIo(), fd, reinterpret_cast<const uint8_t*>("new"), 3, "a.dat", failure));
    QVERIFY(set.Commit(failure).kind == ChangeEnd::Kind::Done);

    struct stat st {};
    QVERIFY(::lstat((d + "/a.dat").c_str(), &st) == 0);
    QVERIFY(S_ISLNK(st.st_mode));
    QCOMPARE(ReadFileBytes(d + "/real/a.dat"), std::string("new"));
    QVERIFY(::stat((d + "/real/a.dat").c_str(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(st.st_gid, group);
    QCOMPARE(RecordingFileIo::Snapshot(d + "/real").size(), size_t(1));
    QVERIFY(!std::filesystem::exists(d + "/" + IntentFileName));
}

// Staged files that a crash before the commit point left are removed by the next change, after its own
// commit point.
void TestChangeSet::WhatACrashStagedGoesWithTheNextChange() {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    Prepare(d);
    const Files before = RecordingFileIo::Snapshot(d);
    std::filesystem::create_directory(d + "/Backups");
    WriteFileBytes(d + "/.a.dat.staged-1-1", "cut short");
    WriteFileBytes(d + "/Backups/.b.dat.staged-1-2", "cut short");
    FileFailure failure;
    QVERIFY(Change(PosixFileIo(), d, failure).kind == ChangeEnd::Kind::Done);
    QCOMPARE(RecordingFileIo::Snapshot(d), After(before));
}

// The intent record is in place but its folder cannot be flushed, nor the record taken away: the change
// goes on. When a later flush of the folder succeeds the record lasts and the change is made; when the
// disk fails for good it is in doubt (a restart may or may not keep the record), and said so. Either
// way the record, while it stays, finishes the change at the next open.
void TestChangeSet::ADiskFailingAtTheCommitPoint_data() {
    QTest::addColumn<bool>("diskGone"); // every rename and removal after it fails too
    QTest::newRow("only that flush fails") << false;
    QTest::newRow("the disk is gone") << true;
}
void TestChangeSet::ADiskFailingAtTheCommitPoint() {
    QFETCH(bool, diskGone);
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    Prepare(d);
    const Files before = RecordingFileIo::Snapshot(d);
    int recordFlush = 1; // the folder flush right after the record's rename, among the fsyncs
    {
        QTemporaryDir probe;
        Prepare(probe.path().toStdString());
        FaultyFileIo counting;
        FileFailure failure;
        QVERIFY(Change(counting, probe.path().toStdString(), failure).kind == ChangeEnd::Kind::Done);
        // The record's rename is the first; its folder's flush (open, fsync, close) follows.
        const auto rename = std::find(counting.log.begin(), counting.log.end(), "rename");
        QVERIFY(rename != counting.log.end() && std::find(rename, counting.log.end(), "fsync") == rename + 2);
        recordFlush += static_cast<int>(std::count(counting.log.begin(), rename, "fsync"));
    }
    FaultyFileIo io;
    // A call is matched against the faults in order until one trips: the later ones go first.
    if (diskGone) {
        for (int later = 8; later >= 1; --later) {
            io.FailAt("rename", 1 + later, EIO); // the record's own rename works
            io.FailAt("fsync", recordFlush + later, EIO);
        }
    }
    io.FailAt("fsync", recordFlush, EIO);
    io.FailAlways("unlink", EIO);
    FileFailure failure;
    const ChangeEnd end = Change(io, d, failure);
    QVERIFY(end.Made());
    QVERIFY(!failure.Failed());
    QCOMPARE(end.inDoubt, diskGone);
    const std::string text = UnfinishedText("done", end);
    QVERIFY2((text.find("may or may not have been made") != std::string::npos) == diskGone, text.c_str());
    QVERIFY2(!diskGone || text.find("cannot flush the folder") != std::string::npos, text.c_str());
    FinishPendingChange(PosixFileIo(), d);
    // The old.dat removal failed (unlink): the record keeps it for the next open, which here works.
    QVERIFY(FinishPendingChange(PosixFileIo(), d).finished);
    QCOMPARE(RecordingFileIo::Snapshot(d), After(before));
}

QTEST_APPLESS_MAIN(TestChangeSet)
#include "test_changeset.moc"
