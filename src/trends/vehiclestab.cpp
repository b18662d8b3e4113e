/*
 * Compares the vehicles of a household over one range: a line chart of each month's economy, a bar
 * chart of each month's cost, and a table of totals. The constructor lays out empty widgets, and
 * ShowHousehold fills them from the figures already worked out in a Household, so nothing but
 * chart positions and ranges is computed here. Whether the household has one currency or several
 * decides the headings, the kind of bars, the cost axis and the closing rows of the table. The
 * hover handlers run long after ShowHousehold has returned and read the copy it keeps in
 * household_.
 */
#include "trends/vehiclestab.h"

#include "store/calendar.h"
#include "store/oddprocs.h"
#include "trends/chartparts.h"
#include "ui/look.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDate>
#include <QHeaderView>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <limits>

TVehiclesTab::TVehiclesTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VehiclesPage"));
    const int width = 780 - 24; // the tab's width in the trends window
    VehicleEconomyView = ChartParts::MakeView(this, "VehicleEconomyView");
    VehicleEconomyView->setGeometry(0, 0, width / 2, 214);
    VehicleCostView = ChartParts::MakeView(this, "VehicleCostView");
    // The second chart takes what the first leaves, so an odd width would lose no pixel; 756 gives
    // 378 each.
    VehicleCostView->setGeometry(width / 2, 0, width - width / 2, 214);
    VehicleTable = new QTableWidget(this);
    VehicleTable->setObjectName(QStringLiteral("VehicleTable"));
    VehicleTable->setGeometry(0, 216, width, 140);
    VehicleTable->setFont(Look::ArialFont(12, false));
    VehicleTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VehicleTable->setSelectionMode(QAbstractItemView::NoSelection);
    VehicleTable->verticalHeader()->hide();
    VehicleTable->setColumnCount(7);
    // These headings stand until ShowHousehold replaces them with ones in the household's
    // currency; both lists must match the seven columns set above.
    VehicleTable->setHorizontalHeaderLabels({QStringLiteral("Vehicle"), QStringLiteral("Fill-ups"),
                                             QStringLiteral("Miles"), QStringLiteral("Litres"),
                                             QStringLiteral("Cost \u00a3"), QStringLiteral("MPG"),
                                             QStringLiteral("\u00a3 / Mile")});
    VehicleTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    VehicleTable->setAccessibleName(QStringLiteral("Vehicles"));
    VehicleTable->setTabKeyNavigation(false); // Tab leaves the table; the arrows move in it
    // Black on white: the slate of the window around would leave the figures below 4.5:1.
    QPalette palette = VehicleTable->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    VehicleTable->setPalette(palette);
}

