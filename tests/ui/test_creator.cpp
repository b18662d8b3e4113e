/*
 * Checks the prompt that offers to create a missing database, by building TCreateForm over a
 * Database whose folder lies in a temporary directory. Input during a modal showing comes from a
 * handler queued in ScriptedUiSeam before ShowModal runs; the checks afterwards read the seam's
 * recorded messages and documents, the CreateDeclined flag and the disk. The tests share one
 * directory, so what one leaves there can change the result of another.
 */
#include "store/datasets.h"
#include "support/scripteduiseam.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "ui/creator.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

class TestCreator : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Qt Test calls this before each test function and before each data row. Without it the "new"
    // folder made by the Create row would still be there for the Close row, which expects none.
    void init() {
        QFile::remove(dir_.filePath("Milebook.dbf"));
        QDir(dir_.filePath("new")).removeRecursively();
    }

    void LooksAsLaidOut() {
        ScriptedUiSeam seam;
        Database db(dir_.path().toStdString(), seam);
        TCreateForm form(db, seam);
        QCOMPARE(form.windowTitle(), QString("  Milebook"));
        QCOMPARE(form.size(), QSize(446, 320));
        const QStringList lines = form.findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n');
        // A failed comparison returns from the test, so the indexes up to 7 below stay in range.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[1], QString("         Database File is Missing  -  Create New Database File ?"));
        QCOMPARE(lines[3], QString("     The program cannot operate without a Fuel database file. To "));
        QCOMPARE(lines[4], QString("     create  a new database file,   click the CREATE button below."));
        QCOMPARE(lines[6], QString("     To abort the program without creating the file,  click the CLOSE"));
        QCOMPARE(lines[7], QString("     button below.      For further help, click the HELP button below."));
        // These three blank lines and the five compared above account for all eight.
        QVERIFY(lines[0].isEmpty() && lines[2].isEmpty() && lines[5].isEmpty());
        QVERIFY(form.findChild<QPlainTextEdit*>("Memo1")->isReadOnly());
        // Object name, text and tooltip. The ampersand is part of text() and marks the shortcut
        // letter, so "C&lose" answers to Alt+L.
        const char* buttons[][3] = {{"CloseBtn", "C&lose", "Abort and Exit the Program."},
                                    {"CreateBtn", "&Create", "Create the selected number of records."},
                                    {"HelpBtn", "&Help", ""}};
        for (const auto& b : buttons) {
            auto* button = form.findChild<QPushButton*>(b[0]);
            QCOMPARE(button->text(), QString(b[1]));
            QCOMPARE(button->toolTip(), QString(b[2]));
        }
    }

    // Create makes the file, and the data folder when it does not exist yet; every other way out leaves
    // the prompt declined and makes neither.
    void Choices_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("created");
        QTest::newRow("Create") << "Create" << true;
        QTest::newRow("Close") << "Close" << false;
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("Enter presses Create") << "Return" << true;
        QTest::newRow("close box") << "closebox" << false;
    }
    void Choices() {
        QFETCH(QString, how);
        QFETCH(bool, created);
        ScriptedUiSeam seam;
        // Two levels are missing after init(), so Create has to make "new" as well as "data".
        const QString folder = dir_.filePath("new/data");
        Database db(folder.toStdString(), seam);
        TCreateForm form(db, seam);
        bool declinedWhileOpen = false;
        // Queued before ShowModal; the captured locals outlive the showing.
        seam.modalHandlers.push_back([&](QDialog& d) {
            // Read before any input: the prompt counts as declined from the start, and only a
            // successful creation clears that.
            declinedWhileOpen = db.CreateDeclined;
            QCOMPARE(d.focusWidget(), d.findChild<QWidget*>("CreateBtn"));
            if (how == "Create" || how == "Close") {
                // The row's value plus "Btn" is the button's object name, as in "CloseBtn".
                QTest::mouseClick(d.findChild<QPushButton*>(how + "Btn"), Qt::LeftButton);
            } else if (how == "Escape") {
                QTest::keyClick(d.focusWidget(), Qt::Key_Escape);
            } else if (how == "Return") {
                // The key goes to the focused widget, which the check above requires to be
                // CreateBtn.
                QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            } else {
                d.close();
            }
            QVERIFY(!d.isVisible());
        });
        seam.ShowModal(form);
        QVERIFY(declinedWhileOpen);
        QCOMPARE(db.CreateDeclined, !created);
        QCOMPARE(QFile::exists(folder + "/Milebook.dbf"), created);
        // Looks at the outer folder, so a declined prompt may not leave even an empty "new"
        // behind.
        QCOMPARE(QFileInfo::exists(dir_.filePath("new")), created);
        QCOMPARE(seam.messages.size(), size_t(created ? 1 : 0));
        if (created) {
            QCOMPARE(seam.messages[0].text, std::string("New Database Created."));
            QCOMPARE(QFileInfo(folder + "/Milebook.dbf").size(), 256);
        }
    }

    // A data folder that cannot be made is reported; nothing is created and the program ends as on Close.
    void FolderThatCannotBeMade() {
        ScriptedUiSeam seam;
        // An ordinary file named "plain" stands where a parent folder is needed, so "plain/data"
        // cannot be made.
        WriteFileBytes(dir_.filePath("plain").toStdString(), "x");
        Database db(dir_.filePath("plain/data").toStdString(), seam);
        TCreateForm form(db, seam);
        seam.modalHandlers.push_back(
            [](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("CreateBtn"), Qt::LeftButton); });
        seam.ShowModal(form);
        QVERIFY(db.CreateDeclined);
        QCOMPARE(seam.messages.size(), size_t{1});
        QCOMPARE(seam.messages[0].kind, std::string("error"));
        QVERIFY(seam.messages[0].text.find("plain/data cannot be made") != std::string::npos);
        // The failed attempt must leave the obstructing file as it was.
        QCOMPARE(ReadFileBytes(dir_.filePath("plain").toStdString()), std::string("x"));
        // init() does not remove this file.
        QFile::remove(dir_.filePath("plain"));
    }

    // Help, from its button or a click on the bare background, leaves the prompt open.
    void Help() {
        ScriptedUiSeam seam;
        Database db(dir_.path().toStdString(), seam);
        db.SetHelpFallback("/usr/share/milebook/Tankguide.html");
        TCreateForm form(db, seam);
        bool open = false;
        seam.modalHandlers.push_back([&](QDialog& d) {
            QTest::mouseClick(d.findChild<QPushButton*>("HelpBtn"), Qt::LeftButton);
            QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(2, 2)); // the background
            QTest::mouseClick(d.findChild<QPlainTextEdit*>("Memo1")->parentWidget(), Qt::LeftButton, {},
                              QPoint(2, 2)); // a panel
            open = d.isVisible();
        });
        seam.ShowModal(form);
        QVERIFY(open);
        // Three clicks give two openings: the button and the bare background count, the panel adds
        // none.
        QCOMPARE(seam.documents, std::vector<std::string>(2, "/usr/share/milebook/Tankguide.html"));
        QCOMPARE(seam.documentSections, std::vector<std::string>(2, "prompt"));
        // A Tankguide.chm of the user's own is preferred.
        WriteFileBytes(dir_.filePath("Tankguide.chm").toStdString(), "chm");
        // Called directly, as the modal showing is over; back() is then the newest document.
        form.HelpBtnClick();
        QCOMPARE(seam.documents.back(), dir_.filePath("Tankguide.chm").toStdString());
        // Left in the shared directory, it would be chosen over the fallback that this test
        // expects first.
        QFile::remove(dir_.filePath("Tankguide.chm"));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below for Qt Test to
// find the slots.
MILEBOOK_WINDOW_TEST_MAIN(TestCreator)
#include "test_creator.moc"
