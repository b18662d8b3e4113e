/*
 * Drives the backup window as a user would, by clicking its buttons, and checks the messages, the
 * count panels and the log on disk. A scripted seam stands in for the user: a test queues file
 * names, answers and dialog handlers first, then clicks, and afterwards reads what the seam
 * recorded. The queues are used up in the order the window asks, so a missing or extra entry
 * shifts the later ones. Single-log tests share one fixture with four trips; the imports of
 * several vehicles build an empty log and a garage in a separate folder.
 */
#include "maint/backups.h"

#include "maintfixture.h"
#include "support/scripteduiseam.h"
#include "support/windowtest.h"

#include "garage/vehicleswindow.h"
#include "maint/datedcopies.h"
#include "maint/importcolumns.h"
#include "store/oddprocs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

using Message = ScriptedSeam::Message;

namespace {

// Notes what the count panels show when each information message appears.
class PanelWatchingSeam : public ScriptedUiSeam {
public:
    // Null until a fixture sets it, so messages shown while the database is being opened note no
    // panels and never reach Panel.
    QWidget* window = nullptr;
    // One entry for each information message, such as "4 0 0" for Panel3, Panel4 and Panel5.
    // Questions and errors add nothing here, so indexes do not match those of the seam's messages.
    std::vector<QString> panelsAtMessage;

    // The base records the message first, then the panels are read at that moment. This shows that
    // the window fills its counts before it tells the user the work is done, which a look at the
    // panels afterwards could not prove.
    void ShowInfo(const std::string& text, int code) override {
        ScriptedUiSeam::ShowInfo(text, code);
        if (window != nullptr) {
            panelsAtMessage.push_back(Panel("Panel3") + " " + Panel("Panel4") + " " + Panel("Panel5"));
        }
    }
    // Needs window to be set and the label to exist, because neither pointer is checked.
    QString Panel(const char* name) const { return window->findChild<QLabel*>(name)->text(); }
};

// The members depend on their order: db takes the path of folder and a reference to seam, and form
// takes both db and seam. They are destroyed in reverse, so the form goes before the database it
// works on.
struct BackupFixture {
    MaintFolder folder;
    PanelWatchingSeam seam;
    Database db{folder.dir.path().toStdString(), seam};
    TBackupForm form{db, seam};

    // The default log has records r1 to r4 on days 5, 1, 5 and 2, with r2 marked as deleted. It is
    // out of order, has two equal days and one deleted record, so a rebuild has something to sort,
    // a tie to keep and a record to drop.
    explicit BackupFixture(const std::vector<TripRecord>& trips = MaintFolder::Trips({5, 1, 5, 2}, {2}),
                           HeaderRecord header = HeaderRecord::Defaults()) {
        // The file must be on disk before OpenDatabase, and the database open before the form is
        // shown, because showing the form fills its panels.
        folder.Write("Milebook.dbf", trips, header);
        db.OpenDatabase();
        seam.window = &form;
        form.show();
        QApplication::processEvents();
    }
    // Runs before the members are destroyed, so the database is closed while its folder still
    // exists.
    ~BackupFixture() { db.CloseDatabase(); }

    QString Panel(const char* name) { return seam.Panel(name); }
    // The restore's list answered: the row whose file starts with `file` chosen and Restore pressed; its rows
    // (date, records, made by, file) noted in `rows`.
    void ChooseCopy(const QString& file, QStringList* rows = nullptr) {
        // Queued before the click, because the click returns only when the dialog has been dealt
        // with. `file` is captured by value as the handler runs after ChooseCopy has returned;
        // `rows` is a plain pointer, so the caller's list must live until the click is over.
        seam.modalHandlers.push_back([file, rows](QDialog& dialog) {
            auto* list = dialog.findChild<QTreeWidget*>("CopyList");
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                // Columns 1 to 3 are noted and column 0 is left out, so the expected rows hold no
                // date text of their own.
                if (rows != nullptr) {
                    *rows << item->text(1) + " | " + item->text(2) + " | " + item->text(3);
                }
                // Compared by its start, because the row of a file that cannot be restored has the
                // reason added after the name. If several rows match, the last one is chosen.
                if (item->text(3).startsWith(file)) {
                    list->setCurrentItem(item);
                }
            }
            QTest::mouseClick(dialog.findChild<QPushButton*>("RestoreBtn"), Qt::LeftButton);
        });
    }
    // The questions, dialogs and messages that follow a click are handled inside this call, so a
    // test can check the results on the next line.
    void Click(const char* name) { QTest::mouseClick(form.findChild<QPushButton*>(name), Qt::LeftButton); }
    QCheckBox* CheckDeleted() { return form.findChild<QCheckBox*>("CheckDeleted"); }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own fixture in its own folder, so no test relies on
// what an earlier one stored.
class TestBackups : public QObject {
    Q_OBJECT
private slots:
    void ShowFillsThePanels();
    void MemoTextLineByLine();
    void BackupShowsCountAndDate();
    void AnsweringNoChangesNothing_data();
    void AnsweringNoChangesNothing();
    void RestoreSaysAMissingBackupBeforeAsking();
    void RestoreOffersEachCopyThenAsks();
    void ImportIsUndoneWithTheCopyItNames();
    void RebuildQuestions_data();
    void RebuildQuestions();
    void CountsStayUntilShownAgain();
    void ImportButtonCoversNoControl();
    void ImportAsksWithTheSummaryThenWrites();
    void ImportWithRowErrorsOnlyReports();
    void RefusedImportChangesAColumnAndShowsTheFiguresAgain();
    void AppExportsInTheirLanguagesOnAGermanDesktop_data();
    void AppExportsInTheirLanguagesOnAGermanDesktop();
    void ImportAsksWhichGallons();
    void ImportAsksWhichVehicle();
    void ImportColumnDialogNamesTheColumns();
    void ImportAsksForUnitsWithTheirFigures();
    void UnitFiguresWhileThePriceIsOpen();
    void AllVehiclesAsksWhatOneVehicleAsks();
    void AllVehiclesRefusedChangesAColumn();
    void SummaryChangesAColumnAndShowsTheFiguresAgain();
    void OpenMeaningsAreAsked_data();
    void OpenMeaningsAreAsked();
};

// Checks what showing the form puts on it, starting from a ticked box so that the reset can be
// seen.
void TestBackups::ShowFillsThePanels() {
    HeaderRecord header = HeaderRecord::Defaults();
    // The name is stored as single bytes, where 0xA3 is the pound sign in Windows-1252. The panel
    // must show it as the Unicode character, which the check of Panel2 proves.
    header.SetVehicleName("Bongo \xA3");
    BackupFixture t(MaintFolder::Trips({1}), header);
    t.CheckDeleted()->setChecked(true);
    // The box is ticked while the form is visible, then the form is hidden and shown again. The
    // later check that it is unticked therefore proves that showing clears it, not just that it
    // starts out clear.
    t.form.hide();
    t.form.show();

    QCOMPARE(t.form.windowTitle(), QStringLiteral("Database Rebuild and Backup"));
    QCOMPARE(t.form.size(), QSize(632, 426));
    QCOMPARE(t.Panel("Panel1"), t.folder.dir.path() + "/Milebook.dbf");
    QCOMPARE(t.Panel("Panel2"), QStringLiteral("Bongo £"));
    for (const char* panel : {"Panel3", "Panel4", "Panel5"}) {
        QCOMPARE(t.Panel(panel), QStringLiteral("0"));
    }
    // A header with its default values holds no backup date, and the panel says so in words
    // instead of showing an odd date.
    QCOMPARE(t.Panel("Panel6"), QStringLiteral("Not Valid"));
    QVERIFY(!t.CheckDeleted()->isChecked());
    QCOMPARE(t.form.focusWidget(), t.form.findChild<QPushButton*>("CloseBtn"));
    QCOMPARE(t.form.findChild<QLabel*>("Panel6")->toolTip(), QStringLiteral("Date last backed up."));
}

// Compares the text line by line with its leading spaces, since the headings are centred with
// spaces alone. GARBAGE has 37 of them and the other headings 38.
void TestBackups::MemoTextLineByLine() {
    BackupFixture t;
    const QStringList lines = t.form.findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n');
    const QString s38(38, ' ');
    QCOMPARE(lines, (QStringList{
                        s38 + "BACKUP", "   Creates a  Milebook.Bak  file in the Database folder.", "",
                        s38 + "RESTORE", "     Restores  Milebook.Bak  if the  Backup  file exists.", "",
                        s38 + "REBUILD", "  Sorts Database Entry dates into Chronological  order.", "",
                        QString(37, ' ') + "GARBAGE", "   Rebuild  also deletes all records which are marked",
                        "  for deletion  provided  the Box below is  Selected."}));
}

void TestBackups::BackupShowsCountAndDate() {
    BackupFixture t;
    // No answer is queued here. The scripted seam then lets a Yes or No question through as Yes,
    // and several later tests rely on this too.
    t.Click("BackupBtn");
    QCOMPARE(t.seam.messages,
             (std::vector<Message>{{"ask", "Backup Database ?.", 0}, {"info", "Backup File Created.", 0}}));
    // One entry only, from the information message. Panel3 already shows the 4 records at that
    // point, while Panel4 and Panel5 stay at 0 because a backup changes no record.
    QCOMPARE(t.seam.panelsAtMessage, std::vector<QString>{"4 0 0"});
    QCOMPARE(t.Panel("Panel6"), QStringLiteral("05 Mar 2024"));
    QVERIFY(t.folder.Exists("Milebook.Bak"));
}

// Each row names a button and the first question it asks; the test answers that question with No.
void TestBackups::AnsweringNoChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::newRow("backup") << "BackupBtn"
                            << "Backup Database ?.";
    QTest::newRow("restore") << "RestoreBtn"
                             << "Restore Database Backup ?.";
    QTest::newRow("rebuild") << "BuildBtn"
                             << "Rebuild Database ?.";
}

