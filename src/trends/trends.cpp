/*
 * Runs the trends window: reads the fill-ups of a range, draws them as points, lines and monthly
 * bars, and puts into words what the mouse is on. OpenOn sets the range and calls Load, which
 * fills trends_, marks the charts as not built and has TabChange build the one on show; the others
 * wait until their tab is opened. The two scatter builders also note which fill-up each drawn
 * point stands for, and hovering and double-clicking go back through that list. A change of unit
 * or monthly figure clears one flag in built_ and goes through TabChange again.
 */
#include "trends/trends.h"

#include "trends/chartparts.h"
#include "trends/vehiclestab.h"

#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/replace.h"
#include "store/units.h"
#include "ui/look.h"
#include "ui/uiseam.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScatterSeries>
#include <QShowEvent>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using ChartParts::AxisDate;
using ChartParts::Clear;
using ChartParts::MakeView;
using ChartParts::Pad;
using ChartParts::ValueAxis;

namespace {

constexpr int ClientWidth = 780;
constexpr int ClientHeight = 540;
// Below this many points every point is drawn; above it, one per pixel.
constexpr size_t ThinFrom = 2000;
// A 64-bit type, because DateAxis multiplies it by 240, and 20,736,000,000 does not fit in 32
// bits.
constexpr qint64 DayMs = 24LL * 60 * 60 * 1000;

// These are tab positions as well as indexes into built_, so they must follow the order in which
// the constructor and then SetHousehold add the tabs.
enum Tab { EconomyTab, PriceTab, MonthTab, VehiclesTab };

// What the point panel says while the mouse is on no point of the tab's chart.
QString TabHint(int tab) {
    switch (tab) {
    case PriceTab:
        return QStringLiteral("Point at a fill-up to read its price; double-click it to browse its record.");
    case MonthTab:
        return QStringLiteral("Point at a month's bar to read its totals.");
    case VehiclesTab:
        return QStringLiteral("Point at a bar to read a vehicle's cost of that month.");
    default:
        return QStringLiteral(
            "Point at a fill-up to read its economy; double-click it to browse its record.");
    }
}

// How far from a point, in pixels, the mouse still reads it.
constexpr double HoverRadius = 6;

// The order of MonthPick's items and of the two name tables in BuildMonths; the list's current
// index is used directly as one of these.
enum MonthShows { MonthCost, MonthDistance, MonthLitres };

// The x of a day is its first moment in local time, in milliseconds since the epoch. DateAxis
// turns ticks back into dates in local time too, so both agree on the day. The date must be a real
// one: the builders test IsCalendarDate before they call this.
double DateX(DateWord date) {
    const CivilDate d = UnpackDate(date);
    return static_cast<double>(QDate(d.year, d.month, d.day).startOfDay().toMSecsSinceEpoch());
}

QString FromStore(const std::string& text) {
    return Look::FromStore(text);
}

// Months and years along the bottom, over the given span, with a little room at each end so that the
// first and last points are drawn whole (a month at each side when all points share one day). A span
// of a few months, whose seven ticks would repeat a month, is labelled with days. The labels are ours,
// not the locale's date format, so that months read as in every other date of the program.
QCategoryAxis* DateAxis(double& from, double& to) {
    // The span is widened in place, and the callers go on with the widened ends. Points 100 days
    // apart get 2 days at each side; 10 days apart would get a fifth of a day and so get the
    // minimum of one; a single day becomes a span of 30.
    const double room = to - from < DayMs ? 15 * DayMs : std::max(DayMs * 1.0, (to - from) * 0.02);
    from -= room;
    to += room;
    auto* axis = new QCategoryAxis();
    axis->setTitleText(QStringLiteral("Date"));
    axis->setTitleFont(Look::ArialFont(12, true));
    axis->setLabelsFont(Look::ArialFont(11, false));
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Seven ticks make six steps, so from 240 days up they lie at least 40 days apart and no two
    // fall in one month. The test is on the span after widening.
    const bool withDay = to - from < 240 * DayMs;
    constexpr int Ticks = 7;
    axis->setStartValue(from);
    for (int i = 0; i < Ticks; ++i) {
        const double at = from + (to - from) * i / (Ticks - 1);
        const QDate date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(at)).date();
        // Labels must differ; two ticks on one label keep the first.
        const QString label = AxisDate(date, withDay);
        // Points two days apart make a span of four days with ticks 16 hours apart, so seven ticks
        // fall on fewer dates and some would repeat.
        if (!axis->categoriesLabels().contains(label)) {
            axis->append(label, at);
        }
    }
    axis->setRange(from, to);
    return axis;
}

