/*
 * Builds the empty chart, the value axis, the date labels and the range padding that the trends
 * window's charts have in common, and strips a chart down again for a rebuild. Clear has to run
 * before new series and axes go in, or the old ones would stay beside them.
 */
#include "trends/chartparts.h"

#include "store/calendar.h"
#include "ui/look.h"

#include <QChart>
#include <QChartView>
#include <QDate>
#include <QLegend>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>

namespace ChartParts {

QChartView* MakeView(QWidget* parent, const char* name) {
    auto* chart = new QChart();
    chart->setBackgroundBrush(Look::PanelColour);
    chart->setBackgroundRoundness(0);
    chart->setLocalizeNumbers(true);
    chart->setFont(Look::ArialFont(12, false));
    chart->legend()->setFont(Look::ArialFont(12, false));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    view->setFocusPolicy(Qt::NoFocus); // a picture: nothing in it answers keys
    return view;
}

void Clear(QChart* chart) {
    chart->removeAllSeries();
    const QList<QAbstractAxis*> axes = chart->axes();
    // removeAxis hands ownership back, so the axis is deleted here; removeAllSeries has already
    // deleted the series itself.
    for (QAbstractAxis* axis : axes) {
        chart->removeAxis(axis);
        delete axis;
    }
}

QValueAxis* ValueAxis(const QString& title) {
    auto* axis = new QValueAxis();
    axis->setTitleText(title.toHtmlEscaped()); // a chart's titles are markup; the currency is not
    axis->setTitleFont(Look::ArialFont(12, true));
    axis->setLabelsFont(Look::ArialFont(11, false));
    axis->setLabelFormat(QString()); // the locale's separators
    return axis;
}

QString AxisDate(const QDate& date, bool withDay) {
    // The month, 1 to 12, is the index itself, so the date must be valid.
    const QString month = QString::fromLatin1(MonthAbbrevs[date.month()]);
    const QString year = QString::number(date.year());
    return withDay ? QStringLiteral("%1 %2 %3").arg(date.day(), 2, 10, QLatin1Char('0')).arg(month, year)
                   : month + QLatin1Char(' ') + year;
}

void Pad(double& low, double& high, bool fromZero) {
    if (fromZero) {
        low = std::min(low, 0.0);
    }
    // Values from 10 to 30 give a room of 1, so 9 to 31; equal values of 10 give 9 to 11.
    const double room = high > low ? (high - low) * 0.05 : 1;
    if (!fromZero || low < 0) {
        low -= room;
    }
    high += room;
}

} // namespace ChartParts