void TestBackups::AnsweringNoChangesNothing() {
    QFETCH(QString, button);
    QFETCH(QString, question);
    BackupFixture t;
    // The backup holds one trip and the log four, so a copy made in either direction despite the
    // No would change the bytes compared below.
    t.folder.Write("Milebook.Bak", MaintFolder::Trips({9}));
    const std::string database = ReadFileBytes(t.folder.Path("Milebook.dbf"));
    const std::string backup = ReadFileBytes(t.folder.Path("Milebook.Bak"));
    t.seam.answers = {"No"};
    // Restore shows its list of copies before it asks, so the dialog needs a handler. The other
    // two buttons open no dialog and must not leave a handler waiting.
    if (button == "RestoreBtn") {
        t.ChooseCopy("Milebook.Bak");
    }
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // for the whole click.
    t.Click(button.toLatin1().constData());
    QCOMPARE(t.seam.messages, (std::vector<Message>{{"ask", question.toStdString(), 0}}));
    QCOMPARE(ReadFileBytes(t.folder.Path("Milebook.dbf")), database);
    QCOMPARE(ReadFileBytes(t.folder.Path("Milebook.Bak")), backup);
    // No working file may be left behind either when the user says No.
    QVERIFY(!t.folder.Exists("Milebook.Sav"));
}

// With neither Milebook.Bak nor a dated copy in the folder there is nothing to list, so the window
// gives the message alone, with no list and no question.
void TestBackups::RestoreSaysAMissingBackupBeforeAsking() {
    BackupFixture t;
    t.Click("RestoreBtn");
    QCOMPARE(t.seam.messages, (std::vector<Message>{{"info", "Backup File does not Exist.", 0}}));
    QVERIFY(t.seam.modalWindows.isEmpty());
}

// Milebook.Bak first, then the dated copies newest first, each with its trip records and what made it;
// Cancel asks nothing, and the copy chosen goes through the restore's questions.
void TestBackups::RestoreOffersEachCopyThenAsks() {
    BackupFixture t;
    // Gives the log four records, Milebook.Bak two and the dated copy one, so each row and the
    // restored log can be told apart by their counts.
    t.folder.Write("Milebook.Bak", MaintFolder::Trips({9, 8}));
    QVERIFY(QDir().mkpath(QString::fromStdString(t.folder.Path("Backups"))));
    t.folder.Write("Backups/Milebook-20240301-120000.dbf", MaintFolder::Trips({7}));
    // These 14 bytes are too short for a header record, which is the reason the list gives for
    // this file further down.
    WriteFileBytes(t.folder.Path("Backups/Milebook-20240201-120000.dbf"), "not a database");
    t.Click("BackupBtn"); // a copy of today's four records, made by the backup
    const QStringList made =
        QDir(QString::fromStdString(t.folder.Path("Backups"))).entryList({"Milebook-2*.dbf"}, QDir::Files);
    // Two files were written by the test and the third was made by the backup just clicked.
    QCOMPARE(made.size(), 3);
    // The names carry year, month, day and time in that order, so sorting by name also sorts by
    // age and the last one is the newest.
    const QString newest = "Backups/" + made.back();
    // The backup has just overwritten Milebook.Bak with the four records, so the two-record file
    // is written again to keep its count different from that of the new copy.
    t.folder.Write("Milebook.Bak", MaintFolder::Trips({9, 8}));
    // Read after the backup, so that whatever the backup itself writes into the log is already
    // part of the bytes compared.
    const std::string database = ReadFileBytes(t.folder.Path("Milebook.dbf"));
    t.seam.Clear();

    t.seam.modalHandlers.push_back([](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
    });
    t.Click("RestoreBtn");
    QVERIFY(t.seam.messages.empty());
    QCOMPARE(ReadFileBytes(t.folder.Path("Milebook.dbf")), database);

    // A file that is no database is listed with the reason, and refused as the restore refuses it.
    t.ChooseCopy("Backups/Milebook-20240201-120000.dbf");
    t.Click("RestoreBtn");
    // The first message is the restore's question, taken as Yes; the second is the refusal. The
    // file is checked before the log is touched, as the unchanged bytes show.
    QCOMPARE(t.seam.messages.size(), size_t{2});
    QCOMPARE(t.seam.messages[1].kind, std::string("error"));
    QVERIFY2(t.seam.messages[1].text.find("it is no Milebook database") != std::string::npos,
             t.seam.messages[1].text.c_str());
    QCOMPARE(ReadFileBytes(t.folder.Path("Milebook.dbf")), database);
    t.seam.Clear();

    QStringList rows;
    t.ChooseCopy("Backups/Milebook-20240301-120000.dbf", &rows);
    t.Click("RestoreBtn");
    // What made a copy is kept where the file system keeps user attributes.
    const bool noted = KeepsUserAttributes(t.folder.dir.path().toStdString());
    // The two files written by the test carry no note of what made them. The new copy has one only
    // where the file system can keep it, so its expected text depends on `noted`. The unreadable
    // file counts 0 records.
    QCOMPARE(rows, (QStringList{"2 | Backup | Milebook.Bak",
                                (noted ? "4 | Backup | " : "4 | Not noted | ") + newest,
                                "1 | Not noted | Backups/Milebook-20240301-120000.dbf",
                                "0 | Not noted | Backups/Milebook-20240201-120000.dbf (cannot be restored: "
                                "file: 14 bytes, less than one header record)"}));
    // Before the last question, a note of what replaces what (its wording: test_datedcopies).
    QCOMPARE(t.seam.messages.size(), size_t{4});
    QCOMPARE(t.seam.messages[1].kind, std::string("notice"));
    t.seam.messages.erase(t.seam.messages.begin() + 1);
    QCOMPARE(t.seam.Texts(),
             (std::vector<std::string>{"Restore Database Backup ?.", "Are you SURE you want to Restore ?.",
                                       "Backup File Restored."}));
    // Panel3 holds the 4 records before the restore and Panel4 the 1 after it. The last entry is
    // taken because the earlier backup's entry is still in the vector.
    QCOMPARE(t.seam.panelsAtMessage.back(), QStringLiteral("4 1 0"));
    QCOMPARE(t.folder.Notes("Milebook.dbf"), NoteList({"r1"}));
}