// Expects Names, Vehicles and Totals to run in parallel, with one Cost entry per vehicle in every
// month, because they are indexed by vehicle number without a check. The copy is taken first and
// everything below reads it through h, so the charts and the later tool tips agree.
void TVehiclesTab::ShowHousehold(const Household& household) {
    household_ = household;
    const Household& h = household_;
    const int vehicles = static_cast<int>(h.Names.size());
    static const QColor colours[] = {QColor(32, 96, 176),   QColor(208, 96, 32),  QColor(48, 144, 64),
                                     QColor(160, 48, 144),  QColor(176, 144, 16), QColor(16, 144, 160),
                                     QColor(112, 112, 112), QColor(192, 48, 64)};
    // A vehicle has the same colour in both charts because both ask by its index. The colours
    // repeat after eight: vehicle 8 gets that of vehicle 0.
    auto colour = [](int i) { return colours[i % 8]; };
    const int count = static_cast<int>(h.Months.size());
    // Money of different currencies is never added: each vehicle's cost then stands on its own, in its
    // own symbol, and the household has a total for each currency.
    const bool mixed = h.MixedCurrencies();
    const QString symbol =
        h.CurrencyNames.empty() ? QStringLiteral("\u00a3") : QString::fromStdString(h.CurrencyNames.front());
    // A vehicle with no known currency borrows the household's first symbol, so its money cells
    // and tool tip are not left without one.
    auto currencyOf = [&h, symbol](size_t v) {
        return v < h.Currencies.size() && !h.Currencies[v].empty() ? QString::fromStdString(h.Currencies[v])
                                                                   : symbol;
    };
    VehicleTable->setHorizontalHeaderLabels(
        {QStringLiteral("Vehicle"), QStringLiteral("Fill-ups"), QStringLiteral("Miles"),
         QStringLiteral("Litres"), mixed ? QStringLiteral("Cost") : QStringLiteral("Cost ") + symbol,
         QStringLiteral("MPG"), mixed ? QStringLiteral("Cost / Mile") : symbol + QStringLiteral(" / Mile")});
    // Makes a new axis at each call, as a chart takes ownership of the axis added to it and the
    // two charts cannot share one. Months are placed by their index in h.Months.
    auto monthAxis = [&h, count]() {
        auto* xAxis = new QCategoryAxis();
        xAxis->setLabelsFont(Look::ArialFont(10, false));
        xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        xAxis->setGridLineVisible(false);
        // Rounds count / 5 up, so at most five labels are drawn: 12 months give (12 + 4) / 5 = 3
        // and labels at 0, 3, 6 and 9. The lower bound of 1 keeps the loop below advancing.
        const int step = std::max(1, (count + 4) / 5);
        xAxis->setStartValue(-0.5);
        for (int i = 0; i < count; i += step) {
            xAxis->append(ChartParts::AxisDate(QDate(h.Months[static_cast<size_t>(i)].Year,
                                                     h.Months[static_cast<size_t>(i)].Month, 1),
                                               false),
                          i);
        }
        // Half a month is left at each end so that the first and last bars, centred on whole
        // numbers, are not cut: 12 months run from -0.5 to 11.5.
        xAxis->setRange(-0.5, std::max(0, count) - 0.5);
        return xAxis;
    };

    // Each vehicle's economy, month by month (months without a fill-up leave a gap in its line).
    QChart* economy = VehicleEconomyView->chart();
    ChartParts::Clear(economy);
    economy->setTitle(QStringLiteral("Miles per gallon of each month"));
    economy->setMargins(QMargins(2, 2, 2, 2));
    QChart* cost = VehicleCostView->chart();
    ChartParts::Clear(cost);
    cost->setTitle(QStringLiteral("Cost of each month"));
    cost->setMargins(QMargins(2, 2, 2, 2));
    // Without months no series or axes are made, which also keeps h.Months.front() below from
    // being called on an empty list.
    if (count > 0) {
        auto* xAxis = monthAxis();
        // Starts above any real figure so that the first point replaces it; high stays 0 until a
        // point is plotted, which is what the test after the loop relies on.
        double low = std::numeric_limits<double>::max();
        double high = 0;
        std::vector<QLineSeries*> lines;
        for (int v = 0; v < vehicles; ++v) {
            const Trends& t = h.Vehicles[static_cast<size_t>(v)];
            auto* line = new QLineSeries();
            line->setName(QString::fromStdString(h.Names[static_cast<size_t>(v)]));
            line->setObjectName(QStringLiteral("VehicleEconomy%1").arg(v));
            line->setColor(colour(v));
            line->setPointsVisible(true);
            for (const MonthTotals& m : t.Months) {
                // An economy of 0 means that none is known, even where the month has fill-ups;
                // plotted, it would drag the scale down to 0.
                if (m.FillUps == 0 || m.MilesPerGallon <= 0) {
                    continue;
                }
                // Months since the household's first month, which may be earlier than this
                // vehicle's own: with November 2023 first, February 2024 is 12 + (2 - 11) = 3.
                // This matches the axis because h.Months has no holes.
                const int at = (m.Year - h.Months.front().Year) * 12 + (m.Month - h.Months.front().Month);
                line->append(at, m.MilesPerGallon);
                low = std::min(low, m.MilesPerGallon);
                high = std::max(high, m.MilesPerGallon);
            }
            lines.push_back(line);
        }
        if (high > 0) {
            ChartParts::Pad(low, high, false);
        } else {
            // No vehicle had a point, so low still holds its huge starting value; a plain 0 to 1
            // gives the axis a valid range.
            low = 0;
            high = 1;
        }
        QValueAxis* yAxis = ChartParts::ValueAxis(QStringLiteral("mpg"));
        yAxis->setRange(low, high);
        economy->addAxis(xAxis, Qt::AlignBottom);
        economy->addAxis(yAxis, Qt::AlignLeft);
        // Axes and series must both belong to the chart before attachAxis can join them, so the
        // lines are added here and not while they are filled.
        for (QLineSeries* line : lines) {
            economy->addSeries(line);
            line->attachAxis(xAxis);
            line->attachAxis(yAxis);
        }

        // The cost of each month, each vehicle's part stacked on the others' (side by side when they are
        // in different currencies).
        QAbstractBarSeries* bars = mixed ? static_cast<QAbstractBarSeries*>(new QBarSeries())
                                         : static_cast<QAbstractBarSeries*>(new QStackedBarSeries());
        bars->setObjectName(QStringLiteral("VehicleCostBars"));
        bars->setBarWidth(0.8);
        double top = 0;
        // The tallest bar sets the scale. Stacked costs of 40 and 60 reach the month's Total of
        // 100; in mixed currencies Total is 0 and the bars stand side by side, so the largest
        // single cost, 60, counts.
        for (const HouseholdMonth& m : h.Months) {
            top = std::max(top, m.Total);
            for (double c : mixed ? m.Cost : std::vector<double>{}) {
                top = std::max(top, c);
            }
        }
        for (int v = 0; v < vehicles; ++v) {
            auto* set = new QBarSet(QString::fromStdString(h.Names[static_cast<size_t>(v)]));
            set->setColor(colour(v));
            QList<qreal> values;
            // One value for each month, zeros included, so that a bar's index is also its month's
            // index, as the hover handler assumes.
            for (const HouseholdMonth& m : h.Months) {
                values.append(m.Cost[static_cast<size_t>(v)]);
            }
            set->append(values);
            bars->append(set);
            const QString money = currencyOf(static_cast<size_t>(v));
            // The vehicle number and symbol are captured by value because the locals are gone when
            // the mouse arrives. The signal also comes when the mouse leaves a bar, with state
            // false, and that is ignored.
            connect(set, &QBarSet::hovered, this, [this, v, money](bool state, int i) {
                if (!state || i < 0 || i >= static_cast<int>(household_.Months.size())) {
                    return;
                }
                const HouseholdMonth& m = household_.Months[static_cast<size_t>(i)];
                // Of the household's total in the same currency.
                double total = m.Total;
                // In mixed currencies m.Total is 0, so the total is looked up by the vehicle's
                // symbol; Totals runs in the order of CurrencyNames.
                for (size_t c = 0; c < household_.CurrencyNames.size() && c < m.Totals.size(); ++c) {
                    if (QString::fromStdString(household_.CurrencyNames[c]) == money) {
                        total = m.Totals[c];
                    }
                }
                // Each arg fills the lowest number left, so the calls must keep this order; the
                // symbol comes last and fills both places of %6, as in "£ 60.00 of £ 100.00".
                const QString text =
                    QStringLiteral("%1 %2, %3: %6 %4 of %6 %5")
                        .arg(QString::fromLatin1(MonthFullNames[m.Month]))
                        .arg(m.Year)
                        .arg(QString::fromStdString(household_.Names[static_cast<size_t>(v)]))
                        .arg(Look::FromStore(RegionalFigure(m.Cost[static_cast<size_t>(v)], 2)))
                        .arg(Look::FromStore(RegionalFigure(total, 2)))
                        .arg(money);
                // The window may not have set a listener, and calling an empty std::function
                // throws.
                if (pointShown_) {
                    pointShown_(text);
                }
                QToolTip::showText(QCursor::pos(), text, VehicleCostView);
            });
        }
        double zero = 0;
        // Bars stand on zero, so whatever becomes of the lower end here is not used: the range
        // below starts at a literal 0.
        ChartParts::Pad(zero, top, true);
        QValueAxis* costAxis = ChartParts::ValueAxis(mixed ? QStringLiteral("cost") : symbol);
        costAxis->setRange(0, top);
        // Rounds the range already set to even tick values, so it has to follow setRange.
        costAxis->applyNiceNumbers();
        auto* costX = monthAxis();
        cost->addSeries(bars);
        cost->addAxis(costX, Qt::AlignBottom);
        cost->addAxis(costAxis, Qt::AlignLeft);
        bars->attachAxis(costX);
        bars->attachAxis(costAxis);
    }

    // The totals of each vehicle and of the household (of each currency's part, when there are several).
    const int householdRows = mixed ? static_cast<int>(h.ByCurrency.size()) : 1;
    // Vehicles come first, then the household: three vehicles in two currencies take five rows,
    // with the currency totals in rows 3 and 4.
    VehicleTable->setRowCount(vehicles + householdRows);
    // Fills one row. In mixed currencies the headings carry no symbol, so each money cell has its
    // own. setItem deletes the item it replaces, so showing another household leaves no old cells
    // behind.
    auto row = [this, mixed](int r, const VehicleTotals& v, const QString& money) {
        const QString prefix = mixed ? money + QLatin1Char(' ') : QString();
        const QString cells[] = {QString::fromStdString(v.Name),
                                 QString::number(v.FillUps),
                                 Look::FromStore(RegionalFigure(v.Miles, 2)),
                                 Look::FromStore(RegionalFigure(v.Litres, 2)),
                                 prefix + Look::FromStore(RegionalFigure(v.Cost, 2)),
                                 Look::FromStore(RegionalFigure(v.MilesPerGallon, 2)),
                                 prefix + Look::FromStore(RegionalFigure(v.CostPerMile, 3))};
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight));
            VehicleTable->setItem(r, c, item);
        }
    };
    for (int v = 0; v < vehicles; ++v) {
        row(v, h.Totals[static_cast<size_t>(v)], currencyOf(static_cast<size_t>(v)));
    }
    if (mixed) {
        for (int c = 0; c < householdRows; ++c) {
            // ByCurrency and CurrencyNames share one order, so one index gives a total and its
            // symbol.
            row(vehicles + c, h.ByCurrency[static_cast<size_t>(c)],
                QString::fromStdString(h.CurrencyNames[static_cast<size_t>(c)]));
        }
    } else {
        row(vehicles, h.All, symbol);
    }
    // Runs after the rows are filled, because item() returns null for a cell that has not been
    // set.
    for (int r = vehicles; r < vehicles + householdRows; ++r) {
        for (int c = 0; c < 7; ++c) {
            QFont bold = VehicleTable->item(r, c)->font();
            bold.setBold(true);
            VehicleTable->item(r, c)->setFont(bold);
        }
    }
}
