#pragma once

#include "trends/trendscore.h"

#include <QDialog>

#include <functional>
#include <initializer_list>
#include <vector>

class Database;
class QBarSet;
class QChart;
class QCategoryAxis;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScatterSeries;
class QTabWidget;
class QValueAxis;
class QXYSeries;
class TVehiclesTab;
class UiSeam;

// The trends window: three charts of a date range (economy of each fill-up with its moving average and
// the range's average, price per litre, monthly totals), the point under the mouse, a double-click that
// browses the record, and Save Picture; with a household, a fourth tab compares its vehicles (economy of
// each month per vehicle, monthly cost per vehicle stacked, a table of totals). Created once and shown again
// on each use.
class TTrendsForm : public QDialog {
    Q_OBJECT
public:
    TTrendsForm(Database& db, UiSeam& seam, QWidget* parent = nullptr);

    // The hub's way to the browser, opened on a record; without it a double-click does nothing.
    void SetBrowseRecord(std::function<void(int recordNo)> browse) { browseRecord_ = std::move(browse); }

    // Reads every vehicle of the household over a range, for the Vehicles tab, which appears once this
    // is set: false (with the reasons in the notes) when a log could not be read.
    using HouseholdReader = std::function<bool(TrendsRange, Household&, std::vector<std::string>&)>;
    void SetHousehold(HouseholdReader read);
    const Household& Compared() const { return household_; }

    // Reads the range that the averages' last Apply left (or the whole file) and shows the window modally.
    void OpenOn(const AveragesState& state);

    const Trends& Charted() const { return trends_; }
    // The fill-up of the economy chart nearest to a point of its series, as the charts report points.
    int FillUpAt(const QPointF& point, bool priceChart) const;

    void CloseBtnClick();
    void SaveBtnClick();
    void HelpBtnClick();
    void UnitCheckClick();
    void MonthPickChange();
    void TabChange(int index);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void ShowTexts();
    void BuildEconomy();
    void BuildPrice();
    void BuildMonths();
    void BuildVehicles();
    void ShowPoint(const QPointF& point, bool state, bool priceChart);
    // The point panel's text of a fill-up, with the figure of the chart.
    QString PointText(int fillUp, bool priceChart) const;
    // The log's units with the economy the switch shows.
    Units ShownUnits() const;
    // The fill-up nearest to the mouse at `at` (the view's pixels), in the panel and a tool tip; the
    // tab's hint when no point is near.
    void HoverAt(QChartView& view, const QPoint& at, bool priceChart);
    void Browse(const QPointF& point, bool priceChart);
    QWidget* CurrentView() const;
    // Puts the series on the chart over the two axes; `points` answers the mouse.
    void PlaceSeries(QChart* chart, QCategoryAxis* xAxis, QValueAxis* yAxis,
                     std::initializer_list<QXYSeries*> series, QScatterSeries* points, bool priceChart);

    Database& db_;
    UiSeam& seam_;
    std::function<void(int)> browseRecord_;
    TrendsRange range_;
    Trends trends_;
    TripRecord scanRecord_;
    bool built_[4] = {false, false, false, false};
    HouseholdReader readHousehold_;
    Household household_;
    // The fill-up of each point that the scatter series draw (they may draw fewer than there are).
    std::vector<int> economyPoints_;
    std::vector<int> pricePoints_;
    QString lastPicture_; // the last picture saved, proposed again

    QLabel* RangePan;
    QLabel* CountPan;
    QLabel* LevelPan;
    QLabel* PointPan;
    QTabWidget* ChartTabs;
    QChartView* EconomyView;
    QChartView* PriceView;
    QChartView* MonthView;
    TVehiclesTab* VehiclesPage = nullptr;
    QPushButton* CloseBtn;
    QCheckBox* UnitCheck;
    QComboBox* MonthPick;
    QPushButton* SaveBtn;
    QPushButton* HelpBtn;
};