// The points of a series to draw: all of them, or from ThinFrom points up one per pixel cell of `view`
// (the view is larger than the plot, so its pixels in value units are smaller than the plot's).
std::vector<int> PointsToDraw(const std::vector<double>& xs, const std::vector<double>& ys, double xFrom,
                              double xTo, double yLow, double yHigh, const QWidget& view) {
    if (xs.size() >= ThinFrom) {
        // The cell size is the range divided by the view's pixels: 1400 days across a view 700
        // pixels wide would make cells two days wide.
        return OnePointPerCell(xs, ys, xFrom, (xTo - xFrom) / view.width(), yLow,
                               (yHigh - yLow) / view.height());
    }
    // Numbers 0, 1, 2 and so on, so that callers handle the full and the thinned case alike: both
    // are positions in xs and ys, not in the list of fill-ups.
    std::vector<int> all(xs.size());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

// A scatter series of the chosen points; `drawn` gets the fill-up of each point, in the series' order.
QScatterSeries* Scatter(const QString& name, const QString& objectName, const QColor& border,
                        const QColor& fill, const std::vector<double>& xs, const std::vector<double>& ys,
                        const std::vector<int>& index, const std::vector<int>& points,
                        std::vector<int>& drawn) {
    auto* scatter = new QScatterSeries();
    scatter->setName(name);
    scatter->setObjectName(objectName);
    scatter->setMarkerSize(7);
    scatter->setBorderColor(border);
    scatter->setColor(fill);
    QList<QPointF> at;
    at.reserve(static_cast<qsizetype>(points.size()));
    for (int k : points) {
        at.append(QPointF(xs[k], ys[k]));
        // k is a position among the plotted values and index[k] the fill-up it came from. They
        // differ once a fill-up is left out: with the second of three skipped, index is {0, 2} and
        // k = 1 records fill-up 2.
        drawn.push_back(index[k]);
    }
    // Handing over the whole list emits one signal instead of one for each point.
    scatter->replace(at);
    return scatter;
}

} // namespace

// Lays out the window and connects it, but reads no records; that waits for OpenOn. The vehicles
// tab is not made here either: it exists once SetHousehold has been called.
TTrendsForm::TTrendsForm(Database& db, UiSeam& seam, QWidget* parent)
    : QDialog(parent), db_(db), seam_(seam) {
    setObjectName(QStringLiteral("TTrendsForm"));
    Look::SetupWindow(*this, QStringLiteral(" Fuel Trends"), ClientWidth, ClientHeight);

    QFrame* top = Look::GroupPanel(this, QRect(8, 6, ClientWidth - 16, 72), "TopPanel");
    Look::Logo(top, QRect(8, 6, 120, 60), QStringLiteral("Trends"));
    Look::Label(top, QStringLiteral("Range"), QRect(140, 10, 48, 20));
    RangePan = Look::ValuePanel(top, "RangePan", QRect(190, 8, 250, 24),
                                QStringLiteral("The range of the last Apply, or all records."));
    Look::Label(top, QStringLiteral("Fill-ups"), QRect(452, 10, 56, 20));
    CountPan = Look::ValuePanel(top, "CountPan", QRect(508, 8, 70, 24),
                                QStringLiteral("Fill-ups in the range that the averages count."));
    Look::Label(top, QStringLiteral("Average"), QRect(590, 10, 60, 20));
    LevelPan = Look::ValuePanel(top, "LevelPan", QRect(650, 8, 106, 24),
                                QStringLiteral("Average of the range, from its totals."));
    PointPan = Look::ValuePanel(top, "PointPan", QRect(140, 40, 616, 24), TabHint(EconomyTab));

    ChartTabs = new QTabWidget(this);
    ChartTabs->setObjectName(QStringLiteral("ChartTabs"));
    ChartTabs->setGeometry(8, 82, ClientWidth - 16, 390);
    ChartTabs->setFont(Look::ArialFont(12, true));
    EconomyView = MakeView(ChartTabs, "EconomyView");
    PriceView = MakeView(ChartTabs, "PriceView");
    MonthView = MakeView(ChartTabs, "MonthView");
    ChartTabs->addTab(EconomyView, QStringLiteral("Economy"));
    ChartTabs->addTab(PriceView, QStringLiteral("Price per Litre"));
    ChartTabs->addTab(MonthView, QStringLiteral("Monthly Totals"));
    ChartTabs->setTabToolTip(EconomyTab, QStringLiteral("Economy of each fill-up, its moving average and "
                                                        "the range's average."));
    ChartTabs->setTabToolTip(PriceTab, QStringLiteral("Price per litre of each fill-up."));
    ChartTabs->setTabToolTip(MonthTab, QStringLiteral("Totals of each month."));

    QFrame* buttons = Look::GroupPanel(this, QRect(8, 478, ClientWidth - 16, 56), "ButtonPanel");
    CloseBtn = Look::Button(buttons, "CloseBtn", QStringLiteral("&Close"), QRect(16, 10, 88, 36),
                            QStringLiteral("Close Trends."), QStyle::SP_DialogCloseButton);
    // UnitCheck and MonthPick take the same place on the panel, so at most one may be visible;
    // TabChange picks it by the tab.
    UnitCheck = Look::Check(buttons, "UnitCheck", QStringLiteral("Litres / 100 &km"), QRect(140, 18, 150, 20),
                            QStringLiteral("Show litres per 100 kilometres instead of miles per gallon."));
    MonthPick = Look::Pick(buttons, "MonthPick",
                           {QStringLiteral("Cost"), QStringLiteral("Distance"), QStringLiteral("Litres")},
                           QRect(140, 15, 150, 26), QStringLiteral("Which monthly total the bars show."));
    SaveBtn = Look::Button(buttons, "SaveBtn", QStringLiteral("&Save Picture"), QRect(470, 10, 140, 36),
                           QStringLiteral("Save the chart on show as a PNG or SVG picture."),
                           QStyle::SP_DialogSaveButton);
    HelpBtn =
        Look::Button(buttons, "HelpBtn", QStringLiteral("&Help"), QRect(ClientWidth - 16 - 104, 10, 88, 36),
                     QStringLiteral("Display Help Pages"), QStyle::SP_DialogHelpButton);
    MonthPick->hide();
    MonthPick->setAccessibleDescription(QStringLiteral("Monthly total shown"));
    MonthPick->setAccessibleName(MonthPick->accessibleDescription());
    Look::TabInReadingOrder(*this);

    // The connections come last because adding the first tab and filling the list already change
    // their current index. TabChange would otherwise run before the controls it shows and hides
    // exist.
    connect(CloseBtn, &QPushButton::clicked, this, &TTrendsForm::CloseBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TTrendsForm::SaveBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TTrendsForm::HelpBtnClick);
    // clicked, unlike toggled, is not emitted by setChecked, so OpenOn can set the box without
    // starting a rebuild.
    connect(UnitCheck, &QCheckBox::clicked, this, &TTrendsForm::UnitCheckClick);
    connect(MonthPick, &QComboBox::currentIndexChanged, this, &TTrendsForm::MonthPickChange);
    connect(ChartTabs, &QTabWidget::currentChanged, this, &TTrendsForm::TabChange);
    // The mouse near a point reads it, not only exactly on it.
    for (QChartView* view : {EconomyView, PriceView}) {
        // Without tracking, moves arrive only while a button is held. The viewport is the widget
        // that receives them, so the filter goes there. The monthly chart needs none of this, as
        // its bar set reports hovering itself.
        view->setMouseTracking(true);
        view->viewport()->setMouseTracking(true);
        view->viewport()->installEventFilter(this);
    }
}

