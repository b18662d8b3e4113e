/*
 * Drives the options window with simulated keys and clicks, on a small database in a folder of the
 * fixture's own. Showing the window fills its boxes from the header. Save checks the boxes in a
 * fixed order, stops at the first fault, and otherwise asks before it stores the values in the
 * header and writes record 0. Typing sets SetupPending, which makes closing go through the same
 * save. The tests therefore compare four things: the messages on the seam, the focus, the header
 * in memory and the record on disk.
 */
#include "maint/options.h"

#include "maintfixture.h"
#include "support/scripteduiseam.h"
#include "support/windowtest.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Message = ScriptedSeam::Message;

namespace {

// Notes what the tank-size box holds whenever a message or question appears.
class TankWatchingSeam : public ScriptedUiSeam {
public:
    // Null until the fixture sets it, because the seam has to exist before the form that is built
    // on it. Messages that appear before then are not noted.
    QWidget* window = nullptr;
    QStringList tankAtMessage;

    void ShowInfo(const std::string& text, int code) override {
        ScriptedUiSeam::ShowInfo(text, code);
        Note();
    }
    std::string AskYesNo(const std::string& text, int code) override {
        Note();
        // The box is noted before the answer is returned, as the form goes on saving once it has
        // one.
        return ScriptedUiSeam::AskYesNo(text, code);
    }

private:
    void Note() {
        if (window != nullptr) {
            tankAtMessage << window->findChild<QLineEdit*>("Edit1")->text();
        }
    }
};

// The order of the members matters: the database needs the folder and the seam, and the form needs
// the database. They are destroyed in reverse, so the form goes before what it refers to.
struct SetupFixture {
    MaintFolder folder;
    TankWatchingSeam seam;
    Database db{folder.dir.path().toStdString(), seam};
    TSetupForm form{db, seam};

    SetupFixture() {
        // Written before the open, so that every test starts from a log with two trips and a
        // header on disk.
        folder.Write("Milebook.dbf", MaintFolder::Trips({1, 2}));
        db.OpenDatabase();
        seam.window = &form;
        form.show();
        QApplication::processEvents();
    }
    // Runs before any member is destroyed, so the database is closed while its folder still
    // exists.
    ~SetupFixture() { db.CloseDatabase(); }

    QLineEdit* Box(const char* name) { return form.findChild<QLineEdit*>(name); }
    // The text arrives key by key, so it passes the form's own checks on typing. Clearing is done
    // directly and sends no key, which means that retyping a box with an empty text presses
    // nothing at all.
    void Retype(const char* name, const QString& text) {
        QLineEdit* box = Box(name);
        box->clear();
        QTest::keyClicks(box, text);
    }
    // Reads the file rather than the database, so that it shows what has really been written. The
    // header takes the first RecordSize bytes.
    std::string Record0() { return ReadFileBytes(folder.Path("Milebook.dbf")).substr(0, RecordSize); }
};

} // namespace

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void ShowFillsTheBoxesFromTheHeader();
    void SaveChecksInOrder_data();
    void SaveChecksInOrder();
    void UnitChecks_data();
    void UnitChecks();
    void SaveStoresAndWritesRecordZero();
    void EmptyTankBoxIsRefilled();
    void AnswerNoStoresNothingAndClearsPending();
    void HelpOpensTheGuideAtItsSection();
    void CloseWithoutTypingAsksNothing();
    void EscapeInABoxAsksNothing();
    void TypingMakesClosingSave_data();
    void TypingMakesClosingSave();
    void NumberBoxKeys();
    void EnterAndPastedText();
    void CommaLocale_data();
    void CommaLocale();
};