// The import's summary names the dated copy of the log as it was; restoring that copy undoes the import.
void TestBackups::ImportIsUndoneWithTheCopyItNames() {
    BackupFixture t;
    const std::string csv = t.folder.Path("log.csv");
    // The dates are written year first and the headers name miles and litres, so no question comes
    // before the summary and the first message is the summary itself.
    WriteFileBytes(csv, "Date,Miles,Litres,Cost\n2024-04-01,300,40,60\n2024-04-02,310,41,62\n");
    const std::vector<std::string> before = t.folder.Notes("Milebook.dbf");
    t.seam.openNames = {csv};
    t.Click("ImportBtn");
    QCOMPARE(t.db.LastRecordNumber(), 6);
    const std::string summary = t.seam.messages.at(0).text;
    const std::string undo = "To undo this import later: Restore, and choose Backups/";
    const size_t at = summary.find(undo);
    QVERIFY2(at != std::string::npos, summary.c_str());
    // The search text ends with the 8 characters of "Backups/", so stepping back 8 starts the
    // copy's path there. The name takes 28 more: "Milebook-" is 9, the date 8, the dash 1, the
    // time 6 and ".dbf" 4.
    const std::string copy = summary.substr(at + undo.size() - 8, 8 + 28);
    QVERIFY2(t.folder.Exists(copy), copy.c_str());
    // The copy must hold the log as it was before the import, so it has to be taken before the two
    // new records are written.
    QCOMPARE(t.folder.Notes(copy), before);

    t.seam.Clear();
    QStringList rows;
    t.ChooseCopy(QString::fromStdString(copy), &rows);
    t.Click("RestoreBtn");
    const bool noted = KeepsUserAttributes(t.folder.dir.path().toStdString());
    // The import made no Milebook.Bak, so the dated copy is the first row. It counts 4 records,
    // not the 6 now in the log.
    QCOMPARE(rows.front(), (noted ? "4 | Import | " : "4 | Not noted | ") + QString::fromStdString(copy));
    QCOMPARE(t.seam.Texts().back(), std::string("Backup File Restored."));
    QCOMPARE(t.folder.Notes("Milebook.dbf"), before);
    QCOMPARE(t.db.LastRecordNumber(), 4);
}

// Each row gives the state of the box, the queued answers, the questions expected, the box
// afterwards, the panels and the final order of the notes.
void TestBackups::RebuildQuestions_data() {
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<std::vector<std::string>>("questions");
    QTest::addColumn<bool>("checkedAfter");
    QTest::addColumn<QString>("panels");
    QTest::addColumn<std::vector<std::string>>("order");

    const std::vector<std::string> one{"Rebuild Database ?."};
    const std::vector<std::string> two{"Rebuild Database ?.", "Do you want to delete records ?."};
    // Days 5, 1, 5, 2 sort to r2, r4, r1, r3: r1 and r3 share day 5 and keep their order. Panel5
    // counts the one deleted record even when it is kept, hence "4 4 1".
    QTest::newRow("box unchecked: only sorts")
        << false << QStringList{} << one << false << "4 4 1" << NoteList({"r2", "r4", "r1", "r3"});
    // No to the second question does not stop the rebuild. It keeps the deleted record, unticks
    // the box and sorts as if the box had never been ticked.
    QTest::newRow("box checked, then No: only sorts")
        << true << QStringList{"Yes", "No"} << two << false << "4 4 1" << NoteList({"r2", "r4", "r1", "r3"});
    // Now r2 is dropped, so 3 of the 4 records remain and the box stays ticked.
    QTest::newRow("box checked, then Yes: garbage dropped")
        << true << QStringList{"Yes", "Yes"} << two << true << "4 3 1" << NoteList({"r4", "r1", "r3"});
}

void TestBackups::RebuildQuestions() {
    QFETCH(bool, checked);
    QFETCH(QStringList, answers);
    QFETCH(std::vector<std::string>, questions);
    QFETCH(bool, checkedAfter);
    QFETCH(QString, panels);
    QFETCH(std::vector<std::string>, order);
    BackupFixture t;
    if (checked) {
        // A check box reacts only to a click on its box or label, and the middle of a wide widget
        // may lie beyond both. Eight pixels from the left, at half height, hits the box itself.
        QTest::mouseClick(t.CheckDeleted(), Qt::LeftButton, {}, QPoint(8, t.CheckDeleted()->height() / 2));
        QVERIFY(t.CheckDeleted()->isChecked());
    }
    for (const QString& answer : answers) {
        t.seam.answers.push_back(answer.toStdString());
    }
    t.Click("BuildBtn");

    // The closing message follows the questions in each row, so it is added here instead of being
    // repeated in the table.
    questions.push_back("Database Rebuild Complete.");
    QCOMPARE(t.seam.Texts(), questions);
    QCOMPARE(t.CheckDeleted()->isChecked(), checkedAfter);
    QCOMPARE(t.seam.panelsAtMessage, std::vector<QString>{panels});
    QCOMPARE(t.folder.Notes("Milebook.dbf"), order);
    // The old position may point at another record once the log is sorted, so the rebuild goes
    // back to the first.
    QCOMPARE(t.db.Header.CurrentRecord(), 1);
}

