/*
 * Drives the browser window and its amend dialog as a user would and checks four layers after each
 * step: the text on both windows, the record in memory, the changed flag and the record in the
 * store. A scripted seam supplies answers to questions and logs messages, beeps and opened
 * documents. Data flows from a stored record into the dialog's boxes, through the Change button
 * into the browser's record buffer, and reaches the store after a save from the browser. The
 * dialog is modal, so each test queues its steps before the click that opens it and inspects the
 * buffer once that click has returned.
 */
#include "browsefixture.h"
#include "store/real48.h"
#include "store/units.h"
#include "support/windowtest.h"

#include <QClipboard>

#include <functional>

namespace {

// Compared character for character with the logged questions, so the odd "?." ending has to match
// what the windows ask.
const char* const Change = "Do you want to Change values ?.";
const char* const Save = "Do you want to Save changes ?.";
using Msg = ScriptedSeam::Message;

// Gives a record of 100 miles on 40 litres for 60, dated 5 March 2004, unless told otherwise. A
// nonzero `invalid` yields a record the dialog refuses to amend, despite the function's name.
TripRecord Valid(double distance = 100, uint16_t invalid = 0, uint16_t garbage = 0) {
    TripSpec spec;
    spec.distance = distance;
    spec.litres = 40;
    spec.cost = 60;
    spec.entryDate = PackDate(2004, 3, 5);
    spec.invalid = invalid;
    spec.garbage = garbage;
    spec.note1 = "stored note";
    return MakeTrip(spec);
}

// Runs `steps` in the amend dialog that the browser's Amend button opens; the seam closes it after.
void Amend(Browser& b, const std::function<void(TAmendForm&)>& steps) {
    // The steps have to be queued before the click, because the click does not return until the
    // dialog has closed. A failed check inside the steps leaves just the lambda, so the code after
    // Amend still runs.
    b.seam.modalHandlers.push_back([&b, steps](QDialog& dialog) {
        // Guards the cast below: when the name differs, QCOMPARE returns from the lambda before
        // the dialog is treated as a TAmendForm.
        QCOMPARE(dialog.objectName(), QStringLiteral("TAmendForm"));
        steps(static_cast<TAmendForm&>(dialog));
    });
    b.Click("AmendBtn");
    // The seam uses up a handler when it runs it, so an empty queue proves that the dialog opened.
    // Without this, a button that opened nothing would skip every check in `steps` unnoticed.
    QVERIFY(b.seam.modalHandlers.empty());
}

// The name is the child's object name, searched for at any depth; findChild gives null when
// nothing matches.
QLineEdit* Box(TAmendForm& f, const char* name) {
    return f.findChild<QLineEdit*>(QString::fromLatin1(name));
}
QString Panel(TAmendForm& f, const char* name) {
    return f.findChild<QLabel*>(QString::fromLatin1(name))->text();
}
// click() runs the connected slots before it returns, so the caller can check the outcome on its
// next line. Qt ignores the call on a disabled button.
void Press(TAmendForm& f, const char* name) {
    f.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
}

} // namespace

// QtTest runs each private slot as one test, and each builds its own Browser, so records, answers
// and logged messages do not carry over between tests.
class TestAmending : public QObject {
    Q_OBJECT
private slots:
    void OpensWithTheRecordOnDisplay() {
        Browser b({Valid(100)});
        b.Open();
        Amend(b, [](TAmendForm& f) {
            QCOMPARE(f.windowTitle(), QStringLiteral("Change Properties"));
            // The date in the regional form, which the box shows while it is empty.
            QCOMPARE(Box(f, "DateEdit")->text(), QStringLiteral("05/03/2004"));
            QCOMPARE(Box(f, "DateEdit")->placeholderText(), QStringLiteral("DD/MM/YYYY"));
            QCOMPARE(Box(f, "DistEdit")->text(), QStringLiteral("100.00"));
            QCOMPARE(Box(f, "FuelEdit")->text(), QStringLiteral("40.00"));
            QCOMPARE(Box(f, "CostEdit")->text(), QStringLiteral("60.00"));
            QCOMPARE(Panel(f, "DatePanel"), QStringLiteral("05 Mar 2004"));
            QCOMPARE(Panel(f, "UnitPanel"), QStringLiteral("Miles"));
            QCOMPARE(Panel(f, "StatPanel"), QStringLiteral("Valid"));
            QCOMPARE(f.findChild<QComboBox*>(QStringLiteral("UnitPick"))->currentText(),
                     QStringLiteral("Miles"));
            // Filling the boxes must not count as an edit; otherwise merely opening and closing
            // the dialog would raise the change question, which the empty message list below rules
            // out.
            QVERIFY(!f.AmendPending);
        });
        QVERIFY(b.seam.messages.empty());
        QVERIFY(!b.db.ChangedFlag);
    }

