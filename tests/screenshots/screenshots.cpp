// Draws every window offscreen into PNG files, from a small example database, for the README and the
// help page: milebook-screenshots [FOLDER] (default docs/pictures). tools/screenshots builds and runs it.
//
// Each picture is one row of Pictures(): a file name and the steps that bring its window up through the
// real classes. A window that the main window opens is pictured by Open(button, file).
#include "average/average.h"
#include "browse/amending.h"
#include "browse/dataunit.h"
#include "calc/calcunit.h"
#include "garage/vehicleswindow.h"
#include "import/importcore.h"
#include "maint/backups.h"
#include "maint/importcolumns.h"
#include "maint/options.h"
#include "maint/restorechoice.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "support/scripteduiseam.h"
#include "support/testsupport.h"
#include "trends/trends.h"
#include "ui/creator.h"
#include "ui/look.h"
#include "ui/showmessform.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A year of fill-ups, then a few with notes, as a user's log would give.
std::vector<TripRecord> ExampleTrips() {
    // Cost is for the whole fill-up, not per litre. Unused notes are empty strings, not null.
    struct Trip {
        double miles, litres, cost;
        int day, month;
        const char* notes[3];
    };
    // In date order, as they are appended to the trips of 2023. The last, on 22 March, is four
    // days before the day the windows take for today.
    const Trip trips[] = {
        {312.4, 41.2, 59.70, 6, 1, {"Full tank at Kendal services.", "", ""}},
        {287.9, 39.8, 57.31, 24, 1, {"Motorway run to Leeds and back.", "Tyres checked: 32 psi.", ""}},
        {301.6, 40.5, 58.73, 12, 2, {"Mostly town driving.", "", ""}},
        {344.0, 43.1, 61.20, 3, 3, {"Holiday trip to the Lakes.", "Roof box fitted.", "New wiper blades."}},
        {295.2, 40.0, 57.60, 22, 3, {"Service at 42,000 miles.", "New tyres on the front.", ""}},
    };
    std::vector<TripRecord> records;
    // 2023: a fill-up every fortnight or so, thirstier in winter, the price rising in spring.
    for (int i = 0; i < 24; ++i) {
        // Two fill-ups a month: i of 0 and 1 fall in January, 22 and 23 in December.
        const int month = 1 + i / 2;
        // Even i gives the 4th to the 8th, odd i the 18th to the 24th, so the dates keep rising
        // and exist in every month.
        const int day = i % 2 == 0 ? 4 + (i % 5) : 18 + (i % 7);
        const double winter = (month <= 2 || month >= 11) ? 1.0 : 0.0;
        // The remainders scatter the figures without a random source, so each run draws the same
        // charts. For i = 1: 290 + 49 - 18 = 321 miles, 39 + 3 + 1.8 = 43.8 litres at 1.42 + 0.004
        // + 0.045 = 1.469, which costs 64.34 once rounded to pence.
        const double miles = 290.0 + 7.0 * ((i * 7) % 9) - 18.0 * winter;
        const double litres = 39.0 + 0.6 * ((i * 5) % 7) + 1.8 * winter;
        const double price = 1.42 + 0.004 * i + 0.015 * ((i * 3) % 4);
        records.push_back(
            MakeTrip({miles, litres, std::round(litres * price * 100) / 100, 0, PackDate(2023, month, day)}));
    }
    for (const Trip& t : trips) {
        TripRecord r = MakeTrip({t.miles, t.litres, t.cost, 0, PackDate(2024, t.month, t.day)});
        // Notes are numbered from 1 in the record and from 0 in the array.
        for (int line = 1; line <= 3; ++line) {
            r.SetNote(line, t.notes[line - 1]);
        }
        records.push_back(r);
    }
    return records;
}