// Closing the window with Escape only hides it and leaves the counts alone; it is the next showing
// that sets them to zero.
void TestBackups::CountsStayUntilShownAgain() {
    BackupFixture t;
    t.Click("BuildBtn");
    QCOMPARE(t.Panel("Panel3"), QStringLiteral("4"));
    QTest::keyClick(&t.form, Qt::Key_Escape);
    QVERIFY(!t.form.isVisible());
    QCOMPARE(t.Panel("Panel3"), QStringLiteral("4"));
    t.form.show();
    QCOMPARE(t.Panel("Panel3"), QStringLiteral("0"));
}

void TestBackups::ImportButtonCoversNoControl() {
    BackupFixture t;
    QPushButton* import = t.form.findChild<QPushButton*>("ImportBtn");
    QVERIFY(import != nullptr);
    QCOMPARE(import->text(), QStringLiteral("&Import"));
    QVERIFY(t.form.rect().contains(import->geometry()));
    // Only direct children are compared, because their geometry uses the same coordinates as the
    // button's. Hidden ones are skipped, as they cover nothing; this works because the fixture has
    // shown the form.
    for (QWidget* other : t.form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != import && other->isVisible()) {
            QVERIFY2(!other->geometry().intersects(import->geometry()), qPrintable(other->objectName()));
        }
    }
    QCOMPARE(import->palette().color(QPalette::Button),
             t.form.findChild<QPushButton*>("BuildBtn")->palette().color(QPalette::Button));
}

void TestBackups::ImportAsksWithTheSummaryThenWrites() {
    BackupFixture t;
    const std::string csv = t.folder.Path("log.csv");
    WriteFileBytes(csv, "Date,Miles,Litres,Cost,Pump\n01/04/2024,300,40,60,3\n02/04/2024,310,41,62,4\n");
    const std::string before = ReadFileBytes(t.folder.Path("Milebook.dbf"));

    // Cancelling the file dialog, then cancelling the question of the date order, then answering No,
    // change nothing. (The file's dates read two ways.)
    t.seam.openNames = {"", csv, csv};
    t.seam.answers = {"", "Day first", "No"};
    t.Click("ImportBtn");
    t.Click("ImportBtn");
    t.Click("ImportBtn");
    QCOMPARE(t.seam.openRequests.size(), size_t(3));
    QCOMPARE(t.seam.openRequests[0].filters.front().second, std::string("*.csv"));
    // Nothing from the first click, the date question from the second, and the date question and
    // the summary from the third. This makes index 2 the summary.
    QCOMPARE(t.seam.messages.size(), size_t(3));
    QCOMPARE(t.seam.messages[0].kind, std::string("choice"));
    // Only the orders its column allows, and no word of the command line.
    QVERIFY2(t.seam.messages[0].text.ends_with("\nDay first|Month first"), t.seam.messages[0].text.c_str());
    QVERIFY2(t.seam.messages[0].text.find("--") == std::string::npos, t.seam.messages[0].text.c_str());
    const std::string question = t.seam.messages[2].text;
    // 01/04/2024 read day first is 1 April, not 4 January, so the dates below also prove that the
    // answer was used. The totals are 300 + 310 miles and 60 + 62 in cost.
    QVERIFY2(question.starts_with("Import 2 records from " + csv + " ?\nRows to add: 2\n"), question.c_str());
    for (const char* line :
         {"Duplicates skipped: 0", "First date: 01 Apr 2024", "Last date: 02 Apr 2024", "Total miles: 610.00",
          "Total cost: 122.00", "Errors: 0", "Columns ignored: Pump"}) {
        QVERIFY2(question.find(line) != std::string::npos, line);
    }
    QCOMPARE(ReadFileBytes(t.folder.Path("Milebook.dbf")), before);

    t.seam.Clear();
    t.seam.openNames = {csv};
    // Only the date question has an answer; the summary that follows finds the queue empty and is
    // taken as Yes.
    t.seam.answers = {"Day first"};
    t.Click("ImportBtn");
    QCOMPARE(t.seam.Texts().back(), std::string("2 Records Imported."));
    QCOMPARE(t.db.LastRecordNumber(), 6);
    // Panel3 keeps the count before the import and Panel4 the count after it, 4 and then 4 + 2.
    QCOMPARE(t.Panel("Panel3"), QStringLiteral("4"));
    QCOMPARE(t.Panel("Panel4"), QStringLiteral("6"));
}

// An import is all or nothing: the faulty rows are listed together in one message, each with its
// line in the file, and no row is stored. No question is asked, since there is nothing to agree
// to.
void TestBackups::ImportWithRowErrorsOnlyReports() {
    BackupFixture t;
    const std::string before = ReadFileBytes(t.folder.Path("Milebook.dbf"));
    t.seam.openNames = {std::string(MILEBOOK_TEST_DATA_DIR) + "/import/three_bad.csv"};
    t.Click("ImportBtn");
    QCOMPARE(t.seam.messages.size(), size_t(1));
    QCOMPARE(t.seam.messages[0].kind, std::string("error"));
    QVERIFY(t.seam.messages[0].text.find(
                "line 3: the date '31/06/2024' does not exist\nline 4: the fuel is zero\n"
                "line 5: the cost 12000.00 is over 9999.99") != std::string::npos);
    QCOMPARE(ReadFileBytes(t.folder.Path("Milebook.dbf")), before);
}

