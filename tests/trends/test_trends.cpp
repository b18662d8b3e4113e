// The trends window as a user reaches it: main window, averages window, Trends; the browser from a point.
#include "average/average.h"
#include "average/periodtrips.h"
#include "browse/amending.h"
#include "browse/dataunit.h"
#include "calc/calcunit.h"
#include "store/datasets.h"
#include "support/faultyfileio.h"
#include "support/recordingfileio.h"
#include "support/scripteduiseam.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "trends/trends.h"
#include "ui/look.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTemporaryDir>

#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The main window with the browser and the averages window as its hub, and the trends window wired as
// the program wires it.
struct Hub {
    // The database file has to exist before db is given its folder, so Folder runs inside db's
    // initialiser; dir is declared first and is ready by then. The other forms are built after
    // calc by their default initialisers, so the body can already hand out their addresses. The
    // callbacks keep this, so a Hub has to stay where it was built.
    explicit Hub(const std::vector<TripRecord>& trips = PeriodTrips())
        : db(Folder(dir, trips), seam), calc(db, seam) {
        Look::SetMainWindow(&calc);
        calc.SetHubWindows(&browser, &averages, nullptr, nullptr);
        // Pressing Trends passes on the AveragesState of the averages window, which is how the
        // range of the last Apply reaches the trends window.
        averages.SetTrendsOpener([this](const AveragesState& state) { trends.OpenOn(state); });
        trends.SetBrowseRecord([this](int recordNo) { calc.BrowseRecord(recordNo); });
        calc.show();
        QApplication::processEvents();
    }
    static std::string Folder(QTemporaryDir& dir, const std::vector<TripRecord>& trips) {
        WriteDatabaseFile(dir.filePath("Milebook.dbf").toStdString(), trips);
        return dir.path().toStdString();
    }
    // Opens the averages window, runs `inAverages` there, then presses Trends and runs `inTrends`.
    void OpenTrends(std::function<void(QDialog&)> inTrends, std::function<void(QDialog&)> inAverages = {}) {
        // The handlers are queued in the order the windows open: the click on AverageBtn below
        // opens the averages window, whose handler clicks TrendsBtn, and that opens the trends
        // window. Both must be queued before the first click. A failed QCOMPARE ends its own
        // handler alone, so the rest of the test still runs.
        seam.modalHandlers.push_back([inAverages](QDialog& window) {
            QCOMPARE(window.objectName(), QStringLiteral("TAverageForm"));
            if (inAverages) {
                inAverages(window);
            }
            window.findChild<QPushButton*>("TrendsBtn")->click();
        });
        seam.modalHandlers.push_back([inTrends](QDialog& window) {
            QCOMPARE(window.objectName(), QStringLiteral("TTrendsForm"));
            inTrends(window);
        });
        calc.findChild<QPushButton*>("AverageBtn")->click();
        // Just the first two names are compared, because inTrends may open more windows, as
        // HoverAndDoubleClickBrowse does with the browser.
        QCOMPARE(seam.modalWindows.mid(0, 2), QStringList({"TAverageForm", "TTrendsForm"}));
    }

    // Declaration order matters: folder and seam come before the database, the database and calc
    // before the forms that take them. Destruction runs the other way round, so no form outlives
    // what it was given.
    QTemporaryDir dir;
    ScriptedUiSeam seam;
    Database db;
    TCalcForm calc;
    TAmendForm amend{db, seam, &calc};
    TDataForm browser{db, seam, amend, &calc};
    TAverageForm averages{db, seam, &calc};
    TTrendsForm trends{db, seam, &calc};
};

// Finds a descendant by type and object name. A missing one ends the program through qFatal:
// QVERIFY returns without a value and so cannot be used here, and callers use the result without a
// check.
template <typename T> T* Child(QObject& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        qFatal("no %s", name);
    }
    return child;
}

QString Text(QDialog& window, const char* name) {
    return Child<QLabel>(window, name)->text();
}

