#include "average/average.h"
#include "browse/amending.h"
#include "browse/dataunit.h"
#include "calc/calcunit.h"
#include "maint/backups.h"
#include "maint/backupscore.h"
#include "maint/options.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "trends/trends.h"
#include "ui/look.h"
#include "ui/qtseam.h"
#include "ui/showmessform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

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

} // namespace

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fprintf(stderr, "milebook: no display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                             "start Milebook from a desktop session.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Milebook"));
    QApplication::setDesktopFileName(QStringLiteral("milebook"));
    QApplication::setWindowIcon(Look::ProgramIcon());
    // Numbers are shown with the regional separator; a typed point is read under any locale.
    SetDecimalSeparator(QLocale().decimalPoint().toStdString());

    // The data folder is the working directory.
    QtSeam seam;
    Database db(QDir::currentPath().toStdString(), seam);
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
    };

    QObject::connect(&calcForm, &QDialog::finished, &app, &QCoreApplication::quit);
    calcForm.show();
    if (calcForm.EndRequested()) {
        return 0; // the missing database was not created: nothing was opened or written
    }
    // For the start-up benchmark: quit as soon as the main window has been shown, writing nothing.
    if (qEnvironmentVariableIsSet("MILEBOOK_QUIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return QApplication::exec();
    }
    // The lock stays from here to the end, so that the dated copy of a run that changed the database is
    // made from the file as this run left it.
    std::optional<Database::LockHold> hold;
    if (db.IsOpen()) {
        hold.emplace(db);
    }
    QTimer::singleShot(0, &calcForm, makeHubWindows);
    const int status = QApplication::exec();
    if (!db.IsOpen() && !KeepCopyAtExit(db)) {
        return 1;
    }
    return status;
}