    void HelpOpensTheGuideAtBothWindows() {
        Browser b({Valid(100)});
        b.db.SetHelpFallback("/usr/share/milebook/Tankguide.html");
        b.Open();
        b.Click("HelpBtn");
        // Both windows have a button of this name. Press searches inside the dialog, so this is
        // the dialog's own, and pressing it second gives the order "browser", "amend" expected
        // below.
        Amend(b, [](TAmendForm& f) { Press(f, "HelpBtn"); });
        QCOMPARE(b.seam.documents, std::vector<std::string>(2, "/usr/share/milebook/Tankguide.html"));
        QCOMPARE(b.seam.documentSections, (std::vector<std::string>{"browser", "amend"}));
    }

    // Each row feeds one run of the test of the same name without "_data". The second row sets
    // both flags to show that "Garbage" wins over "Invalid" as the status.
    void MarkedRecordsAreLocked_data() {
        QTest::addColumn<int>("invalid");
        QTest::addColumn<int>("garbage");
        QTest::addColumn<QString>("status");
        QTest::newRow("invalid") << 1 << 0 << "Invalid";
        QTest::newRow("garbage and invalid") << 1 << 1 << "Garbage";
    }
    void MarkedRecordsAreLocked() {
        QFETCH(int, invalid);
        QFETCH(int, garbage);
        QFETCH(QString, status);
        Browser b({Valid(100, uint16_t(invalid), uint16_t(garbage))});
        b.Open();
        // A copy, so that the whole record can be compared after the attempt.
        const TripRecord before = b.db.RecordBuffer;
        Amend(b, [&](TAmendForm& f) {
            QCOMPARE(Panel(f, "StatPanel"), status);
            Box(f, "DistEdit")->setText(QStringLiteral("250"));
            Press(f, "ChangeBtn");
        });
        // The list holds one message, so the lock is tested before the change question is asked,
        // and closing afterwards asks nothing about the 250 left in the box.
        QCOMPARE(b.seam.messages, (std::vector<Msg>{{"info", "Invalid Records Cannot be Amended", 0}}));
        QVERIFY(b.db.RecordBuffer == before);
        QVERIFY(!b.db.ChangedFlag);
    }

    void UnticksNotYetSavedDoNotUnlock() {
        Browser b({Valid(100, 1)});
        b.Open();
        // The click changes the tick in the browser, but nothing is saved, so the dialog still
        // treats the record as invalid and stays locked.
        b.Click("ValidCheck");
        Amend(b, [](TAmendForm& f) {
            QCOMPARE(Panel(f, "StatPanel"), QStringLiteral("Invalid"));
            QVERIFY(f.AmendLocked);
        });
    }

