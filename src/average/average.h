#pragma once

#include "average/averagecore.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;
class UiSeam;

// The averages window: totals and averaged figures over a date range, their clipboard report and the
// CSV export of the range's records. Created once; AveragesState lives as long as the window, so the
// export still works after the window has been closed and shown again.
class TAverageForm : public QDialog {
    Q_OBJECT
public:
    TAverageForm(Database& db, UiSeam& seam, QWidget* parent = nullptr);

    AveragesState& State() { return state_; }
    // Opens the trends window on what the last Apply left; without it the Trends button does nothing.
    void SetTrendsOpener(std::function<void(const AveragesState&)> open) { openTrends_ = std::move(open); }

    void FormShow();
    void ApplyBtnClick();
    void ClipBtnClick();
    void MakeBtnClick();
    void HelpBtnClick();
    void TrendsBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowTexts(const AveragesTexts& texts);
    QString MpgText() const;

    Database& db_;
    UiSeam& seam_;
    AveragesState state_;
    std::string lastExportFile_; // proposed again by the save dialog for the rest of the run
    QString shownFrom_;          // the date panels' texts for the range whose figures are on display
    QString shownTo_;
    std::function<void(const AveragesState&)> openTrends_;

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLabel* Panel1;
    QLabel* Panel2;
    QLabel* TankPan;
    QLabel* RecoPan;
    QLabel* Label6;
    QLabel* Panel3;
    QLabel* Panel4;
    QLabel* Panel5;
    std::array<QLabel*, 8> ResultPans; // MpgPan ... CostLitrePan, in the order of the figures
    QPushButton* CloseBtn;
    QPushButton* ApplyBtn;
    QPushButton* MakeBtn;
    QPushButton* ClipBtn;
    QPushButton* HelpBtn;
    QPushButton* TrendsBtn;
};
