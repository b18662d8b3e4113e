#include "average/average.h"
#include "browse/amending.h"
#include "browse/dataunit.h"
#include "calc/calcunit.h"
#include "garage/garageimport.h"
#include "garage/startfolder.h"
#include "garage/vehicleswindow.h"
#include "maint/backuprestore.h"
#include "maint/backups.h"
#include "maint/mergecore.h"
#include "maint/options.h"
#include "maint/setupcore.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "trends/trends.h"
#include "ui/look.h"
#include "ui/qtseam.h"
#include "ui/showmessform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* Usage = R"(usage: milebook [--last-vehicle] [DIR]
Milebook, the fuel log of one vehicle, with its data in the folder DIR (by default the folder it is
started in). When DIR holds no Milebook.dbf you are asked whether to create one; DIR itself must
exist (mkdir DIR makes it).

  --last-vehicle open the vehicle of the vehicle list used last (DIR when the list names none)
  -h, --help     show this help and exit
  --version      show the version and exit
)";

struct StartOptions {
    std::string folder;        // empty: the working directory
    bool lastVehicle = false;  // --last-vehicle
    int exitCode = -1;         // 0 or more: end at once with this status
    std::string folderProblem; // the named folder cannot be the data folder: said, then the end
};

StartOptions ParseArguments(int argc, char** argv) {
    StartOptions options;
    bool optionsEnded = false;
    bool haveFolder = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!optionsEnded && std::strcmp(word, "--") == 0) {
            optionsEnded = true;
        } else if (!optionsEnded && (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0)) {
            std::fputs(Usage, stdout);
            options.exitCode = 0;
            return options;
        } else if (!optionsEnded && std::strcmp(word, "--version") == 0) {
            std::printf("milebook %s\n", MILEBOOK_VERSION);
            options.exitCode = 0;
            return options;
        } else if (!optionsEnded && std::strcmp(word, "--last-vehicle") == 0) {
            options.lastVehicle = true;
        } else if (!optionsEnded && word[0] == '-' && word[1] != '\0') {
            std::fprintf(stderr, "milebook: unknown option %s\n\n%s", word, Usage);
            options.exitCode = 2;
            return options;
        } else if (haveFolder || word[0] == '\0') {
            std::fprintf(stderr, "milebook: %s\n\n%s",
                         haveFolder ? "only one data folder can be given" : "the data folder name is empty",
                         Usage);
            options.exitCode = 2;
            return options;
        } else {
            options.folder = word;
            haveFolder = true;
        }
    }
    if (haveFolder) {
        // Said in a box as well when there is a display, so that a start from a menu shows it.
        options.folderProblem = DataFolderProblem(options.folder);
        if (!options.folderProblem.empty()) {
            std::fprintf(stderr, "milebook: %s\n", options.folderProblem.c_str());
            return options;
        }
        namespace fs = std::filesystem;
        std::error_code error;
        options.folder = fs::absolute(options.folder, error).lexically_normal().string();
        while (options.folder.size() > 1 && options.folder.back() == '/') {
            options.folder.pop_back();
        }
    }
    return options;
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// Our own help page, used when the data folder holds no Tankguide.chm: next to the program in a build
// tree, or where the install put it.
QString HelpPage() {
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {bin + QStringLiteral("/Tankguide.html"),
                                     bin + QStringLiteral("/" MILEBOOK_DATA_FROM_BIN "/Tankguide.html"),
                                     QStringLiteral(MILEBOOK_DATA_DIR "/Tankguide.html")}) {
        if (QFileInfo::exists(candidate)) {
            return QFileInfo(candidate).absoluteFilePath();
        }
    }
    return {};
}

// The name of the vehicle whose log is in `folder`: the vehicle list's, else the log's own.
std::string VehicleOf(const GarageFile& garage, const std::string& folder, const Database& db) {
    const GarageLoad load = garage.Load();
    if (const Vehicle* v = load.garage.InFolder(folder)) {
        return v->name;
    }
    return LogVehicleName(db.Header);
}

// The titles NameWindows gave follow the vehicle's new name.
void RenameWindows(QWidget& main, const std::string& was, const std::string& now) {
    const QString old = QStringLiteral(" - ") + QString::fromStdString(was);
    std::vector<QWidget*> windows{&main};
    for (QDialog* window : main.findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
        windows.push_back(window);
    }
    for (QWidget* window : windows) {
        QString title = window->windowTitle();
        if (was != now && title.endsWith(old)) {
            title.chop(old.size());
            window->setWindowTitle(title + QStringLiteral(" - ") + QString::fromStdString(now));
        }
    }
}

// With several vehicles listed, every window's title names the vehicle it works on.
void NameWindows(QWidget& main, const GarageFile& garage, const std::string& name) {
    if (garage.Load().garage.vehicles.size() < 2) {
        return;
    }
    const QString suffix = QStringLiteral(" - ") + QString::fromStdString(name);
    main.setWindowTitle(main.windowTitle() + suffix);
    for (QDialog* window : main.findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
        window->setWindowTitle(window->windowTitle() + suffix);
    }
}

