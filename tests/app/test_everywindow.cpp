// Every window as a keyboard user, a screen-reader user and a user of a dark desktop meet it: the Tab
// round, the Alt letters, the names that assistive technology reads, and text that stands out from its
// background whatever palette the desktop hands down.
#include "average/average.h"
#include "browse/amending.h"
#include "browse/dataunit.h"
#include "calc/calcunit.h"
#include "garage/vehicleswindow.h"
#include "import/importcore.h"
#include "maint/backups.h"
#include "maint/importcolumns.h"
#include "maint/options.h"
#include "maint/restorechoice.h"
#include "store/datasets.h"
#include "support/scripteduiseam.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "trends/trends.h"
#include "ui/creator.h"
#include "ui/look.h"
#include "ui/showmessform.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolTip>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Every window of the program over a small log of three fill-ups, made as the program makes them.
struct Windows {
    // The members are destroyed from the last to the first, so their order matters: the windows go
    // before the calc window they were handed, calc goes before the database and the seam, and the
    // two folders go last. If calc were declared below the others it would be destroyed first and,
    // as their parent, delete windows that a unique_ptr still owns.
    QTemporaryDir data;
    QTemporaryDir home;
    // The path is taken from home while this member is initialised, so home has to stay declared
    // above it.
    GarageFile garage{home.path().toStdString() + "/config"};
    Garage listed; // the New Vehicle window reads it while it is open
    ScriptedUiSeam seam;
    std::unique_ptr<Database> db;
    std::unique_ptr<TCalcForm> calc;
    std::unique_ptr<TAmendForm> amend;
    std::unique_ptr<TDataForm> browser;
    std::unique_ptr<TAverageForm> averages;
    std::unique_ptr<TSetupForm> setup;
    std::unique_ptr<TBackupForm> backup;
    std::unique_ptr<TTrendsForm> trends;
    std::unique_ptr<TMessForm> mess;
    std::unique_ptr<TCreateForm> prompt;
    std::unique_ptr<TVehiclesForm> vehicles;
    std::unique_ptr<TNewVehicleForm> newVehicle;
    std::unique_ptr<TImportColumnsForm> columns;
    std::unique_ptr<TRestoreForm> restore;

    // Builds the windows in the order they depend on one another: calc before the rest, amend
    // before the browser that takes it, and the four hub windows before SetHubWindows. The data
    // file is written before the database is made over its folder.
    Windows() {
        const std::string folder = data.path().toStdString();
        WriteDatabaseFile(folder + "/Milebook.dbf", {MakeTrip({300, 40, 60, 0, PackDate(2024, 1, 5)}),
                                                     MakeTrip({320, 41, 62, 0, PackDate(2024, 2, 5)}),
                                                     MakeTrip({310, 40.5, 61, 0, PackDate(2024, 3, 5)})});
        seam.today = {2024, 3, 26};
        db = std::make_unique<Database>(folder, seam);
        calc = std::make_unique<TCalcForm>(*db, seam);
        Look::SetMainWindow(calc.get());
        amend = std::make_unique<TAmendForm>(*db, seam, calc.get());
        browser = std::make_unique<TDataForm>(*db, seam, *amend, calc.get());
        averages = std::make_unique<TAverageForm>(*db, seam, calc.get());
        setup = std::make_unique<TSetupForm>(*db, seam, calc.get());
        backup = std::make_unique<TBackupForm>(*db, seam, calc.get());
        trends = std::make_unique<TTrendsForm>(*db, seam, calc.get());
        // Reads the range from the one open database and hands it back as a household with a
        // single vehicle, Golf. The lambda captures this, so db has to outlive trends, which the
        // member order ensures. The list of strings is left as it came, and true is returned
        // whatever was read.
        trends->SetHousehold([this](TrendsRange range, Household& h, std::vector<std::string>&) {
            TripRecord buffer;
            Trends golf;
            ReadTrends(*db, range, buffer, golf);
            h = HouseholdOf(range, {"Golf"}, {golf});
            return true;
        });
        mess = std::make_unique<TMessForm>(seam, calc.get());
        prompt = std::make_unique<TCreateForm>(*db, seam, calc.get());
        vehicles = std::make_unique<TVehiclesForm>(garage, Vehicle{"Golf", folder}, seam, calc.get());
        vehicles->Reload();
        newVehicle = std::make_unique<TNewVehicleForm>(listed, folder, seam, calc.get());
        // The heading line has three columns, which is why the tab round expects Column1 to
        // Column3, and its second heading, Kilometrage, is the name expected of the list Column2.
        columns = std::make_unique<TImportColumnsForm>(
            PlanImport("When,Kilometrage,Paid\n2024-06-01,500,60\n", {}), calc.get());
        BackupFile bak;
        bak.name = BackupFileName;
        bak.records = 3;
        BackupFile dated;
        dated.name = "Backups/Milebook-20240305-140211.dbf";
        dated.records = 2;
        dated.madeBy = "import";
        restore = std::make_unique<TRestoreForm>(std::vector<BackupFile>{bak, dated}, calc.get());
        calc->SetHubWindows(browser.get(), averages.get(), setup.get(), backup.get());
        calc->show();
        QApplication::processEvents();
    }
    ~Windows() {
        // The body runs while calc still exists, as the members are destroyed after it. Clearing
        // the main window here keeps Look from being left with a pointer to a destroyed window
        // when the next test row builds its own set.
        calc->close();
        Look::SetMainWindow(nullptr);
    }

