// The main window opens the settings and backup windows; the new settings show at once.
#include "calc/calcunit.h"
#include "maint/backups.h"
#include "maint/options.h"

#include "maintfixture.h"
#include "store/real48.h"
#include "store/units.h"
#include "support/scripteduiseam.h"
#include "support/windowtest.h"
#include "ui/look.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The main window with the settings and backup windows as its hub, shown on the folder's database.
struct Hub {
    // No test here opens the database itself, so Milebook.dbf must be in the folder before a Hub
    // is made. The setup and backup members are fully built when their addresses are handed over,
    // because members are made before this body runs.
    explicit Hub(MaintFolder& f) : db(f.dir.path().toStdString(), seam), calc(db, seam) {
        Look::SetMainWindow(&calc);
        calc.SetHubWindows(nullptr, nullptr, &setup, &backup);
        calc.show();
        // Lets the events of showing the window be handled before a test starts to click and type.
        QApplication::processEvents();
    }
    // The order of these members matters. They are made from top to bottom, and each takes
    // references or pointers to ones above it; they are destroyed the other way round, so both hub
    // windows go before calc, db and seam.
    ScriptedUiSeam seam;
    Database db;
    TCalcForm calc;
    TBackupForm backup{db, seam, &calc};
    TSetupForm setup{db, seam, &calc};
};

} // namespace

// A test that opens a modal window first queues a handler in modalHandlers and then clicks the
// button. The handler does the user's part inside the window, and the click returns only when the
// window is done with.
class TestHub : public QObject {
    Q_OBJECT
private slots:
    void SetupThenStartData();
    void BackupOpensTheBackupWindow();
    void UsDriverSetsUpAndFillsUp();
    void CurrencyLikeMarkupShownAsTyped();
    void AddAfterNewUnitsAppliesAgain();
};

void TestHub::SetupThenStartData() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({1}));
    Hub hub(f);
    ScriptedUiSeam& seam = hub.seam;
    Database& db = hub.db;
    TCalcForm& calc = hub.calc;
    // Moved off the first entry on purpose, so that finding index 0 after the settings were saved
    // shows that the choice was reset.
    calc.findChild<QComboBox*>("DistPick")->setCurrentIndex(1);

    seam.modalHandlers.push_back([](QDialog& window) {
        QCOMPARE(window.objectName(), QStringLiteral("TSetupForm"));
        auto* vehicle = window.findChild<QLineEdit*>("Edit2");
        // keyClicks adds to what the box holds already, so the old text has to go first.
        vehicle->clear();
        QTest::keyClicks(vehicle, "Van");
        auto* tank = window.findChild<QLineEdit*>("Edit1");
        tank->clear();
        QTest::keyClicks(tank, "70");
        QTest::mouseClick(window.findChild<QPushButton*>("CloseBtn"), Qt::LeftButton); // saves on closing
    });
    QTest::mouseClick(calc.findChild<QPushButton*>("SetupBtn"), Qt::LeftButton);

    QCOMPARE(seam.Texts(), std::vector<std::string>{"Do you want to Save changes ?."});
    QCOMPARE(calc.findChild<QLabel*>("NamePan")->text(), QStringLiteral("Van"));
    QCOMPARE(calc.findChild<QLabel*>("TankPan")->text(), QStringLiteral("70.00"));
    QCOMPARE(calc.findChild<QComboBox*>("DistPick")->currentIndex(), 0); // the default unit again
    // Read from the file while the database is still open, so the new name was written when the
    // settings were saved and not only at the close.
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
        // Both windows have a button named BackupBtn: the one in the main window opens this
        // window, and this one makes the backup. The count is checked in here, while the window is
        // still up, and matches the two trips written above.
        QTest::mouseClick(window.findChild<QPushButton*>("BackupBtn"), Qt::LeftButton);
        QCOMPARE(window.findChild<QLabel*>("Panel3")->text(), QStringLiteral("2"));
    });
    QTest::mouseClick(calc.findChild<QPushButton*>("BackupBtn"), Qt::LeftButton);
    QCOMPARE(seam.modalWindows, QStringList{"TBackupForm"});
    QVERIFY(f.Exists("Milebook.Bak"));
    db.CloseDatabase();
}

