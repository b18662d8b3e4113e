// Every write command of milebook-cli under the two systematic attacks: each of its file calls failed in
// turn, and every state a power cut could leave rebuilt from its recorded writes, flushes and renames.
#include "cli/clicommands.h"
#include "garage/garage.h"
#include "maint/backuprestore.h"
#include "store/changeset.h"
#include "store/damage.h"
#include "store/datasets.h"
#include "support/faultyfileio.h"
#include "support/inprocesscli.h"
#include "support/recordingfileio.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Operation {
    const char* name;
    std::vector<std::string> args;
    const char* success; // what standard output says only on success
    bool oneChange;      // a change set: before its commit point nothing changes, after it all
};

const std::vector<Operation>& Operations() {
    static const std::vector<Operation> ops = {
        {"add", {"add", "300", "40", "60", "--date", "050324"}, "6\n", false},
        {"amend", {"amend", "1", "--distance", "310"}, "", false},
        {"mark", {"mark", "2", "--garbage"}, "", false},
        {"note", {"note", "1", "2", "a note"}, "", false},
        {"settings", {"settings", "vehicle=Kombi"}, "", false},
        {"backup", {"backup"}, "", true},
        {"restore", {"restore"}, "", true},
        {"restore --from", {"restore", "--from", "Milebook-20240101-120000.dbf"}, "", true},
        {"rebuild", {"rebuild"}, "", true},
        {"rebuild --delete-garbage", {"rebuild", "--delete-garbage"}, "", true},
        {"import", {"import", "@/in.csv"}, "Records Imported", true},
        {"export", {"export", "@/out.csv"}, "", false},
        {"merge", {"merge", "@/copy.dbf"}, "", true},
    };
    return ops;
}

std::time_t FixedClock() {
    return 1748779200; // 1 June 2025
}

// The folder every operation starts from: five records (one invalid, one garbage), a backup of three,
// ten dated copies, a CSV of two new fill-ups.
void Prepare(const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder + "/Backups");
    auto trips = [](int count, const char* prefix) {
        std::vector<TripRecord> list;
        for (int i = 1; i <= count; ++i) {
            list.push_back(MakeTrip({.distance = 100.0 + i,
                                     .entryDate = PackDate(2024, 3, 20 - i),
                                     .invalid = uint16_t(i == 3),
                                     .garbage = uint16_t(i == 4),
                                     .note1 = prefix + std::to_string(i)}));
        }
        return list;
    };
    WriteDatabaseFile(folder + "/Milebook.dbf", trips(5, "r"));
    // Another copy of the log that holds two fill-ups more, to merge.
    std::vector<TripRecord> other = trips(5, "r");
    for (int i = 1; i <= 2; ++i) {
        other.push_back(MakeTrip({.distance = 200.0 + i, .entryDate = PackDate(2024, 4, i), .note1 = "o"}));
    }
    WriteDatabaseFile(folder + "/copy.dbf", other);
    WriteDatabaseFile(folder + "/Milebook.Bak", trips(3, "b"));
    // Ten dated copies: every new copy pushes the oldest out, unless the command fails.
    for (int month = 1; month <= 10; ++month) {
        char name[64];
        std::snprintf(name, sizeof name, "/Backups/Milebook-2024%02d01-120000.dbf", month);
        WriteDatabaseFile(folder + name, trips(1 + month % 4, ("c" + std::to_string(month) + "-").c_str()));
    }
    WriteFileBytes(folder + "/in.csv",
                   "Date,Miles,Litres,Cost\r\n25/04/2024,200,30,45\r\n26/04/2024,210,31,46\r\n");
}

using Files = RecordingFileIo::Files;

Files Part(const Files& files, bool copies) {
    Files part;
    for (const auto& [name, bytes] : files) {
        if (name.starts_with("Backups/") == copies && name != "Backups/") {
            part[name] = bytes;
        }
    }
    return part;
}

// What a database file reads back as: its header (but the counters and the last-backup date) and its
// trip records, as the opener sees them; "damaged" when the opener or the check says so.
std::string ReadBack(const std::string& folder, const std::string& name = DatabaseFileName) {
    const std::string probe = folder + "/../probe";
    fs::remove_all(probe);
    fs::create_directories(probe);
    fs::copy_file(fs::path(folder) / name, fs::path(probe) / DatabaseFileName);
    ScriptedSeam seam;
    Database db(probe, seam);
    if (!db.OpenForReading()) {
        return "damaged";
    }
    if (!FindDamage(db.Io(), db.Descriptor()).damage.empty()) {
        return "damaged";
    }
    std::string text(reinterpret_cast<const char*>(db.Header.Data()), 248);
    text.append(reinterpret_cast<const char*>(db.Header.Data()) + 250, 2);
    for (int n = 1; n <= db.LastRecordNumber(); ++n) {
        TripRecord r;
        db.ReadRecord(n, r);
        text.append(reinterpret_cast<const char*>(r.Data()), RecordSize);
    }
    return text;
}

