/*
 * Drives QtSeam against real modal dialogs: the program's own message and create forms, and Qt's
 * message boxes and file dialog. A seam call blocks until its dialog closes, so each test first
 * hands WhenModal the steps to take and then makes the call. Those steps run inside the dialog's
 * own event loop, copy what they need into the test's local variables and close the dialog; the
 * comparisons follow once the call has returned. The seam, forms, database and temporary folder
 * are members shared by all the tests.
 */
#include "store/datasets.h"
#include "support/windowtest.h"
#include "ui/creator.h"
#include "ui/qtseam.h"
#include "ui/showmessform.h"

#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Runs `act` on the modal window once it is up.
void WhenModal(std::function<void(QWidget&)> act) {
    // The timer only fires once an event loop runs, which here is the loop of the dialog opened
    // next; WhenModal itself returns at once. If no modal window turns up in time, the check fails
    // and `act` is not run. `act` is copied, but whatever it captured by reference must live until
    // the dialog has closed.
    QTimer::singleShot(0, [act]() {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        act(*QApplication::activeModalWidget());
    });
}

} // namespace

// The seam the program installs, with its real dialogs.
class TestQtSeam : public QObject {
    Q_OBJECT

    QtSeam seam_;
    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The seam comes before the form and database that take it, the folder before the
    // database that uses its path, and the database before createForm_.
    TMessForm messForm_{seam_};
    QTemporaryDir dir_;
    Database db_{dir_.path().toStdString(), seam_};
    TCreateForm createForm_{db_, seam_};

private slots:
    // Qt Test runs this once before the other tests. The seam gets its windows here, after
    // construction, because the forms themselves need the seam to be built.
    void initTestCase() { seam_.SetWindows(&messForm_, &createForm_); }

    void MessagesGoThroughTheMessageDialog() {
        QString line2;
        WhenModal([&line2](QWidget& w) {
            line2 = w.findChild<QLabel*>("MessPan2")->text();
            QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        });
        // Code 6 picks the second line compared below, which shows that the seam hands the code on
        // to the form and not only the text.
        seam_.ShowInfo("Hello.", 6);
        QCOMPARE(line2, QString("Zero Values are NOT Valid."));

        WhenModal([](QWidget& w) { QTest::keyClick(w.focusWidget(), Qt::Key_Escape); });
        QCOMPARE(seam_.AskYesNo("Sure?", 0), std::string("No"));
        WhenModal([](QWidget& w) { QTest::mouseClick(w.findChild<QPushButton*>("YesBtn"), Qt::LeftButton); });
        QCOMPARE(seam_.AskYesNo("Sure?", 0), std::string("Yes"));
    }

    // On a dark desktop Qt's own dialogs, shown over the light windows, are light too and readable:
    // every role the dialog draws text with stands dark on its light ground.
    void QtDialogsKeepTheWindowsLight() {
        // Kept so that the application's palette can be put back at the end; it is shared by every
        // test in the program.
        const QPalette light = QApplication::palette();
        QPalette dark(QColor(53, 53, 53), QColor(45, 45, 45));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        QApplication::setPalette(dark);
        QStringList seen;
        auto check = [&seen](QWidget& w) {
            const QPalette p = w.palette();
            seen << w.metaObject()->className();
            // Lightness runs from 0 to 255. The dark palette set above would fail on both counts:
            // its window colour (53, 53, 53) has lightness 53, not over 200, and its white text
            // has 255, not under 60.
            QVERIFY(p.color(QPalette::Window).lightness() > 200 &&
                    p.color(QPalette::WindowText).lightness() < 60);
            QVERIFY(p.color(QPalette::Base).lightness() > 200 && p.color(QPalette::Text).lightness() < 60);
        };
        WhenModal([&check](QWidget& w) {
            check(w);
            QTest::keyClick(&w, Qt::Key_Escape);
        });
        seam_.ShowErrorBox("A fault.");
        WhenModal([&check](QWidget& w) {
            check(w);
            // The cast is needed because WhenModal passes a plain QWidget, which has no reject().
            static_cast<QDialog&>(w).reject();
        });
        SaveFileRequest request;
        request.filters = {{"CSV Files  (*.csv)", "*.csv"}};
        seam_.AskSaveFileName(request);
        QApplication::setPalette(light);
        // Both names in this order show that the check ran once in each dialog; had a handler not
        // run, its name would be missing.
        QCOMPARE(seen, QStringList({"QMessageBox", "QFileDialog"}));
    }