// Looks at mouse moves without using them up: the event still goes on to the chart, whose series
// need it for their own hover and double-click signals.
bool TTrendsForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (watched == EconomyView->viewport()) {
            HoverAt(*EconomyView, at, false);
        } else if (watched == PriceView->viewport()) {
            HoverAt(*PriceView, at, true);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the fill-up nearest to the mouse, measured in pixels because the two axes have different
// units, and shows it in the panel and in a tool tip. With no point within HoverRadius the tab's
// hint comes back and the tip goes.
void TTrendsForm::HoverAt(QChartView& view, const QPoint& at, bool priceChart) {
    // With no fill-ups the panel keeps the message that ShowTexts put there.
    if (trends_.FillUps.empty()) {
        return;
    }
    QChart* chart = view.chart();
    QScatterSeries* points = nullptr;
    // The economy chart also holds two line series; the cast picks out the scatter, whose points
    // match the recorded fill-ups.
    for (QAbstractSeries* series : chart->series()) {
        if (auto* scatter = qobject_cast<QScatterSeries*>(series)) {
            points = scatter;
        }
    }
    const std::vector<int>& drawn = priceChart ? pricePoints_ : economyPoints_;
    int nearest = -1;
    // The search gives a position in the series, which is looked up in drawn. That holds only
    // while both lists have the same length and order.
    if (points != nullptr && points->count() == static_cast<int>(drawn.size())) {
        std::vector<PixelPoint> pixels;
        pixels.reserve(drawn.size());
        for (const QPointF& p : points->points()) {
            // The result is in viewport coordinates, like the position of the mouse event, so the
            // two can be compared directly.
            const QPoint pixel = view.mapFromScene(chart->mapToPosition(p, points));
            pixels.push_back({static_cast<double>(pixel.x()), static_cast<double>(pixel.y())});
        }
        nearest = NearestWithin(pixels, at.x(), at.y(), HoverRadius);
    }
    if (nearest < 0) {
        PointPan->setText(TabHint(ChartTabs->currentIndex()));
        QToolTip::hideText();
        return;
    }
    const QString text = PointText(drawn[static_cast<size_t>(nearest)], priceChart);
    PointPan->setText(text);
    QToolTip::showText(view.viewport()->mapToGlobal(at), text, view.viewport());
}

// Each opening starts on the economy tab with the driver's own unit, whatever was left on show the
// last time.
void TTrendsForm::OpenOn(const AveragesState& state) {
    range_ = RangeOf(state);
    // With signals on, the switch of tab would run TabChange on the figures of the last opening
    // and build a chart that Load throws away at once. The two controls are therefore set by hand
    // below.
    ChartTabs->blockSignals(true);
    ChartTabs->setCurrentIndex(EconomyTab);
    ChartTabs->blockSignals(false);
    UnitCheck->show();
    MonthPick->hide();
    // The switch starts on the driver's own unit: on for a driver who reads litres per 100 km.
    UnitCheck->setChecked(UnitsOf(db_.Header).economy == EconomyUnit::LitresPer100Km);
    // Has to follow the setting of the switch, which the texts and the economy chart read through
    // ShownUnits.
    Load();
    seam_.ShowModal(*this);
}

void TTrendsForm::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, for instance on restoring a minimised
    // window. The window then stays where the user put it and keeps its focus.
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        Look::CenterOver(*this);
        CloseBtn->setFocus();
    }
}