// The dated copies of a folder as they read back, by name (what a cut-short copy leaves under a staged
// name is no copy).
std::map<std::string, std::string> Copies(const std::string& folder) {
    std::map<std::string, std::string> copies;
    if (!fs::exists(folder + "/Backups")) {
        return copies;
    }
    for (const auto& entry : fs::directory_iterator(folder + "/Backups")) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(".")) {
            copies["Backups/" + name] = ReadBack(folder, "Backups/" + name);
        }
    }
    return copies;
}

} // namespace

class TestSafety : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::string Folder() const { return dir_.path().toStdString() + "/data"; }

private slots:
    void initTestCase() { SetDatedCopyClock(FixedClock); }
    void cleanupTestCase() { SetDatedCopyClock(nullptr); }

    // Each file call of each write command fails once (ENOSPC for a write, EIO otherwise). A failure is
    // reported and followed by no success; the folder is as before or as the finished command leaves it,
    // and no dated copy is lost; the next add works.
    void EveryCallFailsOnce() {
        int cases = 0;
        int made = 0;
        int finishedLater = 0;
        for (const Operation& op : Operations()) {
            Prepare(Folder());
            const Files before = RecordingFileIo::Snapshot(Folder());
            FaultyFileIo counting;
            SetProcessFileIo(&counting);
            const Outcome clean = RunCli(Folder(), op.args);
            SetProcessFileIo(nullptr);
            QVERIFY2(clean.status == 0,
                     qPrintable(QString(op.name) + ": " + QString::fromStdString(clean.err)));
            const Files after = RecordingFileIo::Snapshot(Folder());
            const std::vector<std::string> calls = counting.log;
            for (size_t k = 1; k <= calls.size(); ++k) {
                ++cases;
                Prepare(Folder());
                FaultyFileIo faulty;
                faulty.FailCall(static_cast<int>(k));
                SetProcessFileIo(&faulty);
                const Outcome o = RunCli(Folder(), op.args);
                SetProcessFileIo(nullptr);
                const Files now = RecordingFileIo::Snapshot(Folder());
                const std::string what = std::string(op.name) + ", call " + std::to_string(k) + " (" +
                                         (faulty.injected.empty() ? calls[k - 1] : faulty.injected[0]) +
                                         "): status " + std::to_string(o.status) + "; " + o.err;
                const bool oneChange = op.oneChange;
                if (o.status == 0 && !oneChange) {
                    // A failed call that changes nothing on the disk may be worked around (a map read
                    // instead, a close of a file only read), as long as the result is exactly the finished
                    // one; a failed write, flush or name change never.
                    static const std::set<std::string> changing = {
                        "write",  "pwrite", "fsync", "fdatasync", "ftruncate",
                        "fchmod", "rename", "link",  "unlink",    "mkdir"};
                    // The lock file, which holds no data, may stay behind. An export is made once its
                    // file has its name: a folder flush that fails after it is a warning.
                    const bool placed = calls[k - 1] == "fsync" &&
                                        o.err.find("has been written, but its folder could not be flushed") !=
                                            std::string::npos;
                    QVERIFY2(changing.count(calls[k - 1]) == 0 || placed ||
                                 (!faulty.injected.empty() && faulty.injected[0].ends_with(LockFileName)),
                             what.c_str());
                }
                if (o.status == 0) {
                    // The change is made: complete now, or once the next open has finished what a failed
                    // step after the commit point left (and the warning says so).
                    if (now != after) {
                        QVERIFY2(oneChange, what.c_str());
                        QVERIFY2(o.err.find("It will be finished when the data folder is next opened.") !=
                                     std::string::npos,
                                 what.c_str());
                        QVERIFY2(FinishPendingChange(PosixFileIo(), Folder()).finished, what.c_str());
                        ++finishedLater;
                    }
                    QVERIFY2(RecordingFileIo::Snapshot(Folder()) == after, what.c_str());
                    ++made;
                } else {
                    QVERIFY2(!o.err.empty(), what.c_str());
                    QVERIFY2(std::strlen(op.success) == 0 || o.out.find(op.success) == std::string::npos,
                             what.c_str());
                    if (oneChange) {
                        // Nothing changed, byte for byte, dated copies and all.
                        QVERIFY2(now == before, what.c_str());
                    } else {
                        const Files main = Part(now, false);
                        QVERIFY2(main == Part(before, false) || main == Part(after, false), what.c_str());
                    }
                }
                // A failed command loses no dated copy (a finished one prunes the oldest, as above); a
                // new copy keeps the database as it was before.
                const Files copies = Part(now, true);
                for (const auto& [name, bytes] : Part(before, true)) {
                    QVERIFY2(o.status == 0 || (copies.count(name) != 0 && copies.at(name) == bytes),
                             (what + name).c_str());
                }
                const Outcome next = RunCli(Folder(), {"add", "200", "30", "40", "--date", "060324"});
                QVERIFY2(next.status == 0, (what + " / next add: " + next.err).c_str());
            }
        }
        std::printf("Every call fails once: %d cases; %d made (%d finished by the next open), the others "
                    "changed nothing\n",
                    cases, made, finishedLater);
    }

    // vehicles add and import --all-vehicles, each call failed once: exit 1 with a message and every
    // file (the list, the folders, the logs) byte for byte as before, no folder or log left; or exit 0,
    // its success said (a warning for what is left), and the change complete once the list is read and
    // the folders opened.
    void GarageCommandsAtEachCall() {
        const std::string root = dir_.path().toStdString() + "/garage";
        const std::string data = root + "/data";
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        auto prepare = [&] {
            fs::remove_all(root);
            fs::create_directories(data);
            HeaderRecord header = HeaderRecord::Defaults();
            header.SetVehicleName("Civic");
            WriteDatabaseFile(data + "/Milebook.dbf",
                              {MakeTrip({.distance = 300, .entryDate = PackDate(2024, 3, 1)})}, header);
            fs::create_directories(root + "/config/milebook");
            WriteFileBytes(root + "/config/milebook/garage", "vehicle\tCivic\t" + data + "\n");
            WriteFileBytes(
                data + "/household.csv",
                "car_name,odometer,miles,gallons,price,fuelup_date,partial_fuelup,missed_fuelup\n"
                "Civic,12000,0,10.000,3.000,07/01/2024,0,0\nCivic,12300,300,10.000,3.000,07/19/2024,0,0\n"
                "Vespa,3000,0,1.000,4.000,07/20/2024,0,0\nCorsa,5000,0,8.000,3.500,07/21/2024,0,0\n"
                "Corsa,5400,400,10.000,3.500,08/10/2024,0,0\nVespa,3090,90,1.000,4.000,08/23/2024,0,0\n");
        };
        // The files a reader finds: what a change left is finished first, what a crash before a commit
        // point left (staged files) is never read; the command's caught output and the list's lock file
        // (made by the first try to lock) are no files of it.
        auto settled = [&] {
            (void)GarageFile(root + "/config/milebook").Load();
            for (const char* folder : {"data", "Golf", "Milebook-Vespa", "Milebook-Corsa"}) {
                FinishPendingChange(PosixFileIo(), root + "/" + folder);
            }
            Files files = RecordingFileIo::Snapshot(root);
            std::erase_if(files, [](const auto& entry) {
                return entry.first == "out.txt" || entry.first == "err.txt" ||
                       entry.first == "config/milebook/garage.lock" ||
                       entry.first.find(".staged-") != std::string::npos;
            });
            return files;
        };
        const std::vector<Operation> ops = {
            {"vehicles add", {"vehicles", "add", "Golf", root + "/Golf", "--tank", "50"}, "Golf added", true},
            {"import --all-vehicles",
             {"import", "@/household.csv", "--all-vehicles"},
             "Records Imported",
             true},
        };
        int cases = 0, made = 0;
        for (const Operation& op : ops) {
            prepare();
            const Files before = settled();
            FaultyFileIo counting;
            SetProcessFileIo(&counting);
            const Outcome clean = RunCli(data, op.args);
            SetProcessFileIo(nullptr);
            QVERIFY2(clean.status == 0 && clean.err.empty(),
                     (op.name + std::string(": ") + clean.err).c_str());
            const Files after = settled();
            QVERIFY(after != before);
            for (size_t k = 1; k <= counting.log.size(); ++k) {
                ++cases;
                prepare();
                FaultyFileIo faulty;
                faulty.FailCall(static_cast<int>(k));
                SetProcessFileIo(&faulty);
                const Outcome o = RunCli(data, op.args);
                SetProcessFileIo(nullptr);
                const std::string what = std::string(op.name) + ", call " + std::to_string(k) + " (" +
                                         counting.log[k - 1] + "): status " + std::to_string(o.status) +
                                         "; " + o.err;
                if (o.status == 0) {
                    ++made;
                    QVERIFY2(o.out.find(op.success) != std::string::npos, what.c_str());
                    QVERIFY2(o.err.empty() || o.err.find("warning:") != std::string::npos, what.c_str());
                    QVERIFY2(settled() == after, what.c_str());
                } else {
                    QVERIFY2(o.status == 1 && !o.err.empty(), what.c_str());
                    QVERIFY2(o.out.find(op.success) == std::string::npos, what.c_str());
                    QVERIFY2(RecordingFileIo::Snapshot(root).count("Golf/") == 0, what.c_str());
                    QVERIFY2(settled() == before, what.c_str());
                }
            }
        }
        unsetenv("XDG_CONFIG_HOME");
        std::printf("vehicles add and import --all-vehicles, every call failed once: %d cases, %d made\n",
                    cases, made);
    }

    // Every state a power cut could leave during each write command: every prefix of its recorded writes,
    // flushes and renames, as done, with the unflushed ones left out, and with unflushed data but its new
    // length; and each unflushed write on its own, kept where the others are lost and lost where the
    // others are kept (a disk writes back in any order). Each database file reads back as before or as
    // after; none is damaged.
    void EveryCrashState() {
        int states = 0;
        for (const Operation& op : Operations()) {
            Prepare(Folder());
            const std::string oldDb = ReadBack(Folder());
            const std::string oldBak = ReadBack(Folder(), "Milebook.Bak");
            const std::map<std::string, std::string> oldCopies = Copies(Folder());
            RecordingFileIo recording(Folder());
            SetProcessFileIo(&recording);
            const Outcome o = RunCli(Folder(), op.args);
            SetProcessFileIo(nullptr);
            QVERIFY2(o.status == 0, qPrintable(QString(op.name) + ": " + QString::fromStdString(o.err)));
            const std::string newDb = ReadBack(Folder());
            const std::string newBak = ReadBack(Folder(), "Milebook.Bak");
            const std::map<std::string, std::string> newCopies = Copies(Folder());
            const std::string state = dir_.path().toStdString() + "/state";
            // A command that said it was done has flushed what it did: a power cut right after it keeps
            // the change.
            {
                fs::remove_all(state);
                fs::create_directories(state);
                RecordingFileIo::Materialize(recording.StateAfter(recording.ops.size(), true, true), state);
                QVERIFY(FinishPendingChange(PosixFileIo(), state).finished);
                QVERIFY2(
                    ReadBack(state) == newDb && Copies(state) == newCopies,
                    (std::string(op.name) + ": the change is not flushed when the command ends").c_str());
            }
            for (size_t k = 0; k <= recording.ops.size(); ++k) {
                struct Variant {
                    bool durableOnly;
                    bool zeroed;
                    long long flip;
                };
                std::vector<Variant> variants = {{false, false, -1}, {true, false, -1}, {true, true, -1}};
                for (const size_t write : recording.UnflushedWrites(k)) {
                    variants.push_back({true, true, static_cast<long long>(write)});
                    variants.push_back({false, true, static_cast<long long>(write)});
                }
                for (const Variant& variant : variants) {
                    ++states;
                    fs::remove_all(state);
                    fs::create_directories(state);
                    RecordingFileIo::Materialize(
                        recording.StateAfter(k, variant.durableOnly, variant.zeroed, variant.flip), state);
                    const std::string what =
                        std::string(op.name) + ", after " + std::to_string(k) + " of " +
                        std::to_string(recording.ops.size()) + " steps, " +
                        (variant.durableOnly ? "flushed only" : "as done") +
                        (variant.zeroed ? ", unflushed data zeroed" : "") +
                        (variant.flip >= 0 ? ", but write " + std::to_string(variant.flip) : std::string());
                    // The next open first finishes a change that was cut short after its commit point.
                    QVERIFY2(FinishPendingChange(PosixFileIo(), state).finished, what.c_str());
                    QVERIFY2(fs::exists(state + "/Milebook.dbf"), what.c_str());
                    const std::string db = ReadBack(state);
                    const std::string bak = fs::exists(state + "/Milebook.Bak")
                                                ? ReadBack(state, "Milebook.Bak")
                                                : std::string("none");
                    const std::map<std::string, std::string> copies = Copies(state);
                    // The whole set as before, or as after.
                    const bool old = db == oldDb && bak == oldBak && copies == oldCopies;
                    const bool changed = db == newDb && bak == newBak && copies == newCopies;
                    QVERIFY2(old || changed, (what + ": " +
                                              (db == oldDb   ? "old"
                                               : db == newDb ? "new"
                                                             : "other") +
                                              " Milebook.dbf, " + std::to_string(copies.size()) + " copies")
                                                 .c_str());
                }
            }
        }
        std::printf("Every crash state: %d states, none damaged\n", states);
    }
};

QTEST_APPLESS_MAIN(TestSafety)
#include "test_safety.moc"