// Looks a series up by object name in the chart of the named view. The cast is unchecked, so T has
// to be the class the series was created with.
template <typename T> T* Series(QDialog& window, const char* view, const char* name) {
    for (QAbstractSeries* series : Child<QChartView>(window, view)->chart()->series()) {
        if (series->objectName() == QLatin1String(name)) {
            return static_cast<T*>(series);
        }
    }
    qFatal("no series %s", name);
}

// The y values in the series' own order, as rounded text. Scatter and line series both derive from
// QXYSeries, so one helper serves both.
QStringList Ys(const QXYSeries* series, int decimals) {
    QStringList out;
    for (const QPointF& p : series->points()) {
        out << QString::number(p.y(), 'f', decimals);
    }
    return out;
}

// Heights of the month chart's bars, from the earliest month on. What they measure depends on the
// choice in MonthPick at the time of the call.
QStringList Bars(QDialog& window) {
    auto* bars = Series<QBarSeries>(window, "MonthView", "MonthBars");
    QStringList out;
    const QBarSet* set = bars->barSets().value(0);
    for (int i = 0; i < set->count(); ++i) {
        out << QString::number(set->at(i), 'f', 2);
    }
    return out;
}

} // namespace

// Each test builds its own Hub and with it a fresh temporary database, so nothing one test saves
// or marks reaches the next. Process-wide settings that a test changes (default locale, file size
// limit, file access) have to be put back by that test.
class TestTrends : public QObject {
    Q_OBJECT
private slots:
    void TrendsButtonCoversNothing();
    void EachChartHoldsTheFixturesPoints();
    void ChartsInTheDriversUnits();
    void ShowsTheRangeOfTheLastApply();
    void HoverAndDoubleClickBrowse();
    void HoverNearAPoint_data();
    void HoverNearAPoint();
    void AxisMonthsAsTheReportsNameThem_data();
    void AxisMonthsAsTheReportsNameThem();
    void SavePicture_data();
    void SavePicture();
    void SavePictureAsksBeforeReplacing();
    void PictureUnderFileFaults();
    void PictureProposedAsTheLastOne();
};

void TestTrends::TrendsButtonCoversNothing() {
    Hub hub;
    auto* button = Child<QPushButton>(hub.averages, "TrendsBtn");
    QCOMPARE(hub.averages.size(), QSize(632, 426));
    QCOMPARE(button->parentWidget()->objectName(), QStringLiteral("TopPanel"));
    // geometry() is relative to the parent, so direct children share the button's coordinates; a
    // grandchild's rectangle could not be compared with it.
    for (QWidget* sibling : button->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY(sibling == button || !sibling->geometry().intersects(button->geometry()));
    }
    QVERIFY(button->parentWidget()->rect().contains(button->geometry()));
}

