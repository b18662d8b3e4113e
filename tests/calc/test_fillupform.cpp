/*
 * Drives the main window's fill-up strip with key and mouse events over a log in a temporary
 * folder, then checks the messages, the labels and the stored records. A test writes a fresh log,
 * sets the locale if it needs one, and only then builds a Run, which joins a scripted seam, a
 * database and the form. The seam collects what the user would be told or asked and supplies the
 * answers, so no dialog waits. The folder outlives a single test, so whatever must not carry over
 * is rewritten or removed first.
 */
#include "average/averagecore.h"
#include "calc/calcunit.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "support/scripteduiseam.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "ui/look.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

// The main window's fill-up strip driven with real keys, in German and in US date order: last Tuesday's
// partial fill-up from the odometer reading in one pass, then the full one that takes it in.
class TestFillUpForm : public QObject {
    Q_OBJECT

    struct Run {
        // The form is shown before a test uses it, because the tests move the focus with Tab and
        // click on the buttons.
        explicit Run(const std::string& folder) : db(folder, seam), form(db, seam) {
            Look::SetMainWindow(&form);
            form.show();
        }
        // Looks a control up by object name and type; the right name on another type counts as
        // missing too. qFatal ends the whole program, so callers can use the result without a null
        // check.
        template <typename T> T* Get(const char* name) {
            T* w = form.findChild<T*>(QString::fromLatin1(name));
            if (w == nullptr) {
                qFatal("no control %s", name);
            }
            return w;
        }
        QString Label(const char* name) { return Get<QLabel>(name)->text(); }
        // Selects the box's text and types over it, as a user does.
        void Type(const char* box, const QString& text) {
            QLineEdit* edit = Get<QLineEdit>(box);
            edit->setFocus();
            // Without the selection the keys would be inserted into the old text. An empty text
            // types nothing, so it would leave the old text standing.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, text);
        }
        void Click(const char* name) { QTest::mouseClick(Get<QPushButton>(name), Qt::LeftButton); }
        // Returns the messages as Qt strings, in order. Comparing the whole list also proves that
        // no further message came up, so tests call seam.Clear() before the step they check.
        QStringList Texts() const {
            QStringList out;
            for (const std::string& t : seam.Texts()) {
                out << QString::fromStdString(t);
            }
            return out;
        }
        // The order of these three matters: members are built as declared and destroyed in
        // reverse. The database is given the seam and the form is given both, so the form must
        // come last and go first.
        ScriptedUiSeam seam;
        Database db;
        TCalcForm form;
    };

