// The vehicle list on disk (damaged, missing, unreadable, unwritable, changed by several programs at
// once), the household's totals, and the import of a file of several vehicles with a fault at each call.
#include "garage/garageimport.h"
#include "garage/newvehicle.h"
#include "store/datasets.h"
#include "support/faultyfileio.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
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
        QTest::newRow("a name twice, accented, in other case")
            << QByteArray("vehicle\t\xc5\xa0koda\t/a\nvehicle\t\xc5\xa1koda\t/b\n")
            << "line 2: the name \xc5\xa1koda is listed twice" << 1 << "";
        QTest::newRow("a name twice, folded in full")
            << QByteArray("vehicle\tStra\xc3\x9f"
                          "e\t/a\nvehicle\tSTRASSE\t/b\n")
            << "line 2: the name STRASSE is listed twice" << 1 << "";
        QTest::newRow("folder with ESC") << QByteArray("vehicle\tCivic\t/a\x1b[2Jb\n")
                                         << "line 1: the folder holds a tab, a line break" << 0 << "";
        QTest::newRow("folder with a C1 control")
            << QByteArray("vehicle\tCivic\t/a\xc2\x85\n") << "line 1: the folder holds a tab, a line break"
            << 0 << "";
        QTest::newRow("folder not UTF-8")
            << QByteArray("vehicle\tCivic\t/a\xff\n") << "line 1: the folder is not UTF-8" << 0 << "";
        QTest::newRow("accented folder") << QByteArray("vehicle\tCivic\t/\xc5\xa0koda b\n") << "" << 1 << "";
        QTest::newRow("last in the case listed")
            << QByteArray("vehicle\tCivic\t/a\nlast\tCivic\n") << "" << 1 << "Civic";
        QTest::newRow("last in another case") << QByteArray("vehicle\tCivic\t/a\nlast\tcivic\n")
                                              << "line 2: the last vehicle civic is not listed" << 1 << "";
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

    // Names are one to type when they match in any case, accents included, and with full folding.
    void MatchesNamesInAnyCase_data() {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("same");
        QTest::newRow("ASCII") << "Civic"
                               << "CIVIC" << true;
        QTest::newRow("ASCII, another name") << "Civic"
                                             << "Civik" << false;
        QTest::newRow("caron") << QString::fromUtf8("Škoda") << QString::fromUtf8("škoda") << true;
        QTest::newRow("caron dropped") << QString::fromUtf8("Škoda") << "Skoda" << false;
        QTest::newRow("umlaut") << QString::fromUtf8("ÄRGER") << QString::fromUtf8("ärger") << true;
        QTest::newRow("umlaut dropped") << QString::fromUtf8("ÄRGER") << "arger" << false;
        QTest::newRow("sharp s, folded in full") << QString::fromUtf8("Straße") << "STRASSE" << true;
        QTest::newRow("sharp s, one s short") << QString::fromUtf8("Straße") << "STRASE" << false;
        QTest::newRow("accent as two characters")
            << QString::fromUtf8("Zoé") << QString::fromUtf8("ZOE\u0301") << true;
        QTest::newRow("Greek final sigma")
            << QString::fromUtf8("ΣΟΦΟΣ") << QString::fromUtf8("σοφος") << true;
    }
    void MatchesNamesInAnyCase() {
        QFETCH(QString, listed);
        QFETCH(QString, typed);
        QFETCH(bool, same);
        Garage garage;
        garage.vehicles.push_back({"Golf", "/b"});
        garage.vehicles.push_back({listed.toStdString(), "/a"});
        QCOMPARE(SameVehicleName(listed.toStdString(), typed.toStdString()), same);
        QCOMPARE(NameTaken(garage, typed.toStdString()), same);
        const Vehicle* found = garage.Find(typed.toStdString());
        QCOMPARE(found != nullptr, same);
        if (found != nullptr) {
            QCOMPARE(found->folder, std::string("/a"));
        }
    }

    // A folder that the list cannot hold is refused before it is written; the list is left as it was.
    void RefusesFoldersTheListCannotHold_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("problem");
        QTest::newRow("space") << QByteArray("/cars/my car") << "";
        QTest::newRow("accents") << QByteArray("/cars/\xc5\xa0koda") << "";
        QTest::newRow("tab") << QByteArray("/cars/a\tb") << "tab";
        QTest::newRow("line break") << QByteArray("/cars/a\nb") << "tab";
        QTest::newRow("CR") << QByteArray("/cars/a\rb") << "tab";
        QTest::newRow("ESC") << QByteArray("/cars/a\x1b[31mb") << "tab";
        QTest::newRow("DEL") << QByteArray("/cars/a\x7f") << "tab";
        QTest::newRow("not UTF-8") << QByteArray("/cars/\xe9t\xe9") << "UTF-8";
        QTest::newRow("relative") << QByteArray("cars/a") << "absolute";
    }
    void RefusesFoldersTheListCannotHold() {
        QFETCH(QByteArray, folder);
        QFETCH(QString, problem);
        const std::string why = VehicleFolderProblem(folder.toStdString());
        QCOMPARE(why.empty(), problem.isEmpty());
        QVERIFY2(QString::fromStdString(why).contains(problem), why.c_str());

        const std::string config = Config() + "-folders";
        GarageFile file(config);
        WriteFileBytes(file.Path(), "vehicle\tCivic\t/cars/civic\n");
        const std::string error = file.Apply([&](Garage& g) {
            g.vehicles.push_back({"Golf", folder.toStdString()});
            return std::string();
        });
        QCOMPARE(error.empty(), problem.isEmpty());
        QCOMPARE(file.Load().state, GarageState::Read);
        if (!problem.isEmpty()) {
            QVERIFY2(QString::fromStdString(error).endsWith(QStringLiteral("the vehicle list is as it was")),
                     error.c_str());
            QCOMPARE(ReadFileBytes(file.Path()), std::string("vehicle\tCivic\t/cars/civic\n"));
        }
    }

    // One folder on disk, however it is written, is one vehicle's: found by SameFolder, never given to a
    // new vehicle, and counted once in the household's totals when a list holds it twice.
    void OneFolderOnDiskIsOneVehicle() {
        const std::string base = Home() + "/real";
        const std::string civic = base + "/Civic";
        QDir().mkpath(QString::fromStdString(civic + "/sub"));
        QVERIFY(symlink(civic.c_str(), (base + "/link").c_str()) == 0);
        WriteDatabaseFile(civic + "/" + DatabaseFileName, {MakeTrip({})});
        Garage garage;
        garage.vehicles.push_back({"Civic", civic});
        garage.vehicles.push_back({"Gone", base + "/gone"});
        for (const std::string& same : {civic, base + "/link", base + "/link/", base + "/./Civic/sub/..",
                                        base + "/link/sub/..", civic + "/../link"}) {
            const Vehicle* v = garage.SameFolder(same);
            QVERIFY2(v != nullptr && v->name == "Civic", same.c_str());
        }
        QCOMPARE(garage.SameFolder(base + "/link/sub"), nullptr);
        QCOMPARE(garage.SameFolder(base + "/Golf"), nullptr);
        QVERIFY(garage.SameFolder(base + "/x/../gone") != nullptr); // a missing folder, written another way
        // "Milebook-Gone" beside Civic is free on disk, yet listed as another vehicle's folder.
        garage.vehicles.push_back({"Other", base + "/Milebook-Gone"});
        QCOMPARE(NewVehicleFolder(civic, "Gone", garage), base + "/Milebook-Gone-2");

        garage.vehicles.push_back({"Civic again", base + "/link"});
        Household h;
        std::vector<std::string> notes;
        QVERIFY(ReadHousehold(garage, {}, h, notes));
        QCOMPARE(h.All.FillUps, 1);
        QCOMPARE(h.All.Miles, 300.0);
        QVERIFY(std::find(notes.begin(), notes.end(),
                          "Civic again: the same folder as Civic, counted once") != notes.end());
    }

    // The list cannot be written after the new vehicle's folder and log were made: both are taken away
    // again, and a second try is a run like any other (Milebook-Golf, not Milebook-Golf-2). A fault at each
    // call of the list's own file calls, into a folder made new and into an empty folder that was there.
    void FailedAddLeavesNothingBehind() {
        for (const bool folderThere : {false, true}) {
            for (int nth = 1;; ++nth) {
                QTemporaryDir dir;
                const std::string home = dir.path().toStdString();
                const std::string first = home + "/Milebook";
                QDir().mkpath(QString::fromStdString(first));
                WriteDatabaseFile(first + "/" + DatabaseFileName, {MakeTrip({})});
                const std::string golf = home + "/Milebook-Golf";
                if (folderThere) {
                    QDir().mkpath(QString::fromStdString(golf));
                }
                QCOMPARE(NewVehicleFolder(first, "Golf"), golf);
                const Vehicle civic{"Civic", first};
                ScriptedSeam seam;
                FaultyFileIo io;
                io.FailCall(nth);
                GarageFile list(home + "/config", io);
                const NewVehicleOutcome out = AddNewVehicle(list, {"Golf", golf}, 40, civic, seam);
                const std::string at = "a fault at call " + std::to_string(nth) + ": " + out.error;
                if (!out.added) {
                    QVERIFY2(!out.error.empty() || !seam.messages.empty(), at.c_str());
                    QVERIFY2(QFileInfo::exists(QString::fromStdString(golf)) == folderThere, at.c_str());
                    if (folderThere) {
                        QVERIFY2(QDir(QString::fromStdString(golf)).isEmpty(), at.c_str());
                    }
                    const GarageLoad load = GarageFile(home + "/config").Load();
                    QVERIFY(load.state == GarageState::Missing || load.garage.Find("Golf") == nullptr);
                    GarageFile sound(home + "/config");
                    const NewVehicleOutcome again = AddNewVehicle(sound, {"Golf", golf}, 40, civic, seam);
                    QVERIFY2(again.added && again.newLog && again.error.empty(), again.error.c_str());
                }
                // Either way: Civic and Golf listed, Golf's new log named and sized, no second folder.
                const GarageLoad load = GarageFile(home + "/config").Load();
                QCOMPARE(load.state, GarageState::Read);
                QCOMPARE(load.garage.vehicles.size(), size_t(2));
                QCOMPARE(load.garage.vehicles[1].folder, golf);
                // Opened as a writer opens it: what a fault left of the change is finished first.
                Database db(golf, seam);
                db.OpenDatabase();
                QVERIFY(db.IsOpen());
                QCOMPARE(db.Header.VehicleName(), std::string("Golf"));
                QCOMPARE(db.Header.TankSize(), 40.0);
                QCOMPARE(db.LastRecordNumber(), 0);
                db.CloseFile();
                QCOMPARE(QDir(QString::fromStdString(golf)).entryList(QDir::Files).size(), 1);
                QCOMPARE(
                    QDir(QString::fromStdString(home)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                    3);
                if (io.injected.empty()) {
                    QVERIFY(nth > 6);
                    break;
                }
            }
        }
    }

    // Refusals come before anything is made.
    void AddRefusesBeforeMakingAnything() {
        QTemporaryDir dir;
        const std::string home = dir.path().toStdString();
        GarageFile list(home + "/config");
        WriteFileBytes(home + "/placeholder", "");
        QDir().mkpath(QString::fromStdString(home + "/config"));
        WriteFileBytes(list.Path(), "vehicle\tCivic\t" + home + "/civic\n");
        ScriptedSeam seam;
        const std::vector<Vehicle> refused = {{"civic", home + "/new"}, {"Golf", home + "/./civic"},
                                              {"Golf", home + "/a\nb"}, {"Golf", home + "/a\tb"},
                                              {"Golf", home + "/\xff"}, {"Go\x1b[2Jlf", home + "/golf"}};
        for (const Vehicle& v : refused) {
            const NewVehicleOutcome out = AddNewVehicle(list, v, 0, std::nullopt, seam);
            QVERIFY(!out.added && !out.error.empty());
            QCOMPARE(QDir(QString::fromStdString(home)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList({QStringLiteral("config"), QStringLiteral("placeholder")}));
        }
        QCOMPARE(ReadFileBytes(list.Path()), "vehicle\tCivic\t" + home + "/civic\n");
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
            if (io.injected.empty()) {
                QCOMPARE(QString::fromStdString(error), QString());
                break;
            }
            ++failures;
            if (!error.empty()) {
                // Before the commit point: the list byte for byte as it was, nothing staged left.
                QCOMPARE(ReadFileBytes(setup.Path()), before);
                QVERIFY2(Leftovers(folder).isEmpty(), qPrintable(Leftovers(folder).join(QLatin1Char(' '))));
            } else {
                // Made; what a fault after the commit point left, the next read of the list finishes.
                QVERIFY(file.Warning().empty() ||
                        QString::fromStdString(file.Warning()).contains(QStringLiteral("has been changed")));
                QCOMPARE(setup.Load().garage.vehicles.size(), size_t(2));
                QVERIFY2(Leftovers(folder).isEmpty(), qPrintable(Leftovers(folder).join(QLatin1Char(' '))));
            }
            WriteFileBytes(setup.Path(), before);
        }
        QVERIFY(failures >= 6); // lock, open, write, flush, rename, folder flush at the least
    }

    // A name given to the log in Setup is given to its vehicle on the list, and to the list's last vehicle;
    // a name another vehicle has, or no list to follow, leaves the list as it was.
    void RenameInSetupFollowedByTheList_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("kept");
        QTest::newRow("renamed") << "Transit"
                                 << "Transit,Golf"
                                 << "Transit"
                                 << "";
        QTest::newRow("same name") << "Civic"
                                   << "Civic,Golf"
                                   << "Civic"
                                   << "";
        QTest::newRow("another's name, in other letters") << "GOLF"
                                                          << "Civic,Golf"
                                                          << "Civic"
                                                          << "another vehicle of the list is named Golf";
        QTest::newRow("its own name in capitals") << "CIVIC"
                                                  << "CIVIC,Golf"
                                                  << "CIVIC"
                                                  << "";
    }
    void RenameInSetupFollowedByTheList() {
        QFETCH(QString, to);
        QFETCH(QString, names);
        QFETCH(QString, last);
        QFETCH(QString, kept);
        const std::string folder = Config() + "-rename";
        QDir(QString::fromStdString(folder)).removeRecursively();
        GarageFile file(folder);
        QVERIFY(file.Apply([](Garage& g) {
                        g.vehicles = {{"Civic", "/cars/civic"}, {"Golf", "/cars/golf"}};
                        g.last = "Civic";
                        return std::string();
                    })
                    .empty());
        QCOMPARE(QString::fromStdString(FollowLogRename(file, "/cars/civic", to.toStdString())), kept);
        const Garage after = file.Load().garage;
        QStringList listed;
        for (const Vehicle& v : after.vehicles) {
            listed << QString::fromStdString(v.name);
        }
        QCOMPARE(listed.join(','), names);
        QCOMPARE(QString::fromStdString(after.last), last);
        // A folder the list does not hold, and no list at all: nothing to follow, nothing written.
        const std::string before = ReadFileBytes(file.Path());
        QCOMPARE(FollowLogRename(file, "/cars/other", "Van"), std::string());
        QCOMPARE(ReadFileBytes(file.Path()), before);
        GarageFile none(folder + "-none");
        QCOMPARE(FollowLogRename(none, "/cars/civic", "Van"), std::string());
        QVERIFY(!QFileInfo::exists(QString::fromStdString(none.Path())));
    }

    // A list that cannot be written, at each of its calls, keeps the old name and says why; a rename
    // that reports nothing is made.
    void RenameAtEachFault() {
        const std::string folder = Config() + "-rename-fault";
        GarageFile setup(folder);
        QVERIFY(setup
                    .Apply([](Garage& g) {
                        g.vehicles = {{"Civic", "/cars/civic"}};
                        return std::string();
                    })
                    .empty());
        const std::string before = ReadFileBytes(setup.Path());
        int refused = 0;
        for (int nth = 1;; ++nth) {
            FaultyFileIo io;
            io.FailCall(nth);
            GarageFile file(folder, io);
            const std::string kept = FollowLogRename(file, "/cars/civic", "Transit");
            const std::string name = setup.Load().garage.vehicles.at(0).name;
            if (!kept.empty()) {
                ++refused;
                QCOMPARE(ReadFileBytes(setup.Path()), before);
            } else {
                QVERIFY(name == "Transit" || name == "Civic"); // a list it could not read: nothing followed
            }
            if (io.injected.empty()) {
                QCOMPARE(name, std::string("Transit"));
                break;
            }
            WriteFileBytes(setup.Path(), before);
        }
        QVERIFY(refused > 0);
    }

    // Declining the prompt of the vehicle switched to goes back to the one that was open: it is the last
    // vehicle again, and a vehicle just added whose log was never made comes off the list.
    void DeclinedSwitchGoesBack_data() {
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("withLog");
        QTest::addColumn<QString>("names");
        QTest::newRow("just added, no log") << true << false << "Civic";
        QTest::newRow("just added, a log made since") << true << true << "Civic,Golf";
        QTest::newRow("listed before, its log gone") << false << false << "Civic,Golf";
    }
    void DeclinedSwitchGoesBack() {
        QFETCH(bool, added);
        QFETCH(bool, withLog);
        QFETCH(QString, names);
        QTemporaryDir dir;
        const std::string golf = dir.filePath("golf").toStdString();
        QDir().mkpath(QString::fromStdString(golf));
        if (withLog) {
            WriteDatabaseFile(golf + "/" + DatabaseFileName, {});
        }
        GarageFile file(dir.filePath("config").toStdString());
        QVERIFY(file.Apply([&golf](Garage& g) {
                        g.vehicles = {{"Civic", "/cars/civic"}, {"Golf", golf}};
                        g.last = "Golf"; // as the switch left it
                        return std::string();
                    })
                    .empty());
        QCOMPARE(BackOutSwitch(file, {"Golf", golf}, added, "/cars/civic"), std::string());
        const Garage after = file.Load().garage;
        QStringList listed;
        for (const Vehicle& v : after.vehicles) {
            listed << QString::fromStdString(v.name);
        }
        QCOMPARE(listed.join(','), names);
        QCOMPARE(after.last, std::string("Civic"));
        QVERIFY(QFileInfo::exists(QString::fromStdString(golf))); // its folder is left alone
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

    // Two names that give one folder name each get a folder of their own.
    void AllVehiclesOfOneFolderName() {
        QTemporaryDir dir;
        const std::string home = dir.path().toStdString();
        const std::string first = home + "/Milebook";
        QDir().mkpath(QString::fromStdString(first));
        WriteDatabaseFile(first + "/" + DatabaseFileName, {MakeTrip({})});
        const std::string csv = home + "/golf.csv";
        const std::string header = ReadFileBytes(Fixture("household.csv")).substr(0, 200);
        WriteFileBytes(csv,
                       header.substr(0, header.find('\n') + 1) +
                           "Golf GTI,VW,0,1000,0,10.000,3.000,50,01/05/2024 8:10,01/05/2024,,,0,0,,,\n"
                           "Golf/GTI,VW,0,2000,0,10.000,3.000,50,01/06/2024 8:10,01/06/2024,,,0,0,,,\n"
                           "Golf GTI,VW,30.0,1300,300,10.000,3.000,50,01/19/2024 8:10,01/19/2024,,,0,0,,,\n"
                           "Golf/GTI,VW,30.0,2300,300,10.000,3.000,50,01/20/2024 8:10,01/20/2024,,,0,0,,,\n");
        ScriptedSeam seam;
        GarageFile garage(home + "/config");
        AllVehiclesImport all(garage, first, seam);
        QVERIFY2(all.Plan(csv, {}) && all.Write(), all.Error().c_str());
        const GarageLoad load = garage.Load();
        QCOMPARE(load.garage.vehicles.size(), size_t(3));
        const Vehicle* a = load.garage.Find("Golf GTI");
        const Vehicle* b = load.garage.Find("Golf/GTI");
        QVERIFY(a != nullptr && b != nullptr);
        QCOMPARE(a->folder, home + "/Milebook-Golf_GTI");
        QCOMPARE(b->folder, home + "/Milebook-Golf_GTI-2");
        QCOMPARE(RecordsIn(a->folder), 1);
        QCOMPARE(RecordsIn(b->folder), 1);
    }

    // Run on a folder whose path the list cannot hold: refused as a whole before anything is made.
    void AllVehiclesFromAFolderTheListCannotHold() {
        for (const bool withRecords : {false, true}) {
            QTemporaryDir dir;
            const std::string home = dir.path().toStdString();
            const std::string first = home + "/cars\nold/Milebook";
            QDir().mkpath(QString::fromStdString(first));
            WriteDatabaseFile(first + "/" + DatabaseFileName, withRecords
                                                                  ? std::vector<TripRecord>{MakeTrip({})}
                                                                  : std::vector<TripRecord>{});
            ScriptedSeam seam;
            GarageFile garage(home + "/config");
            AllVehiclesImport all(garage, first, seam);
            QVERIFY(!all.Plan(Fixture("household.csv"), {}));
            QVERIFY2(QString::fromStdString(all.Error()).contains(QStringLiteral("control character")),
                     all.Error().c_str());
            QCOMPARE(QDir(QString::fromStdString(home + "/cars\nold"))
                         .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("Milebook")});
            QVERIFY(!QFileInfo::exists(QString::fromStdString(home + "/config")));
        }
    }

    // No list yet, and the log run on is one of the file's vehicles: it is listed first, takes that
    // vehicle's rows, and the file's other vehicles are made new.
    void AllVehiclesIntoAFirstLogOfOneOfThem() {
        QTemporaryDir dir;
        const std::string home = dir.path().toStdString();
        const std::string first = home + "/Milebook";
        QDir().mkpath(QString::fromStdString(first));
        HeaderRecord header = HeaderRecord::Defaults();
        NameLog(header, "civic");
        WriteDatabaseFile(first + "/" + DatabaseFileName, {MakeTrip({300, 40, 60, 0, PackDate(2023, 6, 1)})},
                          header);
        ScriptedSeam seam;
        GarageFile garage(home + "/config");
        AllVehiclesImport all(garage, first, seam);
        QVERIFY2(all.Plan(Fixture("household.csv"), {}), all.Error().c_str());
        QVERIFY2(all.Write(), all.Error().c_str());
        const GarageLoad load = garage.Load();
        QCOMPARE(load.state, GarageState::Read);
        QCOMPARE(load.garage.vehicles.size(), size_t(3));
        QCOMPARE(load.garage.vehicles[0].name, std::string("civic"));
        QCOMPARE(load.garage.vehicles[0].folder, first);
        QCOMPARE(RecordsIn(first), 3);
        QCOMPARE(RecordsIn(load.garage.Find("Vespa")->folder), 1);
        QCOMPARE(RecordsIn(load.garage.Find("Corsa")->folder), 2);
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
