#include "average/average.h"
#include "browse/amending.h"
#include "browse/dataunit.h"
#include "calc/calcunit.h"
#include "maint/backups.h"
#include "maint/options.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "ui/creator.h"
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

    // Every window is made once, hidden, main window first.
    TCalcForm calcForm(db, seam);
    Look::SetMainWindow(&calcForm);
    // ---- The other modules' windows are made here, in this order, with &calcForm as parent:
    //      TAverageForm, TAmendForm, TBackupForm (then the prompt below), TDataForm, TSetupForm;
    //      then handed over: calcForm.SetHubWindows(&dataForm, &averageForm, &setupForm, &backupForm).
    TAverageForm averageForm(db, seam, &calcForm);
    TAmendForm amendForm(db, seam, &calcForm);
    TBackupForm backupForm(db, seam, &calcForm);
    TCreateForm createForm(db, seam, &calcForm);
    TDataForm dataForm(db, seam, amendForm, &calcForm);
    TSetupForm setupForm(db, seam, &calcForm);
    TMessForm messForm(seam, &calcForm);
    seam.SetWindows(&messForm, &createForm);
    // The other hub windows take their places in this call as they are built.
    calcForm.SetHubWindows(&dataForm, &averageForm, &setupForm, &backupForm);
    // ---- End of the window list.

    QObject::connect(&calcForm, &QDialog::finished, &app, &QCoreApplication::quit);
    calcForm.show();
    if (calcForm.EndRequested()) {
        return 0; // the missing database was not created: nothing was opened or written
    }
    // For the start-up benchmark: quit as soon as the main window has been shown, writing nothing.
    if (qEnvironmentVariableIsSet("MILEBOOK_QUIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return QApplication::exec();
}
