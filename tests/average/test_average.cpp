/*
 * Tests the averages window through its own controls: a test opens it on a temporary database
 * holding the records of PeriodTrips, types dates, clicks buttons and reads the panels, messages,
 * clipboard texts and files that result. The scripted seam answers for the user, so answers and
 * file names have to be set before the click that asks for them, and what it records piles up
 * until it is cleared. Apply has to come before Clip and CSV File, which refuse to work without
 * it. Reopening resets the display and Clip, while the CSV export keeps the range applied last.
 */
#include "average/average.h"
#include "periodtrips.h"
#include "store/datasets.h"
#include "store/units.h"
#include "support/scripteduiseam.h"
#include "support/testsupport.h"
#include "support/windowtest.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The order here is that of the fields in Results(), whose strings the tests compare whole: in
// 35.27|7.76|12.49 the first is MpgPan and the third KplPan. Moving a name means rewriting those
// strings.
const char* const ResultNames[8] = {"MpgPan",       "MplPan",      "KplPan",   "Cost100MilesPan",
                                    "Cost100KmPan", "MaxMilesPan", "MaxKmPan", "CostLitrePan"};

// Opens the window over a fresh log. The file is written before the database opens it, so a header
// passed in here is in the file from the start. A test that changes db->Header later calls
// Reopen() for the window to take it up.
struct Window {
    explicit Window(HeaderRecord header = HeaderRecord::Defaults()) {
        WriteDatabaseFile(dir.filePath("Milebook.dbf").toStdString(), PeriodTrips(), header);
        db = std::make_unique<Database>(dir.path().toStdString(), seam);
        db->OpenDatabase();
        form = std::make_unique<TAverageForm>(*db, seam);
        Show();
    }
    void Show() {
        form->show();
        QApplication::processEvents();
    }
    void Reopen() {
        form->close();
        QApplication::processEvents();
        Show();
    }
    template <typename T> T* Get(const char* name) const {
        // The search matches the type as well as the name, so asking for a QLabel under a button's
        // name fails too. qFatal ends the program at once and names the missing control, instead
        // of a crash on a null pointer later.
        T* child = form->findChild<T*>(QString::fromLatin1(name));
        if (child == nullptr) {
            qFatal("no control %s", name);
        }
        return child;
    }
    QString Text(const char* name) const { return Get<QLabel>(name)->text(); }
    QLineEdit* Edit(const char* name) const { return Get<QLineEdit>(name); }
    // click() runs the button's handler before it returns, so a test can read the results straight
    // after it.
    void Click(const char* name) const { Get<QPushButton>(name)->click(); }
    std::string PathOf(const char* name) const {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }
    QString Results() const {
        QStringList texts;
        for (const char* name : ResultNames) {
            texts << Text(name);
        }
        return texts.join(QLatin1Char('|'));
    }

    // Destruction runs in the reverse of this order: the window goes before the database, and the
    // database before the seam and the folder.
    QTemporaryDir dir;
    ScriptedUiSeam seam;
    std::unique_ptr<Database> db;
    std::unique_ptr<TAverageForm> form;
};

} // namespace

class TestAverage : public QObject {
    Q_OBJECT
private slots:
    void ShowsItsControlsInPlace();
    void ApplyWithEmptyBoxes();
    void DateBoxesTakeDigitsAndSeparators();
    void BadDatesMoveTheFocus_data();
    void BadDatesMoveTheFocus();
    void FailedApplyChangesNothingButTheMarker_data();
    void FailedApplyChangesNothingButTheMarker();
    void ClipMonthKeepsTheLineWidth_data();
    void ClipMonthKeepsTheLineWidth();
    void ReopeningResetsTheDisplayButKeepsTheExport();
    void RestoringFromMinimizedKeepsTheDisplay();
    void TotalsInKmSwitchesTheLabel();
    void KilometreLogInTheDriversUnits();
    void ClipNeedsAnApply();
    void ClipReports_data();
    void ClipReports();
    void CsvNeedsAnApply();
    void CsvDialogAndCancel();
    void CsvIntoReadOnlyFolder();
    void CsvPathTooLongIsRefused();
};

