#pragma once

#include "store/records.h"

#include <QDialog>

#include <optional>

class Database;
class UiSeam;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The amend dialog: changes the entry date, distance, fuel, cost and unit of the record the browser has
// in RecordBuffer. It never touches the file; an applied change reaches the browser through ChangedFlag.
class TAmendForm : public QDialog {
    Q_OBJECT
public:
    TAmendForm(Database& db, UiSeam& seam, QWidget* parent = nullptr);

    bool AmendPending = false; // a key or a unit change since the showing or the last applied change
    bool AmendLocked = false;  // the record was marked invalid or garbage when shown
    DateWord NewDate = 0;
    double NewDistance = 0;
    double NewFuel = 0;
    double NewCost = 0;

    void FormShow();
    void ShowDetails();
    void UnitPickChange();
    void ChangeBtnClick();
    void HelpBtnClick();
    void CloseBtnClick();

    // The closing steps, once per closing: Close button, close box and Escape all end here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False only when a number box could not be read: the dialog must then stay open.
    bool TryChange();
    // Refills an empty box with the current value, then reads it; nothing when it is not a number (the
    // error has been reported and the box has the focus).
    std::optional<double> ReadBox(QLineEdit* box, double current);

    Database& db_;
    UiSeam& seam_;

    QLabel* DatePanel;
    QLabel* DistPanel;
    QLabel* FuelPanel;
    QLabel* CostPanel;
    QLabel* UnitPanel;
    QLabel* StatPanel;
    QLineEdit* DateEdit;
    QLineEdit* DistEdit;
    QLineEdit* FuelEdit;
    QLineEdit* CostEdit;
    QComboBox* UnitPick;
    QPushButton* CloseBtn;
    QPushButton* ChangeBtn;
    QPushButton* HelpBtn;
};