void TestTrends::EachChartHoldsTheFixturesPoints() {
    Hub hub;
    hub.OpenTrends([](QDialog& w) {
        QCOMPARE(w.windowTitle(), QStringLiteral(" Fuel Trends"));
        QCOMPARE(Text(w, "RangePan"), QStringLiteral("All records"));
        QCOMPARE(Text(w, "CountPan"), QStringLiteral("3"));
        // The level is total miles over total fuel, not the mean of the three figures: 298.26 +
        // 300 + 100 = 698.26 miles on 90 litres, times 4.54609 litres a gallon, gives 35.27, where
        // the mean would be 37.82.
        QCOMPARE(Text(w, "LevelPan"), QStringLiteral("35.27 mpg"));

        // Economy: the three usable fill-ups in date order, their moving average, the range's level.
        QCOMPARE(Ys(Series<QScatterSeries>(w, "EconomyView", "EconomyPoints"), 2),
                 QStringList({"33.90", "34.10", "45.46"}));
        // Also worked from totals, over the fill-ups so far: the second value is 598.26 miles on
        // 80 litres, 34.00. With three fill-ups the last equals the range's level.
        QCOMPARE(Ys(Series<QLineSeries>(w, "EconomyView", "MovingAverage"), 2),
                 QStringList({"33.90", "34.00", "35.27"}));
        QCOMPARE(Ys(Series<QLineSeries>(w, "EconomyView", "RangeAverage"), 2),
                 QStringList({"35.27", "35.27"}));
        // The switch redraws the same fill-ups at once: 480 km on 40 litres is 8.33 litres per 100
        // km. The better economy is now the lower figure.
        Child<QCheckBox>(w, "UnitCheck")->click();
        QCOMPARE(Text(w, "LevelPan"), QStringLiteral("8.01 L/100 km"));
        QCOMPARE(Ys(Series<QScatterSeries>(w, "EconomyView", "EconomyPoints"), 2),
                 QStringList({"8.33", "8.28", "6.21"}));

        // Price: the fill-up with no cost has no price.
        auto* tabs = Child<QTabWidget>(w, "ChartTabs");
        tabs->setCurrentIndex(1);
        QCOMPARE(Ys(Series<QScatterSeries>(w, "PriceView", "PricePoints"), 3),
                 QStringList({"1.500", "1.500"}));
        QVERIFY(!Child<QCheckBox>(w, "UnitCheck")->isVisible());

        // Months from December to April, February and March empty.
        tabs->setCurrentIndex(2);
        QVERIFY(Child<QComboBox>(w, "MonthPick")->isVisible());
        // The first choice is cost. April's zero stands for a fill-up that cost nothing, those of
        // February and March for no fill-up at all.
        QCOMPARE(Bars(w), QStringList({"60.00", "60.00", "0.00", "0.00", "0.00"}));
        Child<QComboBox>(w, "MonthPick")->setCurrentIndex(1);
        // Miles, whatever unit the record was entered in: December's 480 km become 480 / 1.609344
        // = 298.26.
        QCOMPARE(Bars(w), QStringList({"298.26", "300.00", "0.00", "0.00", "100.00"}));
        Child<QComboBox>(w, "MonthPick")->setCurrentIndex(2);
        QCOMPARE(Bars(w), QStringList({"40.00", "40.00", "0.00", "0.00", "10.00"}));
    });
}

// A US driver's charts in US gallons, US mpg and dollars, the switch still giving litres per 100 km; a
// German driver's open on litres per 100 km and the switch gives the miles per gallon.
void TestTrends::ChartsInTheDriversUnits() {
    Hub us;
    SetUnits(us.db.Header, {FuelUnit::UsGallons, EconomyUnit::UsMpg, "$"});
    us.OpenTrends([](QDialog& w) {
        QVERIFY(!Child<QCheckBox>(w, "UnitCheck")->isChecked());
        // 90 litres are 23.78 US gallons, and 698.26 miles over them give 29.37.
        QCOMPARE(Text(w, "LevelPan"), QStringLiteral("29.37 US mpg"));
        QCOMPARE(Ys(Series<QScatterSeries>(w, "EconomyView", "EconomyPoints"), 2),
                 QStringList({"28.23", "28.39", "37.85"}));
        QCOMPARE(Ys(Series<QLineSeries>(w, "EconomyView", "RangeAverage"), 2),
                 QStringList({"29.37", "29.37"}));
        Child<QCheckBox>(w, "UnitCheck")->click();
        // The same 8.01 as with UK units, since litres per 100 km does not depend on the gallon
        // chosen.
        QCOMPARE(Text(w, "LevelPan"), QStringLiteral("8.01 L/100 km"));

        auto* tabs = Child<QTabWidget>(w, "ChartTabs");
        QCOMPARE(tabs->tabText(1), QStringLiteral("Price per Gallon"));
        tabs->setCurrentIndex(1);
        QCOMPARE(Ys(Series<QScatterSeries>(w, "PriceView", "PricePoints"), 3),
                 QStringList({"5.678", "5.678"}));
        tabs->setCurrentIndex(2);
        auto* pick = Child<QComboBox>(w, "MonthPick");
        QCOMPARE(pick->itemText(2), QStringLiteral("US Gallons"));
        pick->setCurrentIndex(2);
        // Litres turned into US gallons: 40 / 3.78541 = 10.57 and 10 / 3.78541 = 2.64.
        QCOMPARE(Bars(w), QStringList({"10.57", "10.57", "0.00", "0.00", "2.64"}));
    });

    Hub german;
    SetUnits(german.db.Header, {FuelUnit::Litres, EconomyUnit::LitresPer100Km, "\x80"});
    german.OpenTrends([](QDialog& w) {
        QVERIFY(Child<QCheckBox>(w, "UnitCheck")->isChecked());
        QCOMPARE(Text(w, "LevelPan"), QStringLiteral("8.01 L/100 km"));
        // Switching off cannot return to the chosen unit, which is litres per 100 km itself, so UK
        // miles per gallon is shown.
        Child<QCheckBox>(w, "UnitCheck")->click();
        QCOMPARE(Text(w, "LevelPan"), QStringLiteral("35.27 mpg"));
        QCOMPARE(Child<QTabWidget>(w, "ChartTabs")->tabText(1), QStringLiteral("Price per Litre"));
    });
}