struct VehicleRun {
    int status = 0;
    std::optional<VehicleChoice> next; // the vehicle to start next
    bool declined = false;             // its log was missing and the user closed the prompt
};

// One vehicle's run, as a start: its database opened, its windows made, its lock held until the end.
VehicleRun RunVehicle(const std::string& folder, QtSeam& seam, GarageFile& garage,
                      const std::optional<VehicleChoice>& pending) {
    Database db(folder, seam);
    const bool hadDatabase = QFileInfo::exists(QString::fromStdString(db.PathOf(DatabaseFileName)));
    db.SetHelpFallback(HelpPage().toStdString());

    // Every window is made once, hidden, main window first. The message dialog may be needed while the
    // main window opens the database, so it is made before the main window is shown, and the
    // missing-database prompt when that finds no file; the five hub windows are made as soon as the main
    // window is on screen, before it takes any input, so that it appears without waiting for them.
    TCalcForm calcForm(db, seam);
    Look::SetMainWindow(&calcForm);
    TMessForm messForm(seam, &calcForm);
    seam.SetWindows(&messForm);
    // Declared after calcForm, their parent, so that they are destroyed before it.
    std::optional<TAverageForm> averageForm;
    std::optional<TAmendForm> amendForm;
    std::optional<TBackupForm> backupForm;
    std::optional<TDataForm> dataForm;
    std::optional<TSetupForm> setupForm;
    std::optional<TTrendsForm> trendsForm;
    // Named once the log is open (its header names the vehicle when the list does not).
    Vehicle current{"", folder};
    auto makeHubWindows = [&] {
        averageForm.emplace(db, seam, &calcForm);
        amendForm.emplace(db, seam, &calcForm);
        backupForm.emplace(db, seam, &calcForm);
        dataForm.emplace(db, seam, *amendForm, &calcForm);
        setupForm.emplace(db, seam, &calcForm);
        trendsForm.emplace(db, seam, &calcForm);
        calcForm.SetHubWindows(&*dataForm, &*averageForm, &*setupForm, &*backupForm);
        averageForm->SetTrendsOpener([&](const AveragesState& state) { trendsForm->OpenOn(state); });
        trendsForm->SetBrowseRecord([&](int recordNo) { calcForm.BrowseRecord(recordNo); });
        backupForm->SetAllVehiclesImport([&](const std::string& path, const ImportOptions& options,
                                             const ImportQuestionAsker& ask,
                                             const ImportColumnsChanger& change) {
            ImportAllVehicles(
                garage, db, folder, seam, path, options,
                [&](const std::string& name) {
                    bool ok = false;
                    const double tank = QInputDialog::getDouble(
                        &*backupForm, QStringLiteral("New Vehicle"),
                        QStringLiteral("Tank size of %1, in litres:").arg(QString::fromStdString(name)),
                        HeaderRecord::Defaults().TankSize(), 1, SetupNumberLimit, 2, &ok);
                    return ok ? std::optional<double>(tank) : std::nullopt;
                },
                ask, change);
        });
        trendsForm->SetHousehold(
            [&garage, &current](TrendsRange range, Household& household, std::vector<std::string>& notes) {
                Garage listed = garage.Load().garage;
                if (listed.InFolder(current.folder) == nullptr) {
                    listed.vehicles.insert(listed.vehicles.begin(), current);
                }
                return ReadHousehold(listed, range, household, notes);
            });
    };

    VehicleRun run;

    QObject::connect(&calcForm, &QDialog::finished, qApp, &QCoreApplication::quit);
    calcForm.show();
    if (calcForm.EndRequested()) {
        run.status = calcForm.ExitStatus(); // no database was opened, so nothing was written
        run.declined = db.CreateDeclined;
        return run;
    }
    current.name = VehicleOf(garage, folder, db);
    // A vehicle just added: its new log takes the name, tank size and units it was given.
    if (pending && pending->isNew && !hadDatabase && db.IsOpen() && db.LastRecordNumber() == 0) {
        NameLog(db.Header, pending->vehicle.name);
        SetUnits(db.Header, pending->units);
        SetLimits(db.Header, DefaultLimits(pending->units.fuel, pending->units.economy));
        if (pending->tankSize > 0) {
            db.Header.SetTankSize(pending->tankSize);
        }
        db.SaveHeader();
        calcForm.StartData();
        current.name = VehicleOf(garage, folder, db);
    }
    // The vehicle strip: Vehicles... opens the list's window, and a choice there ends this run with the
    // vehicle to start next.
    calcForm.SetVehicleStrip(QString::fromStdString(current.name + "   " + folder), [&] {
        TVehiclesForm form(garage, {VehicleOf(garage, folder, db), folder}, seam, &calcForm);
        if (db.IsOpen()) {
            form.SetNewLogUnits(UnitsOf(db.Header));
        }
        form.Reload();
        seam.ShowModal(form);
        if (form.Choice()) {
            run.next = form.Choice();
            calcForm.ExitBtnClick();
            if (calcForm.isVisible()) {
                run.next.reset(); // the close was refused (unsaved changes kept)
            }
        }
    });
    calcForm.SetRenameFollower([&] {
        const std::string logName = LogVehicleName(db.Header);
        if (const std::string kept = FollowLogRename(garage, folder, logName); !kept.empty()) {
            seam.ShowNotice("The log is now named " + logName + "; the vehicle list keeps " + current.name +
                            " (" + kept + ").");
        }
        const std::string was = current.name;
        current.name = VehicleOf(garage, folder, db);
        RenameWindows(calcForm, was, current.name);
        return QString::fromStdString(current.name + "   " + folder);
    });
    // For the start-up benchmark: quit as soon as the main window has been shown, writing nothing.
    if (qEnvironmentVariableIsSet("MILEBOOK_QUIT_WHEN_SHOWN")) {
        // With MILEBOOK_SWITCH_TO, the first vehicle switches to that folder, which then quits when
        // shown: the bench's measure of a switch.
        const QString to = qEnvironmentVariable("MILEBOOK_SWITCH_TO");
        if (!to.isEmpty()) {
            qunsetenv("MILEBOOK_SWITCH_TO");
            run.next = VehicleChoice{{"Other", to.toStdString()}, false, 0};
        }
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        run.status = QApplication::exec();
        return run;
    }
    // The lock stays from here to the end, so that the dated copy of a run that changed the database is
    // made from the file as this run left it.
    std::optional<Database::LockHold> hold;
    if (db.IsOpen()) {
        hold.emplace(db);
    }
    QTimer::singleShot(0, &calcForm, [&] {
        makeHubWindows();
        NameWindows(calcForm, garage, current.name);
        // A sync tool's conflict copies beside the log: offered for merging once the window is up.
        if (db.IsOpen() && !db.IsReadOnly() && OfferConflictMerges(db)) {
            calcForm.StartData();
        }
    });
    run.status = QApplication::exec();
    if (!db.IsOpen() && !KeepCopyAtExit(db)) {
        run.status = 1;
        run.next.reset();
    }
    return run;
}

} // namespace