// A currency that looks like markup is shown as typed in the captions that name it, not taken as markup.
void TestHub::CurrencyLikeMarkupShownAsTyped() {
    MaintFolder f;
    HeaderRecord header = HeaderRecord::Defaults();
    // US gallons are chosen so that the caption names a gallon, and the currency is a complete
    // tag, which a label that guesses its text format could take as markup.
    SetUnits(header, {FuelUnit::UsGallons, EconomyUnit::UsMpg, "<b>"});
    f.Write("Milebook.dbf", MaintFolder::Trips({}), header);
    Hub hub(f);
    TCalcForm& calc = hub.calc;
    for (const auto& [box, typed] : {std::pair{"Edit1", "300"}, {"Edit2", "12"}, {"Edit3", "42"}}) {
        auto* edit = calc.findChild<QLineEdit*>(box);
        edit->clear();
        QTest::keyClicks(edit, typed);
    }
    QTest::mouseClick(calc.findChild<QPushButton*>("CalcBtn"), Qt::LeftButton);
    auto* caption = calc.findChild<QLabel*>("Cost_Lab");
    QCOMPARE(caption->text(), QStringLiteral("Cost per Gallon <b>"));
    // Drawn whole: as wide as its plain text (markup would draw "Cost per Gallon " alone).
    QVERIFY(caption->sizeHint().width() >= QFontMetrics(caption->font()).horizontalAdvance(caption->text()));
    hub.db.CloseDatabase();
}