    QDialog* ByName(const QString& name) {
        QDialog* all[] = {calc.get(),       amend.get(),   browser.get(), averages.get(), setup.get(),
                          backup.get(),     trends.get(),  mess.get(),    prompt.get(),   vehicles.get(),
                          newVehicle.get(), columns.get(), restore.get()};
        for (QDialog* w : all) {
            if (w->objectName() == name) {
                return w;
            }
        }
        return nullptr;
    }

    // Shows a window as the program does (its own start-up steps run) and hands it to `inside`.
    void Within(const QString& name, const std::function<void(QDialog&)>& inside) {
        // A failed check in the callback returns from the callback alone: the test is marked as
        // failed, but the rest of Within and the test's code after it still run.
        QDialog* window = ByName(name);
        QVERIFY2(window != nullptr, qPrintable(name));
        // The constructor has already shown calc, and not as a modal dialog, so the callback gets
        // it directly and no handler is queued.
        if (window == calc.get()) {
            inside(*window);
            return;
        }
        // The question goes through AskYesNo so that the window has its text and its buttons when
        // the callback looks at it. The handler is queued first because it runs during the call,
        // not after it.
        if (window == mess.get()) {
            seam.modalHandlers.push_back(inside);
            mess->AskYesNo("Do you want to ADD this record.", 0);
            return;
        }
        if (window == trends.get()) {
            seam.modalHandlers.push_back(inside);
            trends->OpenOn(AveragesState{});
            return;
        }
        seam.modalHandlers.push_back(inside);
        seam.ShowModal(*window);
    }
};

// Follows the focus from the control named first by pressing Tab, and lists object names until the
// focus is back. The starting control is listed at both ends: YesBtn, NoBtn, YesBtn for the
// message window. The named control has to exist, as the pointer is used without a check, and the
// window has to be active.
QStringList TabRound(QDialog& window, const char* first) {
    QWidget* start = window.findChild<QWidget*>(QString::fromLatin1(first));
    start->setFocus(Qt::TabFocusReason);
    QStringList round;
    // The limit ends a round that does not lead back to its start, such as one caught between two
    // later controls. The list then has 40 names and differs from the expected one.
    for (int i = 0; i < 40; ++i) {
        QWidget* focused = QApplication::focusWidget();
        round << (focused ? focused->objectName() : QStringLiteral("(none)"));
        // The start has the focus at step 0 as well, so without i > 0 the round would end after
        // one name.
        if (i > 0 && focused == start) {
            break;
        }
        QTest::keyClick(focused ? focused : &window, Qt::Key_Tab);
    }
    return round;
}

