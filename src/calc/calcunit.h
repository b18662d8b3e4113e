#pragma once

#include "calc/calccore.h"

#include <QDialog>

#include <functional>

class Database;
class FillUpStrip;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class UiSeam;

// The main window: the trip calculator and the hub that opens every other window.
class TCalcForm : public QDialog {
public:
    TCalcForm(Database& db, UiSeam& seam, QWidget* parent = nullptr);

    // The windows the hub buttons open; a null one leaves its button with only its guard.
    void SetHubWindows(QDialog* browser, QDialog* averages, QDialog* setup, QDialog* backup);
    // Opens the browser on a record, for a window that shows records (the trends window).
    void BrowseRecord(int recordNo);
    // The vehicle strip below the bottom bar: the vehicle of the vehicle list this window works on, and
    // what Vehicles... does (the vehicle list's window).
    void SetVehicleStrip(const QString& text, std::function<void()> openVehicles);
    // What a rename of the vehicle in Setup does beyond the log (the vehicle list follows it); it returns
    // the strip's new text.
    void SetRenameFollower(std::function<QString()> follow) { followRename_ = std::move(follow); }

    // True once the user declined to create a missing database, or the database could not be opened
    // (reported): the program is to end, with ExitStatus(), having written nothing.
    bool EndRequested() const { return endRequested_; }
    int ExitStatus() const { return exitStatus_; }
    const CalcWorking& Working() const { return working_; }

    void FormShow();
    void StartData();
    void CalcBtnClick();
    void AddBtnClick();
    void ClipBtnClick();
    void BrowseBtnClick();
    void AverageBtnClick();
    void SetupBtnClick();
    void BackupBtnClick();
    void HelpBtnClick();
    void VehiclesBtnClick();
    void TakeBackBtnClick();
    void ExitBtnClick();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void Focus(CalcBox box);
    CalcEntry OnScreen() const;
    void Edit1KeyPress(QLineEdit* box);
    void OpenHubWindow(QDialog* window);
    // The strip's line and the held partials brought up to date.
    void ShowHeld();
    void Changed();
    // The largest number a box takes: an odometer reading goes beyond a trip's.
    double Limit(const QLineEdit* box) const;

    Database& db_;
    UiSeam& seam_;
    QDialog* browser_ = nullptr;
    QDialog* averages_ = nullptr;
    QDialog* setup_ = nullptr;
    QDialog* backup_ = nullptr;
    CalcWorking working_;
    bool shown_ = false;
    bool closed_ = false;
    bool endRequested_ = false;
    int exitStatus_ = 0;

    QComboBox* DistPick;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLabel* TankPan;
    QComboBox* CostPick;
    QLineEdit* Edit3;
    QLabel* Cost_Lab;
    QLabel* CostPan;
    QLabel* ResultPans[7];
    QLabel* MpgLab; // the economy figure's caption, which follows the driver's unit
    QPushButton* AddBtn;
    QPushButton* BrowseBtn;
    QPushButton* AverageBtn;
    QPushButton* SetupBtn;
    QPushButton* BackupBtn;
    QPushButton* ExitBtn;
    QPushButton* CalcBtn;
    QLabel* NamePan;
    QPushButton* ClipBtn;
    QPushButton* HelpBtn;
    QLabel* VehiclePan;
    QPushButton* VehiclesBtn;
    std::function<void()> openVehicles_;
    FillUpStrip* strip_;
    int storedRecord_ = 0; // the record the strip's line names, while nothing has changed since
    std::function<QString()> followRename_;
};