void TestTrends::ShowsTheRangeOfTheLastApply() {
    Hub hub;
    hub.db.SetHelpFallback("/usr/share/milebook/Tankguide.html");
    hub.OpenTrends(
        [](QDialog& w) {
            QCOMPARE(Text(w, "RangePan"), QStringLiteral("01 Jan 2024 to 30 Jun 2024"));
            QCOMPARE(Text(w, "CountPan"), QStringLiteral("2"));
            // December's fill-up lies before the range and is gone; the two left cover 400 miles
            // on 50 litres, which gives the level of 36.37.
            QCOMPARE(Ys(Series<QScatterSeries>(w, "EconomyView", "EconomyPoints"), 2),
                     QStringList({"34.10", "45.46"}));
            QCOMPARE(Text(w, "LevelPan"), QStringLiteral("36.37 mpg"));
            // Help opens the guide at this window's section.
            Child<QPushButton>(w, "HelpBtn")->click();
        },
        [](QDialog& averages) {
            // Typed as day, month, year. Apply has to be pressed before Trends, because the state
            // handed over is that of the last Apply.
            QTest::keyClicks(Child<QLineEdit>(averages, "Edit1"), "010124");
            Child<QPushButton>(averages, "ApplyBtn")->click();
        });
    QCOMPARE(hub.seam.documentSections, std::vector<std::string>{"trends"});
}

void TestTrends::HoverAndDoubleClickBrowse() {
    Hub hub;
    ScriptedUiSeam& seam = hub.seam;
    hub.OpenTrends([&seam](QDialog& w) {
        auto* points = Series<QScatterSeries>(w, "EconomyView", "EconomyPoints");
        // The signal is raised directly, so this covers what the window does with a hover;
        // HoverNearAPoint sends mouse events instead. The first point is record 5, as points
        // follow the dates and not the record numbers.
        emit points->hovered(points->at(0), true);
        QCOMPARE(Text(w, "PointPan"),
                 QStringLiteral("Record 5: 15 Dec 2023, 480.00 Kms, 40.00 Litres, \u00a3 60.00, 33.90 mpg"));

        // Queued before the double-click, because the browser opens inside the emit below and its
        // handler has to be waiting.
        seam.modalHandlers.push_back([](QDialog& browser) {
            QCOMPARE(browser.objectName(), QStringLiteral("TDataForm"));
            QCOMPARE(Text(browser, "RecorPan"), QStringLiteral("1"));
            // Marked invalid there, the fill-up leaves the charts when the browser closes.
            Child<QCheckBox>(browser, "ValidCheck")->click();
            Child<QPushButton>(browser, "SaveBtn")->click();
        });
        emit points->doubleClicked(points->at(1));
        // Back from the browser, the window has read the records again. The series is looked up
        // afresh, so the check holds whether it was refilled or replaced.
        QCOMPARE(Text(w, "CountPan"), QStringLiteral("2"));
        QCOMPARE(Ys(Series<QScatterSeries>(w, "EconomyView", "EconomyPoints"), 2),
                 QStringList({"33.90", "45.46"}));
    });
    QCOMPARE(seam.modalWindows, QStringList({"TAverageForm", "TTrendsForm", "TDataForm"}));
    QCOMPARE(hub.db.Header.CurrentRecord(), uint16_t{1});
}