// What a screen reader says a control is: its name, or for a drop-down list (whose name on Linux is its
// item) the label that labels it, else its description.
QString SpokenName(QAccessibleInterface* face) {
    if (face->role() != QAccessible::ComboBox) {
        return face->text(QAccessible::Name);
    }
    // The loop returns in its first pass, so the first label wins where there are several. Without
    // a label it is not entered, and the description is used.
    for (const auto& [label, relation] : face->relations(QAccessible::Label)) {
        (void)relation;
        return label->text(QAccessible::Name);
    }
    return face->text(QAccessible::Description);
}

// WCAG's relative luminance and contrast ratio.
double Luminance(QRgb c) {
    // Turns a channel of 0 to 255 into linear light from 0 to 1. The three weights below add up to
    // 1, so black has luminance 0 and white 1.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
// The order of the two colours does not matter, as the lighter one is put on top. The result runs
// from 1 for equal colours to 21 for black and white: (1 + 0.05) / (0 + 0.05). The 0.05 also keeps
// black from causing a division by zero.
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a widget's text as drawn: its background is the commonest colour inside its edge, its
// text the colour furthest from that.
double DrawnContrast(QWidget* widget) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    const int edge = 3; // bevels and frames are no text
    for (int y = edge; y < image.height() - edge; ++y) {
        for (int x = edge; x < image.width() - edge; ++x) {
            ++counts[image.pixel(x, y) & 0xffffff];
        }
    }
    QRgb background = 0;
    // Starting at -1 lets the first colour in. A widget six pixels high or wide, or smaller, has
    // no inner pixels: the table stays empty and the result is 1, which fails the limit of 4.5.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // A widget that draws nothing but its background gives 1. Smoothed letter edges lie between
    // the two colours and do not lower the result, as the greatest contrast is kept.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        best = std::max(best, Contrast(it.key(), background));
    }
    return best;
}

// The palette is readable by itself: 238 on the base of 30 gives a contrast of about 14. Trouble
// comes from a widget that takes one colour from it and sets the other: black text on that base
// reaches about 1.3. The text colours are set for three groups, so inactive and disabled controls
// get them too.
QPalette DarkPalette() {
    QPalette dark(QColor(53, 53, 53), QColor(45, 45, 45));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::WindowText, QColor(238, 238, 238));
        dark.setColor(group, QPalette::Text, QColor(238, 238, 238));
        dark.setColor(group, QPalette::ButtonText, QColor(238, 238, 238));
        dark.setColor(group, QPalette::Base, QColor(30, 30, 30));
        dark.setColor(group, QPalette::AlternateBase, QColor(40, 40, 40));
    }
    return dark;
}

} // namespace