int main(int argc, char** argv) {
    const StartOptions options = ParseArguments(argc, argv);
    if (options.exitCode >= 0) {
        return options.exitCode;
    }
    if (!HasDisplay()) {
        if (options.folderProblem.empty()) {
            std::fprintf(stderr, "milebook: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                                 "start Milebook from a desktop session.\n");
        }
        return 1;
    }
    // Qt sees no arguments: the data folder is ours, and Qt's own options are not offered.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Milebook"));
    QApplication::setDesktopFileName(QStringLiteral("milebook"));
    QApplication::setWindowIcon(Look::ProgramIcon());
    // Numbers are shown with the regional separator; a typed point is read under any locale.
    SetRegionalSeparators(QLocale().decimalPoint().toStdString(), QLocale().groupSeparator().toStdString());

    QtSeam seam;
    if (!options.folderProblem.empty()) {
        std::string text = options.folderProblem + ".";
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        seam.ShowErrorBox(text + "\nMake the folder first, or name another one; Milebook has ended.");
        return 1;
    }
    // The data folder is the one named, or the working directory; with --last-vehicle, the vehicle of
    // the vehicle list used last.
    std::string folder = options.folder.empty() ? QDir::currentPath().toStdString() : options.folder;
    GarageFile garage(GarageFolder());
    if (options.lastVehicle) {
        const GarageLoad load = garage.Load();
        if (const Vehicle* last = LastVehicleToOpen(load)) {
            folder = last->folder;
        }
    }
    // Each vehicle runs as a start does; switching ends the run (its lock released, its dated copy
    // made) and starts the next.
    std::optional<VehicleChoice> next;
    std::string previous; // the folder of the vehicle switched from
    for (;;) {
        const VehicleRun run = RunVehicle(folder, seam, garage, next);
        if (run.declined && next && !previous.empty()) {
            // Close on the prompt of the vehicle switched to goes back to the one that was open; a
            // vehicle just added whose log was never made comes off the list.
            if (const std::string error = BackOutSwitch(garage, next->vehicle, next->isNew, previous);
                !error.empty()) {
                seam.ShowErrorBox(error);
            }
            folder = previous;
            previous.clear();
            next.reset();
            continue;
        }
        if (!run.next) {
            return run.status;
        }
        previous = folder;
        next = run.next;
        folder = next->vehicle.folder;
        const std::string name = next->vehicle.name;
        // The vehicle opened next time; a list not written yet (or one without it) is left as it is.
        garage.Apply([&name](Garage& g) {
            const Vehicle* v = g.Find(name);
            if (v == nullptr || g.last == v->name) {
                return std::string("unchanged");
            }
            g.last = v->name;
            return std::string();
        });
    }
}
