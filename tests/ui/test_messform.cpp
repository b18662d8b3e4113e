/*
 * Checks the dialog behind TMessForm: its texts, the buttons and focus it shows, the sound that
 * goes with it, the keys it takes and the answer it gives. Each test builds its own seam and form,
 * queues handlers in modalHandlers and then calls AskYesNo or ShowInfo. A handler works on the
 * dialog while it is open, so it has to be queued before the call that shows it. Look wraps such a
 * handler so that the dialog's state is copied out first, which lets the comparisons wait until
 * the call has returned and the dialog is gone.
 */
#include "support/scripteduiseam.h"
#include "support/windowtest.h"
#include "ui/showmessform.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Filled by Look while the dialog is still up; the tests read it after the dialog has closed, when
// visibility and focus could no longer be asked for.
struct Shown {
    QString title, line1, line2;
    QStringList visible;
    QString focus;
    size_t beepsBefore = 0;
};

// Records what the dialog showed, then runs `act` on it.
std::function<void(QDialog&)> Look(ScriptedUiSeam& seam, Shown& shown, std::function<void(QDialog&)> act) {
    // The seam and the record are held by reference and must outlive the dialog, while `act` is
    // copied. The recording comes first because `act` usually closes the dialog.
    return [&seam, &shown, act](QDialog& d) {
        shown.title = d.windowTitle();
        shown.line1 = d.findChild<QLabel*>("MessPan1")->text();
        shown.line2 = d.findChild<QLabel*>("MessPan2")->text();
        shown.visible.clear();
        for (const char* name : {"YesBtn", "InfoBtn", "NoBtn"}) {
            // A Qt child widget counts as visible only while its window is shown, so this has to
            // be asked from inside the handler.
            if (d.findChild<QPushButton*>(name)->isVisible()) {
                shown.visible << name;
            }
        }
        shown.focus = d.focusWidget() ? d.focusWidget()->objectName() : QString();
        shown.beepsBefore = seam.beeps.size();
        act(d);
    };
}

} // namespace

class TestMessForm : public QObject {
    Q_OBJECT

private slots:
    void SecondLines_data() {
        QTest::addColumn<bool>("question");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        // The place in the array is the code passed to the form: code 3 expects "Numeric Error.".
        // The texts are compared letter for letter.
        const char* info[] = {"OK",
                              "Valid Data Required.",
                              "Tnput Data may be out of range.",
                              "Numeric Error.",
                              "Valid Data Required.",
                              "Search for Valid Data First.",
                              "Zero Values are NOT Valid."};
        for (int code = 0; code <= 6; ++code) {
            QTest::addRow("info %d", code) << false << code << info[code];
        }
        // Codes outside the table, just past its end (7), further off (10) and negative, share one
        // fallback text.
        for (int code : {7, 10, -1}) {
            QTest::addRow("info %d", code) << false << code << "System Error.";
        }
        const char* ask[] = {"Confirm Yes or No.", "Valid Data Required.", "Numeric Error.",
                             "Save As Invalid ?."};
        for (int code = 0; code <= 3; ++code) {
            QTest::addRow("ask %d", code) << true << code << ask[code];
        }
        // Questions have a shorter table than information messages: code 4 is already outside it
        // here, though ShowInfo still has a text of its own for it.
        for (int code : {4, -1}) {
            QTest::addRow("ask %d", code) << true << code << "System Error.";
        }
    }
    void SecondLines() {
        QFETCH(bool, question);
        QFETCH(int, code);
        QFETCH(QString, line);
        ScriptedUiSeam seam;
        TMessForm form(seam);
        Shown shown;
        // Return goes to the dialog itself, not to a button, so the default button has to take it:
        // YesBtn for a question, InfoBtn for a message.
        seam.modalHandlers.push_back(
            Look(seam, shown, [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }));
        if (question) {
            QCOMPARE(form.AskYesNo("Save it?", code), std::string("Yes"));
            QCOMPARE(shown.title, QString(" Confirmation Required."));
            QCOMPARE(shown.visible, QStringList({"YesBtn", "NoBtn"}));
            QCOMPARE(shown.focus, QString("YesBtn"));
            QCOMPARE(seam.beeps, std::vector<BeepKind>{BeepKind::Stop});
        } else {
            form.ShowInfo("Saved.", code);
            QCOMPARE(form.Answer(), std::string());
            QCOMPARE(shown.title, QString(" Information."));
            QCOMPARE(shown.visible, QStringList{"InfoBtn"});
            QCOMPARE(shown.focus, QString("InfoBtn"));
            QCOMPARE(seam.beeps, std::vector<BeepKind>{BeepKind::Exclamation});
        }
        QCOMPARE(shown.beepsBefore, size_t(1)); // the sound comes before the dialog
        QCOMPARE(shown.line1, question ? QString("Save it?") : QString("Saved."));
        QCOMPARE(shown.line2, line);
        QVERIFY(!form.isVisible());
    }