// A column read wrongly fails every row: the refusal's box sends the user to the columns, and the file
// is planned again, its summary asked before anything is stored.
void TestBackups::RefusedImportChangesAColumnAndShowsTheFiguresAgain() {
    BackupFixture t;
    const std::string csv = t.folder.Path("paid.csv");
    // Read as a price per litre, 600 on 40 litres costs 24000.00, over the limit of 9999.99. Read
    // as the total paid, both rows are within it.
    WriteFileBytes(csv, "Date,Miles,Litres,Price\n2024-06-01,300,40,600\n2024-06-15,310,41,620\n");
    const std::string before = ReadFileBytes(t.folder.Path("Milebook.dbf"));
    // One name for each of the two rounds. Going to the columns plans the same file again without
    // asking for its name a second time.
    t.seam.openNames = {csv, csv};
    // "Columns" answers the refusal and "No" the summary that comes after the change, so this
    // round must store nothing.
    t.seam.answers = {"Columns", "No"};
    t.seam.modalHandlers.push_back([](QDialog& dialog) {
        // The boxes are numbered from 1 in the order of the file's columns, so Column4 is Price.
        dialog.findChild<QComboBox*>("Column4")->setCurrentText("Total cost");
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
    });
    t.Click("ImportBtn");
    QCOMPARE(t.seam.modalWindows, QStringList{"TImportColumnsForm"});
    QCOMPARE(t.seam.messages.size(), size_t(2));
    QCOMPARE(t.seam.messages[0].kind, std::string("error"));
    QVERIFY2(t.seam.messages[0].text.starts_with("Nothing has been imported from " + csv + ":\n\n") &&
                 t.seam.messages[0].text.find("line 2: the cost 24000.00 is over 9999.99") !=
                     std::string::npos,
             t.seam.messages[0].text.c_str());
    QCOMPARE(t.seam.messages[1].kind, std::string("ask"));
    // 600 + 620, which shows that the figures were worked out again with the new meaning.
    QVERIFY2(t.seam.messages[1].text.find("Total cost: 1,220.00\n") != std::string::npos,
             t.seam.messages[1].text.c_str());
    QCOMPARE(ReadFileBytes(t.folder.Path("Milebook.dbf")), before);

    // The same again, answered Yes: the figures as the columns were changed.
    t.seam.Clear();
    // The second file name is still waiting, because Clear leaves openNames alone.
    t.seam.answers = {"Columns", "Yes"};
    t.seam.modalHandlers.push_back([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("Column4")->setCurrentText("Total cost");
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
    });
    t.Click("ImportBtn");
    QCOMPARE(t.seam.Texts().back(), std::string("2 Records Imported."));
    t.db.ReadRecord(t.db.LastRecordNumber(), t.db.RecordBuffer);
    QCOMPARE(t.db.RecordBuffer.FuelCost(), 620.0);
}

// The German exports of Spritmonitor (both layouts) and Drivvo's Portuguese one come in through the window
// with no question, their summary in the desktop's German figures.
void TestBackups::AppExportsInTheirLanguagesOnAGermanDesktop_data() {
    QTest::addColumn<QString>("file");
    // The test adds a line break to each part, so a part must run to the end of its line in the
    // summary.
    QTest::addColumn<QString>("lines"); // in the summary, '|' between them
    QTest::addColumn<int>("records");
    QTest::newRow("Spritmonitor")
        << "spritmonitor_de.csv"
        << "Layout: Spritmonitor|Costs in EUR stored as they are|Total cost: 213,68|"
           "Price per litre: 1,710 to 1,720"
        << 3;
    QTest::newRow("Spritmonitor, older")
        << "spritmonitor_de_old.csv"
        << "Encoding: Windows-1252|Total cost: 131,10|Total miles: 869,92" << 2;
    // The two bytes C3 A2 are the letter â in UTF-8, so the summary has to give the file's header
    // back unharmed.
    QTest::newRow("Drivvo, Portuguese")
        << "drivvo_pt.csv"
        << "Layout: Drivvo|Total cost: 579,49|Columns ignored: Dist\xC3\xA2ncia, Posto" << 2;
}

void TestBackups::AppExportsInTheirLanguagesOnAGermanDesktop() {
    QFETCH(QString, file);
    QFETCH(QString, lines);
    QFETCH(int, records);
    // The separators are shared by the whole program, so the current ones are kept to be put back
    // after the click.
    const std::string decimal = DecimalSeparator(), group = GroupSeparator();
    SetRegionalSeparators(",", ".");
    BackupFixture t;
    t.seam.openNames = {std::string(MILEBOOK_TEST_DATA_DIR) + "/import/" + file.toStdString()};
    t.seam.answers = {"Yes"};
    t.Click("ImportBtn");
    // Put back before the first check, because a failing QCOMPARE leaves the function at once and
    // the later tests would then run with German figures.
    SetRegionalSeparators(decimal, group);
    QCOMPARE(t.seam.messages.size(), size_t(2));
    QCOMPARE(t.seam.messages[0].kind, std::string("ask"));
    for (const QString& line : lines.split('|')) {
        QVERIFY2(t.seam.messages[0].text.find(line.toStdString() + "\n") != std::string::npos,
                 t.seam.messages[0].text.c_str());
    }
    QCOMPARE(t.seam.Texts().back(), std::to_string(records) + " Records Imported.");
    QCOMPARE(t.db.LastRecordNumber(), 4 + records);
}

// The gallons are asked as "UK", "US" or Cancel; Cancel imports nothing.
void TestBackups::ImportAsksWhichGallons() {
    BackupFixture t;
    const std::string csv = t.folder.Path("gallons.csv");
    WriteFileBytes(csv, "Date,Miles,Gallons,Cost\n2024-06-01,300,10,40\n");
    const std::string before = ReadFileBytes(t.folder.Path("Milebook.dbf"));
    t.seam.openNames = {csv, csv};
    // The first click cancels at the gallons question. The second answers US, and its summary then
    // passes as Yes.
    t.seam.answers = {"", "US"};
    t.Click("ImportBtn");
    QCOMPARE(ReadFileBytes(t.folder.Path("Milebook.dbf")), before);
    QCOMPARE(t.seam.messages.size(), size_t(1));
    QVERIFY2(t.seam.messages[0].text.ends_with("\nUK|US"), t.seam.messages[0].text.c_str());
    t.Click("ImportBtn");
    QCOMPARE(t.seam.Texts().back(), std::string("1 Records Imported."));
    t.db.ReadRecord(t.db.LastRecordNumber(), t.db.RecordBuffer);
    // Ten US gallons are 37.8541 litres; ten UK gallons would be 45.4609. Comparing text with four
    // decimals avoids a test of exact doubles.
    QCOMPARE(PlainFixed(12, 4, t.db.RecordBuffer.FuelLitres(), "."), std::string("37.8541"));
}

// A file of two vehicles asks which, naming each with its rows.
void TestBackups::ImportAsksWhichVehicle() {
    BackupFixture t;
    t.seam.openNames = {std::string(MILEBOOK_TEST_DATA_DIR) + "/import/fuelly.csv"};
    // Answers the vehicle question only; the summary is taken as Yes. The question counts rows of
    // the file, so its figure of 2 for Vespa need not match the 1 record stored.
    t.seam.answers = {"Vespa"};
    t.Click("ImportBtn");
    QCOMPARE(t.seam.messages[0].kind, std::string("choice"));
    QVERIFY2(t.seam.messages[0].text.find("Civic: 10 rows\nVespa: 2 rows\n") != std::string::npos,
             t.seam.messages[0].text.c_str());
    QVERIFY2(t.seam.messages[0].text.ends_with("\nCivic|Vespa"), t.seam.messages[0].text.c_str());
    QVERIFY(t.seam.messages[1].text.find("Vehicle: Vespa\n") != std::string::npos);
    QCOMPARE(t.seam.Texts().back(), std::string("1 Records Imported."));
}