void TestTrends::HoverNearAPoint_data() {
    // The index in ChartTabs, 0 for economy and 1 for price. The rows pin the reach at 6 pixels,
    // the limit included; beyond it the panel shows its hint.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QPoint>("offset"); // from the first fill-up's point, in pixels
    QTest::addColumn<QString>("panel");
    const QString economy =
        QStringLiteral("Record 5: 15 Dec 2023, 480.00 Kms, 40.00 Litres, \u00a3 60.00, 33.90 mpg");
    const QString price = QStringLiteral("Record 5: 15 Dec 2023, 480.00 Kms, 40.00 Litres, \u00a3 60.00, "
                                         "\u00a3 1.500 a litre");
    const QString economyHint =
        QStringLiteral("Point at a fill-up to read its economy; double-click it to browse its record.");
    QTest::newRow("on the point") << 0 << QPoint(0, 0) << economy;
    QTest::newRow("3 px right") << 0 << QPoint(3, 0) << economy;
    QTest::newRow("6 px above: the last that reads it") << 0 << QPoint(0, -6) << economy;
    QTest::newRow("7 px above: the first that does not") << 0 << QPoint(0, -7) << economyHint;
    QTest::newRow("far away") << 0 << QPoint(60, 60) << economyHint;
    QTest::newRow("price chart, 5 px left") << 1 << QPoint(-5, 0) << price;
    QTest::newRow("price chart, far away")
        << 1 << QPoint(0, 60)
        << QStringLiteral("Point at a fill-up to read its price; double-click it to browse its record.");
}

void TestTrends::HoverNearAPoint() {
    QFETCH(int, tab);
    QFETCH(QPoint, offset);
    QFETCH(QString, panel);
    Hub hub;
    hub.OpenTrends([&](QDialog& w) {
        Child<QTabWidget>(w, "ChartTabs")->setCurrentIndex(tab);
        // The page just switched to needs its events handled and its chart laid out before a point
        // can be mapped to pixels.
        QApplication::processEvents();
        const char* viewName = tab == 0 ? "EconomyView" : "PriceView";
        auto* view = Child<QChartView>(w, viewName);
        auto* points = Series<QScatterSeries>(w, viewName, tab == 0 ? "EconomyPoints" : "PricePoints");
        // Data value to chart position, then to viewport pixels, which mapFromScene gives in whole
        // numbers. The row's offset is added in those pixels.
        const QPoint at = view->mapFromScene(view->chart()->mapToPosition(points->at(0), points));
        // As the window system delivers a move of the mouse with no button down.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + offset),
                         view->viewport()->mapToGlobal(QPointF(at + offset)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Sent to the viewport, since that is where a graphics view gets its mouse events.
        // sendEvent returns once the event is handled, so the panel can be read at once.
        QApplication::sendEvent(view->viewport(), &move);
        QCOMPARE(Text(w, "PointPan"), panel);
    });
}

void TestTrends::AxisMonthsAsTheReportsNameThem_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("dates");  // the economy chart's date axis
    QTest::addColumn<QStringList>("months"); // the monthly totals' axis
    // Fill-ups of 20 April, May and June. Every month of the window is named as the browser and the
    // averages name it, whatever the language: never "Mai" beside "Jun".
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Russian, QLocale::Russia),
          QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
        // The axis runs from two days before the first fill-up to one day after the last: 64 days
        // in six steps of 10 or 11. The expected lists are the same in each row; the locale alone
        // changes.
        QTest::newRow(qPrintable(locale.name()))
            << locale << QStringList{"18 Apr 2024", "29 Apr 2024", "09 May 2024", "20 May 2024",
                                     "31 May 2024", "10 Jun 2024", "21 Jun 2024"}
            << QStringList{"Apr 2024", "May 2024", "Jun 2024"};
    }
}