// Qt Test runs a slot once for each row of the slot that has the same name with _data at its end.
// Each run builds its own Windows, so that what one row does to a window does not reach the next.
class TestEveryWindow : public QObject {
    Q_OBJECT

private slots:
    // Tab visits every control once, panel by panel as a reader meets them, and comes back round.
    void TabRounds_data() {
        // A round is written as object names separated by single spaces. Its first name is also
        // where the walk begins, so it has to be a control that can take the focus.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("round");
        QTest::newRow("browser")
            << "TDataForm"
            << "CloseBtn SaveBtn AmendBtn ClipBtn HelpBtn FindBtn TextBtn EditFind NextBtn "
               "PrevBtn ValidCheck ScrapCheck EditNote1 EditNote2 EditNote3 CloseBtn";
        QTest::newRow("amend") << "TAmendForm"
                               << "DateEdit UnitPick DistEdit FuelEdit CostEdit CloseBtn ChangeBtn HelpBtn "
                                  "DateEdit";
        QTest::newRow("averages") << "TAverageForm"
                                  << "Edit1 Edit2 CloseBtn ApplyBtn MakeBtn ClipBtn HelpBtn TrendsBtn Edit1";
        QTest::newRow("setup") << "TSetupForm"
                               << "KiloCheck DistPick Edit1 CostPick Edit2 Edit3 Edit4 Edit5 Edit6 FuelPick "
                                  "EconomyPick CurrencyEdit CloseBtn SaveBtn HelpBtn KiloCheck";
        QTest::newRow("backup")
            << "TBackupForm"
            << "CheckDeleted ImportBtn CloseBtn BackupBtn BuildBtn RestoreBtn CheckDeleted";
        // qt_tabwidget_tabbar is the name Qt gives the tab bar inside a QTabWidget. The page shown
        // at opening adds no stop after it.
        QTest::newRow("trends") << "TTrendsForm"
                                << "CloseBtn UnitCheck SaveBtn HelpBtn qt_tabwidget_tabbar CloseBtn";
        // On this tab the unit check box drops out of the round and the table comes in after the
        // tab bar, as a single stop: Tab leaves it rather than moving from cell to cell.
        QTest::newRow("trends, Vehicles tab") << "TTrendsForm"
                                              << "CloseBtn SaveBtn HelpBtn qt_tabwidget_tabbar VehicleTable "
                                                 "CloseBtn";
        QTest::newRow("message") << "TMessForm"
                                 << "YesBtn NoBtn YesBtn";
        QTest::newRow("first start") << "TCreateForm"
                                     << "CloseBtn CreateBtn HelpBtn CloseBtn";
        QTest::newRow("vehicles") << "TVehiclesForm"
                                  << "VehicleList OpenBtn NewBtn CloseBtn VehicleList"; // nothing to take off
        QTest::newRow("new vehicle") << "TNewVehicleForm"
                                     << "NameEdit TankEdit FolderEdit BrowseBtn OkBtn CancelBtn NameEdit";
        QTest::newRow("import columns") << "TImportColumnsForm"
                                        << "Column1 Column2 Column3 OkBtn CancelBtn Column1";
        QTest::newRow("restore") << "TRestoreForm"
                                 << "CopyList RestoreBtn CancelBtn CopyList";
    }
    void TabRounds() {
        QFETCH(QString, window);
        QFETCH(QString, round);
        Windows w;
        const QStringList expected = round.split(' ');
        w.Within(window, [&](QDialog& shown) {
            // Qt reports a focus widget for the active window alone, so starting the round earlier
            // could list "(none)".
            QVERIFY(QTest::qWaitForWindowActive(&shown));
            // Both trends rows name the same window, so the expected names decide which tab to
            // open.
            if (expected.contains(QStringLiteral("VehicleTable"))) {
                shown.findChild<QTabWidget*>("ChartTabs")->setCurrentIndex(3);
            }
            const QStringList actual = TabRound(shown, expected.first().toLatin1().constData());
            QVERIFY2(actual == expected, qPrintable(actual.join(' ')));
        });
    }