// Units that no header names are asked, each answer shown with the miles per gallon it would give.
void TestBackups::ImportAsksForUnitsWithTheirFigures() {
    BackupFixture t;
    const std::string csv = t.folder.Path("units.csv");
    // The first row has no fuel and serves as the starting odometer reading. The two rows thus
    // make one record of 10650 - 10000 = 650.
    WriteFileBytes(csv, "Date,Odometer,Fuel,Cost\n2024-06-01,10000,0,0\n2024-06-15,10650,41,61\n");
    t.seam.openNames = {csv};
    t.seam.answers = {"Kilometres", "Litres", "Yes"};
    t.Click("ImportBtn");
    QCOMPARE(t.seam.messages.size(), size_t(4));
    const std::string distance = t.seam.messages[0].text;
    // 650 miles on 41 litres is 72.07 mpg; 650 km on them 44.78.
    QVERIFY2(distance.find(
                 "As miles: 72.07 mpg with the fuel in litres\nAs km: 44.78 mpg with the fuel in litres") !=
                 std::string::npos,
             distance.c_str());
    // The second question already uses the answer to the first: 650 km are 403.9 miles, and on 41
    // UK gallons that is 9.85. The US line also gives miles per UK gallon, so 41 of the smaller
    // gallons come out better, at 11.83.
    QVERIFY2(t.seam.messages[1].text.find(
                 "As litres: 44.78 mpg\nAs UK gallons: 9.85 mpg\nAs US gallons: 11.83 mpg") !=
                 std::string::npos,
             t.seam.messages[1].text.c_str());
    QCOMPARE(t.seam.Texts().back(), std::string("1 Records Imported."));
    t.db.ReadRecord(t.db.LastRecordNumber(), t.db.RecordBuffer);
    // 1 marks a distance in kilometres; it is stored with its unit and not converted to miles.
    QCOMPARE(t.db.RecordBuffer.DistUnit(), uint16_t(1));
}

// The distance question's figures are worked out while what the Price column holds is still to be asked
// (it changes no miles per gallon).
void TestBackups::UnitFiguresWhileThePriceIsOpen() {
    BackupFixture t;
    t.seam.openNames = {std::string(MILEBOOK_TEST_DATA_DIR) + "/import/uk_ppl.csv"};
    // The answers follow the order of the questions: distance, then the Price column, then the
    // summary. With the closing message this makes four messages.
    t.seam.answers = {"Miles", "Total paid", "Yes"};
    t.Click("ImportBtn");
    QCOMPARE(t.seam.messages.size(), size_t(4));
    QVERIFY2(t.seam.messages[0].text.find("As miles: 46.51 mpg\nAs km: 28.90 mpg\n") != std::string::npos,
             t.seam.messages[0].text.c_str());
    QVERIFY2(t.seam.messages[1].text.starts_with("The column \"Price\" may hold the amount paid"),
             t.seam.messages[1].text.c_str());
    QCOMPARE(t.seam.Texts().back(), std::string("4 Records Imported."));
    t.db.ReadRecord(t.db.LastRecordNumber(), t.db.RecordBuffer);
    QCOMPARE(t.db.RecordBuffer.FuelCost(), 60.08);
}

// A file whose columns are not recognised opens the column dialog, prefilled with the guess; what is
// chosen there is read as --column would read it.
void TestBackups::ImportColumnDialogNamesTheColumns() {
    BackupFixture t;
    const std::string csv = t.folder.Path("log.csv");
    // Litres is the one needed column whose header is recognised. The other three have to be
    // chosen in the dialog, and Pump is left alone so that it is reported as ignored.
    WriteFileBytes(csv,
                   "When,Kilometrage,Litres,Paid,Pump\n2024-06-01,500,40,60,3\n2024-06-15,520,41,62,4\n");
    t.seam.openNames = {csv};
    QString reason;
    QString litresGuess;
    QString samples;
    // The texts are copied out inside the handler because the dialog may be gone once the click
    // returns. Column3 is not set, so the import also shows that a guess left as it was is used.
    t.seam.modalHandlers.push_back([&](QDialog& dialog) {
        reason = dialog.findChild<QLabel*>("ReasonLabel")->text();
        litresGuess = dialog.findChild<QComboBox*>("Column3")->currentText();
        samples = dialog.findChild<QLabel*>("Sample2")->text();
        // The file's texts as they are, never read as markup.
        QCOMPARE(dialog.findChild<QLabel*>("Sample2")->textFormat(), Qt::PlainText);
        // A QCOMPARE that fails in here leaves only this handler, so the button below would not be
        // pressed.
        QCOMPARE(dialog.findChild<QLabel*>("ReasonLabel")->textFormat(), Qt::PlainText);
        dialog.findChild<QComboBox*>("Column1")->setCurrentText("Date");
        dialog.findChild<QComboBox*>("Column2")->setCurrentText("Distance in km");
        dialog.findChild<QComboBox*>("Column4")->setCurrentText("Total cost");
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
    });
    t.Click("ImportBtn");
    QCOMPARE(t.seam.modalWindows, QStringList{"TImportColumnsForm"});
    // The reason has to name what is still needed in words that suit a window, so the command
    // line's option must not appear in it.
    QVERIFY2(reason.contains("a date, a distance or odometer and a total cost") &&
                 !reason.contains("--column"),
             qPrintable(reason));
    QCOMPARE(litresGuess, QStringLiteral("Litres"));
    QCOMPARE(samples, QStringLiteral("500 | 520"));
    QVERIFY(t.seam.messages[0].text.find("Layout: columns chosen by you\n") != std::string::npos);
    QVERIFY(t.seam.messages[0].text.find("Columns ignored: Pump\n") != std::string::npos);
    QCOMPARE(t.seam.Texts().back(), std::string("2 Records Imported."));
    t.db.ReadRecord(t.db.LastRecordNumber(), t.db.RecordBuffer);
    QCOMPARE(t.db.RecordBuffer.DistUnit(), uint16_t(1));
    // Kept as 520 in the file's own unit; a conversion would have stored about 323 miles.
    QCOMPARE(t.db.RecordBuffer.Distance(), 520.0);
}

// The backup window over an empty log in a home of its own, its All Vehicles import wired as the
// program wires it, and a CSV file of two vehicles.
struct AllVehiclesRun {
    // Declared first because the paths below are built from it, and so also destroyed last, after
    // the files in it are no longer in use.
    QTemporaryDir home;
    std::string first = home.path().toStdString() + "/Milebook";
    std::string csv = home.path().toStdString() + "/two.csv";
    GarageFile garage{home.path().toStdString() + "/config"};
    PanelWatchingSeam seam;
    Database db{first, seam};
    // Made in the constructor's body and not as a plain member, because the log has to be written
    // and opened first. As the last member it is destroyed before the database and the seam it
    // refers to.
    std::unique_ptr<TBackupForm> window;

    explicit AllVehiclesRun(const std::string& csvText) {
        QDir().mkpath(QString::fromStdString(first));
        // Writes a log with no records, so the counts after an import come from the CSV file
        // alone.
        WriteDatabaseFile(first + "/" + DatabaseFileName, {});
        WriteFileBytes(csv, csvText);
        db.OpenDatabase();
        window = std::make_unique<TBackupForm>(db, seam);
        TBackupForm& form = *window;
        // The function keeps `this`, so the object must stay where it is for as long as the window
        // can call it. The window passes in the way to ask questions and to change columns; the
        // garage, the log and its folder come from here.
        form.SetAllVehiclesImport([this](const std::string& path, const ImportOptions& options,
                                         const ImportQuestionAsker& ask, const ImportColumnsChanger& change) {
            // Lives until the function returns, so one hold covers the whole import, including the
            // questions asked during it.
            const Database::LockHold hold(db);
            ImportAllVehicles(
                garage, db, first, seam, path, options,
                [](const std::string&) { return std::optional<double>(50); }, ask, change);
        });
        seam.window = &form;
        form.show();
    }
};