void TestTrends::AxisMonthsAsTheReportsNameThem() {
    QFETCH(QLocale, locale);
    QFETCH(QStringList, dates);
    QFETCH(QStringList, months);
    const QLocale saved;
    // Set before the Hub is built, so the windows are created as well as shown under the row's
    // locale.
    QLocale::setDefault(locale);
    Hub hub({MakeTrip({.entryDate = PackDate(2024, 4, 20)}), MakeTrip({.entryDate = PackDate(2024, 5, 20)}),
             MakeTrip({.entryDate = PackDate(2024, 6, 20)})});
    QStringList dateLabels, monthLabels;
    hub.OpenTrends([&](QDialog& w) {
        for (QAbstractAxis* axis : Child<QChartView>(w, "EconomyView")->chart()->axes(Qt::Horizontal)) {
            dateLabels = static_cast<QCategoryAxis*>(axis)->categoriesLabels();
        }
        Child<QTabWidget>(w, "ChartTabs")->setCurrentIndex(2);
        QCOMPARE(Text(w, "PointPan"), QStringLiteral("Point at a month's bar to read its totals."));
        for (QAbstractAxis* axis : Child<QChartView>(w, "MonthView")->chart()->axes(Qt::Horizontal)) {
            monthLabels = static_cast<QCategoryAxis*>(axis)->categoriesLabels();
        }
        // A bar's hint names its month the same way, in full.
        emit Series<QBarSeries>(w, "MonthView", "MonthBars")->barSets().at(0)->hovered(true, 0);
        QVERIFY2(Text(w, "PointPan").startsWith("April 2024: "), qPrintable(Text(w, "PointPan")));
    });
    // Restored before the comparisons, because a failed QCOMPARE returns at once and would leave
    // the locale to the tests that follow.
    QLocale::setDefault(saved);
    QCOMPARE(dateLabels, dates);
    QCOMPARE(monthLabels, months);
}

void TestTrends::SavePicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sizeLimit");
    // Leading bytes the file must have afterwards; empty means that no file may exist.
    QTest::addColumn<QByteArray>("starts");
    QTest::addColumn<QString>("message");
    QTest::newRow("png") << "Trends.png" << false << QByteArray("\x89PNG") << "Picture saved:\n";
    // The suffix in capitals is accepted and still selects the SVG format.
    QTest::newRow("svg") << "chart.SVG" << false << QByteArray("<?xml") << "Picture saved:\n";
    QTest::newRow("other suffix") << "Milebook.dbf" << false << QByteArray()
                                  << "A picture is saved as .png or .svg:";
    // A write that fails leaves the earlier picture as it was.
    QTest::newRow("write fails") << "Trends.png" << true << QByteArray("old")
                                 << "The picture could not be saved:";
}

// A picture of the name of an existing file replaces it only when the user says Yes.
void TestTrends::SavePictureAsksBeforeReplacing() {
    Hub hub;
    QTemporaryDir target;
    const QString path = target.filePath("Trends.png");
    WriteFileBytes(path.toStdString(), "mine");
    hub.seam.saveNames.push_back(path.toStdString());
    hub.seam.answers.push_back("No");
    hub.OpenTrends([](QDialog& w) { Child<QPushButton>(w, "SaveBtn")->click(); });
    // The question is the single message: after No there is neither a success nor an error to
    // report.
    QCOMPARE(hub.seam.messages.size(), size_t{1});
    QCOMPARE(hub.seam.messages[0].text, path.toStdString() + " already exists.\nDo you want to replace it?");
    QCOMPARE(ReadFileBytes(path.toStdString()), std::string("mine"));
}