void TestOptions::ShowFillsTheBoxesFromTheHeader() {
    SetupFixture t;
    HeaderRecord& h = t.db.Header;
    h.SetTankSize(62.5);
    // Shown as 2.00, as the boxes round to two decimals.
    h.SetCostHigh(1.999);
    h.SetVehicleName("AB12 CDE");
    h.SetDefaultDistUnit(1);
    h.SetDefaultCostMode(1);
    // Any value but zero ticks the box, not just the 1 that a save stores.
    h.SetTotalsInKm(7);
    t.db.ChangedFlag = true;
    // The window is filled when it is shown, so it has to be hidden and shown again to take up the
    // changed header.
    t.form.hide();
    t.form.show();

    QCOMPARE(t.form.windowTitle(), QStringLiteral("Default Database Options"));
    QCOMPARE(t.form.size(), QSize(485, 346)); // the first window and the units strip
    QCOMPARE(t.Box("Edit1")->text(), QStringLiteral("62.50"));
    QCOMPARE(t.Box("Edit2")->text(), QStringLiteral("AB12 CDE"));
    QCOMPARE(t.Box("Edit3")->text(), QStringLiteral("2.00"));
    QCOMPARE(t.Box("Edit4")->text(), QStringLiteral("1.00"));
    QCOMPARE(t.Box("Edit5")->text(), QStringLiteral("40.00"));
    QCOMPARE(t.Box("Edit6")->text(), QStringLiteral("20.00"));
    QCOMPARE(t.form.findChild<QComboBox*>("DistPick")->currentText(), QStringLiteral("Kilometres"));
    QCOMPARE(t.form.findChild<QComboBox*>("CostPick")->currentText(), QStringLiteral("Per - Litre"));
    QVERIFY(t.form.findChild<QCheckBox*>("KiloCheck")->isChecked());
    QCOMPARE(t.form.findChild<QLabel*>("Panel1")->text(), t.folder.dir.path() + "/Milebook.dbf");
    QCOMPARE(t.form.findChild<QLabel*>("StaticText5")->text(), QStringLiteral("High - Low  Warnings"));
    QCOMPARE(t.form.focusWidget(), t.form.findChild<QPushButton*>("CloseBtn"));
    // Set to true above, so this proves that showing the window clears the flag. Filling the boxes
    // must not count as typing either.
    QVERIFY(!t.db.ChangedFlag);
    QVERIFY(!t.form.SetupPending);
}

void TestOptions::SaveChecksInOrder_data() {
    QTest::addColumn<QStringList>("boxes"); // Edit1, Edit3, Edit4, Edit5, Edit6
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("tankAfter");

    // The only row that expects the tank box to be emptied. A tank size that cannot be read as a
    // number, as in the next row, stays in the box for correction.
    QTest::newRow("tank below five") << QStringList{"4.99", "2", "1", "40", "20"}
                                     << "Tank Size must be 5.00 to 999.99" << 0 << "Edit1"
                                     << "";
    QTest::newRow("tank not a number")
        << QStringList{".", "2", "1", "40", "20"} << "Error in Fuel Tank Size." << 3 << "Edit1"
        << ".";
    QTest::newRow("high cost empty") << QStringList{"55", "", "1", "40", "20"}
                                     << "Error in Maximum Fuel Cost." << 3 << "Edit3"
                                     << "55";
    // Two faults at once: the low cost is empty and the high MPG of 10 is below the low one of 20.
    // Only the cost is reported, which fixes the order of the checks.
    QTest::newRow("low cost empty comes before the MPG check")
        << QStringList{"55", "2", "", "10", "20"} << "Error in Minimum Fuel Cost." << 3 << "Edit4"
        << "55";
    // Only a maximum really below the minimum is refused, 1.40 against 1.50. Despite the wording
    // of the message, equal limits pass, as the saving test shows with 1.50 twice.
    QTest::newRow("high cost below low") << QStringList{"55", "1.40", "1.50", "40", "20"}
                                         << "Max Fuel Cost Must be Greater Than Min." << 0 << "Edit3"
                                         << "55";
    QTest::newRow("high MPG empty") << QStringList{"55", "2", "1", "", "20"} << "Error in Maximum MPG." << 3
                                    << "Edit5"
                                    << "55";
    QTest::newRow("low MPG not a number")
        << QStringList{"55", "2", "1", "40", "."} << "Error in Minimum MPG." << 3 << "Edit6"
        << "55";
    QTest::newRow("high MPG below low")
        << QStringList{"55", "2", "1", "19.99", "20"} << "Max MPG Must be Greater Than Min." << 0 << "Edit5"
        << "55";
}

