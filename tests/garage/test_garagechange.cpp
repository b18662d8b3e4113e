// Adding a vehicle and importing a file of several vehicles are each one change of the vehicle list and
// the data folders: a fault at each file call, and a power cut at each moment, end with everything as it
// was or with the change complete (once the list is next read and the folders next opened).
#include "garage/garageimport.h"
#include "garage/newvehicle.h"
#include "store/changeset.h"
#include "store/datasets.h"
#include "support/faultyfileio.h"
#include "support/recordingfileio.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

using Files = RecordingFileIo::Files;

std::string Fixture(const std::string& name) {
    return std::string(MILEBOOK_TEST_DATA_DIR) + "/import/" + name;
}

// Where a vehicle's log is to go before the add: no folder, an empty folder, a folder with a log; for the
// import, the Vespa and the Corsa made new, or listed already with empty folders (the list unchanged).
enum class Into { NewFolder, EmptyFolder, FolderWithLog, ListedFolders };

// The household of every case: Civic's log, listed; for an add, Golf's folder as `into` says.
void Prepare(const std::string& root, Into into) {
    QDir().mkpath(QString::fromStdString(root + "/Civic"));
    HeaderRecord header = HeaderRecord::Defaults();
    NameLog(header, "Civic");
    WriteDatabaseFile(root + "/Civic/" + DatabaseFileName, {MakeTrip({300, 40, 60, 0, PackDate(2023, 6, 1)})},
                      header);
    GarageFile list(root + "/config");
    QVERIFY(list.Apply([&root, into](Garage& g) {
                    g.vehicles.push_back({"Civic", root + "/Civic"});
                    if (into == Into::ListedFolders) {
                        g.vehicles.push_back({"Vespa", root + "/Milebook-Vespa"});
                        g.vehicles.push_back({"Corsa", root + "/Milebook-Corsa"});
                    }
                    return std::string();
                })
                .empty());
    if (into == Into::ListedFolders) {
        QDir().mkpath(QString::fromStdString(root + "/Milebook-Vespa"));
        QDir().mkpath(QString::fromStdString(root + "/Milebook-Corsa"));
        return;
    }
    if (into != Into::NewFolder) {
        QDir().mkpath(QString::fromStdString(root + "/Golf"));
    }
    if (into == Into::FolderWithLog) {
        WriteDatabaseFile(root + "/Golf/" + DatabaseFileName,
                          {MakeTrip({200, 30, 45, 0, PackDate(2023, 7, 1)})});
    }
}

// Empties the folder (kept itself, so that the paths the list and the intent records name stay right).
void Clear(const std::string& root) {
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        std::filesystem::remove_all(entry.path());
    }
}

const char* const DataFolders[] = {"Civic", "Golf", "Milebook-Vespa", "Milebook-Corsa"};

// The files as a reader takes them: without what a crash before a commit point leaves (staged files, a
// folder made for them and still empty) and without intent records of changes already done: nothing
// reads those. Only those under `under` when it is given.
Files Readable(const std::string& root, const std::string& under = {}) {
    Files files = RecordingFileIo::Snapshot(root);
    std::erase_if(files, [&under](const auto& entry) {
        return entry.first.find(".staged-") != std::string::npos || entry.first.ends_with(IntentFileName) ||
               !entry.first.starts_with(under);
    });
    std::erase_if(files, [&files](const auto& entry) {
        return entry.first.ends_with("/") &&
               std::none_of(files.begin(), files.end(), [&entry](const auto& other) {
                   return other.first != entry.first && other.first.starts_with(entry.first);
               });
    });
    return files;
}

// Finishes what a change left, as reading the list (folder "config") or opening a data folder does.
void Open(const std::string& root, const std::string& folder) {
    if (folder == "config") {
        GarageFile(root + "/config").Load();
    } else {
        FinishPendingChange(PosixFileIo(), root + "/" + folder);
    }
}

// What a reader finds once the list has been read and every folder opened.
Files Settled(const std::string& root) {
    Open(root, "config");
    for (const char* folder : DataFolders) {
        Open(root, folder);
    }
    return Readable(root);
}

struct Run {
    bool made = false;
    std::string said;  // the error, or the warning of a change made
    std::string shown; // what the seam showed
};

Run AddGolf(const std::string& root, FileIo& io) {
    ScriptedSeam seam;
    GarageFile list(root + "/config", io);
    const NewVehicleOutcome out = AddNewVehicle(list, {"Golf", root + "/Golf"}, 40, std::nullopt, seam);
    Run run{out.added, out.error, {}};
    for (const auto& m : seam.messages) {
        run.shown += " " + m.text;
    }
    return run;
}

// The file of three vehicles: Civic (listed, with its log), Vespa and Corsa (made new).
Run ImportAll(const std::string& root, FileIo& io) {
    SetProcessFileIo(&io);
    Run run;
    {
        ScriptedSeam seam;
        GarageFile list(root + "/config", io);
        AllVehiclesImport all(list, root + "/Civic", seam);
        run.made = all.Plan(Fixture("household.csv"), {}) && all.Write();
        run.said = all.Error() + all.Warning();
        for (const auto& m : seam.messages) {
            run.shown += " " + m.text;
        }
    }
    SetProcessFileIo(nullptr);
    return run;
}

} // namespace

