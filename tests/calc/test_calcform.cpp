/*
 * Drives the main calculator window with real clicks and key presses against a database file in a
 * temporary directory, while a scripted seam records the messages and modal windows it is asked to
 * show. Each test prepares that path (a valid file, a damaged one, a folder or nothing), builds a
 * Run, and then shows the form, which is the moment the start-up work is checked. Results are read
 * back from four places: the widgets' texts, the focus, the seam's recordings and the bytes on
 * disk. The tests share one directory, so the path is cleared before each of them.
 */
#include "calc/calcunit.h"
#include "store/datasets.h"
#include "store/figures.h"
#include "support/scripteduiseam.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "ui/creator.h"
#include "ui/look.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

// The scripted seam, but the missing-database prompt is the real window.
class PromptSeam : public ScriptedUiSeam {
public:
    // Null means no real window: the create prompt then falls back to the scripted base class.
    TCreateForm* prompt = nullptr;
    std::function<void()> onInfo; // runs while a message is up
    // The base class records the message first, so a hook that looks at the seam already finds it
    // there. The check on onInfo is needed because calling an empty std::function throws.
    void ShowInfo(const std::string& text, int code) override {
        ScriptedUiSeam::ShowInfo(text, code);
        if (onInfo) {
            onInfo();
        }
    }
    // Going through ShowModal lets modalHandlers press the real prompt's buttons and puts its name
    // in modalWindows. The db argument is not used on that path, as the prompt got its own
    // reference in Run's constructor.
    void ShowCreatePrompt(Database& db) override {
        if (prompt == nullptr) {
            ScriptedUiSeam::ShowCreatePrompt(db);
            return;
        }
        ShowModal(*prompt);
    }
};

// Gives the message texts in the order the seam holds them, as a QStringList, so that one QCOMPARE
// checks wording, order and number together.
QStringList Texts(const ScriptedSeam& seam) {
    QStringList out;
    for (const std::string& t : seam.Texts()) {
        out << QString::fromStdString(t);
    }
    return out;
}

} // namespace