void TestOptions::SaveChecksInOrder() {
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(QString, focus);
    QFETCH(QString, tankAfter);
    SetupFixture t;
    const std::string record0 = t.Record0();
    const HeaderRecord header = t.db.Header;
    // In the order of the first column. Edit2, the vehicle's name, is left out because none of
    // these checks concerns it.
    const char* names[] = {"Edit1", "Edit3", "Edit4", "Edit5", "Edit6"};
    for (int i = 0; i < 5; ++i) {
        t.Retype(names[i], boxes[i]);
    }
    QTest::mouseClick(t.form.findChild<QPushButton*>("SaveBtn"), Qt::LeftButton);

    // The whole list is compared, so a second message, or a question asked after a failed check,
    // would fail the test.
    QCOMPARE(t.seam.messages, (std::vector<Message>{{"info", message.toStdString(), code}}));
    QCOMPARE(t.form.focusWidget()->objectName(), focus);
    QCOMPARE(t.Box("Edit1")->text(), tankAfter);
    // A failed check keeps the typing pending, and neither the header in memory nor the record on
    // disk has taken up any of the boxes.
    QVERIFY(t.form.SetupPending);
    QCOMPARE(t.db.Header, header);
    QCOMPARE(t.Record0(), record0);
}

// The economy limits' messages name the unit they are typed in; a currency is checked last.
void TestOptions::UnitChecks_data() {
    QTest::addColumn<int>("economy");
    QTest::addColumn<QStringList>("limits"); // Edit5, Edit6
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("focus");
    // The limits are compared as plain numbers, 4 against 12, in this unit too, although fewer
    // litres mean better economy.
    QTest::newRow("l/100 km high below low") << 2 << QStringList{"4", "12"} << ""
                                             << "Max L/100km Must be Greater Than Min." << 0 << "Edit5";
    QTest::newRow("US mpg low empty") << 1 << QStringList{"40", ""} << ""
                                      << "Error in Minimum US MPG." << 3 << "Edit6";
    // Both limits are in order here, so the save gets as far as the currency.
    QTest::newRow("currency with a digit") << 0 << QStringList{"40", "20"} << "1"
                                           << "Error in Currency Symbol." << 1 << "CurrencyEdit";
}

void TestOptions::UnitChecks() {
    QFETCH(int, economy);
    QFETCH(QStringList, limits);
    QFETCH(QString, currency);
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(QString, focus);
    SetupFixture t;
    const std::string record0 = t.Record0();
    auto* pick = t.form.findChild<QComboBox*>("EconomyPick");
    pick->setCurrentIndex(economy);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // has to send it for the form to take up the unit. The limits are typed afterwards and so are
    // meant in that unit.
    emit pick->activated(economy);
    t.Retype("Edit5", limits[0]);
    t.Retype("Edit6", limits[1]);
    t.Retype("CurrencyEdit", currency);
    QTest::mouseClick(t.form.findChild<QPushButton*>("SaveBtn"), Qt::LeftButton);
    QCOMPARE(t.seam.messages, (std::vector<Message>{{"info", message.toStdString(), code}}));
    QCOMPARE(t.form.focusWidget()->objectName(), focus);
    QCOMPARE(t.Record0(), record0);
}