// A US driver picks gallons, US mpg and dollars in the settings; the limits follow, and an ordinary
// fill-up typed in gallons and dollars shows US mpg with no warning and is stored in litres.
void TestHub::UsDriverSetsUpAndFillsUp() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({}));
    Hub hub(f);
    ScriptedUiSeam& seam = hub.seam;
    TCalcForm& calc = hub.calc;
    // setCurrentIndex does not send activated, which Qt keeps for choices made by the user. It is
    // sent by hand so that the window reacts as it would to a real pick.
    auto pick = [](QDialog& window, const char* name, int index) {
        auto* list = window.findChild<QComboBox*>(name);
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    // Looks for an edit box first and then for a label, so the name must belong to one of the two.
    auto text = [](QWidget& window, const char* name) {
        if (auto* box = window.findChild<QLineEdit*>(name)) {
            return box->text();
        }
        return window.findChild<QLabel*>(name)->text();
    };

    seam.modalHandlers.push_back([&](QDialog& window) {
        pick(window, "FuelPick", 1);
        pick(window, "EconomyPick", 1);
        // Checked before anything is saved: the limits must change as soon as the units are
        // picked.
        QCOMPARE(text(window, "Edit5") + " " + text(window, "Edit6"), QStringLiteral("40.00 15.00"));
        QCOMPARE(text(window, "Edit3") + " " + text(window, "Edit4"), QStringLiteral("6.00 2.00"));
        QCOMPARE(text(window, "StaticText7"), QStringLiteral("High US MPG"));
        QCOMPARE(text(window, "Edit1"), QStringLiteral("14.53")); // the 55 litres in US gallons
        QCOMPARE(window.findChild<QComboBox*>("CostPick")->itemText(1), QStringLiteral("Per - Gallon"));
        auto* currency = window.findChild<QLineEdit*>("CurrencyEdit");
        currency->clear();
        QTest::keyClicks(currency, "$");
        QTest::mouseClick(window.findChild<QPushButton*>("SaveBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(calc.findChild<QPushButton*>("SetupBtn"), Qt::LeftButton);
    QCOMPARE(seam.Texts(), std::vector<std::string>{"Do you want to Save changes ?."});
    const HeaderRecord stored = f.HeaderOf("Milebook.dbf");
    QCOMPARE(UnitsOf(stored), (Units{FuelUnit::UsGallons, EconomyUnit::UsMpg, "$"}));
    QCOMPARE(stored.MpgLow(), 15.0);
    // 14.53 US gallons would be about 55.002 litres, so working the tank out again from the
    // rounded box would shift it slightly with every change of units.
    QCOMPARE(stored.TankSize(), 55.0); // the tank left as shown keeps its litres

    QCOMPARE(text(calc, "MpgLab"), QStringLiteral("Miles / US Gal"));
    QCOMPARE(text(calc, "TankPan"), QStringLiteral("14.53"));
    // Which gallon, within the caption's width.
    auto* tankLab = calc.findChild<QLabel*>("TankLab");
    QCOMPARE(tankLab->text(), QStringLiteral(" Tank - US Gals"));
    QVERIFY(QFontMetrics(tankLab->font()).horizontalAdvance(tankLab->text()) <= tankLab->width());
    QCOMPARE(calc.findChild<QLineEdit*>("Edit2")->toolTip(),
             QStringLiteral("Enter Total Fuel Used  in US Gallons."));
    // Drops the question about saving, so that the check for warnings below sees only what the
    // calculation says.
    seam.Clear();
    for (const auto& [box, typed] : {std::pair{"Edit1", "300"}, {"Edit2", "12"}, {"Edit3", "42"}}) {
        auto* edit = calc.findChild<QLineEdit*>(box);
        edit->clear();
        QTest::keyClicks(edit, typed);
    }
    QTest::mouseClick(calc.findChild<QPushButton*>("CalcBtn"), Qt::LeftButton);
    // 300 miles on 12 gallons is 25 to the gallon, between the limits of 15 and 40, and 42 dollars
    // over 12 gallons is 3.50 each.
    QCOMPARE(text(calc, "MpgPan"), QStringLiteral("25.00"));
    QCOMPARE(text(calc, "Cost_Lab"), QStringLiteral("Cost per Gallon $"));
    QCOMPARE(text(calc, "CostPan"), QStringLiteral("3.500"));
    QVERIFY(seam.Texts().empty()); // no warning

    QTest::mouseClick(calc.findChild<QPushButton*>("AddBtn"), Qt::LeftButton);
    QCOMPARE(hub.db.LastRecordNumber(), 1);
    // The log holds litres: 12 US gallons are about 45.42. The expected value goes through Round48
    // because the stored number has been rounded in that way, and the plain product might differ
    // in its last digits.
    QCOMPARE(hub.db.RecordBuffer.FuelLitres(), Round48(12 * UsGallonLitres));
    QCOMPARE(hub.db.RecordBuffer.FuelCost(), 42.0);
    hub.db.CloseDatabase();
}

// A fill-up applied in litres, then gallons chosen in the settings: Add works the boxes out again in
// gallons rather than storing the litres of the earlier Apply.
void TestHub::AddAfterNewUnitsAppliesAgain() {
    MaintFolder f;
    f.Write("Milebook.dbf", MaintFolder::Trips({}));
    Hub hub(f);
    TCalcForm& calc = hub.calc;
    for (const auto& [box, typed] : {std::pair{"Edit1", "300"}, {"Edit2", "12"}, {"Edit3", "42"}}) {
        auto* edit = calc.findChild<QLineEdit*>(box);
        edit->clear();
        QTest::keyClicks(edit, typed);
    }
    // At this point the 12 in the fuel box still means litres, and the result of this calculation
    // is what Add must not store.
    QTest::mouseClick(calc.findChild<QPushButton*>("CalcBtn"), Qt::LeftButton);
    hub.seam.modalHandlers.push_back([](QDialog& window) {
        auto* list = window.findChild<QComboBox*>("FuelPick");
        list->setCurrentIndex(1);
        // Sent by hand, since setting the index from code does not count as a choice by the user.
        emit list->activated(1);
        QTest::mouseClick(window.findChild<QPushButton*>("SaveBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(calc.findChild<QPushButton*>("SetupBtn"), Qt::LeftButton);
    // Clears what the calculation and the settings window said, so that the question from Add must
    // be the only text left.
    hub.seam.Clear();
    QTest::mouseClick(calc.findChild<QPushButton*>("AddBtn"), Qt::LeftButton);
    QCOMPARE(hub.seam.Texts(), std::vector<std::string>{"Do you want to ADD this record."});
    // About 45.42 litres shows that the box was read again as gallons; a stored 12 would be left
    // over from the earlier calculation.
    QCOMPARE(hub.db.RecordBuffer.FuelLitres(), Round48(12 * UsGallonLitres));
    hub.db.CloseDatabase();
}

MILEBOOK_WINDOW_TEST_MAIN(TestHub)
#include "test_hub.moc"