// Reads the range again and brings the whole window up to date. It serves both the opening and the
// return from browsing a record.
void TTrendsForm::Load() {
    // A failed read has been reported; the charts then stay empty rather than show part of the range.
    ReadTrends(db_, range_, scanRecord_, trends_);
    // The fuel's names follow the unit the settings may have changed since the last opening.
    const Units units = UnitsOf(db_.Header);
    // US and UK gallons share the one word here; the list of monthly totals below tells them
    // apart.
    const QString per = units.fuel == FuelUnit::Litres ? QStringLiteral("Litre") : QStringLiteral("Gallon");
    ChartTabs->setTabText(PriceTab, QStringLiteral("Price per ") + per);
    ChartTabs->setTabToolTip(PriceTab, QStringLiteral("Price per %1 of each fill-up.").arg(per.toLower()));
    MonthPick->setItemText(MonthLitres, FromStore(FuelUnitName(units.fuel)));
    // With every flag down, no tab can go on showing a chart of the old figures; each is rebuilt
    // when it is next on show.
    std::fill(std::begin(built_), std::end(built_), false);
    household_ = Household{};
    // Must come before TabChange: BuildEconomy copies the text of LevelPan into the legend.
    ShowTexts();
    // Called directly, since the tab has not changed and so no signal would come.
    TabChange(ChartTabs->currentIndex());
}

void TTrendsForm::ShowTexts() {
    // A range equal to a default-made one stands for no limits at all.
    if (range_.Start == TrendsRange{}.Start && range_.End == TrendsRange{}.End) {
        RangePan->setText(QStringLiteral("All records"));
    } else {
        RangePan->setText(FromStore(DateText(range_.Start, 0) + " to " + DateText(range_.End, 0)));
    }
    CountPan->setText(QString::number(trends_.FillUps.size()));
    if (trends_.FillUps.empty()) {
        LevelPan->setText(QStringLiteral("0"));
        PointPan->setText(QStringLiteral("No fill-up in this range is counted by the averages."));
        return;
    }
    const EconomyUnit shown = ShownUnits().economy;
    // The average comes from the figures of the whole range and is not the mean of the single
    // fill-ups, which would give a short tank the weight of a long one.
    LevelPan->setText(
        FromStore(PanelFigure(EconomyIn(trends_.Figures.MilesPerGallon, trends_.LitresPer100Km, shown), 2) +
                  " " + EconomySuffix(shown)));
    PointPan->setText(TabHint(ChartTabs->currentIndex()));
}

// Serves as the slot for a change of tab and as the way to redraw: a caller lowers a flag in
// built_ and calls this with the current index. A tab whose flag is up only has its controls and
// hint refreshed.
void TTrendsForm::TabChange(int index) {
    UnitCheck->setVisible(index == EconomyTab);
    MonthPick->setVisible(index == MonthTab);
    // Without fill-ups the panel says that none was counted, and that must outlast a change of
    // tab.
    if (!trends_.FillUps.empty()) {
        PointPan->setText(TabHint(index)); // what was pointed at belongs to the chart left
    }
    SaveBtn->setEnabled(true);
    // The index is -1 when there is no current tab, and it must not reach built_.
    if (index < 0 || index > VehiclesTab || built_[index]) {
        return;
    }
    // Each chart is built when it is first shown, so opening draws only the first.
    built_[index] = true;
    switch (index) {
    case EconomyTab:
        BuildEconomy();
        break;
    case PriceTab:
        BuildPrice();
        break;
    case MonthTab:
        BuildMonths();
        break;
    case VehiclesTab:
        BuildVehicles();
        break;
    }
}