void TestAverage::ShowsItsControlsInPlace() {
    Window w;
    QCOMPARE(w.form->windowTitle(), QStringLiteral(" Average Fuel Calculator"));
    QCOMPARE(w.form->size(), QSize(632, 426));
    QCOMPARE(w.Text("TankPan"), QStringLiteral("55.00"));
    QCOMPARE(w.Text("RecoPan"), QStringLiteral("0"));
    QCOMPARE(w.Results(), QStringLiteral("0|0|0|0|0|0|0|0"));
    QCOMPARE(w.Text("Panel1"), QString());
    QCOMPARE(w.Text("Label6"), QStringLiteral("Total Miles"));
    QCOMPARE(w.Get<QLabel>("Label6")->x(), 40);
    QCOMPARE(w.form->focusWidget(), w.Get<QPushButton>("CloseBtn"));
    QCOMPARE(w.Edit("Edit1")->maxLength(), 11); // a date typed whole, 03/11/2026, and a key more
    QCOMPARE(w.Edit("Edit1")->placeholderText(), QStringLiteral("DD/MM/YYYY"));
    QCOMPARE(w.Edit("Edit1")->toolTip(), QStringLiteral("Leave BLANK to Include First Date"));
    QCOMPARE(w.Get<QLabel>("MpgPan")->toolTip(), QStringLiteral("Miles per Gallon - UK"));
    QCOMPARE(w.Get<QLabel>("MpgPan")->cursor().shape(), Qt::WhatsThisCursor);
    const QStringList buttons = {"CloseBtn", "ApplyBtn", "MakeBtn", "ClipBtn", "HelpBtn"};
    const QStringList captions = {"&Close", "&Apply", "CSV &File", "C&lip", "&Help"};
    const QList<int> xs = {16, 112, 268, 418, 516};
    for (int i = 0; i < buttons.size(); ++i) {
        auto* button = w.Get<QPushButton>(buttons[i].toLatin1().constData());
        QCOMPARE(button->text(), captions[i]);
        QCOMPARE(button->geometry(), QRect(xs[i], 10, 88, 36));
    }
    w.db->SetHelpFallback("/usr/share/milebook/Tankguide.html");
    w.Click("HelpBtn");
    QCOMPARE(w.seam.documents, std::vector<std::string>{"/usr/share/milebook/Tankguide.html"});
    QCOMPARE(w.seam.documentSections, std::vector<std::string>{"averages"});
}

// Empty boxes take in the whole file. The dates shown are those of its earliest and latest
// records, 1 December and 30 June, although these two are marked invalid and garbage and are not
// totalled.
void TestAverage::ApplyWithEmptyBoxes() {
    Window w;
    w.Click("ApplyBtn");
    QVERIFY(w.seam.messages.empty());
    QCOMPARE(w.Text("Panel1"), QStringLiteral("01 Dec 2023"));
    QCOMPARE(w.Text("Panel2"), QStringLiteral("30 Jun 2024"));
    // Three records count: the one without litres is left out as well, while the one without a
    // cost stays in. Miles: 300 + 298.26 (480 km) + 100 = 698.26. Litres: 40 + 40 + 10 = 90. Cost:
    // 60 + 60 + 0 = 120.
    QCOMPARE(w.Text("RecoPan"), QStringLiteral("3"));
    QCOMPARE(w.Text("Panel3"), QStringLiteral("698.26"));
    QCOMPARE(w.Text("Panel4"), QStringLiteral("90.00"));
    QCOMPARE(w.Text("Panel5"), QStringLiteral("120.00"));
    // These follow from the totals. 90 litres are 19.80 UK gallons, and 698.26 / 19.80 = 35.27;
    // 698.26 / 90 = 7.76 miles per litre, which over the 55-litre tank gives 427; 120 / 90 = 1.333
    // a litre.
    QCOMPARE(w.Results(), QStringLiteral("35.27|7.76|12.49|17.19|10.68|427|687|1.333"));
}