    void Keys_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("noFirst");
        QTest::addColumn<QString>("answer");
        QTest::newRow("Enter") << "Return" << false << "Yes";
        QTest::newRow("Escape") << "Escape" << false << "No";
        QTest::newRow("Tab to No, Enter") << "Tab Return" << false << "No";
        QTest::newRow("Alt+N") << "AltN" << false << "No";
        QTest::newRow("closed otherwise") << "" << false << "No";
        // Whether the user meant it: a hurried Enter answers No; Yes takes a step of its own.
        QTest::newRow("doubt: Enter") << "Return" << true << "No";
        QTest::newRow("doubt: Tab to Yes, Enter") << "Tab Return" << true << "Yes";
    }
    void Keys() {
        QFETCH(QString, keys);
        QFETCH(bool, noFirst);
        QFETCH(QString, answer);
        ScriptedUiSeam seam;
        TMessForm form(seam);
        // A question asked with No first before leaves the next plain one with Yes first.
        if (!noFirst) {
            // Rows with noFirst false go through two dialogs: this handler rejects the first, and
            // the one queued below drives the second.
            seam.modalHandlers.push_back([](QDialog& d) { d.reject(); });
            form.AskYesNo("Meant?", 0, true);
        }
        seam.modalHandlers.push_back([keys](QDialog& d) {
            QVERIFY(QTest::qWaitForWindowActive(&d));
            // The row's words are pressed in turn. With no words the loop does nothing and the
            // handler returns without having pressed a button, which must count as "No".
            for (const QString& key : keys.split(' ', Qt::SkipEmptyParts)) {
                // Focus is looked up again for each key because Tab moves it: in "Tab Return" the
                // Return has to land on the button that Tab reached.
                QWidget* target = d.focusWidget() ? d.focusWidget() : &d;
                if (key == "Return") {
                    QTest::keyClick(target, Qt::Key_Return);
                } else if (key == "Escape") {
                    QTest::keyClick(target, Qt::Key_Escape);
                } else if (key == "Tab") {
                    QTest::keyClick(target, Qt::Key_Tab);
                } else {
                    // Any word other than the three above stands for Alt+N. The wait gives the
                    // shortcut time to close the dialog before the handler returns.
                    QTest::keyClick(target, Qt::Key_N, Qt::AltModifier);
                    QTRY_VERIFY(!d.isVisible());
                }
            }
        });
        QCOMPARE(QString::fromStdString(form.AskYesNo("Go on?", 0, noFirst)), answer);
    }

    void InformationIgnoresEscapeAndHasNoCloseBox() {
        ScriptedUiSeam seam;
        TMessForm form(seam);
        bool stillOpen = false;
        seam.modalHandlers.push_back([&stillOpen](QDialog& d) {
            QTest::keyClick(&d, Qt::Key_Escape);
            stillOpen = d.isVisible();
            // Escape must have left the dialog open, so the button is what ends it. The result is
            // kept in stillOpen because the form is hidden by the time ShowInfo returns.
            QTest::mouseClick(d.findChild<QPushButton*>("InfoBtn"), Qt::LeftButton);
        });
        form.ShowInfo("Done.", 0);
        QVERIFY(stillOpen);
        QVERIFY(!form.isVisible());
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowSystemMenuHint));
        QCOMPARE(form.size(), QSize(274, 98));
    }

    // A "Yes" never leaks into the next question, nor into an information message.
    void AnswerIsResetOnEveryShowing() {
        ScriptedUiSeam seam;
        TMessForm form(seam);
        auto click = [](const char* name) {
            return [name](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>(name), Qt::LeftButton); };
        };
        // The middle handler presses nothing, so the second answer can only be "No" if the first
        // question's "Yes" has been cleared.
        seam.modalHandlers = {click("YesBtn"), [](QDialog&) {}, click("NoBtn")};
        QCOMPARE(form.AskYesNo("First?", 0), std::string("Yes"));
        QCOMPARE(form.AskYesNo("Second?", 0), std::string("No"));
        QCOMPARE(form.AskYesNo("Third?", 0), std::string("No"));
    }
};

MILEBOOK_WINDOW_TEST_MAIN(TestMessForm)
#include "test_messform.moc"