// Draws the fill-ups, their moving average and the range's average in the unit on show. xs, ys,
// moving and index run in parallel, one entry for each fill-up that is plotted.
void TTrendsForm::BuildEconomy() {
    QChart* chart = EconomyView->chart();
    Clear(chart);
    // Emptied together with the chart, because HoverAt matches this list to the series by
    // position.
    economyPoints_.clear();
    const EconomyUnit shown = ShownUnits().economy;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> moving;
    std::vector<int> index;
    for (size_t i = 0; i < trends_.FillUps.size(); ++i) {
        const FillUp& f = trends_.FillUps[i];
        // After a missed fill-up the economy is not known: the point is left out, as the averages leave it.
        if (!IsCalendarDate(f.Date) || f.AfterMissed) {
            continue;
        }
        xs.push_back(DateX(f.Date));
        ys.push_back(EconomyIn(f.MilesPerGallon, f.LitresPer100Km, shown));
        moving.push_back(EconomyIn(f.MovingMilesPerGallon, f.MovingLitresPer100Km, shown));
        index.push_back(static_cast<int>(i));
    }
    const double level = EconomyIn(trends_.Figures.MilesPerGallon, trends_.LitresPer100Km, shown);
    // Both tables are indexed by the value of EconomyUnit, 0 to 3, so a new unit needs an entry at
    // the same place in each.
    static const char* const titles[] = {"Miles per gallon", "Miles per US gallon", "Litres per 100 km",
                                         "Kilometres per litre"};
    static const char* const axes[] = {"Miles / gallon", "Miles / US gallon", "Litres / 100 km",
                                       "Km / litre"};
    chart->setTitle(QString::fromLatin1(titles[static_cast<int>(shown)]) +
                    QStringLiteral(" of each fill-up"));
    // Reached with fill-ups in the range when each of them is undated or follows a missed one; the
    // chart then has its title and nothing else.
    if (xs.empty()) {
        return;
    }
    // The first and last entries serve as the ends of the span, which relies on the fill-ups being
    // in date order.
    double xFrom = xs.front();
    double xTo = xs.back();
    // The range's average takes part, so that its dashed line lies inside the plot even when it is
    // beyond all the points.
    double yLow = std::min({*std::min_element(ys.begin(), ys.end()), level});
    double yHigh = std::max({*std::max_element(ys.begin(), ys.end()), level});
    Pad(yLow, yHigh, false);
    // DateAxis moves xFrom and xTo outwards, so it has to come before the thinning and the level
    // line that use them.
    QCategoryAxis* xAxis = DateAxis(xFrom, xTo);
    QValueAxis* yAxis = ValueAxis(QString::fromLatin1(axes[static_cast<int>(shown)]));
    yAxis->setRange(yLow, yHigh);
    // Rounds the ends of the axis outwards to even ticks, so the axis may cover a little more than
    // yLow to yHigh.
    yAxis->applyNiceNumbers();

    const std::vector<int> points = PointsToDraw(xs, ys, xFrom, xTo, yLow, yHigh, *EconomyView);
    // In a long log the moving average is thinned by pixel columns, apart from the points, so that
    // it remains one line from left to right. In a short one it runs through the same fill-ups as
    // the points.
    const std::vector<int> line =
        xs.size() >= ThinFrom ? LineThroughColumns(xs, moving, xFrom, (xTo - xFrom) / EconomyView->width())
                              : points;
    QScatterSeries* scatter =
        Scatter(QStringLiteral("Fill-ups"), QStringLiteral("EconomyPoints"), QColor(32, 64, 112),
                QColor(96, 144, 208), xs, ys, index, points, economyPoints_);

    auto* average = new QLineSeries();
    average->setName(QStringLiteral("Moving average of %1 fill-ups").arg(MovingAverageSpan));
    average->setObjectName(QStringLiteral("MovingAverage"));
    average->setPen(QPen(QColor(208, 96, 32), 2));
    QList<QPointF> path;
    path.reserve(static_cast<qsizetype>(line.size()));
    for (int k : line) {
        path.append(QPointF(xs[k], moving[k]));
    }
    average->replace(path);

    auto* levelLine = new QLineSeries();
    levelLine->setName(QStringLiteral("Range average ") + LevelPan->text());
    levelLine->setObjectName(QStringLiteral("RangeAverage"));
    levelLine->setPen(QPen(QColor(32, 128, 48), 2, Qt::DashLine));
    // Two points are enough for a level line, and the widened ends carry it from edge to edge of
    // the plot.
    levelLine->replace({QPointF(xFrom, level), QPointF(xTo, level)});

    PlaceSeries(chart, xAxis, yAxis, {scatter, average, levelLine}, scatter, false);
}

// Puts finished axes and series on a chart and connects the points to ShowPoint and Browse. The
// chart takes ownership of them, and Clear deletes them at the next build.
void TTrendsForm::PlaceSeries(QChart* chart, QCategoryAxis* xAxis, QValueAxis* yAxis,
                              std::initializer_list<QXYSeries*> series, QScatterSeries* points,
                              bool priceChart) {
    // The last date is labelled on the plot's right edge: room for the half of its label beyond it.
    const QStringList labels = xAxis->categoriesLabels();
    // A last label 60 pixels wide adds 30 to the usual right margin of 4.
    const int beyond =
        labels.isEmpty() ? 0 : QFontMetrics(xAxis->labelsFont()).horizontalAdvance(labels.last()) / 2;
    chart->setMargins(QMargins(4, 4, 4 + beyond, 4));
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    for (QXYSeries* s : series) {
        // A series can be attached only to an axis of its own chart, so the axes are added before
        // the loop and each series before it is attached.
        chart->addSeries(s);
        s->attachAxis(xAxis);
        s->attachAxis(yAxis);
    }
    // The signals carry a point's values, not its number, so the handlers search for the fill-up
    // with FillUpAt. The connections end with the series when the chart is cleared.
    connect(points, &QXYSeries::hovered, this,
            [this, priceChart](const QPointF& point, bool state) { ShowPoint(point, state, priceChart); });
    connect(points, &QXYSeries::doubleClicked, this,
            [this, priceChart](const QPointF& point) { Browse(point, priceChart); });
}