void TestAverage::DateBoxesTakeDigitsAndSeparators() {
    Window w;
    QLineEdit* edit = w.Edit("Edit1");
    edit->setFocus();
    // Thirteen keys give ten characters and three beeps: the a and the space are no date
    // characters, and the 9 would be the eleventh character. The box stops at ten although its
    // maxLength is 11.
    QTest::keyClicks(edit, QStringLiteral("12a-3 .456789"));
    QCOMPARE(edit->text(), QStringLiteral("12-3.45678")); // the eleventh character is refused, not cut
    QCOMPARE(w.seam.beeps.size(), size_t{3});
    edit->setText(QStringLiteral("123456"));
    // Delete (character 127 under X11) edits like backspace, without a beep.
    edit->setCursorPosition(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
    QApplication::sendEvent(edit, &del);
    QCOMPARE(edit->text(), QStringLiteral("23456"));
    QCOMPARE(w.seam.beeps.size(), size_t{3});
    // Enter is refused like any other key that is no date's; pasted text only when all of it is.
    for (QLineEdit* box : {w.Edit("Edit1"), w.Edit("Edit2")}) {
        // Four refusals are expected per box: Return, Enter, the text with spaces and the one of
        // 11 characters. The last text is accepted and, as the box's content is selected, replaces
        // what was there.
        w.seam.beeps.clear();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
        QVERIFY(w.form->isVisible());
        for (const char* pasted : {"05 03 24", "05.03.20241", "05-03-24"}) {
            QGuiApplication::clipboard()->setText(pasted);
            box->selectAll();
            box->paste();
        }
        QCOMPARE(box->text(), QStringLiteral("05-03-24"));
        QCOMPARE(w.seam.beeps.size(), size_t{4});
    }
    QVERIFY(w.seam.messages.empty());
}

void TestAverage::BadDatesMoveTheFocus_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Only the bad date's panel changes: the other shows no half-applied bound.
    QTest::newRow("start") << "290203"
                           << ""
                           << "Edit1"
                           << "Invalid Start Date."
                           << "";
    // 29 February 2004 exists and passes as a start date, whereas 290203 in the row above fails
    // because 2003 was no leap year. 3112 has a day and a month but no year.
    QTest::newRow("end") << "290204"
                         << "3112"
                         << "Edit2"
                         << ""
                         << "Invalid End Date.";
}

void TestAverage::BadDatesMoveTheFocus() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, focus);
    QFETCH(QString, from);
    QFETCH(QString, to);
    Window w;
    w.Edit("Edit1")->setText(start);
    w.Edit("Edit2")->setText(end);
    w.Click("ApplyBtn");
    QCOMPARE(w.form->focusWidget()->objectName(), focus);
    QCOMPARE(w.Text("Panel1"), from);
    QCOMPARE(w.Text("Panel2"), to);
    QCOMPARE(w.Text("RecoPan"), QStringLiteral("0"));
    QCOMPARE(w.seam.messages.size(), size_t{1});
    QCOMPARE(w.seam.messages[0].code, 1);
}

// A failed Apply leaves the range on display, what Clip copies and what CSV File exports as they were;
// only the panel of a bad date shows its marker.
void TestAverage::FailedApplyChangesNothingButTheMarker_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("marker"); // the panel that shows it, or empty
    QTest::newRow("bad start date") << "290203"
                                    << ""
                                    << "Invalid Start Date."
                                    << "Panel1";
    QTest::newRow("bad end date") << "010124"
                                  << "3112"
                                  << "Invalid End Date."
                                  << "Panel2";
    // The latest record is dated 30 June 2024, so a start of 1 January 2025 finds nothing. In the
    // next row both dates are good, but the start lies after the end.
    QTest::newRow("no records") << "010125"
                                << ""
                                << "No records found within date range."
                                << "";
    QTest::newRow("start after end") << "010224"
                                     << "010124"
                                     << "No records found within date range."
                                     << "";
}

