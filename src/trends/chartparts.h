#pragma once

#include <QString>

class QChart;
class QChartView;
class QDate;
class QValueAxis;
class QWidget;

// The pieces that the trends window's charts share: the look of a chart and its axes.
namespace ChartParts {

// A chart view in the window's look, named `name` for the tests.
QChartView* MakeView(QWidget* parent, const char* name);
// Takes every series and axis off a chart, to build it again.
void Clear(QChart* chart);
// An axis of figures in the locale's separators.
QValueAxis* ValueAxis(const QString& title);
// "05 Mar 2021" or "Mar 2021", the month named as the reports name it.
QString AxisDate(const QDate& date, bool withDay);
// A little room above and below the values, and some height when they are all equal.
void Pad(double& low, double& high, bool fromZero);

} // namespace ChartParts