void TTrendsForm::BuildPrice() {
    QChart* chart = PriceView->chart();
    Clear(chart);
    pricePoints_.clear();
    const Units units = UnitsOf(db_.Header);
    const QString per = units.fuel == FuelUnit::Litres ? QStringLiteral("litre") : QStringLiteral("gallon");
    chart->setTitle(QStringLiteral("Price per %1 of each fill-up").arg(per));
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<int> index;
    for (size_t i = 0; i < trends_.FillUps.size(); ++i) {
        const FillUp& f = trends_.FillUps[i];
        // Unlike the economy, a price is known after a missed fill-up as well, so such fill-ups
        // stay in; only a real date and a price are needed.
        if (IsCalendarDate(f.Date) && f.HasPrice()) {
            xs.push_back(DateX(f.Date));
            // Records give the price per litre: 1.50 a litre is plotted as about 5.68 for US
            // gallons.
            ys.push_back(PricePerUnit(f.PricePerLitre, units.fuel));
            index.push_back(static_cast<int>(i));
        }
    }
    if (xs.empty()) {
        return;
    }
    double xFrom = xs.front();
    double xTo = xs.back();
    double yLow = *std::min_element(ys.begin(), ys.end());
    double yHigh = *std::max_element(ys.begin(), ys.end());
    // When all prices are the same, say 1.50, this still gives the axis a height, from 0.50 to
    // 2.50.
    Pad(yLow, yHigh, false);
    QCategoryAxis* xAxis = DateAxis(xFrom, xTo);
    QValueAxis* yAxis = ValueAxis(FromStore(units.currency) + QStringLiteral(" / ") + per);
    yAxis->setRange(yLow, yHigh);
    yAxis->applyNiceNumbers();
    QScatterSeries* scatter =
        Scatter(QStringLiteral("Price per ") + per, QStringLiteral("PricePoints"), QColor(112, 64, 16),
                QColor(224, 160, 64), xs, ys, index,
                PointsToDraw(xs, ys, xFrom, xTo, yLow, yHigh, *PriceView), pricePoints_);
    PlaceSeries(chart, xAxis, yAxis, {scatter}, scatter, true);
}

void TTrendsForm::BuildMonths() {
    QChart* chart = MonthView->chart();
    Clear(chart);
    const int shows = MonthPick->currentIndex();
    const Units units = UnitsOf(db_.Header);
    const QString fuel = FromStore(FuelUnitName(units.fuel));
    // Lowers only the noun: "US Gallons" becomes "US gallons", where lowering the whole text would
    // spoil "US".
    QString fuelWord = fuel;
    fuelWord.replace(QStringLiteral("Litres"), QStringLiteral("litres"))
        .replace(QStringLiteral("Gallons"), QStringLiteral("gallons"));
    const QString what[] = {QStringLiteral("Cost"), QStringLiteral("Distance"), fuel};
    const QString unit[] = {FromStore(units.currency), QStringLiteral("miles"), fuelWord};
    chart->setTitle(what[shows] + QStringLiteral(" of each month"));
    chart->setMargins(QMargins(4, 4, 4, 4));
    const std::vector<MonthTotals>& months = trends_.Months;
    if (months.empty()) {
        return;
    }
    // The name appears in the legend, which is read as markup, so the currency has to be escaped.
    // The axis title further down is passed as it is, because ValueAxis escapes it; doing both
    // would show the escapes.
    auto* set =
        new QBarSet((what[shows] + QStringLiteral(" (") + unit[shows] + QLatin1Char(')')).toHtmlEscaped());
    set->setColor(QColor(96, 144, 208));
    set->setBorderColor(QColor(32, 64, 112));
    double high = 0;
    QList<qreal> values;
    values.reserve(static_cast<qsizetype>(months.size()));
    for (const MonthTotals& m : months) {
        // Only the fuel is converted. Cost is shown as totalled, and distance in miles whatever
        // the unit of economy.
        const double v = shows == MonthCost       ? m.Cost
                         : shows == MonthDistance ? m.Miles
                                                  : FromLitres(m.Litres, units.fuel);
        values.append(v);
        high = std::max(high, v);
    }
    set->append(values);
    auto* bars = new QBarSeries();
    bars->setObjectName(QStringLiteral("MonthBars"));
    bars->setBarWidth(0.8);
    bars->append(set);

    // Month names along the bottom, as many as fit.
    auto* xAxis = new QCategoryAxis();
    xAxis->setTitleText(QStringLiteral("Month"));
    xAxis->setTitleFont(Look::ArialFont(12, true));
    xAxis->setLabelsFont(Look::ArialFont(11, false));
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    xAxis->setGridLineVisible(false);
    const int count = static_cast<int>(months.size());
    // Rounds up to a step that gives ten labels at most: 10 months are all named, while 25 months
    // give a step of 3 and nine names, at bars 0, 3 and so on to 24.
    const int step = std::max(1, (count + 9) / 10);
    // Bar i is centred on the value i, so half a unit beyond the first and last shows both whole:
    // 12 months run from -0.5 to 11.5.
    xAxis->setStartValue(-0.5);
    for (int i = 0; i < count; i += step) {
        xAxis->append(AxisDate(QDate(months[i].Year, months[i].Month, 1), false), i);
    }
    xAxis->setRange(-0.5, count - 0.5);
    double low = 0;
    // Bars have to start at zero to be compared by height. If every total is 0 the top becomes 1,
    // so the axis still has a height.
    Pad(low, high, true);
    QValueAxis* yAxis = ValueAxis(what[shows] + QStringLiteral(" (") + unit[shows] + QLatin1Char(')'));
    yAxis->setRange(low, high);
    yAxis->applyNiceNumbers();
    chart->addSeries(bars);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    bars->attachAxis(xAxis);
    bars->attachAxis(yAxis);
    connect(set, &QBarSet::hovered, this, [this](bool state, int i) {
        // Bars are in the order of trends_.Months, so i is the index of the month. Load can renew
        // that list before this chart is rebuilt, hence the check against its present size. On
        // leaving a bar the last text stays in the panel.
        if (!state || i < 0 || i >= static_cast<int>(trends_.Months.size())) {
            return;
        }
        const MonthTotals& m = trends_.Months[static_cast<size_t>(i)];
        const QString text =
            QStringLiteral("%1 %2: ").arg(QString::fromLatin1(MonthFullNames[m.Month])).arg(m.Year) +
            FromStore(MonthTotalsText(m, UnitsOf(db_.Header)));
        PointPan->setText(text);
        QToolTip::showText(QCursor::pos(), text, MonthView);
    });
}