void TestAverage::FailedApplyChangesNothingButTheMarker() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    QFETCH(QString, marker);
    Window w;
    // This successful Apply sets the state that the failed one must not touch. Up to 1 February
    // 2024 it counts two records, those of 10 January and 15 December; the one dated 1 February
    // has no litres.
    w.Edit("Edit2")->setText(QStringLiteral("010224"));
    w.Click("ApplyBtn");
    const char* panels[] = {"Panel1", "Panel2", "RecoPan", "Panel3", "Panel4", "Panel5"};
    QStringList before;
    for (const char* name : panels) {
        before << w.Text(name);
    }
    const QString results = w.Results();
    w.Click("ClipBtn");
    const std::string report = w.seam.clipboard.at(0);
    // Drops the clipboard text and messages recorded so far, so that the comparisons below see
    // what the failed Apply and the second Clip produce.
    w.seam.Clear();

    w.Edit("Edit1")->setText(start);
    w.Edit("Edit2")->setText(end);
    w.Click("ApplyBtn");
    QCOMPARE(w.seam.Texts(), std::vector<std::string>{message.toStdString()});
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(w.Text(panels[i]), QString::fromLatin1(panels[i]) == marker ? message : before[i]);
    }
    QCOMPARE(w.Results(), results);
    w.Click("ClipBtn");
    QCOMPARE(w.seam.clipboard, std::vector<std::string>{report});
    w.seam.saveNames = {w.PathOf("Average.csv")};
    // Declines the header line that MakeBtn asks about, so the file holds the records alone.
    w.seam.answers = {"No"};
    w.Click("MakeBtn");
    // The lines are in file order, not date order, and distances are in miles: 480 km becomes
    // 298.26, and on 8.799 gallons that is 33.90. The dates of the failed Apply play no part.
    QCOMPARE(ReadFileBytes(w.PathOf("Average.csv")),
             std::string("10-Jan-24,300.00,40.00,60.00,34.10\r\n15-Dec-23,298.26,40.00,60.00,33.90\r\n"));
}

// The report's first line keeps its 30 characters whatever the locale calls the month.
void TestAverage::ClipMonthKeepsTheLineWidth_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("line");
    QTest::newRow("en_GB, Sept") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 << "Mazda Bongo  Fuel: 05 Sep 2024";
    QTest::newRow("ru_RU") << QLocale(QLocale::Russian, QLocale::Russia) << "Mazda Bongo  Fuel: 05 Sep 2024";
    QTest::newRow("el_GR") << QLocale(QLocale::Greek, QLocale::Greece) << "Mazda Bongo  Fuel: 05 Sep 2024";
}

void TestAverage::ClipMonthKeepsTheLineWidth() {
    QFETCH(QLocale, locale);
    QFETCH(QString, line);
    Window w;
    // The report takes its date from the seam. The line has 11 characters for the vehicle, 2
    // spaces, 5 for "Fuel:", a space and 11 for the date, which makes 30; a month written "Sept"
    // would make it 31.
    w.seam.today = {2024, 9, 5};
    w.Click("ApplyBtn");
    // The default locale is global to the program, so it is changed for the Clip alone and put
    // back before the comparison, which leaves the test when it fails.
    QLocale::setDefault(locale);
    w.Click("ClipBtn");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(QString::fromStdString(w.seam.clipboard.at(0)).split(QStringLiteral("\r\n")).at(0), line);
}

void TestAverage::ReopeningResetsTheDisplayButKeepsTheExport() {
    Window w;
    w.Edit("Edit2")->setText(QStringLiteral("010224"));
    w.Click("ApplyBtn");
    QCOMPARE(w.Text("RecoPan"), QStringLiteral("2"));
    w.Reopen();
    QCOMPARE(w.Text("RecoPan"), QStringLiteral("0"));
    QCOMPARE(w.Text("Panel3"), QStringLiteral("0"));
    QCOMPARE(w.Results(), QStringLiteral("0|0|0|0|0|0|0|0"));
    QCOMPARE(w.Text("Panel1"), QString());
    QCOMPARE(w.Text("Panel2"), QString());
    QCOMPARE(w.Edit("Edit2")->text(), QString());
    // The range of the last Apply, not the empty boxes.
    w.seam.saveNames = {w.PathOf("Average.csv")};
    w.seam.answers = {"No"};
    w.Click("MakeBtn");
    QCOMPARE(w.seam.Texts(),
             (std::vector<std::string>{"Do you want to include a Header ?.", "2 Selected Results Filed."}));
    QCOMPARE(ReadFileBytes(w.PathOf("Average.csv")),
             std::string("10-Jan-24,300.00,40.00,60.00,34.10\r\n15-Dec-23,298.26,40.00,60.00,33.90\r\n"));
}

void TestAverage::RestoringFromMinimizedKeepsTheDisplay() {
    // Only showing the window again starts it afresh; the window manager hiding and restoring it does not.
    Window w;
    w.Edit("Edit2")->setText(QStringLiteral("010224"));
    w.Click("ApplyBtn");
    const QString results = w.Results();
    // Makes sure that the comparison at the end is not between two untouched displays.
    QVERIFY(results != QStringLiteral("0|0|0|0|0|0|0|0"));
    w.form->showMinimized();
    QApplication::processEvents();
    w.form->showNormal();
    QApplication::processEvents();
    QCOMPARE(w.Edit("Edit2")->text(), QStringLiteral("010224"));
    QCOMPARE(w.Text("RecoPan"), QStringLiteral("2"));
    QCOMPARE(w.Results(), results);
}