    void RejectedEntriesApplyNothing_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");
        QTest::newRow("31 April") << "DateEdit"
                                  << "310404"
                                  << "Invalid Date Entry" << 1;
        QTest::newRow("short date") << "DateEdit"
                                    << "0503"
                                    << "Invalid Date Entry" << 1;
        QTest::newRow("zero fuel") << "FuelEdit"
                                   << "0"
                                   << "This Record is VALID Data." << 6;
        QTest::newRow("lone point distance") << "DistEdit"
                                             << "."
                                             << "This Record is VALID Data." << 6;
        // Above zero, yet refused in the same way as a plain 0.
        QTest::newRow("distance 0.005") << "DistEdit"
                                        << "0.005"
                                        << "This Record is VALID Data." << 6;
    }
    void RejectedEntriesApplyNothing() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, code);
        Browser b({Valid(100)});
        b.Open();
        const TripRecord before = b.db.RecordBuffer;
        Amend(b, [&](TAmendForm& f) {
            // Set first, so that in the fuel and distance rows a good date stands beside the bad
            // figure and would show up in the buffer if entries were applied one by one. In the
            // date rows the next line overwrites it.
            Box(f, "DateEdit")->setText(QStringLiteral("290204")); // a good date, never applied alone
            Box(f, box.toLatin1().constData())->setText(text);
            Press(f, "ChangeBtn");
            // The focus goes to the box at fault, so the user can correct it at once.
            QCOMPARE(f.focusWidget(), Box(f, box.toLatin1().constData()));
        });
        // No answer is scripted here, and the seam then lets the question pass as accepted. The
        // entries are judged after that, hence the question comes before the refusal.
        QCOMPARE(b.seam.messages,
                 (std::vector<Msg>{{"ask", Change, 0}, {"info", message.toStdString(), code}}));
        QVERIFY(b.db.RecordBuffer == before);
        QVERIFY(!b.db.ChangedFlag);
    }

    void ZeroCostAsksFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("no") << "No";
        QTest::newRow("yes") << "Yes";
    }
    void ZeroCostAsksFirst() {
        QFETCH(QString, answer);
        Browser b({Valid(100)});
        b.Open();
        // Answers are used in order: the first accepts the change, the second replies to the zero
        // cost question.
        b.seam.answers = {"Yes", answer.toStdString()};
        Amend(b, [](TAmendForm& f) {
            Box(f, "DistEdit")->setText(QStringLiteral("250"));
            Box(f, "CostEdit")->setText(QStringLiteral("0"));
            Press(f, "ChangeBtn");
        });
        QCOMPARE(b.Asked(), (std::vector<std::string>{Change, "Do you want to post ZERO fuel cost ?."}));
        if (answer == "No") {
            // "No" drops the whole change, including the distance of 250 that was acceptable in
            // itself.
            QCOMPARE(b.db.RecordBuffer.Distance(), 100.0);
            QVERIFY(!b.db.ChangedFlag);
            return;
        }
        QCOMPARE(b.db.RecordBuffer.FuelCost(), 0.0);
        QCOMPARE(b.Text("CostPan"), QStringLiteral("£ 0.00"));
        QCOMPARE(b.Text("DistPan"), QStringLiteral("250.00  Miles"));
        QVERIFY(b.db.ChangedFlag);
        // Until this click the change lives in the buffer, with the changed flag set; saving
        // carries it to the store.
        b.Click("SaveBtn");
        QCOMPARE(b.Stored(1).FuelCost(), 0.0);
        QCOMPARE(b.Stored(1).Distance(), 250.0);
    }

    void UnitOnlyRelabelsTheDistance() {
        Browser b({Valid(100)});
        b.Open();
        Amend(b, [](TAmendForm& f) {
            auto* pick = f.findChild<QComboBox*>(QStringLiteral("UnitPick"));
            pick->setCurrentIndex(1);
            // Qt emits activated for a user's choice and not for setCurrentIndex, so the test has
            // to emit it for the dialog to notice the new unit.
            emit pick->activated(1);
            QVERIFY(f.AmendPending);
            Box(f, "DateEdit")->setText(QStringLiteral("290204"));
            Press(f, "ChangeBtn");
            QCOMPARE(Panel(f, "UnitPanel"), QStringLiteral("Kilometres"));
            QCOMPARE(Panel(f, "DatePanel"), QStringLiteral("29 Feb 2004"));
            QVERIFY(!f.AmendPending);
        });
        QCOMPARE(b.Text("DistPan"), QStringLiteral("100.00  Kms"));
        // The figure stays 100 but now means kilometres: 100 km is about 62.14 miles, 40 litres
        // are about 8.80 imperial gallons, and 62.14 / 8.80 gives 7.06.
        QCOMPARE(b.Text("MpgPan"), QStringLiteral("7.06"));
        QCOMPARE(b.Text("AmendPan"), QStringLiteral("29 Feb 2004"));
        b.Click("NextBtn");
        QCOMPARE(b.Asked(), (std::vector<std::string>{Change, Save}));
        const TripRecord r = b.Stored(1);
        QCOMPARE(r.DistUnit(), uint16_t(1));
        QCOMPARE(r.Distance(), 100.0);
        QCOMPARE(r.EntryDate(), PackDate(2004, 2, 29));
        // The amend date is kept apart from the entry date: the typed 29 February 2004 goes to the
        // entry date alone.
        QCOMPARE(r.AmendDate(), PackDate(2025, 1, 2));
    }

    // A US driver's record: the browser and the dialog show US gallons and dollars; gallons left as
    // shown keep the litres stored exactly, gallons typed are stored as litres.
    void FuelInTheDriversUnit() {
        Browser b({Valid(300)});
        // The units live in the database header and must be set before Open, which fills the
        // panels from them.
        SetUnits(b.db.Header, {FuelUnit::UsGallons, EconomyUnit::UsMpg, "$"});
        b.Open();
        QCOMPARE(b.Text("FuelPan"), QStringLiteral("10.57  US Gal."));
        QCOMPARE(b.Text("CostPan"), QStringLiteral("$ 60.00"));
        QCOMPARE(b.Text("MpgPan"), QStringLiteral("28.39"));
        Amend(b, [](TAmendForm& f) {
            QCOMPARE(Panel(f, "FuelPanel"), QStringLiteral("10.57"));
            QCOMPARE(Panel(f, "FuelPanelLab"), QStringLiteral("Fuel US Gallons"));
            Box(f, "DateEdit")->setText(QStringLiteral("060304"));
            Press(f, "ChangeBtn");
        });
        // Reading the shown 10.57 back would give about 40.01 litres, so an untouched fuel box
        // must leave the stored figure alone even when another field, here the date, is changed.
        QCOMPARE(b.db.RecordBuffer.FuelLitres(), 40.0);
        Amend(b, [](TAmendForm& f) {
            Box(f, "FuelEdit")->setText(QStringLiteral("12"));
            Press(f, "ChangeBtn");
            QCOMPARE(Panel(f, "FuelPanel"), QStringLiteral("12.00"));
        });
        // 12 US gallons are about 45.42 litres, rounded to the precision of the record's 48-bit
        // reals. The economy becomes 300 / 12 = 25.00.
        QCOMPARE(b.db.RecordBuffer.FuelLitres(), Round48(12 * UsGallonLitres));
        QCOMPARE(b.Text("MpgPan"), QStringLiteral("25.00"));
    }

    void EmptyBoxStandsForTheCurrentValue() {
        Browser b({Valid(123.456)});
        b.Open();
        Amend(b, [](TAmendForm& f) {
            Box(f, "DistEdit")->clear();
            Box(f, "FuelEdit")->setText(QStringLiteral("30"));
            Press(f, "ChangeBtn");
            QCOMPARE(Box(f, "DistEdit")->text(), QStringLiteral("123.46"));
        });
        // The cleared box stands for the value as displayed, with two decimals, so 123.456 becomes
        // 123.46 in the record.
        QCOMPARE(b.db.RecordBuffer.Distance(), Valid(123.46).Distance());
        QCOMPARE(b.db.RecordBuffer.FuelLitres(), 30.0);
    }

    void KeysCountAsEditsEvenWhenRefused() {
        Browser b({Valid(100)});
        b.Open();
        b.seam.answers = {"No"};
        Amend(b, [&b](TAmendForm& f) {
            // setText leaves the cursor at the end, so the keys below extend this number. It stops
            // one digit short of the limit to try both sides of it.
            Box(f, "DistEdit")->setText(QStringLiteral("9999.9"));
            QTest::keyClick(Box(f, "DistEdit"), Qt::Key_9); // 9999.99 equals the limit
            QTest::keyClick(Box(f, "DistEdit"), Qt::Key_1); // 9999.991 lies above it
            QCOMPARE(Box(f, "DistEdit")->text(), QStringLiteral("9999.99"));
            QCOMPARE(b.seam.beeps, std::vector<BeepKind>{BeepKind::Default});
            QTest::keyClicks(Box(f, "DateEdit"), QStringLiteral("x"));
            QCOMPARE(Box(f, "DateEdit")->text(), QStringLiteral("05/03/2004"));
            QVERIFY(f.AmendPending);
        });
        // Closing with pending keys asks once; "No" closes and nothing changes.
        QCOMPARE(b.Asked(), std::vector<std::string>{Change});
        QVERIFY(!b.amend.isVisible());
        QCOMPARE(b.db.RecordBuffer.Distance(), 100.0);
        QVERIFY(!b.db.ChangedFlag);
        b.Click("NextBtn");
        // The count covers the whole test, so it is still the one change question: moving on
        // raises no save question, since nothing was changed.
        QCOMPARE(b.Asked().size(), size_t(1));
    }

    void EnterIsARefusedKeyThatCountsAsAnEdit() {
        Browser b({Valid(100)});
        b.Open();
        b.seam.answers = {"No"};
        Amend(b, [&b](TAmendForm& f) {
            for (const char* name : {"DateEdit", "DistEdit", "FuelEdit", "CostEdit"}) {
                // Reset for each box, so that every one has to raise the flag by itself.
                f.AmendPending = false;
                const QString before = Box(f, name)->text();
                QTest::keyClick(Box(f, name), Qt::Key_Return);
                QVERIFY(f.AmendPending);
                // Enter in a QDialog can press a default button; here it must neither close the
                // dialog nor alter the text.
                QVERIFY(f.isVisible());
                QCOMPARE(Box(f, name)->text(), before);
            }
            QCOMPARE(b.seam.beeps, std::vector<BeepKind>(4, BeepKind::Default));
        });
        QCOMPARE(b.Asked(), std::vector<std::string>{Change});
    }

    void PastedTextThatIsNotANumberKeepsTheDialogOpen() {
        Browser b({Valid(100)});
        b.Open();
        Amend(b, [&b](TAmendForm& f) {
            // A real key press marks the dialog as edited, so that Close tries to apply the
            // entries. setText on the next line bypasses the key check and lets in text that
            // cannot be typed.
            QTest::keyClick(Box(f, "FuelEdit"), Qt::Key_5);
            Box(f, "CostEdit")->setText(QStringLiteral("12,5x"));
            Press(f, "CloseBtn");
            QVERIFY(f.isVisible());
            // The last message is taken because the change question comes before it. The fuel of
            // 40 below shows that the readable "40.005" was not applied while the cost could not
            // be read.
            QCOMPARE(b.seam.messages.back(),
                     (Msg{"error", "'12,5x' is not a valid floating point value", 0}));
            QCOMPARE(f.focusWidget(), Box(f, "CostEdit"));
            QCOMPARE(b.db.RecordBuffer.FuelLitres(), 40.0);
            Box(f, "CostEdit")->setText(QStringLiteral("12.5"));
            Press(f, "CloseBtn");
            QVERIFY(!f.isVisible());
        });
        QCOMPARE(b.db.RecordBuffer.FuelLitres(), Round48(40.005)); // the key went behind "40.00"
        QCOMPARE(b.db.RecordBuffer.FuelCost(), 12.5);
    }

    // Pasted text passes only what the keys could have typed; a refused paste is no edit.
    void PastedTextIsJudgedWhole() {
        Browser b({Valid(100)});
        b.Open();
        Amend(b, [&b](TAmendForm& f) {
            const struct {
                const char* box;
                const char* refused;
                const char* accepted;
            } cases[] = {{"DateEdit", "5 Mar 04", "06-03-04"},
                         {"DistEdit", "-300", "300"},
                         {"FuelEdit", "99999", "9999.99"},
                         {"CostEdit", "1.2.3", "12.5"}};
            for (const auto& c : cases) {
                for (const char* pasted : {c.refused, c.accepted}) {
                    QGuiApplication::clipboard()->setText(pasted);
                    // With everything selected the paste replaces the old text; otherwise it would
                    // be inserted into what the box already holds.
                    Box(f, c.box)->selectAll();
                    Box(f, c.box)->paste();
                }
                QCOMPARE(Box(f, c.box)->text(), QString(c.accepted));
            }
            // The text check above sees the result of the second paste, so it is the four beeps,
            // one for each refused text, that show the first ones were turned away.
            QCOMPARE(b.seam.beeps.size(), size_t(4));
            // Accepted pastes do not raise the flag either, yet the Change button still reads the
            // boxes and applies them.
            QVERIFY(!f.AmendPending);
            Press(f, "ChangeBtn");
        });
        QCOMPARE(b.db.RecordBuffer.Distance(), 300.0);
        QCOMPARE(b.db.RecordBuffer.FuelLitres(), Round48(9999.99));
        QCOMPARE(b.db.RecordBuffer.EntryDate(), PackDate(2004, 3, 6));
    }

    // Under a comma locale the boxes are filled with commas; typed digits are judged on the number the
    // text makes, and a typed point still reads.
    void CommaLocaleTyping() {
        // Both settings are process-wide and have to be in place before the Browser fills its
        // boxes. The inner block destroys the Browser before they are put back for the tests that
        // follow.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        SetDecimalSeparator(QLocale().decimalPoint().toStdString());
        {
            Browser b({Valid(300)});
            b.Open();
            Amend(b, [&b](TAmendForm& f) {
                QCOMPARE(Box(f, "DistEdit")->text(), QStringLiteral("300,00"));
                Box(f, "DistEdit")->end(false);
                QTest::keyClicks(Box(f, "DistEdit"), "5.");
                QCOMPARE(Box(f, "DistEdit")->text(), QStringLiteral("300,005"));
                QCOMPARE(b.seam.beeps.size(), size_t(1)); // the point: a second separator
                Box(f, "FuelEdit")->clear();
                QTest::keyClicks(Box(f, "FuelEdit"), "42.5");
                QCOMPARE(Box(f, "FuelEdit")->text(), QStringLiteral("42.5"));
                Press(f, "ChangeBtn");
                // The panel rounds 300,005 to two decimals, while the record keeps the third.
                QCOMPARE(Panel(f, "DistPanel"), QStringLiteral("300,01"));
            });
            QCOMPARE(b.db.RecordBuffer.Distance(), Round48(300.005));
            QCOMPARE(b.db.RecordBuffer.FuelLitres(), 42.5);
            // The untouched box held "60,00", so its comma was read as the decimal separator.
            QCOMPARE(b.db.RecordBuffer.FuelCost(), 60.0);
        }
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetDecimalSeparator(".");
    }

    void NoteEditsSurviveAnAppliedChange() {
        Browser b({Valid(100), Valid(200)});
        b.Open();
        // The note and the tick are unsaved edits in the browser. Applying a change refreshes the
        // browser's panels and must not reload these two from the record.
        b.Type("EditNote2", QStringLiteral("typed first"));
        b.Click("ScrapCheck");
        Amend(b, [](TAmendForm& f) {
            Box(f, "DistEdit")->setText(QStringLiteral("150"));
            Press(f, "ChangeBtn");
        });
        QCOMPARE(b.Text("DistPan"), QStringLiteral("150.00  Miles"));
        QCOMPARE(b.Box("EditNote2")->text(), QStringLiteral("typed first"));
        QVERIFY(b.In<QCheckBox>(b.form, "ScrapCheck")->isChecked());
        QVERIFY(b.db.ChangedFlag);
        // Moving on saves everything together: the amended distance, the typed note and the tick,
        // with the first note left as it was.
        b.Click("NextBtn");
        const TripRecord r = b.Stored(1);
        QCOMPARE(r.Distance(), 150.0);
        QCOMPARE(r.Note(1), std::string("stored note"));
        QCOMPARE(r.Note(2), std::string("typed first"));
        QCOMPARE(r.GarbageFlag(), uint16_t(1));
    }

    void DecliningAChangeKeepsTheSavePrompt() {
        Browser b({Valid(100), Valid(200)});
        b.Open();
        b.Type("EditNote3", QStringLiteral("keep me"));
        // One answer for two questions: "No" declines the change, and the later save question,
        // with nothing scripted, goes through as accepted.
        b.seam.answers = {"No"};
        Amend(b, [](TAmendForm& f) { Press(f, "ChangeBtn"); });
        QCOMPARE(b.Box("EditNote3")->text(), QStringLiteral("keep me"));
        // The flag was set by typing the note; declining the change must not clear it, or the note
        // would be lost on moving to the next record.
        QVERIFY(b.db.ChangedFlag);
        b.Click("NextBtn");
        QCOMPARE(b.Asked(), (std::vector<std::string>{Change, Save}));
        QCOMPARE(b.Stored(1).Note(3), std::string("keep me"));
        QCOMPARE(b.Stored(1).Distance(), 100.0);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it is included
// below, after the full class definition.
MILEBOOK_WINDOW_TEST_MAIN(TestAmending)
#include "test_amending.moc"