void TestTrends::SavePicture() {
    QFETCH(QString, name);
    QFETCH(bool, sizeLimit);
    QFETCH(QByteArray, starts);
    QFETCH(QString, message);
    Hub hub;
    // Taken after the Hub is built, so the comparison at the end shows what happened from the
    // opening of the windows on.
    const std::string database = ReadFileBytes(hub.dir.filePath("Milebook.dbf").toStdString());
    QTemporaryDir target;
    const QString path = target.filePath(name);
    if (sizeLimit) {
        WriteFileBytes(path.toStdString(), "old");
    }
    hub.seam.saveNames.push_back(path.toStdString());
    hub.OpenTrends([sizeLimit](QDialog& w) {
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        if (sizeLimit) {
            rlimit small = saved;
            // Fewer bytes than the picture needs, so its write fails. The limit holds for the
            // whole process, hence it is in force for the click alone. The hard limit stays, as an
            // ordinary process could not raise it again.
            small.rlim_cur = 512;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        Child<QPushButton>(w, "SaveBtn")->click();
        ::setrlimit(RLIMIT_FSIZE, &saved);
    });

    QCOMPARE(hub.seam.saveRequests.size(), size_t{1});
    QCOMPARE(QString::fromStdString(hub.seam.saveRequests[0].initialFolder), hub.dir.path());
    // An earlier file is replaced only when the user says so.
    QCOMPARE(hub.seam.messages.size(), size_t{sizeLimit ? 2u : 1u});
    const auto& said = hub.seam.messages.back();
    QVERIFY2(QString::fromStdString(said.text).startsWith(message), said.text.c_str());
    QCOMPARE(said.kind, std::string(message.startsWith("Picture") ? "info" : "error"));
    if (message.startsWith("Picture")) {
        QVERIFY(said.text.ends_with(path.toStdString())); // names the file
    }
    QFile file(path);
    if (starts.isEmpty()) {
        QVERIFY(!file.exists());
    } else {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5).startsWith(starts));
    }
    // Nothing else is left in the folder, and the database is untouched.
    QCOMPARE(QDir(target.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(),
             starts.isEmpty() ? 0 : 1);
    QCOMPARE(ReadFileBytes(hub.dir.filePath("Milebook.dbf").toStdString()), database);
}