// May be called again: the new reader replaces the old one, while the tab is made once. The page
// is added after the constructor's three, which gives it the position VehiclesTab.
void TTrendsForm::SetHousehold(HouseholdReader read) {
    readHousehold_ = std::move(read);
    if (VehiclesPage != nullptr) {
        return;
    }
    VehiclesPage = new TVehiclesTab(ChartTabs);
    VehiclesPage->SetPointShown([this](const QString& text) { PointPan->setText(text); });
    ChartTabs->addTab(VehiclesPage, QStringLiteral("Vehicles"));
    // The constructor set the tab order before this page existed, so the table is placed in it
    // here.
    QWidget::setTabOrder(ChartTabs, VehiclesPage->findChild<QWidget*>(QStringLiteral("VehicleTable")));
    ChartTabs->setTabToolTip(VehiclesTab,
                             QStringLiteral("The household's vehicles compared over the range."));
}

void TTrendsForm::BuildVehicles() {
    std::vector<std::string> notes;
    // Emptied first, so that with no reader the page shows an empty household and not the last one
    // read.
    household_ = Household{};
    // A failure is reported only if the reader left a note, and then by the last of them. The page
    // is filled either way with what household_ holds.
    if (readHousehold_ && !readHousehold_(range_, household_, notes) && !notes.empty()) {
        seam_.ShowErrorBox(notes.back());
    }
    VehiclesPage->ShowHousehold(household_);
}