void TestAverage::TotalsInKmSwitchesTheLabel() {
    Window w;
    w.db->Header.SetTotalsInKm(1);
    w.Reopen();
    QCOMPARE(w.Text("Label6"), QStringLiteral("Total Kilometres"));
    QCOMPARE(w.Get<QLabel>("Label6")->x(), 22);
    w.Click("ApplyBtn");
    // 300 miles are 482.803 km and 100 miles 160.934 km; with the 480 km record that makes
    // 1,123.74. The miles per gallon stay at 35.27, as the setting changes the totals and not the
    // economy.
    QCOMPARE(w.Text("Panel3"), QStringLiteral("1,123.74"));
    QCOMPARE(w.Text("MpgPan"), QStringLiteral("35.27"));
    w.db->Header.SetTotalsInKm(0);
    w.Reopen();
    QCOMPARE(w.Text("Label6"), QStringLiteral("Total Miles"));
    QCOMPARE(w.Get<QLabel>("Label6")->x(), 40);
}

// A log kept in kilometres totals in kilometres; the fuel, the money and the economy are in the
// driver's units.
void TestAverage::KilometreLogInTheDriversUnits() {
    Window w;
    w.db->Header.SetDefaultDistUnit(1);
    SetUnits(w.db->Header, {FuelUnit::UsGallons, EconomyUnit::LitresPer100Km, "$"});
    w.Reopen();
    QCOMPARE(w.Text("Label6"), QStringLiteral("Total Kilometres"));
    for (const auto& [label, text] : {std::pair{"LitresLab", "Total US Gallons"},
                                      {"CostLab", "Total Fuel Cost - $"},
                                      {"MpgLab", "Litres / 100 Km"},
                                      {"CostLitreLab", "Cost per Gallon"}}) {
        QCOMPARE(w.Text(label), QString::fromLatin1(text));
    }
    w.Click("ApplyBtn");
    QCOMPARE(w.Text("Panel3"), QStringLiteral("1,123.74"));
    // 90 litres are 23.78 US gallons of 3.785 litres, and 120 / 23.775 = 5.047 a gallon. The
    // economy figure uses litres although the fuel total is in gallons: 90 / 1,123.74 * 100 =
    // 8.01.
    QCOMPARE(w.Text("Panel4") + " " + w.Text("MpgPan") + " " + w.Text("CostLitrePan"), QStringLiteral("23.78 8.01 5.047"));
}

void TestAverage::ClipNeedsAnApply() {
    Window w;
    w.Click("ClipBtn");
    QCOMPARE(w.seam.messages,
             (std::vector<ScriptedSeam::Message>{{"info", "Nothing to COPY - Apply first.", 0}}));
    QVERIFY(w.seam.clipboard.empty());
    QCOMPARE(w.form->focusWidget(), w.Edit("Edit1"));
    // Closing and showing again asks for a new Apply.
    w.Click("ApplyBtn");
    w.Reopen();
    w.seam.Clear();
    w.Click("ClipBtn");
    QCOMPARE(w.seam.Texts(), std::vector<std::string>{"Nothing to COPY - Apply first."});
}

void TestAverage::ClipReports_data() {
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<int>("totalsInKm");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("golden");
    // 5 September 2023 lies before the earliest record, so the date typed leaves no record out.
    // The other row leaves the start to the records and switches the totals to kilometres.
    QTest::newRow("12-character vehicle, September") << "Mazda Bongo1" << 0 << "050923"
                                                     << "report_september.txt";
    QTest::newRow("kilometres, dates from the records") << "Mazda Bongo" << 1 << ""
                                                        << "report_km.txt";
}

