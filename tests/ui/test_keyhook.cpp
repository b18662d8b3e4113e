/*
 * Checks what a line edit accepts once the key hook is installed with a filter for single keys and
 * a test for whole texts, both with 9999.99 as the limit. A Box holds the edit and a scripted seam
 * that counts beeps. The tests fill the box, place the caret or selection, send key, clipboard or
 * drop events, and compare the text left and the number of beeps: a refused change costs one beep
 * and leaves the text as it was.
 */
#include "store/oddprocs.h"
#include "store/real48.h"
#include "support/scriptedseam.h"
#include "support/windowtest.h"
#include "ui/look.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>

// The key hook of the entry boxes: typed keys through the filter, every other change by what it leaves.
class TestKeyHook : public QObject {
    Q_OBJECT

    struct Box {
        // Declared before the edit so that it is destroyed after it; the hook installed on the
        // edit is given this seam.
        ScriptedSeam seam;
        QLineEdit edit;
        explicit Box(const QString& text) {
            // Seven characters is exactly the length of "9999.99". Refused texts such as "10000"
            // are shorter, so it is the value check and not the length that stops them.
            edit.setMaxLength(7);
            Look::InstallKeyHook(
                &edit, seam,
                [](const QString& boxText, QChar key) {
                    // toLatin1 gives 0 for a character that Latin-1 lacks, so the filter sees a
                    // null character for such a key.
                    return RealKeyLeaves(boxText.toStdString(), key.toLatin1(), Round48(9999.99));
                },
                [](const QString& whole) { return RealTextTypeable(whole.toStdString(), Round48(9999.99)); });
            // Filled after the hook is installed, so a beep caused by the program's own setText
            // would show up in the counts the tests compare.
            edit.setText(text);
            edit.show();
            edit.setFocus();
        }
    };

    // Puts the text into the box the way the user would.
    static void Paste(QLineEdit& edit, const QString& way, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        if (way == "Ctrl+V") {
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        } else if (way == "Shift+Insert") {
            QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == "menu") {
            edit.paste(); // what the context menu's Paste does
        } else {
            QMimeData data;
            data.setText(text);
            // Close to the right edge, past the short texts used here, so the drop lands at the
            // end of the text as the other ways do with the caret there.
            const QPointF at(edit.width() - 2, 5);
            // Enter comes before drop, as in a real drag. sendEvent handles the event before it
            // returns, so the mime data and the events can live on the stack.
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&edit, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&edit, &drop);
        }
    }