void TestOptions::SaveStoresAndWritesRecordZero() {
    SetupFixture t;
    // The lowest tank size admitted; the row with 4.99 fails just below it.
    t.Retype("Edit1", "5");
    t.Retype("Edit2", "ABCDEFGHIJKLMN"); // the box admits twelve characters
    t.Retype("Edit3", "1.50");
    t.Retype("Edit4", "1.50");
    // Zero is accepted for both economy limits, and equal values pass the comparison of maximum
    // and minimum.
    t.Retype("Edit5", "0");
    t.Retype("Edit6", "0");
    t.form.findChild<QComboBox*>("DistPick")->setCurrentIndex(1);
    t.form.findChild<QComboBox*>("CostPick")->setCurrentIndex(1);
    QTest::mouseClick(t.form.findChild<QCheckBox*>("KiloCheck"), Qt::LeftButton);
    QTest::mouseClick(t.form.findChild<QPushButton*>("SaveBtn"), Qt::LeftButton);

    // No answer has been scripted, and yet the values are stored: the seam says Yes when it has
    // nothing else to say.
    QCOMPARE(t.seam.messages, (std::vector<Message>{{"ask", "Do you want to Save changes ?.", 0}}));
    const HeaderRecord& h = t.db.Header;
    QCOMPARE(h.VehicleName(), std::string("ABCDEFGHIJKL"));
    QCOMPARE(h.TankSize(), 5.0);
    QCOMPARE(h.CostHigh(), 1.5);
    QCOMPARE(h.CostLow(), 1.5);
    QCOMPARE(h.MpgHigh(), 0.0);
    QCOMPARE(h.MpgLow(), 0.0);
    QCOMPARE(h.DefaultDistUnit(), 1);
    QCOMPARE(h.DefaultCostMode(), 1);
    QCOMPARE(h.TotalsInKm(), 1);
    QVERIFY(!t.form.SetupPending);
    // The record on disk has to match the header in memory byte for byte, which also covers fields
    // that have no check of their own above.
    QCOMPARE(t.Record0(), std::string(reinterpret_cast<const char*>(h.Data()), RecordSize));
}

void TestOptions::EmptyTankBoxIsRefilled() {
    SetupFixture t;
    // Changes the header in memory only. The empty box is refilled from there, padded to six
    // characters, hence the space in front of 55.00.
    t.db.Header.SetTankSize(55.0);
    t.Box("Edit1")->clear();
    QTest::mouseClick(t.form.findChild<QPushButton*>("SaveBtn"), Qt::LeftButton);
    QCOMPARE(t.Box("Edit1")->text(), QStringLiteral(" 55.00"));
    QCOMPARE(t.seam.Texts(), std::vector<std::string>{"Do you want to Save changes ?."});
    QCOMPARE(t.db.Header.TankSize(), 55.0);

    // The box is refilled before anything is checked, so it already shows the tank size behind a later
    // check's message.
    t.seam.Clear();
    // This list belongs to the derived seam and is cleared on its own, so that it holds just the
    // entry for the next message.
    t.seam.tankAtMessage.clear();
    t.Box("Edit1")->clear();
    t.Box("Edit3")->clear();
    QTest::mouseClick(t.form.findChild<QPushButton*>("SaveBtn"), Qt::LeftButton);
    QCOMPARE(t.seam.Texts(), std::vector<std::string>{"Error in Maximum Fuel Cost."});
    QCOMPARE(t.seam.tankAtMessage, QStringList{QStringLiteral(" 55.00")});
}

void TestOptions::AnswerNoStoresNothingAndClearsPending() {
    SetupFixture t;
    const std::string record0 = t.Record0();
    t.Retype("Edit5", "45");
    t.seam.answers = {"No"};
    QTest::mouseClick(t.form.findChild<QPushButton*>("SaveBtn"), Qt::LeftButton);
    QVERIFY(!t.form.SetupPending);
    // A No keeps the typed 45 in the box but leaves the header at 40. The box and the header may
    // differ from here on without anything being pending.
    QCOMPARE(t.Box("Edit5")->text(), QStringLiteral("45"));
    QCOMPARE(t.db.Header.MpgHigh(), 40.0);
    QCOMPARE(t.Record0(), record0);
    QTest::mouseClick(t.form.findChild<QPushButton*>("CloseBtn"), Qt::LeftButton);
    QVERIFY(!t.form.isVisible());
    // Still only the question that Save asked: the No cleared SetupPending, so closing does not
    // ask a second time.
    QCOMPARE(t.seam.messages.size(), size_t(1));
}