    // One folder serves all tests and data rows of the class, so a log or held partial left by one
    // is still there for the next.
    QTemporaryDir dir_;

private slots:
    // Runs after each test and each data row. The locale and the separators hold for the whole
    // process: left German, they would break TakeBackAndLowerReading, which expects "4000.00".
    void cleanup() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetRegionalSeparators(".", ",");
    }

    void LastTuesdaysPartialFromTheOdometer_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("tuesday"); // as typed: 27 February 2024, today being 5 March 2024
        QTest::addColumn<QString>("shown");   // as the window writes it
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("decimal");
        // A date impossible in the row's own order: February has no day 31, and 27/02/2024 read
        // month first would need a month 27.
        QTest::addColumn<QString>("badDate");
        QTest::newRow("de_DE") << "de_DE"
                               << "27.02.2024"
                               << "27.02.2024"
                               << "05.03.2024"
                               << ","
                               << "31.02.2024";
        // Here the typed and the shown date differ, so the row also proves that the window pads
        // 2/27/2024 to 02/27/2024.
        QTest::newRow("en_US") << "en_US"
                               << "2/27/2024"
                               << "02/27/2024"
                               << "03/05/2024"
                               << "."
                               << "27/02/2024";
    }
    void LastTuesdaysPartialFromTheOdometer() {
        QFETCH(QString, locale);
        QFETCH(QString, tuesday);
        QFETCH(QString, shown);
        QFETCH(QString, today);
        QFETCH(QString, decimal);
        QFETCH(QString, badDate);
        // Set before the Run is built, because the new form must already show today's date and the
        // placeholder in the row's order.
        QLocale::setDefault(QLocale(locale));
        SetRegionalSeparators(decimal.toStdString(), decimal == "," ? "." : ",");
        // The log's one trip lies a week before the partial's date and 14 days before today, near
        // enough that neither date raises a question of its own.
        WriteDatabaseFile(dir_.filePath("Milebook.dbf").toStdString(),
                          {MakeTrip({.entryDate = PackDate(2024, 2, 20)})});
        // The file beside the log would bring the first row's partial and readings into the
        // second, where 12000 has to be the first reading.
        QFile::remove(dir_.filePath("Milebook.Held"));
        Run run(dir_.path().toStdString());
        QCOMPARE(run.Get<QLineEdit>("FillDateEdit")->text(), today);
        QCOMPARE(run.Get<QLineEdit>("FillDateEdit")->placeholderText(),
                 locale == "de_DE" ? QString("DD.MM.YYYY") : QString("MM/DD/YYYY"));

        // The first box holds the odometer reading; the first reading only starts the count.
        QComboBox* first = run.Get<QComboBox>("FirstBoxPick");
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down);
        QCOMPARE(first->currentText(), QString("Odometer"));
        // Collects both possible captions wherever they occur, so the one-element list proves that
        // "Trip Distance" has gone and not just that "Odometer Reading" has appeared.
        const auto captions = [&run] {
            QStringList texts;
            for (const QLabel* label : run.form.findChildren<QLabel*>()) {
                if (label->text() == "Trip Distance" || label->text() == "Odometer Reading") {
                    texts << label->text();
                }
            }
            return texts;
        };
        QCOMPARE(captions(), QStringList{"Odometer Reading"});
        run.Type("Edit1", "12000");
        run.Click("AddBtn");
        QCOMPARE(run.Texts(), QStringList{"Do you want to KEEP odometer reading 12000" + decimal +
                                          "00 to count the next trip from."});
        QCOMPARE(run.db.LastRecordNumber(), 1);

        // One pass: the date and the mark in the strip, Tab round to the boxes, then reading, fuel, cost.
        run.seam.Clear();
        QLineEdit* date = run.Get<QLineEdit>("FillDateEdit");
        date->setFocus();
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(date, tuesday);
        QTest::keyClick(date, Qt::Key_Tab); // the calendar
        // Each key goes to whichever control has the focus by then, so the tab order itself is
        // tested: date, calendar, PartialCheck. A control put in between would fail the next
        // check.
        QTest::keyClick(run.form.focusWidget(), Qt::Key_Tab);
        QCOMPARE(run.form.focusWidget()->objectName(), QString("PartialCheck"));
        QTest::keyClick(run.form.focusWidget(), Qt::Key_Space);
        QVERIFY(run.Get<QCheckBox>("PartialCheck")->isChecked());
        run.Type("Edit1", "12450");
        QTest::keyClick(run.form.focusWidget(), Qt::Key_Tab);
        // Typed without selecting first: a line edit reached by Tab has its text selected, so the
        // figure replaces what was there.
        QTest::keyClicks(run.form.focusWidget(), "40");
        QTest::keyClick(run.form.focusWidget(), Qt::Key_Tab); // the cost list
        QTest::keyClick(run.form.focusWidget(), Qt::Key_Tab);
        QCOMPARE(run.form.focusWidget()->objectName(), QString("Edit3"));
        QTest::keyClicks(run.form.focusWidget(), "60" + decimal + "5");
        run.Click("AddBtn");
        QCOMPARE(run.Texts().join("|"), QString("Do you want to HOLD this partial fill-up."));
        QCOMPARE(run.db.LastRecordNumber(), 1);
        // The distance held is the difference of the readings, 12450 - 12000 = 450.
        QCOMPARE(run.Label("StoredPan"), "Partial fill-up of " + shown +
                                             " held (1 partial fill-up held: 450" + decimal + "00 miles, 40" +
                                             decimal +
                                             "00 litres): the next full "
                                             "fill-up takes it in");
        QCOMPARE(run.Label("HeldPan"),
                 "1 partial fill-up held: 450" + decimal + "00 miles, 40" + decimal + "00 litres");
        // The mark and the date fall back after a hold, so the next fill-up is neither partial nor
        // dated last Tuesday unless the user says so again.
        QVERIFY(!run.Get<QCheckBox>("PartialCheck")->isChecked());
        QCOMPARE(run.Get<QLineEdit>("FillDateEdit")->text(), today);

        // A date that is no date is said, and nothing is stored.
        run.seam.Clear();
        // The reading is typed only once: the box must keep 12700 through the refused Add, since
        // the full fill-up below relies on it.
        run.Type("Edit1", "12700");
        run.Type("FillDateEdit", badDate);
        run.Click("AddBtn");
        // The count is checked first, as a failed QCOMPARE leaves the test before Texts()[0] could
        // index an empty list.
        QCOMPARE(run.Texts().size(), 1);
        QVERIFY2(run.Texts()[0].startsWith("Invalid Date Entry: "), qPrintable(run.Texts()[0]));
        QCOMPARE(run.db.LastRecordNumber(), 1);

        // Today's full fill-up takes the partial in.
        run.seam.Clear();
        run.Type("FillDateEdit", today);
        run.Type("Edit2", "30");
        run.Type("Edit3", "45");
        run.Click("AddBtn");
        // Only the usual question appears. The log still has the count it had when the partial was
        // held, so the merge needs no question.
        QCOMPARE(run.Texts(), QStringList{"Do you want to ADD this record."});
        QCOMPARE(run.db.LastRecordNumber(), 2);
        QCOMPARE(run.Label("StoredPan"),
                 "Stored as record 2, " + today + ", the held partial fill-up merged into it");
        QCOMPARE(run.Label("HeldPan"), QString("No partial fill-up held"));
        TripRecord stored;
        run.db.ReadRecord(2, stored);
        // Both parts added up: 450 + (12700 - 12450) = 700 miles, 40 + 30 litres, 60.5 + 45 in
        // cost. The date is the full fill-up's, not the partial's.
        QCOMPARE(stored.Distance(), 700.0);
        QCOMPARE(stored.FuelLitres(), 70.0);
        QCOMPARE(stored.FuelCost(), 105.5);
        QCOMPARE(stored.EntryDate(), PackDate(2024, 3, 5));
        QVERIFY(stored.MergedPartial());

        // Add again with nothing changed asks; the line stays until the next change.
        run.seam.Clear();
        run.seam.answers = {"No"};
        run.Click("AddBtn");
        QCOMPARE(run.Texts(),
                 QStringList{"This fill-up is stored already as record 2. Do you want to ADD it again."});
        QCOMPARE(run.db.LastRecordNumber(), 2);
        QVERIFY(!run.Label("StoredPan").isEmpty());
        QTest::keyClicks(run.Get<QLineEdit>("Edit2"), "1");
        QVERIFY(run.Label("StoredPan").isEmpty());

        // The averages afterwards: 300 + 700 miles on 40 + 70 litres.
        AveragesState state;
        // Had the partial been lost, the second record would hold 250 miles on 30 litres and the
        // totals would be 550 and 70.
        QCOMPARE(ApplyAverages(run.db, state, "", ""), ApplyEnd::Done);
        QCOMPARE(state.PeriodDistance, 1000.0);
        QCOMPARE(state.PeriodLitres, 110.0);
    }

    // A held partial taken back, and a lower reading answered No, leave the log as it was.
    // A date pasted with blanks or a line end around it is taken without them; anything else around it,
    // or a blank inside it, is refused and the box keeps what it held.
    void PastedDate_data() {
        QTest::addColumn<QString>("pasted");
        // What the box shows after the paste: the trimmed date if it was taken, or the earlier
        // 03.01.2027 if it was refused.
        QTest::addColumn<QString>("held");
        QTest::newRow("blanks around") << " 29.12.2026 "
                                       << "29.12.2026";
        QTest::newRow("tab and line end") << "\t29.12.2026\r\n"
                                          << "29.12.2026";
        // Ten characters of date and 30 blanks: the blanks have to go before any limit on length
        // applies, or the paste would be refused.
        QTest::newRow("many blanks") << "29.12.2026" + QString(30, ' ') << "29.12.2026";
        QTest::newRow("bare") << "29.12.2026"
                              << "29.12.2026";
        QTest::newRow("blank inside") << "29. 12.2026"
                                      << "03.01.2027";
        QTest::newRow("a word after") << "29.12.2026 x"
                                      << "03.01.2027";
        // A five-digit year must be refused whole, not cut down to 2026.
        QTest::newRow("one digit too many") << " 29.12.20266 "
                                            << "03.01.2027";
    }
    void PastedDate() {
        QFETCH(QString, pasted);
        QFETCH(QString, held);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        WriteDatabaseFile(dir_.filePath("Milebook.dbf").toStdString(), {MakeTrip({})});
        Run run(dir_.path().toStdString());
        QLineEdit* date = run.Get<QLineEdit>("FillDateEdit");
        // Differs from every pasted date, so a refused paste can be told from one that was taken.
        date->setText("03.01.2027");
        date->setFocus();
        // With all selected, a paste that is taken replaces the old date instead of landing beside
        // it.
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(date, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(date->text(), held);
    }

    void TakeBackAndLowerReading() {
        WriteDatabaseFile(dir_.filePath("Milebook.dbf").toStdString(), {MakeTrip({})});
        QFile::remove(dir_.filePath("Milebook.Held"));
        Run run(dir_.path().toStdString());
        QVERIFY(!run.Get<QPushButton>("TakeBackBtn")->isEnabled());
        run.Type("Edit1", "120");
        run.Type("Edit2", "30");
        run.Type("Edit3", "45");
        run.Get<QCheckBox>("PartialCheck")->setFocus();
        QTest::keyClick(run.Get<QCheckBox>("PartialCheck"), Qt::Key_Space);
        run.Click("AddBtn");
        QVERIFY(run.Get<QPushButton>("TakeBackBtn")->isEnabled());
        run.seam.Clear();
        run.Click("TakeBackBtn");
        QCOMPARE(run.Texts(), QStringList{"Do you want to TAKE BACK the held partial fill-up."});
        QCOMPARE(run.Label("HeldPan"), QString("No partial fill-up held"));
        QCOMPARE(run.Label("StoredPan"), QString("The held partial fill-up is taken back"));
        QVERIFY(!run.Get<QPushButton>("TakeBackBtn")->isEnabled());

        QComboBox* first = run.Get<QComboBox>("FirstBoxPick");
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Down);
        run.Type("Edit1", "5000");
        run.Click("AddBtn"); // the first reading
        run.Type("Edit1", "4000");
        run.seam.Clear();
        // No must leave 5000 as the last reading; the message from CalcBtn below still names it.
        run.seam.answers = {"No"};
        run.Click("AddBtn");
        QCOMPARE(run.Texts(),
                 QStringList{"The odometer reading 4000.00 is lower than the last one, 5000.00. Do you "
                             "want to count the next trip from 4000.00."});
        QCOMPARE(run.db.LastRecordNumber(), 1);
        run.seam.Clear();
        // Calculating meets the same lower reading but only reports it: there is no question, as
        // nothing would be kept.
        run.Get<QPushButton>("CalcBtn")->click();
        QCOMPARE(run.Texts(), QStringList{"The odometer reading is lower than the last one, 5000.00."});
    }
};

MILEBOOK_WINDOW_TEST_MAIN(TestFillUpForm)
#include "test_fillupform.moc"