    // Each button and check box has an Alt letter, and no two of a window share one (the browser's
    // search button and the trends window's alternating controls in both their states).
    void AltLettersOnePerButton_data() {
        QTest::addColumn<QString>("window");
        for (const char* name : {"TCalcForm", "TDataForm", "TAmendForm", "TAverageForm", "TSetupForm",
                                 "TBackupForm", "TTrendsForm", "TMessForm", "TCreateForm", "TVehiclesForm",
                                 "TNewVehicleForm", "TImportColumnsForm", "TRestoreForm"}) {
            QTest::newRow(name) << name;
        }
    }
    void AltLettersOnePerButton() {
        QFETCH(QString, window);
        Windows w;
        QDialog* shown = w.ByName(window);
        QStringList captions;
        for (QAbstractButton* b : shown->findChildren<QAbstractButton*>()) {
            // findChildren also goes into child windows, and the other windows belong to calc, so
            // a search in calc finds their buttons as well. Comparing window() keeps them out;
            // otherwise the Close buttons of several windows would seem to clash.
            if (b->window() != shown || b->objectName().isEmpty() ||
                qobject_cast<QTabBar*>(b->parentWidget()) != nullptr) {
                continue; // another window's, or Qt's own parts (a tab bar's arrows, a table's corner)
            }
            captions << b->text();
            // The button shows one caption at a time. Adding the one it has during a search checks
            // its letter against the others in both states.
            if (b->objectName() == QStringLiteral("TextBtn")) {
                captions << QStringLiteral("&Stop Search");
            }
        }
        QHash<QChar, QString> letters;
        for (const QString& caption : captions) {
            const qsizetype at = caption.indexOf(QLatin1Char('&'));
            QVERIFY2(at >= 0 && at + 1 < caption.size(), qPrintable(caption + " has no Alt letter"));
            // Alt letters take no account of case. "&Close" gives c and "C&lip" gives l, while
            // "&Clip" would clash with "&Close".
            const QChar letter = caption.at(at + 1).toLower();
            QVERIFY2(!letters.contains(letter),
                     qPrintable(caption + " takes the letter of " + letters[letter]));
            letters.insert(letter, caption);
        }
    }

    // The averages window's Close and Clip had one letter: now each acts on its own.
    void AveragesCloseAndClipLetters() {
        Windows w;
        w.Within("TAverageForm", [&](QDialog& shown) {
            QVERIFY(QTest::qWaitForWindowActive(&shown));
            // Clip needs an Apply first, and the count of 3 shows that Alt+A has done it. The
            // later keys go to whichever control has the focus by then, because Clip moves it.
            QTest::keyClick(shown.findChild<QWidget*>("ApplyBtn"), Qt::Key_A, Qt::AltModifier);
            QTRY_COMPARE(shown.findChild<QLabel*>("RecoPan")->text(), QStringLiteral("3"));
            QTest::keyClick(shown.focusWidget(), Qt::Key_L, Qt::AltModifier);
            QTRY_COMPARE(w.seam.clipboard.size(), size_t(1));
            // Alt+L must copy and leave the window open; the close is left to Alt+C below.
            QVERIFY(shown.isVisible());
            QTest::keyClick(shown.focusWidget(), Qt::Key_C, Qt::AltModifier);
            QTRY_VERIFY(!shown.isVisible());
        });
    }