// One set of the program's windows over a scratch database, driven through the scripted seam. It
// needs a QApplication and the locale and separators in place before it is made. The picture steps
// share one object, so what a step leaves behind, such as figures typed into the main window, is
// still there for the next.
class Pictures {
public:
    explicit Pictures(QString folder) : folder_(std::move(folder)) {
        // The members, windows and database included, are already built when this body runs. The
        // file is written here, before the main window is shown.
        const std::string path = data_.filePath("Milebook.dbf").toStdString();
        const std::vector<TripRecord> trips = ExampleTrips();
        HeaderRecord header = HeaderRecord::Defaults();
        // 29 in all: 24 from 2023 and 5 from 2024, well within 16 bits.
        header.SetCurrentRecord(static_cast<uint16_t>(trips.size()));
        header.SetLastBackupDate(PackDate(2024, 3, 22));
        WriteDatabaseFile(path, trips, header);
        // A fixed day keeps the pictures from depending on when they are drawn.
        seam.today = {2024, 3, 26};
        Look::SetMainWindow(&calc);
        calc.SetHubWindows(&browser, &averages, &setup, &backup);
        // This function and those below capture this, so they may be called only while the object
        // lives.
        averages.SetTrendsOpener([this](const AveragesState& state) { trends.OpenOn(state); });
        // Two more vehicles of the household, a car driven further and a scooter, in folders of their own.
        garage_.Apply([this, &trips](Garage& g) {
            // The same folder as db, so this vehicle is the one whose database the windows have
            // open.
            g.vehicles.push_back({"Mazda Bongo", data_.path().toStdString()});
            const char* names[] = {"Golf", "Vespa"};
            // Factors for distance, litres and the price of 1.45 a litre. The trip of 312.4 miles
            // on 41.2 litres becomes 390.5 miles on 43.26 litres for 62.73 with the Golf, and
            // 109.34 miles on 2.884 litres for 4.60 with the Vespa. Dates are kept; notes are not
            // carried over.
            const double scale[][3] = {{1.25, 1.05, 1.0}, {0.35, 0.07, 1.1}};
            for (int v = 0; v < 2; ++v) {
                const std::string vehicleFolder = household_.path().toStdString() + "/" + names[v];
                QDir().mkpath(QString::fromStdString(vehicleFolder));
                std::vector<TripRecord> theirs;
                for (const TripRecord& r : trips) {
                    const double litres = r.FuelLitres() * scale[v][1];
                    theirs.push_back(
                        MakeTrip({r.Distance() * scale[v][0], litres,
                                  std::round(litres * 1.45 * scale[v][2] * 100) / 100, 0, r.EntryDate()}));
                }
                WriteDatabaseFile(vehicleFolder + "/Milebook.dbf", theirs);
                g.vehicles.push_back({names[v], vehicleFolder});
            }
            return std::string();
        });
        calc.SetVehicleStrip(QStringLiteral("Mazda Bongo   /home/driver/Milebook"), [this] {
            // Made anew at each opening and kept on the stack until ShowModal returns. The strip
            // above shows a fixed path, as the scratch folder's name differs from run to run.
            TVehiclesForm form(garage_, {"Mazda Bongo", data_.path().toStdString()}, seam, &calc);
            form.Reload();
            seam.ShowModal(form);
        });
        trends.SetHousehold([this](TrendsRange range, Household& household, std::vector<std::string>& notes) {
            // The list of vehicles is loaded again at each call, so a change made through garage_
            // is taken up.
            return ReadHousehold(garage_.Load().garage, range, household, notes);
        });
        calc.show();
        QApplication::processEvents();
    }
    // Runs before any member is destroyed, so the database is closed while its folder, the seam
    // and the windows still exist.
    ~Pictures() { db.CloseDatabase(); }

    // Saves what the window shows, client area only.
    void Save(QWidget& window, const QString& file) {
        // Lets waiting layout and paint work finish, so that the picture has the latest changes.
        QApplication::processEvents();
        const QString path = QDir(folder_).filePath(file);
        if (!window.grab().save(path, "PNG")) {
            std::fprintf(stderr, "milebook-screenshots: cannot write %s\n", qPrintable(path));
            // A failed write does not stop the run: the remaining pictures are still tried and
            // main returns 1 at the end. The file is listed in written_ even so, which keeps this
            // case apart from a step that never got as far as saving.
            failed_ = true;
        }
        written_ << file;
    }