class TestGarageChange : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

    // Each call of `change` failed in turn: before the commit point every file as before, byte for byte
    // (no folder, no log, no staged file left); after it the change complete once read and opened, and
    // the message says it was made.
    void EachCallFailed(Into into, const std::function<Run(const std::string&, FileIo&)>& change,
                        const QString& madeText) {
        const std::string root = home_.path().toStdString() + "/run";
        QDir().mkpath(QString::fromStdString(root));
        Clear(root);
        Prepare(root, into);
        const Files before = RecordingFileIo::Snapshot(root);
        int calls = 0;
        Files after;
        {
            FaultyFileIo io;
            const Run run = change(root, io);
            QVERIFY2(run.made && run.said.empty(), (run.said + run.shown).c_str());
            calls = static_cast<int>(io.log.size());
            after = Settled(root);
            QVERIFY(after != before);
        }
        int failed = 0, warned = 0;
        for (int k = 1; k <= calls; ++k) {
            Clear(root);
            Prepare(root, into);
            FaultyFileIo io;
            io.FailCall(k);
            const Run run = change(root, io);
            const std::string what =
                std::to_string(k) + ": " + io.log[static_cast<size_t>(k) - 1] + ": " + run.said + run.shown;
            if (!run.made) {
                ++failed;
                QVERIFY2(!run.said.empty() || !run.shown.empty(), what.c_str());
                QVERIFY2(RecordingFileIo::Snapshot(root) == before, what.c_str());
                continue;
            }
            // A change made says so, also when something is left to finish.
            QVERIFY2(run.said.empty() || QString::fromStdString(run.said).contains(madeText), what.c_str());
            QVERIFY2(Settled(root) == after, what.c_str());
            warned += run.said.empty() ? 0 : 1;
        }
        QVERIFY(failed > 5);
        QVERIFY(warned > 0);
    }

    // A power cut after each recorded call, with and without what was not flushed, then the list read
    // and the folders opened: the files as they were or the change complete, never a mix.
    void EveryCrashState(Into into, const std::function<Run(const std::string&, FileIo&)>& change) {
        const std::string root = home_.path().toStdString() + "/crash";
        QDir().mkpath(QString::fromStdString(root));
        Clear(root);
        Prepare(root, into);
        const Files start = RecordingFileIo::Snapshot(root);
        const Files before = Settled(root);
        RecordingFileIo io(root);
        const Run run = change(root, io);
        QVERIFY2(run.made, run.said.c_str());
        const Files after = Settled(root);
        bool sawNew = false, sawOld = false;
        for (size_t count = 0; count <= io.ops.size(); ++count) {
            for (const bool durableOnly : {false, true}) {
                Clear(root);
                RecordingFileIo::Materialize(io.StateAfter(count, durableOnly, durableOnly), root);
                const Files crashed = io.StateAfter(count, durableOnly, durableOnly);
                const std::string what = std::to_string(count) + (durableOnly ? " durable" : "");
                // Whichever folder is opened first sees its files as they stay: no other folder's
                // recovery changes them later.
                for (const std::string folder :
                     {"config", "Civic", "Golf", "Milebook-Vespa", "Milebook-Corsa"}) {
                    Clear(root);
                    RecordingFileIo::Materialize(crashed, root);
                    Open(root, folder);
                    const Files seen = Readable(root, folder + "/");
                    Settled(root);
                    QVERIFY2(Readable(root, folder + "/") == seen, (what + ", " + folder + " first").c_str());
                }
                Clear(root);
                RecordingFileIo::Materialize(crashed, root);
                const Files state = Settled(root);
                QVERIFY2(state == before || state == after, what.c_str());
                sawNew = sawNew || state == after;
                sawOld = sawOld || state == before;
            }
        }
        QVERIFY(sawNew && sawOld);
        Clear(root);
        RecordingFileIo::Materialize(start, root);
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        setenv("XDG_CONFIG_HOME", (home_.path().toStdString() + "/xdg").c_str(), 1);
        setenv("HOME", home_.path().toStdString().c_str(), 1);
    }

    void AddAtEachCall_data() {
        QTest::addColumn<int>("into");
        QTest::newRow("into a new folder") << static_cast<int>(Into::NewFolder);
        QTest::newRow("into an empty folder") << static_cast<int>(Into::EmptyFolder);
        QTest::newRow("into a folder with a log") << static_cast<int>(Into::FolderWithLog);
    }
    void AddAtEachCall() {
        QFETCH(int, into);
        EachCallFailed(static_cast<Into>(into), AddGolf, QStringLiteral("the vehicle has been added"));
    }

    void ImportAllAtEachCall_data() {
        QTest::addColumn<int>("into");
        QTest::newRow("two new vehicles") << static_cast<int>(Into::NewFolder);
        QTest::newRow("every vehicle listed") << static_cast<int>(Into::ListedFolders);
    }
    void ImportAllAtEachCall() {
        QFETCH(int, into);
        EachCallFailed(static_cast<Into>(into), ImportAll, QStringLiteral("have been imported"));
    }

    void AddCrashStates_data() { AddAtEachCall_data(); }
    void AddCrashStates() {
        QFETCH(int, into);
        EveryCrashState(static_cast<Into>(into), AddGolf);
    }

    void ImportAllCrashStates_data() { ImportAllAtEachCall_data(); }
    void ImportAllCrashStates() {
        QFETCH(int, into);
        EveryCrashState(static_cast<Into>(into), ImportAll);
    }
};

QTEST_GUILESS_MAIN(TestGarageChange)
#include "test_garagechange.moc"