void TestOptions::HelpOpensTheGuideAtItsSection() {
    SetupFixture t;
    t.db.SetHelpFallback("/usr/share/milebook/Tankguide.html");
    QTest::mouseClick(t.form.findChild<QPushButton*>("HelpBtn"), Qt::LeftButton);
    // The button has to name the section as well as the document; the seam merely records the
    // request.
    QCOMPARE(t.seam.documentSections, std::vector<std::string>{"settings"});
}

void TestOptions::CloseWithoutTypingAsksNothing() {
    SetupFixture t;
    QTest::mouseClick(t.form.findChild<QPushButton*>("CloseBtn"), Qt::LeftButton);
    QVERIFY(!t.form.isVisible());
    QVERIFY(t.seam.messages.empty());
}

void TestOptions::EscapeInABoxAsksNothing() {
    // Escape closes the window; it is no key typed into the box.
    SetupFixture t;
    QLineEdit* box = t.Box("Edit3");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!t.form.isVisible());
    QVERIFY(t.seam.messages.empty());
}

void TestOptions::TypingMakesClosingSave_data() {
    QTest::addColumn<QString>("keys");  // typed into Edit3
    QTest::addColumn<QString>("close"); // how the window is closed
    QTest::addColumn<std::vector<std::string>>("messages");
    QTest::addColumn<double>("costHigh");

    const std::vector<std::string> asked{"Do you want to Save changes ?."};
    // The key is added to the 2.00 on show, which gives 2.005.
    QTest::newRow("accepted key, Close button") << "5"
                                                << "button" << asked << 2.005;
    // A refused key leaves the text alone but still counts as typing, so the question comes
    // although the value is unchanged.
    QTest::newRow("refused key, Escape") << "a"
                                         << "escape" << asked << 2.0;
    QTest::newRow("backspace, close box") << "\b"
                                          << "box" << asked << 2.0;
    // Four backspaces empty the box that showed 2.00. The check fails and nothing is stored, but
    // the window closes all the same and the header keeps 2.0.
    QTest::newRow("failed check still closes")
        << "\b\b\b\b"
        << "button" << std::vector<std::string>{"Error in Maximum Fuel Cost."} << 2.0;
}

void TestOptions::TypingMakesClosingSave() {
    QFETCH(QString, keys);
    QFETCH(QString, close);
    QFETCH(std::vector<std::string>, messages);
    QFETCH(double, costHigh);
    SetupFixture t;
    QLineEdit* box = t.Box("Edit3");
    box->setFocus();
    // Puts the cursor at the end without selecting anything, so that keys add to the shown text
    // instead of replacing it.
    box->end(false);
    for (QChar key : keys) {
        // A backspace has to be sent as a key of its own, so the rows write it as \b and it is
        // translated here.
        if (key == '\b') {
            QTest::keyClick(box, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(box, QString(key));
        }
    }
    QVERIFY(t.form.SetupPending);
    if (close == "button") {
        QTest::mouseClick(t.form.findChild<QPushButton*>("CloseBtn"), Qt::LeftButton);
    } else if (close == "escape") {
        QTest::keyClick(box, Qt::Key_Escape);
    } else {
        t.form.close();
    }
    QVERIFY(!t.form.isVisible());
    QCOMPARE(t.seam.Texts(), messages);
    QCOMPARE(t.db.Header.CostHigh(), costHigh);
}

void TestOptions::NumberBoxKeys() {
    SetupFixture t;
    QLineEdit* box = t.Box("Edit1");
    box->clear();
    box->setFocus();
    QTest::keyClicks(box, "999.999");
    QCOMPARE(box->text(), QStringLiteral("999.99")); // six characters at most
    box->clear();
    // Each key is judged by the text it would produce: a fourth digit would make 1000 and is
    // refused, as is the letter, while the point and the 5 still fit behind the 100.
    QTest::keyClicks(box, "1000x.5");
    QCOMPARE(box->text(), QStringLiteral("100.5")); // above 999.999, and a letter: refused
    t.seam.beeps.clear();
    // Delete (character 127 under X11) edits like backspace, without a beep.
    box->setCursorPosition(0);
    // Built by hand so that the event carries character 127 as its text. A filter that looked only
    // at the text would take it for a refused character.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
    QApplication::sendEvent(box, &del);
    QCOMPARE(box->text(), QStringLiteral("00.5"));
    QVERIFY(t.seam.beeps.empty());
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(t.form.focusWidget()->objectName(), QStringLiteral("CostPick")); // Tab moves on, unrefused
    QVERIFY(t.seam.beeps.empty());
    QCOMPARE(box->text(), QStringLiteral("00.5"));
    QLineEdit* vehicle = t.Box("Edit2");
    vehicle->setFocus();
    QTest::keyClick(vehicle, Qt::Key_Tab);
    QCOMPARE(t.form.focusWidget(), t.Box("Edit3"));
}

// Enter is a refused key in the number boxes; pasted text passes only what the keys could have typed.
void TestOptions::EnterAndPastedText() {
    SetupFixture t;
    for (const char* name : {"Edit1", "Edit3", "Edit4", "Edit5", "Edit6"}) {
        t.seam.beeps.clear();
        QLineEdit* box = t.Box(name);
        box->setFocus();
        // Both Enter keys are tried, as Qt gives the main one and the one on the number pad
        // different codes.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(box, key);
        }
        // Enter must not set off a button either, or the window could have closed.
        QVERIFY(t.form.isVisible());
        for (const char* pasted : {"1000", "-5", "999.99"}) {
            QGuiApplication::clipboard()->setText(pasted);
            // With everything selected, an accepted paste replaces the whole text, so each pasted
            // value is judged by itself and not joined to the one before.
            box->selectAll();
            box->paste();
        }
        QCOMPARE(box->text(), QStringLiteral("999.99"));
        // Two for the Enter keys and two for the refused 1000 and -5; the 999.99 goes in silently.
        QCOMPARE(t.seam.beeps.size(), size_t(4));
    }
    QVERIFY(t.seam.messages.empty());
    QVERIFY(t.form.SetupPending);
}