// Finds the fill-up behind the values that a chart signal carries. The result is an index into
// trends_.FillUps, or -1 when the chart has no points; on equal distances the first one drawn
// wins.
int TTrendsForm::FillUpAt(const QPointF& point, bool priceChart) const {
    const std::vector<int>& drawn = priceChart ? pricePoints_ : economyPoints_;
    const Units units = ShownUnits();
    // The nearest drawn point, a day along the axis weighing like a hundredth along the figures.
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i : drawn) {
        const FillUp& f = trends_.FillUps[static_cast<size_t>(i)];
        // Must give the same y as the builder of the chart, in the same unit, or the nearest point
        // would be the wrong one.
        const double y = priceChart ? PricePerUnit(f.PricePerLitre, units.fuel)
                                    : EconomyIn(f.MilesPerGallon, f.LitresPer100Km, units.economy);
        // Counted in days, against hundredths of a unit below. A point one day off at the same
        // height scores 1, and one on the same day but 0.02 higher scores 4, so the first is
        // chosen.
        const double dx = (DateX(f.Date) - point.x()) / DayMs;
        const double dy = (y - point.y()) * 100;
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void TTrendsForm::ShowPoint(const QPointF& point, bool state, bool priceChart) {
    // Leaving a point needs nothing here, as HoverAt brings the hint back.
    if (!state) {
        return;
    }
    const int i = FillUpAt(point, priceChart);
    if (i < 0) {
        return;
    }
    PointPan->setText(PointText(i, priceChart));
}

// fillUp must be a valid index into trends_.FillUps; it is not checked here. The callers take it
// from the drawn points.
QString TTrendsForm::PointText(int fillUp, bool priceChart) const {
    return FromStore(FillUpText(trends_.FillUps[static_cast<size_t>(fillUp)],
                                priceChart ? Figure::Price : Figure::Economy, ShownUnits()));
}

// Fuel and currency come from the log, the economy from the log's unit and the switch together.
// The change is made to a copy, so the switch does not alter the stored choice.
Units TTrendsForm::ShownUnits() const {
    Units units = UnitsOf(db_.Header);
    units.economy = ShownEconomy(units.economy, UnitCheck->isChecked());
    return units;
}

// Does nothing when no browse function has been set. After the call the fill-ups are read anew, so
// the index i no longer has to mean the same record.
void TTrendsForm::Browse(const QPointF& point, bool priceChart) {
    const int i = FillUpAt(point, priceChart);
    if (i < 0 || !browseRecord_) {
        return;
    }
    browseRecord_(trends_.FillUps[static_cast<size_t>(i)].RecordNo);
    // The browser can mark, amend or save the record: show the range as it now stands.
    Load();
}

void TTrendsForm::CloseBtnClick() {
    reject();
}

void TTrendsForm::UnitCheckClick() {
    // The texts go first, since the rebuilt chart names its average line after LevelPan. Only the
    // economy flag is lowered, as the price and monthly charts do not read the switch.
    ShowTexts();
    built_[EconomyTab] = false;
    TabChange(ChartTabs->currentIndex());
}

void TTrendsForm::MonthPickChange() {
    // If another tab is on show, the bars are rebuilt when this one is next opened.
    built_[MonthTab] = false;
    TabChange(ChartTabs->currentIndex());
}

// The widget of the current tab, which may be the vehicles page and not a chart view, so callers
// get a plain QWidget.
QWidget* TTrendsForm::CurrentView() const {
    return ChartTabs->currentWidget();
}

void TTrendsForm::SaveBtnClick() {
    // The first picture is proposed as Trends.png; later ones as the last picture saved, of its type,
    // which the list of types then shows first. Choosing the other type in the list changes the name's
    // ending with it.
    const bool lastWasSvg = lastPicture_.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
    SaveFileRequest request;
    request.defaultExtension = lastWasSvg ? "svg" : "png";
    request.initialName = lastPicture_.isEmpty() ? std::string("Trends.png") : lastPicture_.toStdString();
    const QString folder = QString::fromStdString(db_.Folder());
    // A database without a folder is taken to be in the current directory.
    request.initialFolder =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath().toStdString();
    const std::pair<std::string, std::string> png{"PNG Pictures  (*.png)", "*.png"};
    const std::pair<std::string, std::string> svgFilter{"SVG Pictures  (*.svg)", "*.svg"};
    request.filters = lastWasSvg ? std::vector{svgFilter, png} : std::vector{png, svgFilter};
    const std::optional<std::string> chosen = seam_.AskSaveFileName(request);
    if (!chosen) {
        return;
    }
    const QString path = QString::fromStdString(*chosen);
    // Lowered so that "Trends.PNG" counts as a PNG. A name without an ending gives an empty suffix
    // and is refused below.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix says what to write, and keeps a picture off the database and its copies.
    if (suffix != QStringLiteral("png") && suffix != QStringLiteral("svg")) {
        seam_.ShowErrorBox("A picture is saved as .png or .svg:\n" + *chosen +
                           "\nChoose a name that ends in one of them; nothing has been written.");
        return;
    }
    // Any answer other than "Yes" leaves the existing file as it is.
    if (QFileInfo::exists(path) &&
        seam_.AskYesNo(*chosen + " already exists.\nDo you want to replace it?", 0) != "Yes") {
        return;
    }
    QWidget* view = CurrentView();
    // Made in memory, then written as the store replaces a whole file: a fresh name, flushed, renamed,
    // the folder flushed, every call through the file seam. A failure leaves any earlier file alone.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    bool ok = buffer.open(QIODevice::WriteOnly);
    if (ok && suffix == QStringLiteral("png")) {
        // A PNG is a copy of the view's pixels; the SVG below is drawn afresh through a painter
        // and so stays sharp at other sizes.
        ok = view->grab().save(&buffer, "PNG");
    } else if (ok) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(view->size());
        // Equal to the size, so that one unit of the drawing is one pixel of the view.
        svg.setViewBox(QRect(QPoint(0, 0), view->size()));
        svg.setTitle(QStringLiteral("Milebook trends"));
        QPainter painter;
        ok = painter.begin(&svg);
        if (ok) {
            view->render(&painter);
            // The generator writes its document to the buffer when painting ends, so a picture
            // counts as made only if this succeeds too.
            ok = painter.end();
        }
    }
    if (!ok) {
        seam_.ShowErrorBox("The picture could not be saved:\n" + *chosen +
                           "\nThe picture could not be made.");
        return;
    }
    ReplacementFile file(db_.Io());
    int error = file.Create(*chosen);
    if (error == 0) {
        // The length is given because picture data may hold zero bytes, which would cut short a
        // plain C string.
        error = file.Write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    // An error of 0 means success. Commit runs only after a complete write; a failed Create or
    // Write abandons the new file instead.
    if (error == 0) {
        error = file.Commit();
    } else {
        file.Abandon();
    }
    // An error with the file already placed came after the new picture took its name, so the
    // message must not say that nothing was saved.
    if (error != 0 && file.Placed()) {
        seam_.ShowErrorBox("The picture is in place, but it may not survive a power cut:\n" + *chosen + "\n" +
                           ErrorText(error) + ".");
        return;
    }
    if (error != 0) {
        seam_.ShowErrorBox("The picture could not be saved:\n" + *chosen + "\n" + ErrorText(error) + ".");
        return;
    }
    // Remembered only after full success; a refused, cancelled or failed save leaves the next
    // proposal unchanged.
    lastPicture_ = path;
    seam_.ShowInfo("Picture saved:\n" + *chosen, 0);
}

void TTrendsForm::HelpBtnClick() {
    db_.ShowHelp(HelpSection::Trends);
}