class TestCalcForm : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::string DbPath() const { return dir_.filePath("Milebook.dbf").toStdString(); }

    // One run of the program: the seam, the access layer, the main window and the real prompt.
    struct Run {
        // The order of these members matters. C++ builds them from top to bottom and destroys them
        // in reverse: db refers to seam, form to both, and prompt to all three, so no reference
        // outlives its target.
        PromptSeam seam;
        Database db;
        TCalcForm form;
        TCreateForm prompt;
        // Database takes the folder, not the path of the file, whereas WriteDb takes its path from
        // DbPath().
        explicit Run(const std::string& folder) : db(folder, seam), form(db, seam), prompt(db, seam, &form) {
            // The prompt is built last, so the seam can be told of it only in the body. It must be
            // set before form.show(), which raises the prompt when the file is missing.
            seam.prompt = &prompt;
            Look::SetMainWindow(&form);
        }
        // Finds a control by its object name and type. A wrong name stops the whole test program
        // through qFatal, so callers may use the result without a null check.
        template <typename T> T* Get(const char* name) {
            T* w = form.findChild<T*>(QString::fromLatin1(name));
            if (w == nullptr) {
                qFatal("no control %s", name);
            }
            return w;
        }
        // Tries an edit box first, then a label, so one call serves both typed and shown figures.
        // A name that is neither ends in Get's qFatal.
        QString Text(const char* name) {
            if (auto* box = form.findChild<QLineEdit*>(QString::fromLatin1(name))) {
                return box->text();
            }
            return Get<QLabel>(name)->text();
        }
        void Click(const char* name) { QTest::mouseClick(Get<QPushButton>(name), Qt::LeftButton); }
        // clear() empties the box by program, then each character goes in as its own key press and
        // passes the box's key filter, so the box can end up with less than the text given. The
        // keys are sent straight to the box and do not move the focus, which is why tests that
        // check focus set it themselves.
        void Type(const char* box, const QString& text) {
            QLineEdit* edit = Get<QLineEdit>(box);
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        // Asks the form, not the application, for its focus widget. This works even while the
        // window is not the active one on the desktop.
        QWidget* Focused() { return form.focusWidget(); }
        // The order is relied on by the tests: index 0 is miles per gallon and index 3 the cost
        // per 100 miles. CostPan and TankPan are left out and have to be read on their own.
        QStringList Panels() {
            QStringList out;
            for (const char* name : {"MpgPan", "MilesLitrePan", "KmLitrePan", "Cost100MilesPan",
                                     "Cost100KmPan", "MaxMilesPan", "MaxKmPan"}) {
                out << Text(name);
            }
            return out;
        }
    };

    // Writes a header followed by the given number of identical trips; 0 gives a database with a
    // header only. Call it before the Run that is to read the file is shown.
    void WriteDb(int trips) { WriteDatabaseFile(DbPath(), std::vector<TripRecord>(trips, MakeTrip({}))); }

private slots:
    // Qt Test calls this before each test and before each data row. The path may hold a file, or a
    // folder left by a row that failed halfway; whichever call does not fit simply fails, and its
    // result is ignored.
    void init() {
        QFile::remove(dir_.filePath("Milebook.dbf"));
        QDir(dir_.path()).rmdir("Milebook.dbf");
    }

    // The prompt on the first start: Create (or Enter) goes on to the main window; Close, Escape and the
    // close box end.
    void FirstStart_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Create") << "Create";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Close") << "Close";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "closebox";
    }
    void FirstStart() {
        QFETCH(QString, how);
        Run run(dir_.path().toStdString());
        // Queued before show(), because show() itself raises the prompt and returns only after it
        // has closed. The focus check matters for the Enter row, which sends its key to whatever
        // widget has the focus.
        run.seam.modalHandlers.push_back([how](QDialog& prompt) {
            QCOMPARE(prompt.focusWidget(), prompt.findChild<QWidget*>("CreateBtn"));
            if (how == "Create") {
                QTest::mouseClick(prompt.findChild<QPushButton*>("CreateBtn"), Qt::LeftButton);
            } else if (how == "Enter") {
                QTest::keyClick(prompt.focusWidget(), Qt::Key_Return);
            } else if (how == "Close") {
                QTest::mouseClick(prompt.findChild<QPushButton*>("CloseBtn"), Qt::LeftButton);
            } else if (how == "Escape") {
                QTest::keyClick(&prompt, Qt::Key_Escape);
            } else {
                prompt.close();
            }
            QVERIFY(!prompt.isVisible());
        });
        run.form.show();
        QCOMPARE(run.seam.modalWindows, QStringList{"TCreateForm"});
        // The refusing rows check for the file twice: once after the prompt, and again after
        // close(), since closing is when a header is normally written.
        if (how != "Create" && how != "Enter") {
            QVERIFY(run.form.EndRequested());
            QVERIFY(!QFile::exists(dir_.filePath("Milebook.dbf")));
            run.form.close();
            QVERIFY(!QFile::exists(dir_.filePath("Milebook.dbf")));
            QVERIFY(Texts(run.seam).isEmpty());
            return;
        }
        QVERIFY(!run.form.EndRequested());
        QCOMPARE(Texts(run.seam), QStringList{"New Database Created."});
        // Before any Apply the boxes and result panels read a plain "0", without decimals. The
        // tank size and the name compared below come from the header that Create has just written.
        for (const char* name : {"Edit1", "Edit2", "Edit3", "CostPan"}) {
            QCOMPARE(run.Text(name), QString("0"));
        }
        QCOMPARE(run.Panels(), QStringList(7, "0"));
        QCOMPARE(run.Text("TankPan"), QString("55.00"));
        QCOMPARE(run.Text("NamePan"), QString("Mazda Bongo"));
        QCOMPARE(run.Get<QComboBox>("DistPick")->currentText(), QString("Miles"));
        QCOMPARE(run.Get<QComboBox>("CostPick")->currentText(), QString("Total Cost"));
        QCOMPARE(run.Focused(), run.Get<QWidget>("Edit1"));
        // Record 0, the header, takes 256 bytes, so this size means that no trip was written along
        // with it.
        QCOMPARE(QFileInfo(dir_.filePath("Milebook.dbf")).size(), 256);
    }

    // A database that exists but cannot be opened ends the program after its message, with a failure
    // status and nothing written: no window waits with no vehicle and no limits.
    void UnopenableDatabaseEndsTheProgram_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("in use by another Milebook") << "in use";
        QTest::newRow("not a file") << "folder";
    }
    void UnopenableDatabaseEndsTheProgram() {
        QFETCH(QString, why);
        std::string before;
        ScriptedSeam firstSeam;
        // Stands for the other program. It has its own seam, so its messages stay out of the
        // counts below, and it lives outside the inner block, so it still holds the file during
        // the whole second run.
        Database first(dir_.path().toStdString(), firstSeam);
        if (why == "in use") {
            WriteDb(2);
            first.OpenDatabase(); // the first program holds it
            QVERIFY(first.IsOpen());
            // Read after the first program has opened the file, so a difference later can come
            // only from the second run.
            before = ReadFileBytes(DbPath());
        } else {
            QVERIFY(QDir(dir_.path()).mkdir("Milebook.dbf"));
        }
        {
            // The inner block destroys the Run before the file is compared, so anything written by
            // the destructors would be noticed too.
            Run run(dir_.path().toStdString());
            run.form.show();
            QVERIFY(run.form.EndRequested());
            QCOMPARE(run.form.ExitStatus(), 1);
            QCOMPARE(run.seam.messages.size(), size_t(1));
            QCOMPARE(run.seam.messages[0].kind, std::string("error"));
            QVERIFY(QString::fromStdString(run.seam.messages[0].text).contains("Milebook.dbf"));
            QVERIFY(run.seam.modalWindows.isEmpty());
            // Closing a window whose start failed must not report the failure a second time.
            run.form.close();
            QCOMPARE(run.seam.messages.size(), size_t(1));
        }
        if (why == "in use") {
            QCOMPARE(ReadFileBytes(DbPath()), before);
            first.CloseDatabase();
        } else {
            // rmdir succeeds only on an empty folder, so this also proves that the run left
            // nothing inside it.
            QVERIFY(QDir(dir_.path()).rmdir("Milebook.dbf"));
        }
    }

    // The typical fill-up of a new user: Apply, Add, Clip, Exit.
    void TypicalFillUp() {
        WriteDb(0);
        Run run(dir_.path().toStdString());
        run.form.show();
        QCOMPARE(run.form.windowTitle(), QString(" Milebook  V - 4.00"));
        run.Type("Edit1", "300");
        run.Type("Edit2", "40");
        run.Type("Edit3", "60");
        run.Get<QWidget>("Edit3")->setFocus();
        run.Click("CalcBtn");
        // The cost was typed as a total, so the panel shows the other form of it: 60 / 40 litres =
        // 1.500 per litre. The label changes with the list, as KilometresAndPerLitre shows for the
        // opposite case.
        QCOMPARE(run.Text("CostPan"), QString("1.500"));
        QCOMPARE(run.Text("Cost_Lab"), QString("Cost per Litre \u00a3"));
        // Traced from 300 miles, 40 litres and 60 pounds: 300 / 40 = 7.50 miles per litre, 60 / 3
        // = 20.00 per 100 miles, and with the 55 litre tank 55 x 7.50 = 412.5, shown as 413.
        QCOMPARE(run.Panels(), QString("34.10 7.50 12.07 20.00 12.43 413 664").split(' '));
        QVERIFY(run.seam.messages.empty());
        QCOMPARE(run.Focused(), run.Get<QWidget>("Edit3")); // not moved without a warning

        run.Click("AddBtn");
        QCOMPARE(Texts(run.seam), QStringList{"Do you want to ADD this record."});
        // Trips are numbered from 1, because record 0 is the header. No answer was scripted, yet
        // the record is added, so the seam agrees to this question by default.
        QCOMPARE(run.db.LastRecordNumber(), 1);
        QCOMPARE(int(run.db.Header.CurrentRecord()), 1);
        QCOMPARE(run.Focused(), run.Get<QWidget>("Edit1"));

        // Drops the Add question, so that the next comparison sees only what Clip reports.
        run.seam.Clear();
        run.Click("ClipBtn");
        QCOMPARE(run.seam.clipboard, std::vector<std::string>{GoldenText("calc/typical_report.txt")});
        QCOMPARE(Texts(run.seam), QStringList{"Data copied to clipboard."});

        run.Click("ExitBtn");
        QVERIFY(!run.form.isVisible());
        QVERIFY(!run.db.IsOpen());
        // Read only after Exit has closed the database, when the header is on disk. The size is 2
        // x 256 bytes: the header and one trip.
        const std::string file = ReadFileBytes(DbPath());
        QCOMPARE(file.size(), size_t(512));
        HeaderRecord header;
        std::copy(file.begin(), file.begin() + 256, header.Data());
        // The count includes record 0, so one trip gives 2, while the current record is the trip's
        // own number, 1.
        QCOMPARE(int(header.RecordCount()), 2);
        QCOMPARE(int(header.CurrentRecord()), 1);
    }

    // Under a decimal-comma language the boxes take the comma a German keyboard types (its keypad's
    // decimal key too), as well as the point, and the figures shown and typed agree; a selected value is
    // typed over.
    void TypedUnderADecimalCommaLocale() {
        WriteDb(0);
        SetDecimalSeparator(",");
        // A failed QCOMPARE returns from the function at once, so a plain call at the end could be
        // skipped and leave the comma to the tests that follow. The destructor runs on every
        // return, and after the Run's, as it was declared first.
        struct PointAgain {
            ~PointAgain() { SetDecimalSeparator("."); }
        } pointAgain;
        Run run(dir_.path().toStdString());
        run.form.show();
        run.Type("Edit1", "295,2");
        run.Type("Edit2", "40");
        // Typed with a point on purpose: the beep check below proves that it is accepted beside
        // the comma in Edit1.
        run.Type("Edit3", "57.60");
        QCOMPARE(run.Text("Edit1"), QString("295,2"));
        QVERIFY(run.seam.beeps.empty());
        QLineEdit* cost = run.Get<QLineEdit>("Edit3");
        cost->selectAll();
        // The old text already holds a separator, so this one can go in only if the filter counts
        // the selected text as gone.
        QTest::keyClick(cost, Qt::Key_Comma, Qt::KeypadModifier, -1);
        QCOMPARE(cost->text(), QString(","));
        QTest::keyClicks(cost, "57,60");
        QCOMPARE(cost->text(), QString(",5760")); // a second separator is refused, the digits after it go in
        run.Type("Edit3", "57,60");
        run.Click("CalcBtn");
        // 295.2 miles on 40 litres is about 33.55 miles per gallon, and 57.60 / 40 = 1.440. Both
        // are shown with the comma, so typed and shown figures use the same separator.
        QCOMPARE(run.Panels().at(0), QString("33,55"));
        QCOMPARE(run.Text("CostPan"), QString("1,440"));
    }

    // The close box writes record 0 as Exit does, and a second closing writes nothing.
    void CloseBoxWritesTheHeaderOnce() {
        WriteDb(1);
        Run run(dir_.path().toStdString());
        run.form.show();
        run.Type("Edit1", "310"); // not the stored record's figures, which would be asked about
        run.Type("Edit2", "40");
        run.Type("Edit3", "60");
        run.Click("AddBtn");
        QCOMPARE(Texts(run.seam), QStringList{"Do you want to ADD this record."});
        QTest::keyClick(&run.form, Qt::Key_Escape); // the main window has no cancel button
        QVERIFY(run.form.isVisible());
        run.form.close();
        QVERIFY(!run.form.isVisible());
        std::string file = ReadFileBytes(DbPath());
        QCOMPARE(uint8_t(file[252]), uint8_t(3));
        // Marks the header on disk by hand. If either of the two closings below wrote record 0
        // again, the 9 would be lost and the last comparison would fail.
        file[252] = 9;
        WriteFileBytes(DbPath(), file);
        run.form.close();
        run.Click("ExitBtn");
        QCOMPARE(ReadFileBytes(DbPath()), file);
    }

    // The first two rows each cross one limit only. 90 / 40 = 2.25 per litre is too dear while the
    // mileage is the accepted 34.10; 300 miles on 20 litres is about 68 miles per gallon, while 30
    // / 20 = 1.50 is an accepted price. A lone "." passes the key filter but is not a number, so
    // it is caught at Apply.
    void WarningsMoveTheFocus_data() {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("fuel");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("focus");
        QTest::newRow("price above") << "90"
                                     << "40" << QStringList{"Cost per Litre is Above Expected Range."}
                                     << "Edit3";
        QTest::newRow("mpg above") << "30"
                                   << "20" << QStringList{"Fuel MPG is Above Expected Range."} << "Edit1";
        QTest::newRow("no fuel") << "60"
                                 << "." << QStringList{"'.' is not a valid floating point value"} << "Edit2";
    }
    void WarningsMoveTheFocus() {
        QFETCH(QString, cost);
        QFETCH(QString, fuel);
        QFETCH(QStringList, messages);
        QFETCH(QString, focus);
        WriteDb(0);
        Run run(dir_.path().toStdString());
        run.form.show();
        run.Type("Edit1", "300");
        run.Type("Edit2", fuel);
        run.Type("Edit3", cost);
        // Starting from Edit2 means that the rows expecting Edit1 or Edit3 pass only if the
        // warning really moved the focus.
        run.Get<QWidget>("Edit2")->setFocus();
        // A warning comes with the figures already on screen.
        QStringList panelsDuringMessage;
        // Copies the panels while the message is up. Their being equal to the final ones shows
        // that the figures were set before the message and not after it.
        run.seam.onInfo = [&run, &panelsDuringMessage]() { panelsDuringMessage = run.Panels(); };
        run.Click("CalcBtn");
        QCOMPARE(Texts(run.seam), messages);
        QCOMPARE(panelsDuringMessage, run.Panels());
        QCOMPARE(run.Focused()->objectName(), focus);
    }

    void ZeroCostQuestion() {
        WriteDb(0);
        Run run(dir_.path().toStdString());
        run.form.show();
        run.Type("Edit1", "300");
        run.Type("Edit2", "40");
        run.Get<QLineEdit>("Edit3")->clear();
        // Refusing a zero cost abandons the Apply: the empty box is filled with "0", the panels
        // keep their starting zeros and the focus goes to the cost.
        run.seam.answers = {"No"};
        run.Click("CalcBtn");
        QCOMPARE(run.Text("Edit3"), QString("0"));
        QCOMPARE(run.Panels(), QStringList(7, "0"));
        QCOMPARE(run.Text("CostPan"), QString("0"));
        QCOMPARE(run.Focused(), run.Get<QWidget>("Edit3"));

        run.seam.answers = {"Yes"};
        run.Click("CalcBtn");
        // The decimals tell a completed Apply from an untouched panel: "0.000" was calculated,
        // while "0" is the text from the start.
        QCOMPARE(run.Text("CostPan"), QString("0.000"));
        QCOMPARE(run.Panels()[3], QString("0.00"));
        run.seam.Clear();
        run.Click("AddBtn");
        QCOMPARE(Texts(run.seam), QStringList{"Do you want to ADD with Zero Fuel Cost ?."});
        TripRecord stored;
        run.db.ReadRecord(1, stored);
        // A trip added with zero cost carries the flag 1; a normal one carries 0, as
        // AddAppliesAChangedEntryFirst checks.
        QCOMPARE(int(stored.InvalidFlag()), 1);
    }

    void KilometresAndPerLitre() {
        WriteDb(0);
        Run run(dir_.path().toStdString());
        run.form.show();
        // Index 1 selects kilometres here and, in the next list, a cost typed per litre. Index 0
        // of both, miles and total cost, is the state after a first start.
        run.Get<QComboBox>("DistPick")->setCurrentIndex(1);
        run.Get<QComboBox>("CostPick")->setCurrentIndex(1);
        run.Type("Edit1", "480");
        run.Type("Edit2", "40");
        run.Type("Edit3", "1.5");
        run.Click("CalcBtn");
        QCOMPARE(run.Text("Cost_Lab"), QString("Total Fuel Cost \u00a3"));
        // 1.5 per litre x 40 litres = 60.00, so now the total is the derived figure and the label
        // names it.
        QCOMPARE(run.Text("CostPan"), QString("60.00"));
        // The kilometre figures follow directly: 480 / 40 = 12.00 per litre, 60 / 4.8 = 12.50 per
        // 100 km and 12 x 55 = 660 for a full tank. The mile figures start from 480 km converted
        // to about 298.26 miles.
        QCOMPARE(run.Panels(), QString("33.90 7.46 12.00 20.12 12.50 410 660").split(' '));
        run.Click("ClipBtn");
        QCOMPARE(QString::fromStdString(run.seam.clipboard.at(0)).split("\r\n").at(2),
                 QString("Trip Kilometres:        480.00"));
        run.Click("AddBtn");
        TripRecord stored;
        run.db.ReadRecord(1, stored);
        // The distance is stored as typed, in kilometres, with its unit beside it. The cost is not
        // stored as typed: the record holds the total of 60, with the mode to show that it was
        // entered per litre.
        QCOMPARE(stored.Distance(), 480.0);
        QCOMPARE(int(stored.DistUnit()), 1);
        QCOMPARE(int(stored.CostMode()), 1);
        QCOMPARE(stored.FuelCost(), 60.0);
    }

    // The report's first line keeps its 30 characters whatever the locale calls the month.
    void ReportMonthKeepsTheLineWidth_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("line");
        QTest::newRow("en_GB, Sept") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                     << "Mazda Bongo  Fuel: 05 Sep 2024";
        QTest::newRow("ru_RU") << QLocale(QLocale::Russian, QLocale::Russia)
                               << "Mazda Bongo  Fuel: 05 Sep 2024";
        QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France)
                               << "Mazda Bongo  Fuel: 05 Sep 2024";
    }
    void ReportMonthKeepsTheLineWidth() {
        QFETCH(QLocale, locale);
        QFETCH(QString, line);
        WriteDb(0);
        Run run(dir_.path().toStdString());
        // Fixes the date, so the report line does not depend on the day the test runs.
        run.seam.today = {2024, 9, 5};
        run.form.show();
        run.Type("Edit1", "300");
        run.Type("Edit2", "40");
        run.Type("Edit3", "60");
        run.Click("CalcBtn");
        // The locale is changed only around Clip, so typing and Apply run as usual. It is put back
        // before the comparison, because a failing QCOMPARE would return and leave it set for
        // later tests.
        QLocale::setDefault(locale);
        run.Click("ClipBtn");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(QString::fromStdString(run.seam.clipboard.at(0)).split("\r\n").at(0), line);
    }

    void ClipBeforeApply() {
        WriteDb(0);
        Run run(dir_.path().toStdString());
        run.form.show();
        // Puts the focus away from Edit1, so that the last check proves Clip moved it there.
        run.Get<QWidget>("Edit2")->setFocus();
        run.Click("ClipBtn");
        QCOMPARE(Texts(run.seam), QStringList{"Nothing to COPY - Apply first."});
        QVERIFY(run.seam.clipboard.empty());
        QCOMPARE(run.Focused(), run.Get<QWidget>("Edit1"));
    }

    // Keys reach a box only through the real-number filter; pasted text only when Milebook.dbf can hold it.
    void KeyFiltering() {
        WriteDb(0);
        Run run(dir_.path().toStdString());
        run.form.show();
        QLineEdit* box = run.Get<QLineEdit>("Edit1");
        box->clear();
        // Three characters are refused, with one beep each: the a, the second point and the x.
        // What remains is 12.59.
        QTest::keyClicks(box, "12a.5.x9");
        QCOMPARE(box->text(), QString("12.59"));
        QCOMPARE(run.seam.beeps.size(), size_t(3));
        box->clear();
        // The fifth digit before the point is refused, which makes the fourth beep. The two
        // decimals typed next still fit.
        QTest::keyClicks(box, "99999");
        QCOMPARE(box->text(), QString("9999"));
        QTest::keyClicks(box, ".99");
        QCOMPARE(box->text(), QString("9999.99"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString("9999.9"));
        // Characters outside ASCII: Windows-1252 holds these two, the filter refuses them all the same.
        for (const QString& key :
             {QString::fromUtf8("\u00e9"), QString::fromUtf8("\u20ac"), QString::fromUtf8("\u03a9")}) {
            // Built by hand so that the character arrives as the event's text with no known key
            // code. The filter therefore has to decide by the text alone.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
            QApplication::sendEvent(box, &press);
        }
        QCOMPARE(box->text(), QString("9999.9"));
        // 3 beeps from the first line, 1 for the fifth digit and 3 for these characters make 7.
        // Backspace added none.
        QCOMPARE(run.seam.beeps.size(), size_t(7));
        // An Alt combination that pressed no button types nothing either.
        QTest::keyClick(box, Qt::Key_X, Qt::AltModifier);
        QCOMPARE(box->text(), QString("9999.9"));
        // Delete edits the box like backspace; X11 sends it with the character 127, which is not typed.
        box->setCursorPosition(0);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
        QApplication::sendEvent(box, &del);
        QCOMPARE(box->text(), QString("999.9"));
        // Still 7: neither the Alt combination nor Delete counts as a refused character.
        QCOMPARE(run.seam.beeps.size(), size_t(7));

        // Pasted text only when the keys could have typed it (the ways of pasting: test_keyhook).
        for (const char* name : {"Edit1", "Edit2", "Edit3"}) {
            run.seam.Clear();
            QLineEdit* edit = run.Get<QLineEdit>(name);
            edit->clear();
            // The first three are refused with a beep each: a sign, five digits before the point,
            // and letters O in place of zeros. The last is the longest figure that the keys could
            // type above.
            for (const char* pasted : {"-300", "99999", "3OO", "9999.99"}) {
                QGuiApplication::clipboard()->setText(pasted);
                // Selecting everything makes each paste a replacement, so it is judged as the
                // whole content and not as an addition to what is there.
                edit->selectAll();
                edit->paste();
            }
            QCOMPARE(edit->text(), QString("9999.99"));
            QCOMPARE(run.seam.beeps.size(), size_t(3));
        }
    }

    // Add on boxes or lists changed since the last Apply (or before any) applies them first, and adds
    // only what that Apply completed on: the record is what the panels show.
    void AddAppliesAChangedEntryFirst_data() {
        QTest::addColumn<QStringList>("before"); // applied first: distance, fuel, cost; empty: no Apply
        QTest::addColumn<QStringList>("entry");  // on screen when Add is pressed, then the distance unit
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("added"); // records added
        QTest::addColumn<QString>("focus");
        const QString add = "Do you want to ADD this record.";
        // A zero fuel stops the Apply, so the Add question is never asked, nothing is stored and
        // the focus goes to the fuel box.
        QTest::newRow("right after start, 120 typed") << QStringList() << QStringList{"120", "0", "0", "0"}
                                                      << QStringList{"No Fuel Used Entered."} << 0 << "Edit2";
        QTest::newRow("right after start, a full entry")
            << QStringList() << QStringList{"300", "40", "60", "0"} << QStringList{add} << 1 << "Edit1";
        QTest::newRow("all three boxes changed")
            << QStringList{"200", "25", "40"} << QStringList{"350", "42", "68", "0"} << QStringList{add} << 1
            << "Edit1";
        QTest::newRow("only the unit changed")
            << QStringList{"300", "40", "60"} << QStringList{"300", "40", "60", "1"} << QStringList{add} << 1
            << "Edit1";
        QTest::newRow("changed to no fuel")
            << QStringList{"300", "40", "60"} << QStringList{"300", "0", "60", "0"}
            << QStringList{"No Fuel Used Entered."} << 0 << "Edit2";
        // 90 / 40 = 2.25 per litre draws a warning, but the Apply still completes. The Add
        // question therefore follows, and the focus ends on Edit1 as after any Add, not on the
        // cost box.
        QTest::newRow("changed, with a warning")
            << QStringList{"300", "40", "60"} << QStringList{"300", "40", "90", "0"}
            << QStringList{"Cost per Litre is Above Expected Range.", add} << 1 << "Edit1";
        QTest::newRow("unchanged") << QStringList{"300", "40", "60"} << QStringList{"300", "40", "60", "0"}
                                   << QStringList{add} << 1 << "Edit1";
    }
    void AddAppliesAChangedEntryFirst() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, entry);
        QFETCH(QStringList, messages);
        QFETCH(int, added);
        QFETCH(QString, focus);
        WriteDb(0);
        Run run(dir_.path().toStdString());
        run.form.show();
        if (!before.isEmpty()) {
            run.Type("Edit1", before[0]);
            run.Type("Edit2", before[1]);
            run.Type("Edit3", before[2]);
            run.Click("CalcBtn");
            // Removes the messages of the first Apply, so that the row's list covers only what Add
            // causes.
            run.seam.Clear();
        }
        run.Type("Edit1", entry[0]);
        run.Type("Edit2", entry[1]);
        run.Type("Edit3", entry[2]);
        run.Get<QComboBox>("DistPick")->setCurrentIndex(entry[3].toInt());
        // Taken before Add, for the refused rows: an Apply that fails must leave the earlier
        // figures, or the starting zeros, in the panels.
        const QStringList panelsBefore = run.Panels();
        run.Click("AddBtn");
        QCOMPARE(Texts(run.seam), messages);
        QCOMPARE(run.db.LastRecordNumber(), added);
        QCOMPARE(run.Focused()->objectName(), focus);
        if (added == 0) {
            QCOMPARE(run.Panels(), panelsBefore);
            return;
        }
        // The stored record gives back exactly the figures on screen.
        TripRecord stored;
        run.db.ReadRecord(1, stored);
        QCOMPARE(stored.Distance(), entry[0].toDouble());
        QCOMPARE(stored.FuelLitres(), entry[1].toDouble());
        QCOMPARE(stored.FuelCost(), entry[2].toDouble());
        QCOMPARE(int(stored.DistUnit()), entry[3].toInt());
        QCOMPARE(int(stored.InvalidFlag()), 0);
        // Works the results out again from the stored record alone. ComputeResults takes miles,
        // hence the conversion by the stored unit, and the tank size comes from the header. A
        // match with the panel shows that what was saved is what was on screen.
        const ResultsSet shown =
            ComputeResults(DistanceInMiles(stored.Distance(), stored.DistUnit()), stored.FuelLitres(),
                           stored.FuelCost(), run.db.Header.TankSize());
        QCOMPARE(QString::fromStdString(PanelFigure(shown.MilesPerGallon, 2)), run.Panels()[0]);
    }

    void TabOrderAndAccelerators() {
        WriteDb(0);
        Run run(dir_.path().toStdString());
        run.form.show();
        // Keyboard shortcuts such as Alt+A work only in the active window, so the test waits for
        // the desktop to activate it.
        QVERIFY(QTest::qWaitForWindowActive(&run.form));
        QStringList round;
        // There are 20 controls in the round. The two extra steps record Edit1 and Edit2 again and
        // so prove that Tab wraps from the last control to the first.
        for (int i = 0; i < 22; ++i) {
            round << run.Focused()->objectName();
            QTest::keyClick(run.Focused(), Qt::Key_Tab);
        }
        // Every control, panel by panel as they are read; the lists and buttons too. Take Back, with no
        // partial fill-up held, is disabled and skipped.
        QCOMPARE(round,
                 QString("Edit1 Edit2 CostPick Edit3 AddBtn BrowseBtn AverageBtn SetupBtn BackupBtn "
                         "ExitBtn CalcBtn ClipBtn HelpBtn VehiclesBtn FirstBoxPick FillDateEdit CalendarBtn "
                         "PartialCheck MissedCheck DistPick Edit1 Edit2")
                     .split(' '));

        run.Type("Edit1", "300");
        run.Type("Edit2", "40");
        run.Type("Edit3", "60");
        // Enter in a box is a refused key like any other: a beep, and no Apply.
        for (const char* box : {"Edit1", "Edit2", "Edit3"}) {
            QTest::keyClick(run.Get<QWidget>(box), Qt::Key_Return);
        }
        QCOMPARE(run.seam.beeps.size(), size_t(3));
        QCOMPARE(run.Text("CostPan"), QString("0"));
        QCOMPARE(run.Text("Edit3"), QString("60"));
        // The three shortcuts have to come in this order. Clip copies nothing until an Apply has
        // been done, and Exit hides the window.
        QTest::keyClick(run.Get<QWidget>("Edit3"), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(run.Text("CostPan"), QString("1.500")); // a mnemonic clicks with a short animation
        QTest::keyClick(run.Get<QWidget>("Edit1"), Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(run.seam.clipboard.size(), size_t(1));
        QTest::keyClick(run.Get<QWidget>("Edit1"), Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(!run.form.isVisible());
    }

    // The hub: the guards, the windows shown, StartData after the settings.
    void HubButtons() {
        WriteDb(1);
        Run run(dir_.path().toStdString());
        // Plain dialogs take the place of the real windows. Only their object names matter, as
        // these are what the seam records in modalWindows.
        QDialog browser, averages, setup, backup;
        browser.setObjectName("TDataForm");
        averages.setObjectName("TAverageForm");
        setup.setObjectName("TSetupForm");
        backup.setObjectName("TBackupForm");
        run.form.SetHubWindows(&browser, &averages, &setup, &backup);
        run.form.show();

        // One record is enough for the browser but not for the averages, which need a second.
        run.Click("BrowseBtn");
        run.Click("AverageBtn");
        QCOMPARE(Texts(run.seam), QStringList{"Not enough records to AVERAGE."});
        QCOMPARE(run.seam.messages.at(0).code, 1);

        run.Get<QComboBox>("DistPick")->setCurrentIndex(1);
        run.Type("Edit1", "77");
        // Queued only after Browse has been clicked, so the next window shown, Setup, takes it. It
        // changes the header as a user would in that window.
        run.seam.modalHandlers.push_back([&run](QDialog&) {
            run.db.Header.SetVehicleName("Transit");
            run.db.Header.SetTankSize(70);
            run.db.Header.SetDefaultCostMode(1);
        });
        int renames = 0;
        // The form calls this when Setup has changed the vehicle's name, and shows the returned
        // text in the strip. The counter reveals a call too many.
        run.form.SetRenameFollower([&renames] {
            ++renames;
            return QStringLiteral("Transit   /cars/transit");
        });
        run.Click("SetupBtn");
        QCOMPARE(run.Text("NamePan"), QString("Transit"));
        // The strip follows the new name at once; a Setup that keeps the name leaves it alone.
        QCOMPARE(run.Text("VehiclePan"), QString("Transit   /cars/transit"));
        QCOMPARE(renames, 1);
        QCOMPARE(run.Text("TankPan"), QString("70.00"));
        // Setup puts the lists back to the defaults: the distance returns to 0 from the 1 chosen
        // above, and the cost mode follows the new header. The text typed in Edit1 is kept.
        QCOMPARE(run.Get<QComboBox>("DistPick")->currentIndex(), 0);
        QCOMPARE(run.Get<QComboBox>("CostPick")->currentIndex(), 1);
        QCOMPARE(run.Text("Edit1"), QString("77"));
        // No handler is queued this time, so Setup closes with the name unchanged and the follower
        // must not run.
        run.Click("SetupBtn");
        QCOMPARE(renames, 1);
        run.Click("BackupBtn");
        // The refused Average left no entry here, so its guard acts before the window is shown.
        QCOMPARE(run.seam.modalWindows, QString("TDataForm TSetupForm TSetupForm TBackupForm").split(' '));

        run.Click("HelpBtn");
        QCOMPARE(run.seam.documents, std::vector<std::string>{dir_.filePath("Tankguide.chm").toStdString()});
        run.db.SetHelpFallback("/usr/share/milebook/Tankguide.html");
        run.Click("HelpBtn");
        // One entry for each click: no section for the first document, and "main" once the
        // fallback is set.
        QCOMPARE(run.seam.documentSections, (std::vector<std::string>{"", "main"}));

        // With a second record the averages open; with none, the browser refuses.
        run.Type("Edit1", "300");
        run.Type("Edit2", "40");
        run.Type("Edit3", "60");
        run.Click("CalcBtn");
        run.Click("AddBtn");
        run.Click("AverageBtn");
        QCOMPARE(run.seam.modalWindows.last(), QString("TAverageForm"));
    }

    // A database shorter than its header: reported at the start, and the exit writes nothing.
    void DamagedHeaderIsLeftAlone() {
        // 100 bytes are fewer than the 256 of a header, so there is no record 0 to read.
        WriteFileBytes(DbPath(), std::string(100, 'x'));
        Run run(dir_.path().toStdString());
        run.form.show();
        QCOMPARE(run.seam.messages.size(), size_t{1});
        QVERIFY(QString::fromStdString(run.seam.messages[0].text).contains("damaged"));
        QVERIFY(!run.db.IsOpen());
        run.Click("ExitBtn");
        QCOMPARE(ReadFileBytes(DbPath()), std::string(100, 'x'));
    }

    // Create under a file-size limit of 0: the error only, no file left, and the program ends as after
    // Close on the prompt.
    void FailedCreateEnds() {
        Run run(dir_.path().toStdString());
        // The limit holds for the whole process, so it is lowered just around the click and
        // restored at once. Only the soft limit is changed, because a lowered hard limit could not
        // be raised again without privileges. A write beyond the limit also sends SIGXFSZ, which
        // by default ends a process, so the test depends on that signal not being left at its
        // default.
        run.seam.modalHandlers.push_back([](QDialog& prompt) {
            rlimit old{};
            QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
            rlimit none = old;
            none.rlim_cur = 0;
            QVERIFY(setrlimit(RLIMIT_FSIZE, &none) == 0);
            QTest::mouseClick(prompt.findChild<QPushButton*>("CreateBtn"), Qt::LeftButton);
            QVERIFY(setrlimit(RLIMIT_FSIZE, &old) == 0);
        });
        run.form.show();
        QVERIFY(run.form.EndRequested());
        // Record 0 is the header, the first thing Create writes. This being the only text also
        // shows that no success message was given.
        QCOMPARE(Texts(run.seam), QStringList{"File Error:\n\rAt Record No: 0"});
        QVERIFY(!QFile::exists(dir_.filePath("Milebook.dbf")));
    }

    void EmptyDatabaseAndMissingWindows() {
        // Three records satisfy the guards of Browse and Average, so the missing windows are the
        // only reason that nothing opens.
        WriteDb(3);
        Run run(dir_.path().toStdString());
        run.form.show();
        run.Get<QWidget>("Edit2")->setFocus();
        // No windows handed over: the buttons do their guards and nothing else.
        for (const char* name : {"BrowseBtn", "AverageBtn", "SetupBtn", "BackupBtn"}) {
            run.Click(name);
        }
        QVERIFY(run.seam.modalWindows.isEmpty());
        QVERIFY(run.seam.messages.empty());
        QCOMPARE(run.Focused(), run.Get<QWidget>("Edit2"));
        // Ends the first run before the file is written anew, as an open database still holds it.
        run.form.close();

        WriteDb(0);
        Run empty(dir_.path().toStdString());
        QDialog browser;
        // With a browser window present, only the empty database can be the reason for refusing.
        // The focus stays where it was, unlike after a refused Clip.
        empty.form.SetHubWindows(&browser, nullptr, nullptr, nullptr);
        empty.form.show();
        empty.Get<QWidget>("Edit2")->setFocus();
        empty.Click("BrowseBtn");
        QCOMPARE(Texts(empty.seam), QStringList{"Database is EMPTY, No Records."});
        QVERIFY(empty.seam.modalWindows.isEmpty());
        QCOMPARE(empty.Focused(), empty.Get<QWidget>("Edit2"));
    }
};

// Supplies the program's main function. The .moc file is included after it because the Q_OBJECT
// class is declared in a .cpp file, where the generated code needs to see the class.
MILEBOOK_WINDOW_TEST_MAIN(TestCalcForm)
#include "test_calcform.moc"