// Under a comma locale the boxes show commas: Save reads them back unchanged, and a typed point too.
void TestOptions::CommaLocale_data() {
    QTest::addColumn<QString>("typed"); // into Edit3 after clearing it; empty leaves it as shown
    QTest::addColumn<double>("costHigh");
    QTest::newRow("nothing changed") << "" << 2.0;
    QTest::newRow("typed point") << "2.5" << 2.5;
    // The plus sign is never typed. It tells the test to add a 5 to the text shown, giving 2,005,
    // where other rows clear the box first.
    QTest::newRow("typed digit after the comma text") << "+" << 2.005;
}
void TestOptions::CommaLocale() {
    QFETCH(QString, typed);
    QFETCH(double, costHigh);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The program's own separator is set along with Qt's locale, and both before the fixture,
    // because the boxes are filled as soon as the window is shown.
    SetDecimalSeparator(QLocale().decimalPoint().toStdString());
    {
        // The inner block ends the fixture, window and database included, before the separator
        // changes back.
        SetupFixture t;
        QCOMPARE(t.Box("Edit1")->text(), QStringLiteral("55,00"));
        QCOMPARE(t.Box("Edit3")->text(), QStringLiteral("2,00"));
        if (typed == "+") {
            t.Box("Edit3")->end(false);
            QTest::keyClicks(t.Box("Edit3"), "5");
            QCOMPARE(t.Box("Edit3")->text(), QStringLiteral("2,005"));
        } else if (!typed.isEmpty()) {
            t.Retype("Edit3", typed);
        }
        QTest::mouseClick(t.form.findChild<QPushButton*>("SaveBtn"), Qt::LeftButton);
        QCOMPARE(t.seam.Texts(), std::vector<std::string>{"Do you want to Save changes ?."});
        // An untouched 55,00 has to be read as 55 and not stop at the comma or fail the check for
        // a number.
        QCOMPARE(t.db.Header.TankSize(), 55.0);
        QCOMPARE(t.db.Header.CostHigh(), costHigh);
        QVERIFY(t.seam.beeps.empty());
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    SetDecimalSeparator(".");
}

MILEBOOK_WINDOW_TEST_MAIN(TestOptions)
#include "test_options.moc"