    // Every control a user can reach has a name; boxes are named by their captions, figures by caption
    // and value.
    void AccessibleNames_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("distance box") << "TCalcForm"
                                      << "Edit1"
                                      << "Trip Distance";
        QTest::newRow("fuel box") << "TCalcForm"
                                  << "Edit2"
                                  << "Fuel Used";
        QTest::newRow("cost box") << "TCalcForm"
                                  << "Edit3"
                                  << "Fuel Cost";
        // 40 litres are 40 / 4.54609 = 8.80 UK gallons, and 300 miles on them give 34.10. The
        // inputs come from the test below, which fills the boxes first.
        QTest::newRow("economy figure") << "TCalcForm"
                                        << "MpgPan"
                                        << "Miles per Gallon: 34.10";
        QTest::newRow("tank panel") << "TCalcForm"
                                    << "TankPan"
                                    << "Tank Size - Ltrs: 55.00";
        QTest::newRow("add button") << "TCalcForm"
                                    << "AddBtn"
                                    << "Add";
        QTest::newRow("record number box") << "TDataForm"
                                           << "EditFind"
                                           << "Record Number to find";
        QTest::newRow("note line 3") << "TDataForm"
                                     << "EditNote3"
                                     << "Trip or Service Notes, line 3";
        // The first record of the log gives this: 60 for 300 miles is 20.00 per 100 miles. The
        // second would give 19.38 and the third 19.68.
        QTest::newRow("browser figure") << "TDataForm"
                                        << "CostMilesPan"
                                        << "Cost per 100 Miles: 20.00";
        QTest::newRow("start date") << "TAverageForm"
                                    << "Edit1"
                                    << "Start Date";
        QTest::newRow("end date") << "TAverageForm"
                                  << "Edit2"
                                  << "End Date";
        QTest::newRow("total miles") << "TAverageForm"
                                     << "Panel3"
                                     << "Total Miles: 0";
        QTest::newRow("vehicle name") << "TSetupForm"
                                      << "Edit2"
                                      << "Vehicle";
        QTest::newRow("cost list") << "TSetupForm"
                                   << "CostPick"
                                   << "Fuel Costs";
        QTest::newRow("distance list") << "TCalcForm"
                                       << "DistPick"
                                       << "Trip Distance in";
        QTest::newRow("amend distance") << "TAmendForm"
                                        << "DistEdit"
                                        << "Distance";
        QTest::newRow("new vehicle name") << "TNewVehicleForm"
                                          << "NameEdit"
                                          << "Vehicle Name";
        QTest::newRow("column list") << "TImportColumnsForm"
                                     << "Column2"
                                     << "Kilometrage";
    }
    void AccessibleNames() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        Windows w;
        // The economy figure exists only after a calculation, so the boxes are filled and the
        // calculation is run before the names are read.
        if (window == QStringLiteral("TCalcForm")) {
            w.calc->findChild<QLineEdit*>("Edit1")->setText("300");
            w.calc->findChild<QLineEdit*>("Edit2")->setText("40");
            w.calc->findChild<QLineEdit*>("Edit3")->setText("60");
            w.calc->CalcBtnClick();
        }
        w.Within(window, [&](QDialog& shown) {
            QWidget* widget = shown.findChild<QWidget*>(control);
            QVERIFY(widget != nullptr);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(face != nullptr);
            QCOMPARE(SpokenName(face), name);
        });
    }

    // The whole tree of each window: nothing a user can act on is left without a name.
    void AccessibilityWalk_data() { AltLettersOnePerButton_data(); }
    void AccessibilityWalk() {
        QFETCH(QString, window);
        Windows w;
        w.Within(window, [&](QDialog& shown) {
            QStringList unnamed;
            int controls = 0;
            std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* face) {
                if (face->state().invisible) {
                    return; // a closed list's drop-down, a hidden tab's page
                }
                switch (face->role()) {
                case QAccessible::EditableText:
                case QAccessible::PushButton:
                case QAccessible::CheckBox:
                case QAccessible::ComboBox:
                case QAccessible::List:
                case QAccessible::Table:
                case QAccessible::PageTab:
                    ++controls;
                    if (SpokenName(face).trimmed().isEmpty()) {
                        QObject* o = face->object();
                        unnamed << (o ? o->objectName() + "/" + o->metaObject()->className() : "?");
                    }
                    break;
                default:
                    break;
                }
                // Children are visited whatever the role of the parent, as a container that is not
                // checked itself can hold controls that are.
                for (int i = 0; i < face->childCount(); ++i) {
                    if (QAccessibleInterface* child = face->child(i)) {
                        walk(child);
                    }
                }
            };
            walk(QAccessible::queryAccessibleInterface(&shown));
            // Guards against an empty pass: a walk that finds no controls would otherwise report
            // no unnamed ones.
            QVERIFY(controls > 0);
            QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        });
    }

    // On a dark desktop every window keeps its own colours: the texts that went dark-on-dark or
    // light-on-light stand out from their backgrounds (4.5:1 at least), lists and tables included.
    void DarkDesktop_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::newRow("first-start text") << "TCreateForm"
                                          << "Memo1";
        QTest::newRow("backup explanation") << "TBackupForm"
                                            << "Memo1";
        QTest::newRow("vehicle list") << "TVehiclesForm"
                                      << "VehicleList";
        QTest::newRow("vehicles table") << "TTrendsForm"
                                        << "VehicleTable";
        QTest::newRow("message") << "TMessForm"
                                 << "MessPan1";
        QTest::newRow("distance box") << "TCalcForm"
                                      << "Edit1";
        QTest::newRow("distance list") << "TCalcForm"
                                       << "DistPick";
        QTest::newRow("figure") << "TCalcForm"
                                << "MpgPan";
        QTest::newRow("note line") << "TDataForm"
                                   << "EditNote1";
        QTest::newRow("column list") << "TImportColumnsForm"
                                     << "Column1";
        QTest::newRow("copies to restore") << "TRestoreForm"
                                           << "CopyList";
        QTest::newRow("unit list") << "TAmendForm"
                                   << "UnitPick";
    }
    void DarkDesktop() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        // The palette belongs to the whole application, so it is kept here and put back at the
        // end; otherwise later tests would run dark.
        const QPalette light = QApplication::palette();
        // Set before the windows are built, so that they start out under the dark palette instead
        // of being switched to it.
        QApplication::setPalette(DarkPalette());
        {
            Windows w;
            w.Within(window, [&](QDialog& shown) {
                if (window == QStringLiteral("TTrendsForm")) {
                    shown.findChild<QTabWidget*>("ChartTabs")->setCurrentIndex(3);
                }
                // An empty box has no text to measure. The search asks for a QLineEdit, so lists,
                // labels and tables are passed over here.
                if (auto* box = shown.findChild<QLineEdit*>(control)) {
                    box->setText(QStringLiteral("Kendal 300"));
                }
                QWidget* widget = shown.findChild<QWidget*>(control);
                QVERIFY(widget != nullptr);
                // A QPlainTextEdit paints its text on its viewport; measuring that leaves the
                // frame and the scroll bars out.
                if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
                    widget = memo->viewport();
                }
                QApplication::processEvents();
                const double contrast = DrawnContrast(widget);
                QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
            });
        }
        // Reached even when the contrast check fails, because that check returns from the lambda
        // alone. The block above has destroyed the windows by now.
        QApplication::setPalette(light);
    }

    // A message of two lines (the picture's overwrite question, "Picture saved") is shown whole: the window
    // grows from its usual size to fit, and a short one keeps that size.
    void MessagesFitTheirText() {
        Windows w;
        QSize shortSize;
        w.seam.modalHandlers.push_back([&](QDialog& d) { shortSize = d.size(); });
        w.mess->ShowInfo("Record Saved.", 0);
        QCOMPARE(shortSize, QSize(274, 98));
        const std::string path = "/home/driver/Milebook/pictures/Trends of the whole year.png";
        w.seam.modalHandlers.push_back([&](QDialog& d) {
            auto* panel = d.findChild<QLabel*>("MessPan1");
            // With flag 0 QFontMetrics breaks the text at newlines, so the height needed is that
            // of both lines. contentsRect leaves out the panel's frame.
            const QSize needed = QFontMetrics(panel->font()).size(0, panel->text());
            QVERIFY(panel->contentsRect().width() >= needed.width());
            QVERIFY(panel->contentsRect().height() >= needed.height());
            const QRect second = d.findChild<QLabel*>("MessPan2")->geometry();
            // QRect's bottom() is the last row inside the rectangle, top + height - 1, so a
            // strictly greater top means that the two do not overlap. The checks go down the
            // window: first panel, second panel, buttons.
            QVERIFY(second.top() > panel->geometry().bottom());
            QVERIFY(d.findChild<QWidget*>("YesBtn")->geometry().top() > second.bottom());
            QVERIFY(d.rect().contains(d.findChild<QWidget*>("NoBtn")->geometry()));
        });
        w.mess->AskYesNo(path + " already exists.\nDo you want to replace it?", 0);
    }

    // Enter in New Vehicle's boxes presses OK, the tank box's filter notwithstanding; Escape cancels.
    void NewVehicleEnterAndEscape_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("Enter") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    }
    void NewVehicleEnterAndEscape() {
        QFETCH(int, key);
        QFETCH(bool, chosen);
        Windows w;
        w.Within("TNewVehicleForm", [&](QDialog& shown) {
            QVERIFY(QTest::qWaitForWindowActive(&shown));
            QTest::keyClicks(shown.findChild<QLineEdit*>("NameEdit"), "Van");
            // The final key is pressed in this box rather than in the name box, because its filter
            // has to let Enter and Escape through.
            auto* tank = shown.findChild<QLineEdit*>("TankEdit");
            QTest::keyClicks(tank, "45");
            QTest::keyClick(tank, Qt::Key(key));
            QVERIFY(!shown.isVisible());
        });
        // Read after the window has closed: the object lives on in Windows, and Escape must leave
        // it without a choice.
        QCOMPARE(w.newVehicle->Choice().has_value(), chosen);
        if (chosen) {
            QCOMPARE(w.newVehicle->Choice()->vehicle.name, std::string("Van"));
            QCOMPARE(w.newVehicle->Choice()->tankSize, 45.0);
        }
        QVERIFY(w.seam.beeps.empty());
    }

    // A double-click selects the whole number, not the digits on one side of its separator; a note's
    // words are still selected one at a time.
    void DoubleClickSelectsTheNumber() {
        Windows w;
        auto* box = w.calc->findChild<QLineEdit*>("Edit1");
        box->setText(QStringLiteral("587.65"));
        QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 12, box->height() / 2));
        QCOMPARE(box->selectedText(), QStringLiteral("587.65"));
        // Typing over the selection confirms its extent: with 65 alone selected the box would read
        // 587.9.
        QTest::keyClicks(box, "9");
        QCOMPARE(box->text(), QStringLiteral("9"));
    }

    // A name box takes what the log's header can keep, and a key past that is refused with a beep and
    // a tip that says so, in Setup and in New Vehicle alike.
    void NameBoxesSayTheirLimit_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::newRow("setup") << "TSetupForm"
                               << "Edit2";
        QTest::newRow("new vehicle") << "TNewVehicleForm"
                                     << "NameEdit";
    }
    void NameBoxesSayTheirLimit() {
        QFETCH(QString, window);
        QFETCH(QString, box);
        Windows w;
        w.Within(window, [&](QDialog& shown) {
            auto* edit = shown.findChild<QLineEdit*>(box);
            QCOMPARE(edit->maxLength(), HeaderRecord::VehicleNameCapacity);
            edit->clear();
            w.seam.beeps.clear();
            // "Kangoo Liefe" is 12 characters with its space, exactly the limit, so it goes in
            // without a beep. The r that follows would be the thirteenth.
            QTest::keyClicks(edit, "Kangoo Liefe");
            QVERIFY(w.seam.beeps.empty());
            QTest::keyClicks(edit, "r");
            QCOMPARE(edit->text(), QStringLiteral("Kangoo Liefe"));
            QCOMPARE(w.seam.beeps.size(), size_t(1));
            QCOMPARE(QToolTip::text(), Look::LimitText(12));
            // With a letter selected the next one takes its place: nothing is refused.
            edit->setSelection(11, 1);
            // Position 11 is the last of the 12 characters, so the length stays at 12 when E
            // replaces e, and the count of beeps stays at 1.
            QTest::keyClicks(edit, "E");
            QCOMPARE(edit->text(), QStringLiteral("Kangoo LiefE"));
            QCOMPARE(w.seam.beeps.size(), size_t(1));
        });
    }
};

MILEBOOK_WINDOW_TEST_MAIN(TestEveryWindow)
#include "test_everywindow.moc"