void TestAverage::ClipReports() {
    QFETCH(QString, vehicle);
    QFETCH(int, totalsInKm);
    QFETCH(QString, start);
    QFETCH(QString, golden);
    HeaderRecord header = HeaderRecord::Defaults();
    header.SetVehicleName(vehicle.toStdString());
    header.SetTotalsInKm(static_cast<uint16_t>(totalsInKm));
    Window w(header);
    w.Edit("Edit1")->setText(start);
    w.Click("ApplyBtn");
    w.Click("ClipBtn");
    QCOMPARE(w.seam.clipboard.size(), size_t{1});
    QCOMPARE(w.seam.clipboard[0], GoldenText("average/" + golden.toStdString()));
    QCOMPARE(w.seam.Texts(), std::vector<std::string>{"Averages copied to Clipboard."});
    QCOMPARE(w.form->focusWidget(), w.Edit("Edit1"));
}

void TestAverage::CsvNeedsAnApply() {
    Window w;
    w.Click("MakeBtn");
    QCOMPARE(w.seam.messages, (std::vector<ScriptedSeam::Message>{{"info", "No Data Available.", 5}}));
    QVERIFY(w.seam.saveRequests.empty());
}

void TestAverage::CsvDialogAndCancel() {
    Window w;
    w.Click("ApplyBtn");
    // No file name has been scripted at this point, which counts as a cancelled dialog.
    w.Click("MakeBtn"); // cancelled
    QVERIFY(w.seam.messages.empty());
    QCOMPARE(w.seam.saveRequests.size(), size_t{1});
    // The reference points into a vector that the later clicks add to, and it may dangle once the
    // vector grows, so it is used before they happen.
    const SaveFileRequest& first = w.seam.saveRequests[0];
    QCOMPARE(first.defaultExtension, std::string("csv"));
    QCOMPARE(first.initialName, std::string("Average.csv"));
    QCOMPARE(first.initialFolder, QDir(w.dir.path()).absolutePath().toStdString());
    const std::vector<std::pair<std::string, std::string>> filters = {
        {"CSV Files  (*.csv)", "*.csv"}, {"Text Files  (*.txt)", "*.txt"}, {"All Files  (*.*)", "*.*"}};
    QCOMPARE(first.filters, filters);
    QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files), QStringList{"Milebook.dbf"});

    // The file chosen last is proposed again for the rest of the run.
    w.seam.saveNames = {w.PathOf("period.txt"), ""};
    w.Click("MakeBtn");
    w.Click("MakeBtn");
    // Index 2 is the third request: the first was cancelled, the second was given period.txt, and
    // the third has to propose that file with its full path.
    QCOMPARE(w.seam.saveRequests[2].initialName, w.PathOf("period.txt"));
    QCOMPARE(ReadFileBytes(w.PathOf("period.txt")), GoldenText("average/export_header.csv"));
}

void TestAverage::CsvIntoReadOnlyFolder() {
    Window w;
    w.Click("ApplyBtn");
    std::string folder = w.PathOf("locked");
    ::mkdir(folder.c_str(), 0555);
    if (::access(folder.c_str(), W_OK) == 0) {
        folder = "/sys"; // root writes anywhere; a read-only file system stops it
    }
    w.seam.saveNames = {folder + "/Average.csv"};
    w.Click("MakeBtn");
    QCOMPARE(w.seam.messages.size(), size_t{1});
    QCOMPARE(w.seam.messages[0].kind, std::string("error"));
    QVERIFY(w.seam.messages[0].text.starts_with("The CSV file could not be created:"));
}

void TestAverage::CsvPathTooLongIsRefused() {
    Window w;
    w.Click("ApplyBtn");
    // 256 characters in all; cutting it to 255 would name another file.
    const std::string folder = w.dir.path().toStdString() + "/";
    // The name is padded to suit the folder: after a folder of 20 characters, 232 letters and
    // ".csv" make 256. The folder may have 252 characters at most, or the unsigned subtraction
    // wraps round.
    const std::string path = folder + std::string(256 - folder.size() - 4, 'a') + ".csv";
    QCOMPARE(path.size(), size_t{256});
    w.seam.saveNames = {path};
    w.Click("MakeBtn");
    QCOMPARE(w.seam.messages.size(), size_t{1});
    QCOMPARE(w.seam.messages[0].kind, std::string("error"));
    QVERIFY(w.seam.messages[0].text.starts_with("The file name is longer than 255 characters:"));
    // Would also find a file saved under a shortened name: nothing but the database may be in the
    // folder.
    QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files), QStringList{"Milebook.dbf"});
}

MILEBOOK_WINDOW_TEST_MAIN(TestAverage)
#include "test_average.moc"
