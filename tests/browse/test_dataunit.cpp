/*
 * Tests the browsing window: paging, the figures worked out for a record, saving of notes and
 * ticks, finding by number or text, and copying the report. Next, Previous, Find and Close ask to
 * save when something has changed, and the tests read the file afterwards to see whether the
 * answer was kept to. TextBtn switches between two modes that share EditFind and FindBtn: in page
 * mode the box takes a record number, in search mode a text. Pressing Previous during a search
 * ends it.
 */
#include "browsefixture.h"
#include "support/windowtest.h"

#include <QClipboard>

namespace {

// Yellow marks a note with a match, and the Find button during a search; red on RecorPan means
// there are no further matches.
const QColor Yellow(255, 255, 0);
const QColor White(255, 255, 255);
const QColor Red(255, 0, 0);
const char* const Save = "Do you want to Save changes ?.";

std::vector<TripRecord> Trips(int count) {
    std::vector<TripRecord> trips;
    for (int i = 1; i <= count; ++i) {
        // Record 1 gets 100 miles, record 2 gets 200, so the distance gives the record away.
        trips.push_back(Trip(100 * i));
    }
    return trips;
}

// Five trips; "ferry" in records 2 (note 1), 3 (notes 2 and 3) and 5 (note 3).
std::vector<TripRecord> NotedTrips() {
    std::vector<TripRecord> trips = Trips(5);
    trips[1].SetNote(1, "Ferry to Skye");
    // Index 2 is record 3. The capitals test that case is ignored, and the second note must not
    // make the record count twice.
    trips[2].SetNote(2, "Return FERRY");
    trips[2].SetNote(3, "ferry again");
    // A near miss for ferry that must not be found.
    trips[3].SetNote(1, "Fairy glen");
    trips[4].SetNote(3, "last ferry of the year");
    return trips;
}

} // namespace

