// The main window opens the settings and backup windows; the new settings show at once.
#include "calc/calcunit.h"
#include "maint/backups.h"
#include "maint/options.h"

#include "maintfixture.h"
#include "support/scripteduiseam.h"
#include "support/windowtest.h"
#include "ui/look.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The main window with the settings and backup windows as its hub, shown on the folder's database.
struct Hub {
    explicit Hub(MaintFolder& f) : db(f.dir.path().toStdString(), seam), calc(db, seam) {
        Look::SetMainWindow(&calc);
        // The windows must be known before the main window is used. The first two places stay
        // empty, as the tests press only the settings and backup buttons.
        calc.SetHubWindows(nullptr, nullptr, &setup, &backup);
        calc.show();
        QApplication::processEvents();
    }
    // The order of these members matters: db needs the seam, calc needs db, and both windows take
    // calc's address. They are destroyed in reverse, so the windows go before calc and the
    // database.
    ScriptedUiSeam seam;
    Database db;
    TCalcForm calc;
    TBackupForm backup{db, seam, &calc};
    TSetupForm setup{db, seam, &calc};
};

} // namespace

class TestHub : public QObject {
    Q_OBJECT
private slots:
    void SetupThenStartData();
    void BackupOpensTheBackupWindow();
};

void TestHub::SetupThenStartData() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({1}));
    Hub hub(f);
    ScriptedUiSeam& seam = hub.seam;
    Database& db = hub.db;
    TCalcForm& calc = hub.calc;
    // Moves away from the default unit, so that the return to index 0 checked below is a visible
    // change.
    calc.findChild<QComboBox*>("DistPick")->setCurrentIndex(1);

    // Queued before the click, because the click opens the window and the seam runs this handler
    // while it is open. A failing check inside leaves only the handler.
    seam.modalHandlers.push_back([](QDialog& window) {
        QCOMPARE(window.objectName(), QStringLiteral("TSetupForm"));
        auto* vehicle = window.findChild<QLineEdit*>("Edit2");
        vehicle->clear();
        QTest::keyClicks(vehicle, "Van");
        auto* tank = window.findChild<QLineEdit*>("Edit1");
        tank->clear();
        QTest::keyClicks(tank, "70");
        QTest::mouseClick(window.findChild<QPushButton*>("CloseBtn"), Qt::LeftButton); // saves on closing
    });
    QTest::mouseClick(calc.findChild<QPushButton*>("SetupBtn"), Qt::LeftButton);

    // One question appears, though two boxes were retyped; the seam's default answer lets the save
    // go ahead.
    QCOMPARE(seam.Texts(), std::vector<std::string>{"Do you want to Save changes ?."});
    QCOMPARE(calc.findChild<QLabel*>("NamePan")->text(), QStringLiteral("Van"));
    QCOMPARE(calc.findChild<QLabel*>("TankPan")->text(), QStringLiteral("70.00"));
    QCOMPARE(calc.findChild<QComboBox*>("DistPick")->currentIndex(), 0); // the default unit again
    // Read from the file, so the name is known to be stored and not merely shown.
    QCOMPARE(f.HeaderOf("Milebook.dbf").VehicleName(), std::string("Van"));
    db.CloseDatabase();
}

void TestHub::BackupOpensTheBackupWindow() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({1, 2}));
    Hub hub(f);
    ScriptedUiSeam& seam = hub.seam;
    Database& db = hub.db;
    TCalcForm& calc = hub.calc;

    seam.modalHandlers.push_back([](QDialog& window) {
        QCOMPARE(window.objectName(), QStringLiteral("TBackupForm"));
        QTest::mouseClick(window.findChild<QPushButton*>("BackupBtn"), Qt::LeftButton);
        // The panel must show the number of trips, without the header, while the window is still
        // open.
        QCOMPARE(window.findChild<QLabel*>("Panel3")->text(), QStringLiteral("2"));
    });
    QTest::mouseClick(calc.findChild<QPushButton*>("BackupBtn"), Qt::LeftButton);
    QCOMPARE(seam.modalWindows, QStringList{"TBackupForm"});
    QVERIFY(f.Exists("Milebook.Bak"));
    db.CloseDatabase();
}

MILEBOOK_WINDOW_TEST_MAIN(TestHub)
#include "test_hub.moc"
