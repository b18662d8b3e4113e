#pragma once

#include "trends/trendscore.h"

#include <QWidget>

#include <functional>

class QChartView;
class QTableWidget;

// The trends window's Vehicles tab: the household's vehicles compared over a range (economy of each
// month per vehicle, monthly cost per vehicle stacked, a table of totals).
class TVehiclesTab : public QWidget {
    Q_OBJECT
public:
    explicit TVehiclesTab(QWidget* parent);

    // Shows the household; the tab keeps its own copy for the bars' tool tips.
    void ShowHousehold(const Household& household);
    // Told the text of a bar under the mouse, for the window's point panel.
    void SetPointShown(std::function<void(const QString&)> shown) { pointShown_ = std::move(shown); }

private:
    Household household_;
    std::function<void(const QString&)> pointShown_;

    QChartView* VehicleEconomyView;
    QChartView* VehicleCostView;
    QTableWidget* VehicleTable;
};