// All Vehicles asks the questions a single vehicle asks, each once for the whole file, and imports every
// vehicle with the answers; Cancel at a question imports nothing.
void TestBackups::AllVehiclesAsksWhatOneVehicleAsks() {
    // Each of the three dates can be read two ways and the gallons are not named, so two questions
    // are open besides the choice of vehicle.
    AllVehiclesRun run("Date,Vehicle,Miles,Gallons,Cost\n03/04/2024,Civic,300,10,40\n"
                       "05/04/2024,Vespa,90,1,4\n07/04/2024,Civic,310,10,41\n");
    const std::string& first = run.first;
    const std::string& csv = run.csv;
    GarageFile& garage = run.garage;
    PanelWatchingSeam& seam = run.seam;
    Database& db = run.db;
    TBackupForm& form = *run.window;
    // Collects the first line of each choice question, which is enough to tell the questions apart
    // and to count them.
    auto choices = [&seam] {
        std::vector<std::string> asked;
        for (const Message& m : seam.messages) {
            if (m.kind == "choice") {
                asked.push_back(m.text.substr(0, m.text.find('\n')));
            }
        }
        return asked;
    };

    seam.openNames = {csv, csv};
    // The empty third answer cancels at the gallons question, after the vehicle and date questions
    // have been answered.
    seam.answers = {"All Vehicles", "Day first", ""};
    QTest::mouseClick(form.findChild<QPushButton*>("ImportBtn"), Qt::LeftButton);
    QCOMPARE(choices().size(), size_t(3));
    // The garage still lists no vehicle, so the cancel came before anything was added, and it is
    // not reported as an error.
    QVERIFY(!garage.Load().garage.vehicles.size());
    QVERIFY(std::none_of(seam.messages.begin(), seam.messages.end(),
                         [](const Message& m) { return m.kind == "error"; }));

    seam.Clear();
    // The summary sends the user to the columns once: the Cost column read as a price per gallon.
    seam.answers = {"All Vehicles", "Day first", "UK", "Columns", "Yes"};
    seam.modalHandlers.push_back([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("Column5")->setCurrentText("Price per litre or gallon");
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(form.findChild<QPushButton*>("ImportBtn"), Qt::LeftButton);
    QCOMPARE(seam.modalWindows, QStringList{"TImportColumnsForm"});
    const std::vector<std::string> asked = choices();
    // Still three questions although the file is planned twice: the answers on vehicle, dates and
    // gallons are kept when a column changes.
    QCOMPARE(asked.size(), size_t(3));
    std::vector<std::string> summaries;
    for (const Message& m : seam.messages) {
        if (m.kind == "ask") {
            summaries.push_back(m.text);
        }
    }
    QCOMPARE(summaries.size(), size_t(2));
    // The figures looked for are Civic's: 40 + 41 as amounts paid, then 40 x 10 + 41 x 10 = 810
    // once the column is a price per gallon.
    QVERIFY2(summaries[0].find("Total cost: 81.00\n") != std::string::npos, summaries[0].c_str());
    QVERIFY2(summaries[1].find("Total cost: 810.00\n") != std::string::npos, summaries[1].c_str());
    QVERIFY2(asked[1].starts_with("The dates of this file can be read more than one way"), asked[1].c_str());
    QCOMPARE(asked[2], std::string("The fuel of this file is in gallons. Which gallons are they?"));
    QCOMPARE(seam.Texts().back(), std::string("3 Records Imported."));
    QCOMPARE(garage.Load().garage.vehicles.size(), size_t(2));
    QCOMPARE(db.LastRecordNumber(), 2); // the log in use took the first vehicle, Civic
    db.ReadRecord(1, db.RecordBuffer);
    // Ten UK gallons in litres. The cost below is 40 a gallon times 10, and the date 03/04 read
    // day first is 3 April, so this one record checks all three choices.
    QCOMPARE(PlainFixed(12, 4, db.RecordBuffer.FuelLitres(), "."), std::string("45.4609"));
    QCOMPARE(db.RecordBuffer.FuelCost(), 400.0);
    QCOMPARE(db.RecordBuffer.EntryDate(), PackDate(2024, 4, 3));
    // The log written over keeps a dated copy of itself as it was, made by the import.
    const std::vector<BackupFile> copies = ListBackupFiles(db);
    QCOMPARE(copies.size(), size_t(1));
    QCOMPARE(copies[0].madeBy, std::string(KeepsUserAttributes(first) ? "import" : ""));
    // The copy was made from the log before the import, which was empty.
    QCOMPARE(copies[0].records, 0LL);
    // The summary named that copy, for the log written over; the new vehicle's folder had none.
    const std::string undo =
        "To undo this import later: Restore in this vehicle's backup window, and choose ";
    QVERIFY2(summaries[1].find(undo + copies[0].name + " (the log as it is now)") != std::string::npos,
             summaries[1].c_str());
    // First and last position are the same, so the sentence occurs exactly once in the summary.
    QCOMPARE(summaries[1].find(undo), summaries[1].rfind(undo));
    // This struct has no destructor that closes the log, so the test does it before the members
    // are destroyed.
    db.CloseDatabase();
}

// All Vehicles refused for rows that fail: its box sends the user to the columns, and the whole file is
// planned again.
void TestBackups::AllVehiclesRefusedChangesAColumn() {
    // Taken as a price per litre, Civic's first row costs 600 x 40 = 24000.00, so the import of
    // both vehicles is refused, not only that of Civic.
    AllVehiclesRun run("Date,Vehicle,Miles,Litres,Price\n2024-04-03,Civic,300,40,600\n"
                       "2024-04-05,Vespa,90,5,80\n2024-04-07,Civic,310,41,620\n");
    const std::string& csv = run.csv;
    PanelWatchingSeam& seam = run.seam;
    Database& db = run.db;
    TBackupForm& form = *run.window;
    seam.openNames = {csv};
    seam.answers = {"All Vehicles", "Columns", "Yes"};
    seam.modalHandlers.push_back([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("Column5")->setCurrentText("Total cost");
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
    });
    QTest::mouseClick(form.findChild<QPushButton*>("ImportBtn"), Qt::LeftButton);
    QCOMPARE(seam.modalWindows, QStringList{"TImportColumnsForm"});
    // Index 0 is the choice of vehicle. The error follows it directly and the new summary comes
    // next, so the vehicle is not asked again.
    QCOMPARE(seam.messages.at(1).kind, std::string("error"));
    QVERIFY2(seam.messages[1].text.find("line 2: the cost 24000.00 is over 9999.99") != std::string::npos,
             seam.messages[1].text.c_str());
    QCOMPARE(seam.messages.at(2).kind, std::string("ask"));
    QCOMPARE(seam.Texts().back(), std::string("3 Records Imported."));
    db.ReadRecord(db.LastRecordNumber(), db.RecordBuffer);
    // The log in use holds Civic's records, and its last one is that of 7 April with the amount as
    // paid.
    QCOMPARE(db.RecordBuffer.FuelCost(), 620.0);
    db.CloseDatabase();
}

// A total read as a price per litre: the summary sends the user to the columns, shows the figures again
// with the column's new meaning, and only then stores; a dialog cancelled changes no meaning.
void TestBackups::SummaryChangesAColumnAndShowsTheFiguresAgain() {
    BackupFixture t;
    const std::string csv = t.folder.Path("log.csv");
    // As prices per litre these rows cost 60 x 40 = 2400 and 62 x 41 = 2542. Both are under the
    // limit for one record, so the mistake passes as valid and only the summary's figures can
    // reveal it.
    WriteFileBytes(csv, "Date,Miles,Litres,Price\n2024-06-01,300,40,60\n2024-06-15,310,41,62\n");
    const std::string before = ReadFileBytes(t.folder.Path("Milebook.dbf"));
    t.seam.openNames = {csv};
    t.seam.answers = {"Columns", "Columns", "Yes"};
    QString reason;
    // Changes the box and then cancels, so the next handler can check that the change was dropped.
    t.seam.modalHandlers.push_back([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("Column4")->setCurrentText("Total cost");
        QTest::mouseClick(dialog.findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
    });
    t.seam.modalHandlers.push_back([&](QDialog& dialog) {
        reason = dialog.findChild<QLabel*>("ReasonLabel")->text();
        QCOMPARE(dialog.findChild<QComboBox*>("Column4")->currentText(),
                 QStringLiteral("Price per litre or gallon"));
        dialog.findChild<QComboBox*>("Column4")->setCurrentText("Total cost");
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkBtn"), Qt::LeftButton);
    });
    t.Click("ImportBtn");
    QCOMPARE(t.seam.modalWindows, (QStringList{"TImportColumnsForm", "TImportColumnsForm"}));
    QVERIFY2(reason.startsWith("Change what any column holds"), qPrintable(reason));
    const std::vector<std::string> texts = t.seam.Texts();
    QCOMPARE(texts.size(), size_t(4));
    // 2400 + 2542 = 4942. The cancelled dialog leads back to the same summary, so the first two
    // texts must agree.
    for (size_t i : {0, 1}) {
        QVERIFY2(texts[i].find("Total cost: 4,942.00\n") != std::string::npos, texts[i].c_str());
    }
    QVERIFY2(texts[2].find("Total cost: 122.00\n") != std::string::npos, texts[2].c_str());
    // With the amounts read as totals, 60 / 40 gives 1.500 and 62 / 41 gives 1.512 per litre.
    QVERIFY2(texts[2].find("Price per litre: 1.500 to 1.512\n") != std::string::npos, texts[2].c_str());
    QCOMPARE(texts[3], std::string("2 Records Imported."));
    QVERIFY(ReadFileBytes(t.folder.Path("Milebook.dbf")) != before);
    t.db.ReadRecord(t.db.LastRecordNumber(), t.db.RecordBuffer);
    QCOMPARE(t.db.RecordBuffer.FuelCost(), 62.0);
}

// A Price column that reads better as the amount paid, a file without costs and one whose every row is
// partial are asked, each answer shown with what it gives, and stored as answered.
void TestBackups::OpenMeaningsAreAsked_data() {
    // A value starting with '@' names a file of the test data; otherwise it is the text of the
    // file itself.
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("details");
    QTest::addColumn<int>("records");
    QTest::addColumn<double>("lastCost");
    // A trip log whose Price is the amount paid.
    QTest::newRow("price: the amount paid")
        << "@trip_total.csv"
        << "Total paid"
        << "Per litre: a litre at 30.150 to 70.820\nPer gallon: a litre at 6.632 to 15.578 (UK gallons)\n"
           "Total paid: a litre at 1.490 to 1.510\n"
        << 5 << 52.88;
    QTest::newRow("price: per litre after all") << "@trip_total.csv"
                                                << "Per litre"
                                                << "Total paid: a litre at" << 5 << 1864.02;
    // Without a cost column the import is still possible, but only after the user accepts that
    // each record is stored at 0.
    QTest::newRow("no cost column") << "Date,Miles,Litres\n2024-03-02,310,28.40\n2024-03-16,455,41.75\n"
                                    << "Import at Cost 0"
                                    << "stored at cost 0" << 2 << 0.0;
    QTest::newRow("every row partial")
        << "Date,Miles,Litres,Cost,Partial\n2024-03-02,310,28.40,42.32,1\n2024-03-16,455,41.75,62.21,1\n"
        << "All Full"
        << "full-tank mark looks unused" << 2 << 62.21;
}

void TestBackups::OpenMeaningsAreAsked() {
    QFETCH(QString, csv);
    QFETCH(QString, answer);
    QFETCH(QString, details);
    QFETCH(int, records);
    QFETCH(double, lastCost);
    BackupFixture t;
    std::string file = t.folder.Path("in.csv");
    if (csv.startsWith('@')) {
        file = std::string(MILEBOOK_TEST_DATA_DIR) + "/import/" + csv.mid(1).toStdString();
    } else {
        WriteFileBytes(file, csv.toStdString());
    }
    const std::string before = ReadFileBytes(t.folder.Path("Milebook.dbf"));
    // Cancelled, nothing is stored.
    t.seam.openNames = {file, file};
    t.seam.answers = {""};
    t.Click("ImportBtn");
    QCOMPARE(t.seam.messages.size(), size_t(1));
    QCOMPARE(t.seam.messages[0].kind, std::string("choice"));
    QVERIFY2(t.seam.messages[0].text.find(details.toStdString()) != std::string::npos,
             t.seam.messages[0].text.c_str());
    QCOMPARE(ReadFileBytes(t.folder.Path("Milebook.dbf")), before);

    t.seam.Clear();
    // The first answer settles the open meaning and the second accepts the summary.
    t.seam.answers = {answer.toStdString(), "Yes"};
    t.Click("ImportBtn");
    QCOMPARE(t.seam.Texts().back(), std::to_string(records) + " Records Imported.");
    t.db.ReadRecord(t.db.LastRecordNumber(), t.db.RecordBuffer);
    // Both sides are turned into text with two decimals, because a cost worked out from price and
    // litres may differ from the literal in its last bits.
    QCOMPARE(PlainFixed(12, 2, t.db.RecordBuffer.FuelCost(), "."), PlainFixed(12, 2, lastCost, "."));
}

// The class is declared in this source file, so the code that Qt's moc tool generates for it has
// to be included at the end, after the full class; without it the test would not link.
MILEBOOK_WINDOW_TEST_MAIN(TestBackups)
#include "test_backups.moc"