    // The import's summary: Yes, No, or back to the columns; closed by Escape, it imports nothing.
    void ImportSummary_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes") << "yes"
                             << "Yes";
        QTest::newRow("no") << "no"
                            << "No";
        QTest::newRow("columns") << "columns"
                                 << "Columns";
        QTest::newRow("escape") << "escape"
                                << "No";
    }
    void ImportSummary() {
        QFETCH(QString, press);
        QFETCH(QString, answer);
        QString details;
        WhenModal([&](QWidget& w) {
            auto& box = dynamic_cast<QMessageBox&>(w);
            details = box.informativeText();
            if (press == "escape") {
                QTest::keyClick(&box, Qt::Key_Escape);
                return;
            }
            // Yes and No are standard buttons and can be asked for directly. The columns button
            // has no standard code, so it starts as null and is found by its label in the loop
            // below.
            QAbstractButton* button = press == "yes"  ? box.button(QMessageBox::Yes)
                                      : press == "no" ? box.button(QMessageBox::No)
                                                      : nullptr;
            for (QAbstractButton* b : box.buttons()) {
                if (button == nullptr && b->text() == QStringLiteral("&Change Columns...")) {
                    button = b;
                }
            }
            QVERIFY(button != nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        QCOMPARE(QString::fromStdString(seam_.AskImportSummary("Import 2 records?", "Rows to add: 2\n")),
                 answer);
        // The details were passed with a line break at the end, and the box shows them without it.
        QCOMPARE(details, QStringLiteral("Rows to add: 2"));
    }

    void ErrorBox() {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WhenModal([&](QWidget& w) {
            auto& box = dynamic_cast<QMessageBox&>(w);
            title = box.windowTitle();
            text = box.text();
            icon = box.icon();
            box.accept();
        });
        // The "\n\r" pair in the text must reach the box as a single "\n", as the comparison below
        // shows.
        seam_.ShowErrorBox("File Error:\n\rAt Record No: 7");
        QCOMPARE(title, QString("Error"));
        QCOMPARE(text, QString("File Error:\nAt Record No: 7"));
        QCOMPARE(icon, QMessageBox::Critical);
    }

    // A refused import's box: OK, or back to the columns. A file's text that looks like markup is shown as
    // it is, in this box and in a question.
    void RefusedImportAndFileTextShownAsItIs() {
        for (const QString press : {"ok", "columns"}) {
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            std::vector<Qt::TextFormat> formats;
            WhenModal([&](QWidget& w) {
                auto& box = dynamic_cast<QMessageBox&>(w);
                icon = box.icon();
                // A message box draws its texts in child labels, so their format is read there.
                // The marker "<b>" picks out the labels that carry the file's text.
                for (QLabel* label : box.findChildren<QLabel*>()) {
                    if (label->text().contains("<b>")) {
                        formats.push_back(label->textFormat());
                    }
                }
                // OK is the starting choice; the loop replaces it only in the "columns" round,
                // when it meets the button with that label.
                QAbstractButton* button = box.button(QMessageBox::Ok);
                for (QAbstractButton* b : box.buttons()) {
                    if (press == "columns" && b->text() == QStringLiteral("&Change Columns...")) {
                        button = b;
                    }
                }
                QTest::mouseClick(button, Qt::LeftButton);
            });
            const std::string answer = seam_.AskRefusedImport("Nothing has been imported from <b>x</b>.csv:",
                                                              "line 2: '<b>x</b>'\n");
            QCOMPARE(QString::fromStdString(answer), press == "ok" ? QString() : QStringLiteral("Columns"));
            QCOMPARE(icon, QMessageBox::Critical);
            // Two entries are expected because the markup is in both the heading and the details,
            // and each has its own label. Rich or automatic format in either would let Qt read the
            // tags.
            QCOMPARE(formats, (std::vector<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
        }
        std::vector<Qt::TextFormat> formats;
        WhenModal([&](QWidget& w) {
            for (QLabel* label : w.findChildren<QLabel*>()) {
                if (label->text().contains("<img")) {
                    formats.push_back(label->textFormat());
                }
            }
            QTest::keyClick(&w, Qt::Key_Escape);
        });
        // The choice holds the markup too, but it is a button and not a QLabel, so the count stays
        // at two.
        seam_.AskChoice("The fill-ups of this file are of <img src=x>.", "<img src=x>: 2 rows",
                        {"<img src=x>"});
        QCOMPARE(formats, (std::vector<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
    }

    void ChoiceWithAnAmpersandIsShownAndAnswered() {
        QString shown;
        WhenModal([&](QWidget& w) {
            auto& box = dynamic_cast<QMessageBox&>(w);
            for (QAbstractButton* b : box.buttons()) {
                if (b->text().contains("Jerry")) {
                    shown = b->text();
                    QTest::mouseClick(b, Qt::LeftButton);
                }
            }
        });
        const std::string answer = seam_.AskChoice("Which vehicle?", "", {"Tom & Jerry", "Other"});
        // In a button's text Qt takes a single "&" as the mark of a shortcut letter, and "&&" as a
        // plain ampersand. The answer must still be the choice as the caller wrote it, with one.
        QCOMPARE(shown, QStringLiteral("Tom && Jerry"));
        QCOMPARE(QString::fromStdString(answer), QStringLiteral("Tom & Jerry"));
    }

    void PromptDeclined() {
        WhenModal(
            [](QWidget& w) { QTest::mouseClick(w.findChild<QPushButton*>("CloseBtn"), Qt::LeftButton); });
        // The database's folder is a new temporary one, and opening it brings up the create form.
        // Its CloseBtn declines the offer, which must leave the database closed and CreateDeclined
        // set.
        db_.OpenDatabase();
        QVERIFY(db_.CreateDeclined);
        QVERIFY(!db_.IsOpen());
    }

    void ClipboardAndToday() {
        // The carriage returns and the pound sign, which takes two bytes in UTF-8, must both come
        // back unchanged: the comparison is byte for byte.
        const std::string report = "Line one\r\nLine two \u00a3\r\n";
        seam_.SetClipboardText(report);
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), report);
        const CivilDate today = seam_.Today();
        QCOMPARE(QDate(today.year, today.month, today.day), QDate::currentDate());
    }

    void SaveDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void SaveDialog() {
        QFETCH(bool, accept);
        const QStringList captions = {"CSV Files  (*.csv)", "Text Files  (*.txt)", "All Files  (*.*)"};
        // In order: the default suffix, the proposed name, the starting folder, and the types as
        // pairs of caption and pattern.
        SaveFileRequest request{
            "csv",
            "Average.csv",
            dir_.path().toStdString(),
            {{"CSV Files  (*.csv)", "*.csv"}, {"Text Files  (*.txt)", "*.txt"}, {"All Files  (*.*)", "*.*"}}};
        QStringList filters, shown;
        QString suffix, folder, selected;
        WhenModal([&](QWidget& w) {
            auto& dialog = dynamic_cast<QFileDialog&>(w);
            filters = dialog.nameFilters();
            // This is the object name of the type list inside Qt's own file dialog. A native
            // system dialog has no such child widget, so the test relies on the seam using Qt's.
            auto* list = dialog.findChild<QComboBox*>("fileTypeCombo");
            QVERIFY(list != nullptr);
            for (int i = 0; i < list->count(); ++i) {
                shown << list->itemText(i);
            }
            selected = dialog.selectedNameFilter();
            suffix = dialog.defaultSuffix();
            folder = dialog.directory().absolutePath();
            if (accept) {
                // The name is given without an ending. The default suffix "csv" supplies it, so
                // the path returned is May.csv in the temporary folder.
                dialog.selectFile("May");
                // QFileDialog makes accept() protected, so it is called through the QDialog base,
                // where it is public.
                static_cast<QDialog&>(dialog).accept();
            } else {
                dialog.reject();
            }
        });
        const auto chosen = seam_.AskSaveFileName(request);
        // The list shows the captions as written; behind them are the patterns Qt reads ("*" for all).
        QCOMPARE(shown, captions);
        // The patterns differ from the captions in two ways: the double space has become one, and
        // "*.*", which in Qt would leave out names without a dot, has become "*".
        QCOMPARE(filters, QStringList({"CSV Files (*.csv)", "Text Files (*.txt)", "All Files (*)"}));
        QCOMPARE(selected, captions.first());
        QCOMPARE(suffix, QString("csv"));
        QCOMPARE(folder, QDir(dir_.path()).absolutePath());
        // A cancelled dialog gives no value at all, so the path is looked at only in the "chosen"
        // row.
        QCOMPARE(chosen.has_value(), accept);
        if (accept) {
            QCOMPARE(QString::fromStdString(*chosen), dir_.filePath("May.csv"));
        }
    }

    // Choosing another type in the list changes the proposed name's ending with it.
    void SaveDialogNameFollowsTheType() {
        SaveFileRequest request{"png",
                                "Trends.png",
                                dir_.path().toStdString(),
                                {{"PNG Pictures  (*.png)", "*.png"}, {"SVG Pictures  (*.svg)", "*.svg"}}};
        QString proposed;
        WhenModal([&](QWidget& w) {
            auto& dialog = dynamic_cast<QFileDialog&>(w);
            auto* list = dialog.findChild<QComboBox*>("fileTypeCombo");
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(list != nullptr && name != nullptr);
            list->setFocus();
            // One step down moves from the PNG entry to the SVG one, as a user would do it with
            // the keyboard. The name field is read before accepting, so it shows what the user
            // sees and not only the path returned.
            QTest::keyClick(list, Qt::Key_Down);
            proposed = name->text();
            static_cast<QDialog&>(dialog).accept();
        });
        const auto chosen = seam_.AskSaveFileName(request);
        QCOMPARE(proposed, QStringLiteral("Trends.svg"));
        QVERIFY(chosen.has_value());
        // The request's default suffix is still "png", so this also shows that the chosen type
        // decides the ending: Trends.svg, with no second suffix added.
        QCOMPARE(QString::fromStdString(*chosen), dir_.filePath("Trends.svg"));
    }
};

MILEBOOK_WINDOW_TEST_MAIN(TestQtSeam)
#include "test_qtseam.moc"