private slots:
    void PastedText_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        for (const char* way : {"Ctrl+V", "Shift+Insert", "menu", "drop"}) {
            // The way is part of the row name, so eight cases times four ways give 32 distinct
            // rows, such as "menu, letters".
            auto row = [way](const char* name) -> QTestData& { return QTest::addRow("%s, %s", way, name); };
            // Pasting is all or nothing: "12-300" is refused whole, and the digits are not picked
            // out of it.
            row("negative") << way << "12"
                            << "-300"
                            << "12";
            row("positive") << way << "1."
                            << "25"
                            << "1.25";
            // The limit itself is allowed.
            row("at the limit") << way << ""
                                << "9999.99"
                                << "9999.99";
            row("over the limit") << way << ""
                                  << "10000"
                                  << "";
            // 99 alone would be fine; it is the resulting 99999 that exceeds the limit.
            row("appended over the limit") << way << "999"
                                           << "99"
                                           << "999";
            row("second point") << way << "1.5"
                                << ".5"
                                << "1.5";
            row("not Windows-1252") << way << "7" << QString::fromUtf8("3\u03a9") << "7";
            // The pasted text ends in two capital letters O, not zeros. The leading 3 is not kept
            // either.
            row("letters") << way << "7"
                           << "3OO"
                           << "7";
        }
    }
    void PastedText() {
        QFETCH(QString, way);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        Box box(before);
        box.edit.end(false);
        Paste(box.edit, way, pasted);
        QCOMPARE(box.edit.text(), after);
        // The expected beep is derived from the row, which works because every accepted row
        // changes the text. A row whose accepted paste left the text unchanged would need a column
        // of its own.
        QCOMPARE(box.seam.beeps.size(), size_t(after == before ? 1 : 0));
    }

    // A typed key is judged by the text it leaves: at the caret, in place of a selection, with the
    // point or the regional separator.
    void TypedKeys_data() {
        QTest::addColumn<QString>("separator"); // the regional one
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret"); // -1: the whole text selected
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("beeps");
        // Judged as an addition, the key would give 50007 and be refused; replacing the selection
        // leaves just 7.
        QTest::newRow("over a selection of 1000 or more") << "."
                                                          << "5000" << -1 << "7"
                                                          << "7" << 0;
        QTest::newRow("last value accepted") << "."
                                             << "9999.9" << 6 << "9"
                                             << "9999.99" << 0;
        // One more 0 would make 10000, just over 9999.99.
        QTest::newRow("first value refused") << "."
                                             << "1000" << 4 << "0"
                                             << "1000" << 1;
        // The caret stands after the 1, so the 9 makes 1900. In the next case a 1 put before 9999
        // would make 19999.
        QTest::newRow("in the middle, within the limit") << "."
                                                         << "100" << 1 << "9"
                                                         << "1900" << 0;
        QTest::newRow("in the middle, over the limit") << "."
                                                       << "9999" << 0 << "1"
                                                       << "9999" << 1;
        QTest::newRow("a comma under a comma locale") << ","
                                                      << "" << 0 << "295,2"
                                                      << "295,2" << 0;
        // The point stays as typed and is not turned into the regional comma.
        QTest::newRow("a point under a comma locale") << ","
                                                      << "" << 0 << "57.60"
                                                      << "57.60" << 0;
        // Both keys are refused in turn, hence two beeps: after one separator neither form of it
        // is taken again.
        QTest::newRow("a second separator") << ","
                                            << "1,5" << 3 << ",."
                                            << "1,5" << 2;
        // Only the comma is dropped, with one beep; the digits around it go in and join up as
        // 2952.
        QTest::newRow("a comma under a point locale") << "."
                                                      << "" << 0 << "295,2"
                                                      << "2952" << 1;
    }
    void TypedKeys() {
        QFETCH(QString, separator);
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(int, beeps);
        SetDecimalSeparator(separator.toStdString());
        // QCOMPARE returns from the function when it fails, so the point is restored by a
        // destructor. Otherwise a failed comma row would leave its separator set for the tests
        // that follow.
        struct PointAgain {
            ~PointAgain() { SetDecimalSeparator("."); }
        } pointAgain;
        Box box(before);
        if (caret < 0) {
            box.edit.selectAll();
        } else {
            box.edit.setCursorPosition(caret);
        }
        // Sends one key at a time, so each is judged against the text the previous ones left.
        QTest::keyClicks(&box.edit, keys);
        QCOMPARE(box.edit.text(), after);
        QCOMPARE(int(box.seam.beeps.size()), beeps);
    }

    // A selection the paste replaces is judged by the text it leaves.
    void PasteOverASelection() {
        // Added to the end, the 9 would make 10009 and be refused, so the paste passes only if the
        // selection counts as gone.
        Box box("1000");
        box.edit.selectAll();
        Paste(box.edit, "Ctrl+V", "9");
        QCOMPARE(box.edit.text(), QString("9"));
        QVERIFY(box.seam.beeps.empty());
    }

    // Typed keys stay the filter's business, the program may fill the box with anything, and a refused
    // paste leaves the box to go on typing.
    void KeysAndTheProgramAreNotJudgedWhole() {
        Box box("1.5");
        box.edit.setCursorPosition(0);
        // The text goes from "1.5" to "91.5" to "991.5", without a beep.
        QTest::keyClicks(&box.edit, "99");
        QCOMPARE(box.edit.text(), QString("991.5"));
        // The same letters pasted by the user would be refused; setText is not checked.
        box.edit.setText("Search");
        QCOMPARE(box.edit.text(), QString("Search"));
        QVERIFY(box.seam.beeps.empty());
        box.edit.setText("12");
        box.edit.end(false);
        Paste(box.edit, "Ctrl+V", "x");
        // The refused "x" must leave both the text and the caret alone, so that the 3 lands after
        // 12.
        QTest::keyClicks(&box.edit, "3");
        QCOMPARE(box.edit.text(), QString("123"));
        // The one beep is the paste's; the steps before it had caused none.
        QCOMPARE(box.seam.beeps.size(), size_t(1));
    }
};

MILEBOOK_WINDOW_TEST_MAIN(TestKeyHook)
#include "test_keyhook.moc"
