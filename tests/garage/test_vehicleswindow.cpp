// The vehicle list's window: switching (also to a vehicle another program has open), adding a vehicle,
// taking one off the list, and a damaged list.
#include "garage/vehicleswindow.h"
#include "store/datasets.h"
#include "store/real48.h"
#include "support/scripteduiseam.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

class TestVehiclesWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

    // Civic (in use) and Vespa, each with a log, listed in a fresh list folder.
    GarageFile Listed(const std::string& config) {
        for (const char* name : {"Civic", "Vespa"}) {
            QDir().mkpath(QString::fromStdString(Path(name)));
            WriteDatabaseFile(Path(name) + "/" + DatabaseFileName, {MakeTrip({})});
        }
        GarageFile file(Path(config));
        file.Apply([this](Garage& g) {
            g.vehicles = {{"Civic", Path("Civic")}, {"Vespa", Path("Vespa")}};
            return std::string();
        });
        return file;
    }

    static void Select(TVehiclesForm& form, int row) {
        form.findChild<QListWidget*>(QStringLiteral("VehicleList"))->setCurrentRow(row);
    }

private slots:
    // While another process holds Vespa's log, Open says so and stays on Civic; once it has let go, Open
    // switches.
    void SwitchingToAVehicleOpenElsewhere() {
        GarageFile file = Listed("config-lock");
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            ScriptedSeam quiet;
            Database other(Path("Vespa"), quiet);
            other.OpenDatabase();
            const char byte = other.IsOpen() ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            pause();
            _exit(0);
        }
        char byte = 0;
        QCOMPARE(read(ready[0], &byte, 1), ssize_t(1));
        QCOMPARE(byte, 'y');

        ScriptedUiSeam seam;
        TVehiclesForm form(file, {"Civic", Path("Civic")}, seam);
        form.Reload();
        Select(form, 1);
        form.OpenBtnClick();
        QVERIFY(!form.Choice());
        QCOMPARE(seam.messages.back().text,
                 std::string("Vespa is open in another Milebook; close it there first."));

        kill(holder, SIGTERM);
        waitpid(holder, nullptr, 0);
        form.OpenBtnClick();
        QVERIFY(form.Choice());
        QCOMPARE(form.Choice()->vehicle.folder, Path("Vespa"));
        // The vehicle in use cannot be switched to, nor taken off the list.
        ScriptedUiSeam seam2;
        TVehiclesForm again(file, {"Civic", Path("Civic")}, seam2);
        again.Reload();
        Select(again, 0);
        again.OpenBtnClick();
        again.RemoveBtnClick();
        QVERIFY(!again.Choice());
        QCOMPARE(file.Load().garage.vehicles.size(), size_t(2));
    }

    // New Vehicle...: the name, tank size and folder typed; the folder is made and the vehicle listed.
    // Take Off List: the list loses it, its folder stays.
    void AddingAndTakingOff() {
        GarageFile file = Listed("config-add");
        ScriptedUiSeam seam;
        seam.modalHandlers.push_back([this](QDialog& window) {
            window.findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Golf"));
            window.findChild<QLineEdit*>(QStringLiteral("TankEdit"))->setText(QStringLiteral("50"));
            window.findChild<QLineEdit*>(QStringLiteral("FolderEdit"))
                ->setText(QString::fromStdString(Path("Golf")));
            static_cast<TNewVehicleForm&>(window).OkBtnClick();
        });
        TVehiclesForm form(file, {"Civic", Path("Civic")}, seam);
        form.Reload();
        form.NewBtnClick();
        QVERIFY(form.Choice());
        QVERIFY(form.Choice()->isNew);
        QCOMPARE(form.Choice()->tankSize, 50.0);
        QVERIFY(QDir(QString::fromStdString(Path("Golf"))).exists());
        QCOMPARE(file.Load().garage.vehicles.size(), size_t(3));

        ScriptedUiSeam seam2;
        seam2.answers = {"Yes"};
        TVehiclesForm again(file, {"Civic", Path("Civic")}, seam2);
        again.Reload();
        Select(again, 1);
        again.RemoveBtnClick();
        const GarageLoad load = file.Load();
        QCOMPARE(load.garage.vehicles.size(), size_t(2));
        QVERIFY(load.garage.Find("Vespa") == nullptr);
        QVERIFY(QFile::exists(QString::fromStdString(Path("Vespa") + "/" + DatabaseFileName)));
    }

    // New Vehicle... gives the new log the open vehicle's units and currency, with the limits a log of
    // them starts with; its tank is typed in that fuel unit and its caption says which gallon.
    void NewLogTakesTheOpenVehiclesUnits() {
        GarageFile file = Listed("config-units");
        const Units us{FuelUnit::UsGallons, EconomyUnit::UsMpg, "$"};
        ScriptedUiSeam seam;
        seam.modalHandlers.push_back([this](QDialog& window) {
            auto* caption = window.findChild<QLabel*>(QStringLiteral("TankLab"));
            QCOMPARE(caption->text(), QStringLiteral("Tank - US Gals"));
            QVERIFY(QFontMetrics(caption->font()).horizontalAdvance(caption->text()) <= caption->width());
            window.findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Tacoma"));
            auto* tank = window.findChild<QLineEdit*>(QStringLiteral("TankEdit"));
            tank->setText(QStringLiteral("0"));
            static_cast<TNewVehicleForm&>(window).OkBtnClick();
            tank->setText(QStringLiteral("15"));
            window.findChild<QLineEdit*>(QStringLiteral("FolderEdit"))
                ->setText(QString::fromStdString(Path("Tacoma")));
            static_cast<TNewVehicleForm&>(window).OkBtnClick();
        });
        TVehiclesForm form(file, {"Civic", Path("Civic")}, seam);
        form.SetNewLogUnits(us);
        form.Reload();
        form.NewBtnClick();
        QCOMPARE(seam.messages.front().text, std::string("The tank size must be more than 0 US gallons."));
        QVERIFY(form.Choice());
        QCOMPARE(form.Choice()->units, us);
        const std::string bytes = ReadFileBytes(Path("Tacoma") + "/" + DatabaseFileName);
        HeaderRecord h;
        std::memcpy(h.Data(), bytes.data(), RecordSize);
        QCOMPARE(UnitsOf(h), us);
        QCOMPARE(LimitsOf(h), DefaultLimits(FuelUnit::UsGallons, EconomyUnit::UsMpg));
        QCOMPARE(h.TankSize(), Round48(15 * UsGallonLitres));
        QCOMPARE(h.VehicleName(), std::string("Tacoma"));
    }

    // New Vehicle... refuses a folder the list cannot hold, one listed already however it is written,
    // and a name listed in another case, accents included; nothing is made or listed.
    void NewVehicleRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("error");
        const QString golf = QString::fromStdString(Path("Polo"));
        QTest::newRow("line break") << "Golf" << golf + "\nx"
                                    << "The data folder cannot be used: the folder holds a tab";
        QTest::newRow("tab") << "Golf" << golf + "\tx"
                             << "The data folder cannot be used: the folder holds a tab";
        QTest::newRow("ESC") << "Golf" << golf + "\x1b[2J"
                             << "The data folder cannot be used: the folder holds a tab";
        QTest::newRow("C1 control") << "Golf" << golf + QChar(0x85)
                                    << "The data folder cannot be used: the folder holds";
        QTest::newRow("listed, through ..")
            << "Golf" << QString::fromStdString(Path("Polo/../Vespa"))
            << QString::fromStdString(Path("Vespa") + " is already the folder of Vespa");
        QTest::newRow("listed, through a link")
            << "Golf" << QString::fromStdString(Path("vespa-link"))
            << QString::fromStdString(Path("vespa-link") + " is already the folder of Vespa");
        QTest::newRow("name in another case")
            << QString::fromUtf8("VESPA") << golf << "The list already has a vehicle named VESPA.";
    }
    void NewVehicleRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, error);
        GarageFile file = Listed("config-refusals");
        QFile::link(QString::fromStdString(Path("Vespa")), QString::fromStdString(Path("vespa-link")));
        const std::string before = ReadFileBytes(file.Path());
        ScriptedUiSeam seam;
        seam.modalHandlers.push_back([&](QDialog& window) {
            window.findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(name);
            window.findChild<QLineEdit*>(QStringLiteral("FolderEdit"))->setText(folder);
            static_cast<TNewVehicleForm&>(window).OkBtnClick();
        });
        TVehiclesForm form(file, {"Civic", Path("Civic")}, seam);
        form.Reload();
        form.NewBtnClick();
        QVERIFY(!form.Choice());
        QVERIFY(!seam.messages.empty());
        QVERIFY2(QString::fromStdString(seam.messages.back().text).startsWith(error),
                 seam.messages.back().text.c_str());
        QVERIFY(!QFileInfo::exists(QString::fromStdString(Path("Polo"))));
        if (!folder.contains(QStringLiteral("Vespa")) && !folder.contains(QStringLiteral("vespa"))) {
            QVERIFY(!QFileInfo::exists(folder)); // the folder it would have made
        }
        QCOMPARE(ReadFileBytes(file.Path()), before);
    }

    // The backup window's All Vehicles: the log in use (open here, an empty log) takes the file's first
    // vehicle, the two others are listed and made with the tank size asked; every row is in once.
    void AllVehiclesFromTheWindow() {
        QTemporaryDir home;
        const std::string first = home.path().toStdString() + "/Milebook";
        QDir().mkpath(QString::fromStdString(first));
        WriteDatabaseFile(first + "/" + DatabaseFileName, {});
        GarageFile garage(home.path().toStdString() + "/config");
        ScriptedUiSeam seam;
        seam.answers = {"Yes"};
        Database db(first, seam);
        db.OpenDatabase();
        QVERIFY(db.IsOpen());
        Database::LockHold hold(db);
        std::vector<std::string> asked;
        ImportAllVehicles(garage, db, first, seam,
                          std::string(MILEBOOK_TEST_DATA_DIR) + "/import/household.csv", {},
                          [&asked](const std::string& name) {
                              asked.push_back(name);
                              return std::optional<double>(50);
                          });
        QCOMPARE(asked, (std::vector<std::string>{"Vespa", "Corsa"}));
        QVERIFY(db.IsOpen()); // the window goes on with its log
        QCOMPARE(db.LastRecordNumber(), 2);
        const GarageLoad load = garage.Load();
        QCOMPARE(load.garage.vehicles.size(), size_t(3));
        for (const Vehicle& v : load.garage.vehicles) {
            if (v.folder == first) {
                continue;
            }
            ScriptedSeam quiet;
            Database other(v.folder, quiet);
            QVERIFY(other.OpenForReading());
            QCOMPARE(other.Header.TankSize(), 50.0);
            QCOMPARE(other.LastRecordNumber(), v.name == "Vespa" ? 1 : 2);
        }
    }

    // A damaged list is reported; "No" leaves it byte for byte and allows no change; "Yes" rebuilds it
    // from what could be read and the vehicle in use, keeping the damaged file.
    void DamagedList() {
        GarageFile file = Listed("config-damaged");
        const std::string damaged = "vehicle\tVespa\t" + Path("Vespa") + "\nnonsense\n";
        WriteFileBytes(file.Path(), damaged);
        ScriptedUiSeam no;
        no.answers = {"No"};
        TVehiclesForm form(file, {"Civic", Path("Civic")}, no);
        form.Reload();
        QVERIFY(
            QString::fromStdString(no.messages.front().text).contains(QStringLiteral("is damaged: line 2")));
        QCOMPARE(ReadFileBytes(file.Path()), damaged);
        QCOMPARE(form.findChild<QListWidget*>(QStringLiteral("VehicleList"))->count(), 1); // the one in use

        ScriptedUiSeam yes;
        yes.answers = {"Yes"};
        TVehiclesForm rebuild(file, {"Civic", Path("Civic")}, yes);
        rebuild.Reload();
        const GarageLoad load = file.Load();
        QCOMPARE(load.state, GarageState::Read);
        QCOMPARE(load.garage.vehicles.size(), size_t(2));
        QCOMPARE(load.garage.vehicles[0].name, std::string("Civic"));
        QCOMPARE(ReadFileBytes(Path("config-damaged") + "/garage.damaged"), damaged);
    }
};

QTEST_MAIN(TestVehiclesWindow)
#include "test_vehicleswindow.moc"