// The picture takes the store's path of a whole file: each of its file calls failed in turn (through the
// file seam) is reported, leaves the earlier picture or, where the rename was done, the new one, and
// nothing else; and every state a power cut could leave holds the earlier picture or the new one.
void TestTrends::PictureUnderFileFaults() {
    Hub hub;
    QTemporaryDir target;
    const std::string path = target.filePath("Trends.png").toStdString();
    hub.OpenTrends([&](QDialog& w) {
        // Runs one save through io over a file holding "old" and returns the message about its
        // outcome, by value, because later saves add to the vector it lives in and may move it.
        auto save = [&](FileIo* io) -> std::decay_t<decltype(hub.seam.messages.back())> {
            WriteFileBytes(path, "old");
            hub.seam.saveNames.push_back(path);
            hub.seam.answers.push_back("Yes"); // replace the earlier picture
            // Counts the replace question too, so this is the index where the outcome must appear:
            // with 4 messages so far it is 5, and after the save there must be 6.
            const size_t before = hub.seam.messages.size() + 1;
            // Installed after the set-up write and removed straight after the click, so that write
            // is not among the calls counted.
            SetProcessFileIo(io);
            Child<QPushButton>(w, "SaveBtn")->click();
            SetProcessFileIo(nullptr);
            if (hub.seam.messages.size() != before + 1) {
                std::string all;
                for (size_t i = before; i < hub.seam.messages.size(); ++i) {
                    all += hub.seam.messages[i].kind + ": " + hub.seam.messages[i].text + " / ";
                }
                // Fails the callers' checks: the text does not begin with "Picture saved" and the
                // kind is not "error".
                return {"none", "not one message: " + all, 0};
            }
            return hub.seam.messages.back();
        };
        // A run with no fault comes first: its log numbers the file calls for the loop below, and
        // its bytes are the finished picture to compare with. Saving the same chart must therefore
        // give the same bytes each time.
        FaultyFileIo counting;
        const auto saved = save(&counting);
        QVERIFY2(saved.text.starts_with("Picture saved"), saved.text.c_str());
        const std::string picture = ReadFileBytes(path);
        QVERIFY(picture.starts_with("\x89PNG"));
        QVERIFY(counting.log.size() >=
                6); // open, fchmod, write, fdatasync, close, rename, the folder's flush
        // k counts from 1 as FailCall does, so the failing call is log[k - 1]. A new FaultyFileIo
        // each time starts the count again.
        for (size_t k = 1; k <= counting.log.size(); ++k) {
            FaultyFileIo faulty;
            faulty.FailCall(static_cast<int>(k));
            const auto message = save(&faulty);
            const std::string what =
                "call " + std::to_string(k) + " (" + counting.log[k - 1] + "): " + message.text;
            const std::string now = ReadFileBytes(path);
            QVERIFY2(message.kind == "error", what.c_str());
            // Once the rename is done, the message says the picture is in place and the new bytes
            // must be there; before that, the old ones.
            const bool placed = message.text.find("is in place") != std::string::npos;
            QVERIFY2(now == (placed ? picture : std::string("old")), what.c_str());
            // Hidden entries count as well, so a temporary file with a leading dot would be
            // noticed.
            QVERIFY2(QDir(target.path())
                             .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)
                             .size() == 1,
                     what.c_str());
        }
        // The old content goes in before the recorder is made, so the state before the first step
        // already holds it.
        WriteFileBytes(path, "old");
        RecordingFileIo recording(target.path().toStdString());
        hub.seam.saveNames.push_back(path);
        hub.seam.answers.push_back("Yes");
        SetProcessFileIo(&recording);
        Child<QPushButton>(w, "SaveBtn")->click();
        SetProcessFileIo(nullptr);
        const std::string state = target.path().toStdString() + "/../picture-state";
        // From 0, nothing done yet, to ops.size(), each step done.
        for (size_t k = 0; k <= recording.ops.size(); ++k) {
            for (const bool durableOnly : {false, true}) {
                // Emptied each time, or a file from the state before could pass for one of this
                // state.
                std::filesystem::remove_all(state);
                std::filesystem::create_directories(state);
                RecordingFileIo::Materialize(recording.StateAfter(k, durableOnly, durableOnly), state);
                const std::string kept = ReadFileBytes(state + "/Trends.png");
                QVERIFY2(kept == "old" || kept == picture,
                         ("after " + std::to_string(k) + " steps" + (durableOnly ? ", flushed only" : ""))
                             .c_str());
            }
        }
        // The folder lies beside target, whose own clean-up would not reach it.
        std::filesystem::remove_all(state);
    });
}

// The first picture is proposed as Trends.png; after an SVG the next is proposed as that SVG, its type
// first in the list.
void TestTrends::PictureProposedAsTheLastOne() {
    Hub hub;
    QTemporaryDir target;
    const std::string svg = target.filePath("chart.svg").toStdString();
    hub.seam.saveNames.push_back(svg);
    hub.seam.saveNames.push_back(target.filePath("again.svg").toStdString());
    hub.OpenTrends([](QDialog& w) {
        Child<QPushButton>(w, "SaveBtn")->click();
        Child<QPushButton>(w, "SaveBtn")->click();
    });
    QCOMPARE(hub.seam.saveRequests.size(), size_t{2});
    QCOMPARE(hub.seam.saveRequests[0].initialName, std::string("Trends.png"));
    QCOMPARE(hub.seam.saveRequests[0].defaultExtension, std::string("png"));
    QCOMPARE(hub.seam.saveRequests[0].filters.front().second, std::string("*.png"));
    // The second proposal is the full path of the last picture, where the first was a bare file
    // name.
    QCOMPARE(hub.seam.saveRequests[1].initialName, svg);
    QCOMPARE(hub.seam.saveRequests[1].defaultExtension, std::string("svg"));
    QCOMPARE(hub.seam.saveRequests[1].filters.front().second, std::string("*.svg"));
}

// The main function sets the point as decimal separator before the test object exists, which the
// expected figures rely on. The moc include below is needed because a Q_OBJECT class is declared
// in this .cpp file.
MILEBOOK_WINDOW_TEST_MAIN(TestTrends)
#include "test_trends.moc"