    // Presses a button of the main window and runs `inside` in the window it opens.
    void Within(const char* button, std::function<void(QDialog&)> inside) {
        // Queued before the click, because the window opens during the click and its handler has
        // to be waiting by then.
        seam.modalHandlers.push_back(std::move(inside));
        Click(calc, button);
    }
    // Presses a button of the main window and saves the window it opens, after `prepare` worked in it.
    void Open(const char* button, const QString& file, std::function<void(QDialog&)> prepare = nullptr) {
        // The file name and prepare are captured by value: the handler sits in the seam's queue
        // and would outlast this call if the button opened nothing.
        Within(button, [this, file, prepare](QDialog& window) {
            if (prepare) {
                prepare(window);
            }
            Save(window, file);
        });
    }

    // The example lives in a scratch folder with a random name; the pictures show a user's usual one,
    // so that drawing them again changes no byte.
    static void UsualLocation(QDialog& window) {
        window.findChild<QLabel*>(QStringLiteral("Panel1"))
            ->setText(QStringLiteral("/home/driver/Milebook/Milebook.dbf"));
    }

    static void Click(QWidget& window, const char* button) {
        // The button is looked up by object name at any depth of the window, and must exist there
        // as a QPushButton.
        QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
    }
    static void Type(QWidget& window, const char* box, const QString& text) {
        auto* edit = window.findChild<QLineEdit*>(box);
        // keyClicks adds to what the box holds, so the old text goes first. Sending real key
        // events puts the text through the same checks as a user's typing.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    bool Failed() const { return failed_; }
    const QStringList& Written() const { return written_; }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse: db needs the folder and the seam, the windows need db, seam and calc, and browser
    // needs amend.
    QTemporaryDir data_;
    QTemporaryDir household_;
    // The vehicle list is kept beside the Golf and Vespa folders, so the user's own list is not
    // used.
    GarageFile garage_{household_.path().toStdString() + "/config"};
    ScriptedUiSeam seam;
    Database db{data_.path().toStdString(), seam};
    // Made in the program's order, main window first.
    TCalcForm calc{db, seam};
    TAverageForm averages{db, seam, &calc};
    TAmendForm amend{db, seam, &calc};
    TBackupForm backup{db, seam, &calc};
    TDataForm browser{db, seam, amend, &calc};
    TSetupForm setup{db, seam, &calc};
    TTrendsForm trends{db, seam, &calc};
    TMessForm mess{seam, &calc};

private:
    QString folder_;
    QStringList written_;
    bool failed_ = false;
};

// The name here must be the one that take saves under, since main looks for it among the written
// files.
struct Picture {
    const char* file;
    std::function<void(Pictures&)> take;
};

// Built at the first call and shared by later ones, so both loops in main go through the same
// table. The steps run in this order on one Pictures.
const std::vector<Picture>& AllPictures() {
    static const std::vector<Picture> pictures = {
        {"main.png",
         [](Pictures& p) {
             // The figures of the last example trip.
             Pictures::Type(p.calc, "Edit1", "295.2");
             Pictures::Type(p.calc, "Edit2", "40");
             Pictures::Type(p.calc, "Edit3", "57.60");
             Pictures::Click(p.calc, "CalcBtn");
             p.Save(p.calc, "main.png");
         }},
        {"prompt.png",
         [](Pictures& p) {
             // A second database on an empty folder, apart from the example one. The prompt is
             // destroyed first, then the database, then the folder.
             QTemporaryDir empty;
             Database none(empty.path().toStdString(), p.seam);
             TCreateForm prompt(none, p.seam, &p.calc);
             p.seam.modalHandlers.push_back([&p](QDialog& w) { p.Save(w, "prompt.png"); });
             p.seam.ShowModal(prompt);
         }},
        {"message.png",
         [](Pictures& p) {
             p.seam.modalHandlers.push_back([&p](QDialog& w) { p.Save(w, "message.png"); });
             p.mess.AskYesNo("Do you want to ADD this record.", 0);
         }},
        {"browser.png", [](Pictures& p) { p.Open("BrowseBtn", "browser.png"); }},
        {"browser-search.png",
         [](Pictures& p) {
             p.Open("BrowseBtn", "browser-search.png", [](QDialog& w) {
                 Pictures::Click(w, "TextBtn");
                 Pictures::Type(w, "EditFind", "tyres");
                 // Looked up as a plain QWidget, whereas Click finds nothing but a QPushButton.
                 QTest::mouseClick(w.findChild<QWidget*>("FindBtn"), Qt::LeftButton);
             });
         }},
        {"amend.png",
         [](Pictures& p) {
             p.Within("BrowseBtn", [&p](QDialog& w) {
                 // Added while the browser's own handler is running. It goes to the front so that
                 // the amend window, opened next, gets it ahead of anything else in the queue.
                 p.seam.modalHandlers.push_front([&p](QDialog& amend) { p.Save(amend, "amend.png"); });
                 Pictures::Click(w, "AmendBtn");
             });
         }},
        {"averages.png",
         [](Pictures& p) {
             p.Open("AverageBtn", "averages.png", [](QDialog& w) { Pictures::Click(w, "ApplyBtn"); });
         }},
        {"trends.png",
         [](Pictures& p) {
             p.Within("AverageBtn", [&p](QDialog& w) {
                 // Apply comes before Trends because the trends window opens on the state that the
                 // averages window hands over.
                 Pictures::Click(w, "ApplyBtn");
                 p.seam.modalHandlers.push_front([&p](QDialog& trends) { p.Save(trends, "trends.png"); });
                 Pictures::Click(w, "TrendsBtn");
             });
         }},
        {"trends-vehicles.png",
         [](Pictures& p) {
             p.Within("AverageBtn", [&p](QDialog& w) {
                 Pictures::Click(w, "ApplyBtn");
                 p.seam.modalHandlers.push_front([&p](QDialog& trends) {
                     // Tabs count from 0, so this is the fourth.
                     trends.findChild<QTabWidget*>("ChartTabs")->setCurrentIndex(3);
                     p.Save(trends, "trends-vehicles.png");
                 });
                 Pictures::Click(w, "TrendsBtn");
             });
         }},
        {"vehicles.png",
         [](Pictures& p) {
             p.Open("VehiclesBtn", "vehicles.png", [&p](QDialog& w) {
                 // The scratch folders shown as a user's usual ones.
                 auto* list = w.findChild<QListWidget*>("VehicleList");
                 for (int i = 0; i < list->count(); ++i) {
                     QString text = list->item(i)->text();
                     // The database folder is replaced as it is. For the others the slash is
                     // replaced too, so that the Golf's folder reads /home/driver/Milebook-Golf.
                     text.replace(p.data_.path(), QStringLiteral("/home/driver/Milebook"));
                     text.replace(p.household_.path() + QStringLiteral("/"),
                                  QStringLiteral("/home/driver/Milebook-"));
                     list->item(i)->setText(text);
                 }
             });
         }},
        {"settings.png", [](Pictures& p) { p.Open("SetupBtn", "settings.png", Pictures::UsualLocation); }},
        {"backup.png", [](Pictures& p) { p.Open("BackupBtn", "backup.png", Pictures::UsualLocation); }},
        {"restore.png",
         [](Pictures& p) {
             // The copies of a user's usual folder, with fixed times, so that drawing it again changes no
             // byte.
             auto at = [](int day, int hour, int minute) {
                 std::tm local{};
                 // Years count from 1900 and months from 0, so this is June 2024. With tm_isdst at
                 // -1 mktime itself works out whether summer time applies, and the hour given is
                 // the local hour in whatever zone the tool runs.
                 local.tm_year = 2024 - 1900;
                 local.tm_mon = 5;
                 local.tm_mday = day;
                 local.tm_hour = hour;
                 local.tm_min = minute;
                 local.tm_isdst = -1;
                 return std::mktime(&local);
             };
             auto copy = [&at](int day, int hour, int minute, long long records, const char* madeBy) {
                 BackupFile file;
                 file.time = at(day, hour, minute);
                 // The name is made from the time, so the time has to be set first.
                 file.name = "Backups/" + DatedCopyName(file.time);
                 file.records = records;
                 file.madeBy = madeBy;
                 return file;
             };
             // Same time and count as the last copy in the list, but under its own fixed name and
             // with nothing said of what made it.
             BackupFile bak = copy(2, 9, 15, 118, "");
             bak.name = BackupFileName;
             const std::vector<BackupFile> files = {bak, copy(12, 18, 30, 127, "import"),
                                                    copy(10, 21, 4, 127, "exit"), copy(6, 8, 47, 121, "exit"),
                                                    copy(2, 9, 15, 118, "backup")};
             TRestoreForm form(files, &p.calc);
             p.seam.modalHandlers.push_back([&p](QDialog& w) {
                 auto* list = w.findChild<QTreeWidget*>("CopyList");
                 // Rows count from 0, so this selects the second.
                 list->setCurrentItem(list->topLevelItem(1));
                 p.Save(w, "restore.png");
             });
             p.seam.ShowModal(form);
         }},
        {"import-columns.png",
         [](Pictures& p) {
             // A file of no known layout whose names leave the date, distance and cost open.
             const ImportPlan plan =
                 PlanImport("When,Kilometrage,Litres,Paid,Pump\n2024-06-01,500,40,60,3\n"
                            "2024-06-15,1012,41.5,62.30,4\n2024-06-29,1530,39.8,59.90,3\n",
                            {});
             TImportColumnsForm columns(plan, &p.calc);
             p.seam.modalHandlers.push_back([&p](QDialog& w) {
                 // Columns count from 1: When, Kilometrage and Paid are the first, second and
                 // fourth. The kilometre figures rise from 500 to 1012 to 1530, so they are
                 // readings, not distances. On a list that cannot be edited setCurrentText picks
                 // the entry with exactly this text.
                 w.findChild<QComboBox*>("Column1")->setCurrentText("Date");
                 w.findChild<QComboBox*>("Column2")->setCurrentText("Odometer in km");
                 w.findChild<QComboBox*>("Column4")->setCurrentText("Total cost");
                 p.Save(w, "import-columns.png");
             });
             p.seam.ShowModal(columns);
         }},
    };
    return pictures;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, which chooses its platform when it is made; the tool
    // then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fixed so that the pictures do not follow the settings of the machine. It is set before any
    // window is built.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QApplication app(argc, argv);
    SetRegionalSeparators(".", ",");
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/pictures");
    // A folder that is already there counts as success. The default is relative to the current
    // directory.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "milebook-screenshots: cannot make the folder %s\n", qPrintable(folder));
        return 1;
    }
    Pictures pictures(folder);
    for (const Picture& picture : AllPictures()) {
        picture.take(pictures);
    }
    // The example must open every window without a fault: a file error here is a fault of the tool.
    for (const auto& message : pictures.seam.messages) {
        if (message.kind == "error") {
            std::fprintf(stderr, "milebook-screenshots: %s\n", message.text.c_str());
            return 1;
        }
    }
    // If a button opened no window, its handler was not run and nothing was saved. That raises no
    // error by itself, so it is caught by comparing the names.
    for (const Picture& picture : AllPictures()) {
        if (!pictures.Written().contains(QString::fromLatin1(picture.file))) {
            std::fprintf(stderr, "milebook-screenshots: %s was not drawn\n", picture.file);
            return 1;
        }
    }
    // The main window of a German user, who types decimal commas, as the README shows it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SetRegionalSeparators(",", ".");
    // A fresh set of windows, built after the separators have changed, with a scratch database of
    // its own. The first set is still alive beside it.
    Pictures german(folder);
    Pictures::Type(german.calc, "Edit1", "295,2");
    Pictures::Type(german.calc, "Edit2", "40");
    Pictures::Type(german.calc, "Edit3", "57,60");
    Pictures::Click(german.calc, "CalcBtn");
    german.Save(german.calc, "main-de.png");
    // Stricter than the check above: a message of any kind counts, and the box must still hold the
    // comma as typed.
    const bool germanFailed = german.Failed() || german.seam.messages.size() != 0 ||
                              german.calc.findChild<QLineEdit*>("Edit1")->text() != QStringLiteral("295,2");
    if (germanFailed) {
        std::fprintf(stderr, "milebook-screenshots: the German main window was not drawn as typed\n");
    }
    // A picture of the first set that could not be written is reported in the exit code only here,
    // after the German one has been tried.
    return pictures.Failed() || germanFailed ? 1 : 0;
}