class TestDataunit : public QObject {
    Q_OBJECT
private slots:
    void PagingWraps_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one record") << 1 << "NNPP"
                                    << "1111";
        // From record 1 of 3, Next shows 2, 3 and then 1 again; Previous goes from 1 to 3, 2 and
        // 1.
        QTest::newRow("three records") << 3 << "NNNPPP"
                                       << "231321";
    }
    void PagingWraps() {
        QFETCH(int, records);
        QFETCH(QString, presses);
        QFETCH(QString, shown);
        Browser b(Trips(records));
        b.Open();
        QCOMPARE(b.Shown(), QStringLiteral("1"));
        QString seen;
        for (QChar press : presses) {
            b.Click(press == 'N' ? "NextBtn" : "PrevBtn");
            seen += b.Shown();
            // The number alone could change while old data stayed, so the loaded distance is
            // compared too.
            QCOMPARE(b.Text("DistPan"),
                     QString::number(100 * b.Shown().toInt()) + QStringLiteral(".00  Miles"));
        }
        QCOMPARE(seen, shown);
        QVERIFY(b.seam.messages.empty());
    }

    void OpensOnTheStoredRecordWithinTheFile_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("shown");
        // Record numbers start at 1, so 0 moves up to 1, and 9 in a file of three moves down to 3.
        QTest::newRow("zero") << 0 << "1";
        QTest::newRow("second") << 2 << "2";
        QTest::newRow("behind the last") << 9 << "3";
    }
    void OpensOnTheStoredRecordWithinTheFile() {
        QFETCH(int, current);
        QFETCH(QString, shown);
        Browser b(Trips(3), current);
        b.Open();
        QCOMPARE(b.Shown(), shown);
        QCOMPARE(b.Text("DistPan"), QString::number(100 * shown.toInt()) + QStringLiteral(".00  Miles"));
    }

    void ShowsRecordAndFigures() {
        TripSpec spec;
        spec.distance = 100;
        spec.litres = 40;
        spec.cost = 60;
        spec.unit = 1;
        spec.entryDate = PackDate(2004, 3, 5);
        spec.invalid = 1;
        // Byte A3 is the pound sign in the record's one-byte text; the box has to show it as the
        // real character.
        spec.note1 = "Fuel stop \xa3";
        Browser b({MakeTrip(spec)});
        b.Open();
        QCOMPARE(b.Text("IdenPan"), QStringLiteral("Mazda Bongo"));
        QCOMPARE(b.Text("DatePan"), QStringLiteral("05 Mar 2004"));
        QCOMPARE(b.Text("AmendPan"), QStringLiteral("05 Mar 2004"));
        QCOMPARE(b.Text("DistPan"), QStringLiteral("100.00  Kms"));
        QCOMPARE(b.Text("FuelPan"), QStringLiteral("40.00  Litres."));
        QCOMPARE(b.Text("CostPan"), QStringLiteral("£ 60.00"));
        QCOMPARE(b.Box("EditNote1")->text(), QStringLiteral("Fuel stop £"));
        QVERIFY(b.In<QCheckBox>(b.form, "ValidCheck")->isChecked());
        QVERIFY(!b.In<QCheckBox>(b.form, "ScrapCheck")->isChecked());
        // Worked out from 62.137119 miles.
        const QStringList figures = {b.Text("MpgPan"),       b.Text("MplPan"),    b.Text("KplPan"),
                                     b.Text("CostMilesPan"), b.Text("CostKmPan"), b.Text("MaxMilesPan"),
                                     b.Text("MaxKmPan")};
        // 40 litres is 8.80 gallons, so 62.14 miles gives 7.06 per gallon and 1.55 per litre. The
        // costs are in pence: 6000 / 62.137 = 96.56 a mile and 6000 / 100 = 60.00 a kilometre.
        QCOMPARE(figures, (QStringList{"7.06", "1.55", "2.50", "96.56", "60.00", "85", "138"}));
        // Filling the note boxes and ticks while loading must not count as an edit.
        QVERIFY(!b.db.ChangedFlag);
    }

    void RecordWithoutFiguresShowsZero_data() {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("litres");
        QTest::newRow("distance 0.005") << 0.005 << 20.0;
        QTest::newRow("no fuel") << 100.0 << 0.0;
    }
    void RecordWithoutFiguresShowsZero() {
        QFETCH(double, distance);
        QFETCH(double, litres);
        Browser b({Trip(300), Trip(distance, litres, 12)});
        b.Open();
        // Real figures come first, 300 miles on 8.80 gallons, so that anything left over from this
        // record would show up on the next.
        QCOMPARE(b.Text("MpgPan"), QStringLiteral("34.10"));
        b.Click("NextBtn");
        for (const char* name :
             {"MpgPan", "MplPan", "KplPan", "CostMilesPan", "CostKmPan", "MaxMilesPan", "MaxKmPan"}) {
            QCOMPARE(b.Text(name), QStringLiteral("0"));
        }
        // Its report shows its own fuel and cost and no figures of the record before.
        b.Click("ClipBtn");
        const QStringList lines =
            QString::fromStdString(b.seam.clipboard.back()).split(QStringLiteral("\r\n"));
        // The record's own values stay when the derived ones go to zero. For 20 litres the width
        // of 11 gives six spaces and 20.00.
        QCOMPARE(lines[3],
                 QStringLiteral("Fuel Used Litres:") + QStringLiteral("%1").arg(litres, 11, 'f', 2));
        QCOMPARE(lines[4], QStringLiteral("Fuel Cost Pounds:      12.00"));
        QCOMPARE(lines[7], QStringLiteral("Miles Per Gallon:       0.00"));
        QCOMPARE(lines[12], QStringLiteral("Max Miles Per Tank:        0"));
    }

    void NotesSavedOnlyAfterYes_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");
        QTest::newRow("next, yes") << "NextBtn"
                                   << "Yes";
        QTest::newRow("next, no") << "NextBtn"
                                  << "No";
        QTest::newRow("previous, yes") << "PrevBtn"
                                       << "Yes";
        QTest::newRow("previous, no") << "PrevBtn"
                                      << "No";
    }
    void NotesSavedOnlyAfterYes() {
        QFETCH(QString, button);
        QFETCH(QString, answer);
        Browser b(Trips(2));
        b.Open();
        const std::string before = ReadFileBytes(b.Path());
        b.Type("EditNote2", QStringLiteral("Oil change"));
        QVERIFY(b.db.ChangedFlag);
        b.seam.answers = {answer.toStdString()};
        b.Click(button.toLatin1().constData());
        QCOMPARE(b.Asked(), std::vector<std::string>{Save});
        // With two records both buttons lead from 1 to 2, so one expectation serves all four rows.
        QCOMPARE(b.Shown(), QStringLiteral("2"));
        if (answer == "No") {
            // After No the whole file is compared, so a change to the header or another record
            // would show too.
            QCOMPARE(ReadFileBytes(b.Path()), before);
            return;
        }
        const TripRecord r = b.Stored(1);
        QCOMPARE(r.Note(2), std::string("Oil change"));
        // Saving a real change stamps the seam's date as the amend date.
        QCOMPARE(r.AmendDate(), PackDate(2025, 1, 2));
        QCOMPARE(r.Distance(), 100.0);
    }

    void SaveWithoutChangeKeepsAmendDate() {
        Browser b(Trips(1));
        b.Open();
        b.Click("SaveBtn");
        QCOMPARE(b.Asked(), std::vector<std::string>{Save});
        // The question comes even with nothing changed, and it goes through as Yes, yet the record
        // must equal a fresh one: an amend date of today would break this.
        QVERIFY(b.Stored(1) == Trip(100));
    }

    void MarksSaved() {
        Browser b(Trips(1));
        b.Open();
        b.Click("ScrapCheck");
        b.Click("ValidCheck");
        QVERIFY(b.db.ChangedFlag);
        b.Click("SaveBtn");
        QCOMPARE(b.Stored(1).GarbageFlag(), uint16_t(1));
        QCOMPARE(b.Stored(1).InvalidFlag(), uint16_t(1));
        // A second click takes the garbage mark off and leaves the invalid one, so the two flags
        // are saved independently.
        b.Click("ScrapCheck");
        b.Click("SaveBtn");
        QCOMPARE(b.Stored(1).GarbageFlag(), uint16_t(0));
        QCOMPARE(b.Stored(1).InvalidFlag(), uint16_t(1));
    }

    void NoteBoxesHoldSixtyCharacters() {
        Browser b(Trips(1));
        b.Open();
        b.Type("EditNote3", QString(70, QLatin1Char('x')));
        b.Click("SaveBtn");
        // The last ten keys are lost; exactly sixty characters reach the record.
        QCOMPARE(b.Stored(1).Note(3), std::string(60, 'x'));
    }

    void ClosingAsksOnceAndRemembersTheRecord_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close button") << false;
        QTest::newRow("escape") << true;
    }
    void ClosingAsksOnceAndRemembersTheRecord() {
        QFETCH(bool, escape);
        Browser b(Trips(3));
        b.Open();
        b.Click("NextBtn");
        b.Type("EditNote1", QStringLiteral("draft"));
        const std::string before = ReadFileBytes(b.Path());
        b.seam.answers = {"No"};
        if (escape) {
            QTest::keyClick(&b.form, Qt::Key_Escape);
        } else {
            b.Click("CloseBtn");
        }
        QVERIFY(!b.form.isVisible());
        QCOMPARE(b.Asked(), std::vector<std::string>{Save});
        QCOMPARE(ReadFileBytes(b.Path()), before);
        // The header in memory already names record 2, although the bytes compared above show that
        // nothing has been written yet.
        QCOMPARE(b.db.Header.CurrentRecord(), uint16_t(2));
        b.Open();
        QCOMPARE(b.Shown(), QStringLiteral("2"));
        // Showing the window loads the record again, so the refused draft is gone.
        QCOMPARE(b.Box("EditNote1")->text(), QString());
    }

    void FindByNumberClamps_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("box");
        QTest::newRow("zero") << "0"
                              << "1"
                              << "1";
        QTest::newRow("too large") << "99999"
                                   << "3"
                                   << "3";
        QTest::newRow("empty") << ""
                               << "1"
                               << "1";
        QTest::newRow("inside") << "2"
                                << "2"
                                << "2";
    }
    void FindByNumberClamps() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, box);
        // Starts on record 3, so that arriving at 1 is a real move.
        Browser b(Trips(3), 3);
        b.Open();
        b.Box("EditFind")->clear();
        b.Type("EditFind", typed);
        b.Click("FindBtn");
        QCOMPARE(b.Shown(), shown);
        // The box is rewritten with the number used: 99999 becomes 3, and an empty box becomes 1.
        QCOMPARE(b.Box("EditFind")->text(), box);
        QCOMPARE(b.Text("DistPan"), QString::number(100 * shown.toInt()) + QStringLiteral(".00  Miles"));
        QVERIFY(b.seam.messages.empty());
    }

    void FindBoxTakesDigitsOnly() {
        Browser b(Trips(3), 3);
        b.Open();
        b.Box("EditFind")->clear();
        b.Type("EditFind", QStringLiteral("2a-"));
        QTest::keyClick(b.Box("EditFind"), Qt::Key_Return);
        QCOMPARE(b.Box("EditFind")->text(), QStringLiteral("2"));
        // One beep each for the letter, the minus and Enter.
        QCOMPARE(b.seam.beeps.size(), size_t(3));
        // A paste only when the keys could have typed it; during a text search any text.
        for (const char* pasted : {"-1", "1 ", "12"}) {
            QGuiApplication::clipboard()->setText(pasted);
            b.Box("EditFind")->selectAll();
            b.Box("EditFind")->paste();
        }
        QCOMPARE(b.Box("EditFind")->text(), QStringLiteral("12"));
        // The two refused pastes, one with a sign and one with a trailing blank, bring the count
        // from 3 to 5. 12 passes although the file has only three records: the box judges the
        // characters, and Find does the clamping.
        QCOMPARE(b.seam.beeps.size(), size_t(5));
        b.Click("TextBtn");
        QGuiApplication::clipboard()->setText("-1 x");
        b.Box("EditFind")->selectAll();
        b.Box("EditFind")->paste();
        QCOMPARE(b.Box("EditFind")->text(), QStringLiteral("-1 x"));
        b.Click("TextBtn");
        QCOMPARE(b.seam.beeps.size(), size_t(5));
        // Only a text the program put there can fail to be read.
        b.Box("EditFind")->setText(QStringLiteral("x1"));
        // Unreadable text is reported and the record stays, unlike an empty box, which leads to
        // record 1.
        b.Click("FindBtn");
        QCOMPARE(b.seam.messages,
                 (std::vector<ScriptedSeam::Message>{{"info", "Error in Record Number.", 3}}));
        QCOMPARE(b.Shown(), QStringLiteral("3"));
    }

    void FindAndEachTextFindAskToSaveFirst() {
        Browser b(NotedTrips());
        b.Open();
        b.Type("EditNote2", QStringLiteral("by number"));
        b.Box("EditFind")->setText(QStringLiteral("4"));
        b.Click("FindBtn");
        QCOMPARE(b.Asked(), std::vector<std::string>{Save});
        QCOMPARE(b.Stored(1).Note(2), std::string("by number"));
        QCOMPARE(b.Shown(), QStringLiteral("4"));

        b.Click("TextBtn");
        b.Box("EditFind")->setText(QStringLiteral("ferry"));
        b.Type("EditNote2", QStringLiteral("before search"));
        b.seam.answers = {"Yes"};
        b.Click("FindBtn");
        QCOMPARE(b.Stored(4).Note(2), std::string("before search"));
        // The search began at the top of the file and not at record 4, where it was started;
        // otherwise record 5 would have come first.
        QCOMPARE(b.Shown(), QStringLiteral("2"));
        b.Type("EditNote3", QStringLiteral("found one"));
        b.seam.answers = {"No"};
        b.Click("FindBtn");
        QCOMPARE(b.Asked().size(), size_t(3));
        // No throws the note away but does not stop the search, which moves on to record 3.
        QCOMPARE(b.Stored(2).Note(3), std::string());
        QCOMPARE(b.Shown(), QStringLiteral("3"));
    }

    void TextSearchThroughThreeMatches() {
        Browser b(NotedTrips(), 4);
        b.Open();
        // Page mode shows the light-blue faces from the first showing, before any search.
        const QColor pageFace(204, 221, 255);
        for (const char* button : {"FindBtn", "TextBtn"}) {
            QCOMPARE(b.In<QAbstractButton>(b.form, button)->palette().color(QPalette::Button), pageFace);
        }
        b.Click("TextBtn");
        QCOMPARE(b.Text("Label14"), QStringLiteral("Text"));
        QCOMPARE(b.In<QAbstractButton>(b.form, "TextBtn")->text(), QStringLiteral("&Stop Search"));
        QCOMPARE(b.Box("EditFind")->text(), QStringLiteral("Search"));
        QCOMPARE(b.Box("EditFind")->maxLength(), 16);
        QCOMPARE(BoxColour(b.In<QLabel>(b.form, "RecorPan")), White);
        QCOMPARE(b.In<QAbstractButton>(b.form, "FindBtn")->palette().color(QPalette::Button), Yellow);
        QCOMPARE(b.Shown(), QStringLiteral("4")); // nothing moves until Find
        b.Box("EditFind")->clear();
        b.Type("EditFind", QStringLiteral("FERRY"));

        const struct {
            const char* shown;
            const char* marked;
        } finds[] = {{"2", "EditNote1"}, {"3", "EditNote2"}, {"5", "EditNote3"}};
        for (const auto& f : finds) {
            b.Click("FindBtn");
            QCOMPARE(b.Shown(), QString::fromLatin1(f.shown));
            QCOMPARE(b.Text("DistPan"),
                     QString::number(100 * b.Shown().toInt()) + QStringLiteral(".00  Miles"));
            // In record 3 both note 2 and note 3 match, but only the first of them is coloured.
            for (const char* note : {"EditNote1", "EditNote2", "EditNote3"}) {
                QCOMPARE(BoxColour(b.Box(note)), std::strcmp(note, f.marked) == 0 ? Yellow : White);
            }
        }
        // Records are counted, not notes: four notes hold the word, in three records.
        QCOMPARE(b.form.FoundCount, 3);
        // The fourth Find has nothing left to find. It stays on record 5 and turns RecorPan red,
        // with no message, since there were matches before.
        b.Click("FindBtn");
        QCOMPARE(BoxColour(b.In<QLabel>(b.form, "RecorPan")), Red);
        QVERIFY(b.form.SearchEnded);
        QCOMPARE(b.Shown(), QStringLiteral("5"));
        QCOMPARE(b.db.RecordBuffer.Note(3), std::string("last ferry of the year"));
        // Save and Clip only beep while searching.
        b.Click("SaveBtn");
        b.Click("ClipBtn");
        // Both beeps come from Save and Clip; reaching the end of the search made none.
        QCOMPARE(b.seam.beeps, (std::vector<BeepKind>{BeepKind::Default, BeepKind::Default}));
        QVERIFY(b.seam.clipboard.empty());

        // One more Find after the end closes the search, and page mode carries on from the last
        // match, 5, not from record 4 where it began.
        b.Click("FindBtn");
        QVERIFY(!b.form.Searching);
        QCOMPARE(b.Text("Label14"), QStringLiteral("Page"));
        QCOMPARE(b.In<QAbstractButton>(b.form, "TextBtn")->text(), QStringLiteral("&Text Search"));
        QCOMPARE(b.Box("EditFind")->text(), QStringLiteral("5"));
        // Back to five characters at most; search mode allowed 16.
        QCOMPARE(b.Box("EditFind")->maxLength(), 5);
        QCOMPARE(BoxColour(b.Box("EditNote3")), White);
        QCOMPARE(b.db.Header.SearchText(), std::string("FERRY"));
        QCOMPARE(b.In<QAbstractButton>(b.form, "FindBtn")->palette().color(QPalette::Button), pageFace);
        QVERIFY(b.seam.messages.empty());
    }

    void TextNotFoundReturnsToTheStartingRecord() {
        Browser b(NotedTrips(), 4);
        b.Open();
        b.Click("TextBtn");
        b.Box("EditFind")->setText(QStringLiteral("zebra"));
        b.Click("FindBtn");
        QCOMPARE(b.seam.beeps, std::vector<BeepKind>{BeepKind::Default});
        QCOMPARE(b.seam.messages,
                 (std::vector<ScriptedSeam::Message>{{"info", "Search Text Not Found.", 0}}));
        QVERIFY(!b.form.Searching);
        QCOMPARE(b.Box("EditFind")->text(), QStringLiteral("4"));
        QCOMPARE(b.Shown(), QStringLiteral("4"));
        // Saving straight after the failed search shows that the buffer holds record 4 again; a
        // record left over from scanning would overwrite it.
        const TripRecord before = b.Stored(4);
        b.Click("SaveBtn");
        QVERIFY(b.Stored(4) == before);
    }

    void EmptySearchTextFindsNothing() {
        Browser b(NotedTrips(), 2);
        b.Open();
        b.Click("TextBtn");
        // An empty text is contained in any string, so a plain substring test would stop at the
        // first record.
        b.Box("EditFind")->clear();
        b.Click("FindBtn");
        QCOMPARE(b.seam.Texts(), std::vector<std::string>{"Search Text Not Found."});
    }

    void StopBeforeAnyFind() {
        Browser b(NotedTrips(), 3);
        b.Open();
        b.Click("TextBtn");
        b.Click("TextBtn");
        QCOMPARE(b.Box("EditFind")->text(), QStringLiteral("3"));
        QCOMPARE(b.Shown(), QStringLiteral("3"));
        // A second search from here still comes back to record 3, never to record 0.
        b.Click("TextBtn");
        b.Box("EditFind")->setText(QStringLiteral("zebra"));
        b.Click("FindBtn");
        QCOMPARE(b.Box("EditFind")->text(), QStringLiteral("3"));
        QCOMPARE(b.db.RecordBuffer.Distance(), 300.0);
        b.Click("TextBtn");
        b.Click("TextBtn");
        // Paging from 3 wraps to 1, which shows that the position is right as well as the number
        // on display.
        b.Click("NextBtn");
        QCOMPARE(b.Shown(), QStringLiteral("1"));
    }

    void NextDuringSearchMovesFromTheFoundRecord() {
        Browser b(NotedTrips(), 1);
        b.Open();
        b.Click("TextBtn");
        b.Box("EditFind")->setText(QStringLiteral("ferry"));
        b.Click("FindBtn");
        b.Click("FindBtn");
        QCOMPARE(b.Shown(), QStringLiteral("3"));
        // Previous from the found record 3 gives 2. Counted from the starting record 1 it would
        // have wrapped round to 5.
        b.Click("PrevBtn");
        QVERIFY(!b.form.Searching);
        QCOMPARE(b.Shown(), QStringLiteral("2"));
        QCOMPARE(BoxColour(b.Box("EditNote2")), White);
    }

    void SearchTextOutlivesTheRun() {
        Browser b(NotedTrips());
        b.Open();
        b.Click("TextBtn");
        b.Box("EditFind")->setText(QStringLiteral("glen"));
        b.Click("CloseBtn");
        // The next run reads the header from the file again.
        b.db.CloseDatabase();
        // Blanks the copy in memory, so glen can come back only from the file.
        b.db.Header = HeaderRecord();
        b.db.OpenDatabase();
        QCOMPARE(b.db.Header.SearchText(), std::string("glen"));
        b.Open();
        b.Click("TextBtn");
        QCOMPARE(b.Box("EditFind")->text(), QStringLiteral("glen"));
    }

    void ClipCopiesTheReport() {
        Browser b({Trip(100, 20, 25)});
        b.seam.today = {2024, 3, 5};
        b.Open();
        // The first line keeps its width whatever the locale calls the month: "Sept", "сент.".
        b.seam.today = {2024, 9, 5};
        // QLocale's short month name differs with the language, so the report must not depend on
        // the default locale for its Sep.
        for (QLocale::Language language : {QLocale::English, QLocale::Russian}) {
            QLocale::setDefault(
                QLocale(language, language == QLocale::English ? QLocale::UnitedKingdom : QLocale::Russia));
            b.Click("ClipBtn");
            QCOMPARE(QString::fromStdString(b.seam.clipboard.back()).section(QStringLiteral("\r\n"), 0, 0),
                     QStringLiteral("Mazda Bongo        05 Sep 2024"));
        }
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        b.seam.today = {2024, 3, 5};
        // Drops the two reports made in the loop, so that exactly one text and one message are
        // left to compare.
        b.seam.Clear();
        b.Click("ClipBtn");
        QCOMPARE(b.seam.clipboard, std::vector<std::string>{GoldenText("browse/report_100miles.txt")});
        QCOMPARE(b.seam.messages,
                 (std::vector<ScriptedSeam::Message>{{"info", "Data copied to clipboard.", 0}}));
    }
};

MILEBOOK_WINDOW_TEST_MAIN(TestDataunit)
#include "test_dataunit.moc"
