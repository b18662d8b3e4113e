// The vehicle list on disk (damaged, missing, unreadable, unwritable, changed by several programs at
// once), the household's totals, and the import of a file of several vehicles with a fault at each call.
#include "garage/garageimport.h"
#include "store/datasets.h"
#include "support/faultyfileio.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Fixture(const std::string& name) {
    return std::string(MILEBOOK_TEST_DATA_DIR) + "/import/" + name;
}

int RecordsIn(const std::string& folder) {
    const std::string bytes = ReadFileBytes(folder + "/" + DatabaseFileName);
    return bytes.size() < RecordSize ? -1 : static_cast<int>(bytes.size() / RecordSize) - 1;
}

// The files of a folder other than the list, its lock and what a test put there.
QStringList Leftovers(const std::string& folder) {
    QStringList names = QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QString::fromLatin1(GarageFileName));
    names.removeAll(QString::fromLatin1(GarageLockName));
    names.removeAll(QStringLiteral("garage.damaged"));
    return names;
}

} // namespace

class TestGarage : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    std::string Config() const { return home_.path().toStdString() + "/config/milebook"; }
    std::string Home() const { return home_.path().toStdString(); }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        setenv("XDG_CONFIG_HOME", (Home() + "/config").c_str(), 1);
        setenv("HOME", Home().c_str(), 1);
    }

    // Each rule of the list, both sides of the name's length, and what is kept of a damaged list.
    void ParsesTheList_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("vehicles");
        QTest::addColumn<QString>("last");
        const std::string thirty(30, 'n');
        QTest::newRow("sound") << QByteArray("vehicle\tCivic\t/a\nvehicle\tGolf\t/b\nlast\tGolf\n") << "" << 2
                               << "Golf";
        QTest::newRow("comments, blanks, CR LF")
            << QByteArray("# list\r\n\r\nvehicle\tCivic\t/a\r\n") << "" << 1 << "";
        QTest::newRow("no list at all") << QByteArray("") << "" << 0 << "";
        QTest::newRow("thirty characters")
            << QByteArray(("vehicle\t" + thirty + "\t/a\n").c_str()) << "" << 1 << "";
        QTest::newRow("thirty-one characters") << QByteArray(("vehicle\t" + thirty + "n\t/a\n").c_str())
                                               << "line 1: a vehicle name has at most 30" << 0 << "";
        QTest::newRow("accented name") << QByteArray("vehicle\tRenault Zo\xc3\xab\t/a\n") << "" << 1 << "";
        QTest::newRow("not UTF-8") << QByteArray("vehicle\tZo\xeb\t/a\n")
                                   << "line 1: a vehicle name must be UTF-8" << 0 << "";
        QTest::newRow("control character") << QByteArray("vehicle\tCi\x01vic\t/a\n")
                                           << "line 1: a vehicle name cannot hold a tab" << 0 << "";
        QTest::newRow("missing folder field")
            << QByteArray("vehicle\tCivic\t/a\nvehicle\tGolf\n") << "line 2: a vehicle line is" << 1 << "";
        QTest::newRow("relative folder") << QByteArray("vehicle\tCivic\tcars/civic\n")
                                         << "line 1: the folder is not an absolute path" << 0 << "";
        QTest::newRow("a name twice, in other case") << QByteArray("vehicle\tCivic\t/a\nvehicle\tcivic\t/b\n")
                                                     << "line 2: the name civic is listed twice" << 1 << "";
        QTest::newRow("a folder twice") << QByteArray("vehicle\tCivic\t/a\nvehicle\tGolf\t/a\n")
                                        << "line 2: the folder /a is listed twice" << 1 << "";
        QTest::newRow("last names no vehicle") << QByteArray("vehicle\tCivic\t/a\nlast\tGolf\n")
                                               << "line 2: the last vehicle Golf is not listed" << 1 << "";
        QTest::newRow("unknown line, later ones kept")
            << QByteArray("vehicle\tCivic\t/a\ncar\tGolf\t/b\nvehicle\tVespa\t/c\n")
            << "line 2: not a line of the vehicle list" << 2 << "";
    }
    void ParsesTheList() {
        QFETCH(QByteArray, text);
        QFETCH(QString, fault);
        QFETCH(int, vehicles);
        QFETCH(QString, last);
        Garage garage;
        const std::string found = ParseGarage(text.toStdString(), garage);
        if (fault.isEmpty()) {
            QCOMPARE(QString::fromStdString(found), QString());
            // What is written reads back the same.
            Garage again;
            QCOMPARE(QString::fromStdString(ParseGarage(GarageText(garage), again)), QString());
            QCOMPARE(again.vehicles.size(), garage.vehicles.size());
            QCOMPARE(again.last, garage.last);
        } else {
            QVERIFY2(QString::fromStdString(found).startsWith(fault), found.c_str());
        }
        QCOMPARE(static_cast<int>(garage.vehicles.size()), vehicles);
        QCOMPARE(QString::fromStdString(garage.last), last);
    }

    // What the user sees and what is kept: a missing list changes into one on the first change; a
    // damaged or unreadable one is reported, refused for changes and left byte for byte; a rebuild keeps
    // the damaged file beside the new list.
    void DamagedMissingAndUnreadableLists() {
        const std::string folder = Config() + "-states";
        GarageFile file(folder);
        QCOMPARE(file.Load().state, GarageState::Missing);
        QCOMPARE(QString::fromStdString(file.Apply(
                     [](Garage& g) {
                         g.vehicles.push_back({"Golf", "/cars/golf"});
                         return std::string();
                     },
                     Vehicle{"Civic", "/cars/civic"})),
                 QString());
        GarageLoad load = file.Load();
        QCOMPARE(load.state, GarageState::Read);
        QCOMPARE(load.garage.vehicles.size(), size_t(2));
        QCOMPARE(load.garage.vehicles[0].name, std::string("Civic"));

        const std::string damaged = "vehicle\tCivic\t/cars/civic\nvehicle\tGolf\n";
        WriteFileBytes(file.Path(), damaged);
        load = file.Load();
        QCOMPARE(load.state, GarageState::Damaged);
        QVERIFY(QString::fromStdString(load.problem).contains(QStringLiteral("is damaged: line 2")));
        QCOMPARE(load.garage.vehicles.size(), size_t(1)); // what the rebuild offers
        const std::string refused = file.Apply([](Garage&) { return std::string(); });
        QVERIFY(QString::fromStdString(refused).endsWith(QStringLiteral("nothing has been changed")));
        QCOMPARE(ReadFileBytes(file.Path()), damaged);

        QCOMPARE(QString::fromStdString(file.Rebuild(load.garage)), QString());
        QCOMPARE(ReadFileBytes(folder + "/garage.damaged"), damaged);
        QCOMPARE(file.Load().state, GarageState::Read);
        QVERIFY(!file.Rebuild(load.garage).empty()); // a sound list is not rebuilt

        for (const char* call : {"open", "pread"}) {
            FaultyFileIo io;
            const bool open = call == std::string("open");
            io.FailAlways(call, open ? EACCES : EIO, open ? std::string(GarageFileName) : std::string());
            GarageFile unreadable(folder, io);
            const std::string before = ReadFileBytes(file.Path());
            load = unreadable.Load();
            QCOMPARE(load.state, GarageState::Unreadable);
            QVERIFY(QString::fromStdString(load.problem).contains(QStringLiteral("cannot")));
            QVERIFY(!unreadable
                         .Apply([](Garage& g) {
                             g.vehicles.clear();
                             return std::string();
                         })
                         .empty());
            QCOMPARE(ReadFileBytes(file.Path()), before);
        }
    }

    // A change that fails at any file call says so and leaves the list as it was or as changed, never
    // part-written, and no passing file behind.
    void UnwritableListAtEachCall() {
        const std::string folder = Config() + "-faults";
        GarageFile setup(folder);
        QCOMPARE(QString::fromStdString(setup.Apply([](Garage& g) {
                     g.vehicles.push_back({"Civic", "/cars/civic"});
                     return std::string();
                 })),
                 QString());
        const std::string before = ReadFileBytes(setup.Path());
        int failures = 0;
        for (int nth = 1;; ++nth) {
            FaultyFileIo io;
            io.FailCall(nth);
            GarageFile file(folder, io);
            const std::string error = file.Apply([](Garage& g) {
                if (g.Find("Golf") == nullptr) {
                    g.vehicles.push_back({"Golf", "/cars/golf"});
                }
                return std::string();
            });
            const std::string after = ReadFileBytes(setup.Path());
            QVERIFY(after == before || setup.Load().garage.vehicles.size() == 2);
            QVERIFY2(Leftovers(folder).isEmpty(), qPrintable(Leftovers(folder).join(QLatin1Char(' '))));
            if (io.injected.empty()) {
                QCOMPARE(QString::fromStdString(error), QString());
                break;
            }
            ++failures;
            if (error.empty()) {
                // Only the close of a descriptor that was read, or of the lock, may fail unsaid: the change
                // is then made whole.
                QCOMPARE(io.injected[0], std::string("close"));
                QCOMPARE(setup.Load().garage.vehicles.size(), size_t(2));
            }
            WriteFileBytes(setup.Path(), before);
        }
        QVERIFY(failures >= 6); // lock, open, write, flush, rename, folder flush at the least
    }

    // Eight programs adding five vehicles each at the same moment: all forty are listed.
    void ConcurrentChangesLoseNothing() {
        const std::string folder = Config() + "-race";
        std::vector<pid_t> children;
        for (int p = 0; p < 8; ++p) {
            const pid_t pid = fork();
            if (pid == 0) {
                GarageFile file(folder);
                for (int v = 0; v < 5; ++v) {
                    const std::string name = "P" + std::to_string(p) + "V" + std::to_string(v);
                    const std::string error = file.Apply([&](Garage& g) {
                        g.vehicles.push_back({name, "/cars/" + name});
                        return std::string();
                    });
                    if (!error.empty()) {
                        _exit(1);
                    }
                }
                _exit(0);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const GarageLoad load = GarageFile(folder).Load();
        QCOMPARE(load.state, GarageState::Read);
        QCOMPARE(load.garage.vehicles.size(), size_t(40));
    }

    // A vehicle whose folder is gone is shown as missing and stays listed.
    void MissingFolderStaysListed() {
        const std::string folder = Config() + "-gone";
        GarageFile file(folder);
        QVERIFY(file.Apply([&](Garage& g) {
                        g.vehicles.push_back({"Gone", Home() + "/no-such-folder"});
                        return std::string();
                    })
                    .empty());
        const GarageLoad load = file.Load();
        QCOMPARE(load.garage.vehicles.size(), size_t(1));
        const VehicleSummary s = SummariseVehicle(load.garage.vehicles[0], true);
        QCOMPARE(s.status, VehicleStatus::Missing);
        QCOMPARE(QString::fromStdString(VehicleStatusText(s)), QStringLiteral("Missing"));
    }

    // Three vehicles' logs, their totals worked out by hand: Civic 300 + 300 miles on 40 + 40 litres for
    // 60 + 60 (March 2024); Golf 200 miles, 20 litres, 30 (March) and 100 miles, 10 litres, 15 (April);
    // Vespa 90 miles, 2 litres, 4 (April).
    void HouseholdTotalsByHand() {
        const std::string base = Home() + "/household";
        QDir().mkpath(QString::fromStdString(base));
        Garage garage;
        auto add = [&](const std::string& name, const std::vector<TripSpec>& specs) {
            const std::string folder = base + "/" + name;
            QDir().mkpath(QString::fromStdString(folder));
            std::vector<TripRecord> trips;
            for (const TripSpec& s : specs) {
                trips.push_back(MakeTrip(s));
            }
            WriteDatabaseFile(folder + "/" + DatabaseFileName, trips);
            garage.vehicles.push_back({name, folder});
        };
        add("Civic", {{300, 40, 60, 0, PackDate(2024, 3, 1)}, {300, 40, 60, 0, PackDate(2024, 3, 20)}});
        add("Golf", {{200, 20, 30, 0, PackDate(2024, 3, 9)}, {100, 10, 15, 0, PackDate(2024, 4, 2)}});
        add("Vespa", {{90, 2, 4, 0, PackDate(2024, 4, 30)}});
        garage.vehicles.push_back({"Gone", base + "/gone"});

        Household h;
        std::vector<std::string> notes;
        QVERIFY(ReadHousehold(garage, {}, h, notes));
        QCOMPARE(notes.size(), size_t(1)); // "Gone: Missing (...)"
        QVERIFY(QString::fromStdString(notes[0]).startsWith(QStringLiteral("Gone: Missing")));
        QCOMPARE(h.Totals.size(), size_t(4));
        QCOMPARE(h.Totals[3].FillUps, 0);
        QCOMPARE(h.Totals[0].Miles, 600.0);
        QCOMPARE(h.Totals[1].Cost, 45.0);
        QCOMPARE(h.All.FillUps, 5);
        QCOMPARE(h.All.Miles, 990.0);
        QCOMPARE(h.All.Litres, 112.0);
        QCOMPARE(h.All.Cost, 169.0);
        // 990 miles on 112 litres: 990 / (112 / 4.54609) mpg; 169 / 990 a mile.
        QVERIFY(std::abs(h.All.MilesPerGallon - 40.18) < 0.005);
        QVERIFY(std::abs(h.All.CostPerMile - 0.1707) < 0.0001);
        QVERIFY(std::abs(h.Totals[0].MilesPerGallon - 34.10) < 0.005);
        QCOMPARE(h.Months.size(), size_t(2));
        QCOMPARE(h.Months[0].Cost, (std::vector<double>{120, 30, 0, 0}));
        QCOMPARE(h.Months[1].Cost, (std::vector<double>{0, 15, 4, 0}));
        QCOMPARE(h.Months[1].Total, 19.0);

        // Only April.
        QVERIFY(ReadHousehold(garage, {PackDate(2024, 4, 1), PackDate(2024, 4, 30)}, h, notes));
        QCOMPARE(h.All.FillUps, 2);
        QCOMPARE(h.All.Cost, 19.0);
    }

    // A file of three vehicles into a log: the empty log takes the first, the other two are listed and
    // made new. A fault at each file call of the run, then the run again: every vehicle ends with its
    // rows exactly once.
    void AllVehiclesAtEachFault() {
        int faults = 0;
        for (int nth = 1;; ++nth) {
            QTemporaryDir dir;
            const std::string home = dir.path().toStdString();
            const std::string config = home + "/config";
            const std::string first = home + "/Milebook";
            QDir().mkpath(QString::fromStdString(first));
            WriteDatabaseFile(first + "/" + DatabaseFileName, {});

            FaultyFileIo io;
            io.FailCall(nth);
            SetProcessFileIo(&io);
            bool done = false;
            bool said = false;
            {
                ScriptedSeam seam;
                GarageFile garage(config, io);
                AllVehiclesImport all(garage, first, seam);
                done = all.Plan(Fixture("household.csv"), {}) && all.Write();
                said = !all.Error().empty() || !seam.messages.empty();
            }
            SetProcessFileIo(nullptr);
            if (!io.injected.empty()) {
                ++faults;
            }
            // A fault that stops the run is said; one that does not (a lock probe of a read) leaves the run
            // whole, as the checks below show.
            if (!done) {
                QVERIFY2(said,
                         ("a fault at call " + std::to_string(nth) + " stopped the run unsaid").c_str());
                ScriptedSeam seam;
                GarageFile garage(config);
                AllVehiclesImport again(garage, first, seam);
                QVERIFY2(
                    again.Plan(Fixture("household.csv"), {}) && again.Write(),
                    ("the rerun after a fault at call " + std::to_string(nth) + " failed: " + again.Error())
                        .c_str());
            }
            const GarageLoad load = GarageFile(config).Load();
            QCOMPARE(load.state, GarageState::Read);
            QCOMPARE(load.garage.vehicles.size(), size_t(3));
            QCOMPARE(load.garage.vehicles[0].folder, first);
            const std::map<std::string, int> expected = {{"Civic", 2}, {"Vespa", 1}, {"Corsa", 2}};
            for (const Vehicle& v : load.garage.vehicles) {
                QVERIFY2(RecordsIn(v.folder) == expected.at(v.name),
                         (v.name + " after a fault at call " + std::to_string(nth)).c_str());
            }
            QCOMPARE(QDir(QString::fromStdString(home)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                     4); // Milebook, Milebook-Vespa, Milebook-Corsa and config: no second folders
            if (io.injected.empty()) {
                break;
            }
        }
        QVERIFY(faults > 20);
    }
};

QTEST_GUILESS_MAIN(TestGarage)
#include "test_garage.moc"
