/*
 * Runs the main window, the browser and the amend dialog on one database, then starts again on the
 * same folder to see what reached the file. The browser and the dialog open modally, so the test
 * queues a handler for each before the click that opens it; the seam takes the handlers in order
 * and runs each inside its window. The first run adds two trips, edits and searches them and
 * exits; the second only looks.
 */
#include "browse/amending.h"
#include "browse/dataunit.h"
#include "calc/calcunit.h"
#include "store/datasets.h"
#include "support/scripteduiseam.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "ui/look.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstring>

namespace {

// One run of the program with the main window, the amend dialog and the browser, made in that order.
struct Run {
    // Members are built in this order, and the later ones take references to those above: db uses
    // seam, and browser uses amend and calc. Moving one up would hand it an object not yet built.
    ScriptedUiSeam seam;
    Database db;
    TCalcForm calc;
    TAmendForm amend;
    TDataForm browser;
    explicit Run(const QString& folder)
        : db(folder.toStdString(), seam), calc(db, seam), amend(db, seam, &calc),
          browser(db, seam, amend, &calc) {
        Look::SetMainWindow(&calc);
        // calc was built before browser existed, so the link back to it is made here, before the
        // main window shows.
        calc.SetHubWindows(&browser, nullptr, nullptr, nullptr);
        calc.show();
    }
    void Click(QWidget& window, const char* name) {
        window.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
    }
    void Type(QWidget& window, const char* name, const QString& text) {
        auto* box = window.findChild<QLineEdit*>(QString::fromLatin1(name));
        // Clears first, so the keys make up the whole text and are not added to what the window
        // put there.
        box->clear();
        QTest::keyClicks(box, text);
    }
    QString Text(QWidget& window, const char* name) {
        return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    void AddTrip(const QString& distance, const QString& litres, const QString& cost) {
        Type(calc, "Edit1", distance);
        Type(calc, "Edit2", litres);
        Type(calc, "Edit3", cost);
        Click(calc, "CalcBtn");
        Click(calc, "AddBtn");
    }
};

} // namespace

class TestBrowseHub : public QObject {
    Q_OBJECT
private slots:
    // Add fill-ups, browse, annotate, search, amend and save; a new run finds it all.
    void EditsSurviveARestart() {
        QTemporaryDir dir;
        WriteDatabaseFile(dir.filePath(QStringLiteral("Milebook.dbf")).toStdString(), {});
        {
            Run run(dir.path());
            run.AddTrip(QStringLiteral("300"), QStringLiteral("40"), QStringLiteral("60"));
            run.AddTrip(QStringLiteral("250"), QStringLiteral("30"), QStringLiteral("43.5"));
            QCOMPARE(run.db.LastRecordNumber(), 2);
            run.seam.modalHandlers.push_back([&run](QDialog& window) {
                QCOMPARE(&window, static_cast<QDialog*>(&run.browser));
                QCOMPARE(run.Text(window, "RecorPan"), QStringLiteral("2")); // the record just added
                run.Type(window, "EditNote1", QStringLiteral("Ferry to Skye"));
                // From record 2 of 2 Next wraps round to 1, so the search below has to find its
                // way back to 2.
                run.Click(window, "NextBtn"); // saves after the prompt, shows record 1
                run.Click(window, "TextBtn");
                run.Type(window, "EditFind", QStringLiteral("skye"));
                run.Click(window, "FindBtn");
                QCOMPARE(run.Text(window, "RecorPan"), QStringLiteral("2"));
                run.Click(window, "TextBtn");
                run.Click(window, "AmendBtn");
            });
            // Queued before BrowseBtn is clicked, because the first handler opens this dialog from
            // inside its own run.
            run.seam.modalHandlers.push_back([&run](QDialog& window) {
                QCOMPARE(&window, static_cast<QDialog*>(&run.amend));
                run.Type(window, "DateEdit", QStringLiteral("290224"));
                run.Type(window, "FuelEdit", QStringLiteral("31"));
                run.Click(window, "ChangeBtn");
            });
            run.Click(run.calc, "BrowseBtn");
            QVERIFY(!run.browser.isVisible());
            run.Click(run.calc, "ExitBtn");
            QVERIFY(!run.db.IsOpen());
        }
        // Nothing is carried over in memory, so the note, the date, the litres and the search text
        // can come only from the file.
        Run run(dir.path());
        run.seam.modalHandlers.push_back([&run](QDialog& window) {
            QCOMPARE(run.Text(window, "RecorPan"), QStringLiteral("2"));
            QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("EditNote1"))->text(),
                     QStringLiteral("Ferry to Skye"));
            QCOMPARE(run.Text(window, "FuelPan"), QStringLiteral("31.00  Litres."));
            QCOMPARE(run.Text(window, "DatePan"), QStringLiteral("29 Feb 2024"));
            QCOMPARE(run.Text(window, "AmendPan"), QStringLiteral("05 Mar 2024")); // saved today
            run.Click(window, "TextBtn");
            QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("EditFind"))->text(),
                     QStringLiteral("skye"));
        });
        run.Click(run.calc, "BrowseBtn");
        QVERIFY(run.seam.modalHandlers.empty());
        // Only looking leaves nothing to ask or report, on closing either.
        QCOMPARE(run.seam.Texts().size(), size_t(0));
    }
};

MILEBOOK_WINDOW_TEST_MAIN(TestBrowseHub)
#include "test_browsehub.moc"
