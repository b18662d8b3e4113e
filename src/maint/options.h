#pragma once

#include "store/units.h"

#include <QDialog>

class Database;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class UiSeam;

// The settings dialog: vehicle, default units, tank size and the four warning limits, all kept in the
// header record and written to record 0 as soon as they are saved.
class TSetupForm : public QDialog {
    Q_OBJECT
public:
    TSetupForm(Database& db, UiSeam& seam, QWidget* parent = nullptr);

    bool SetupPending = false;

    QLabel* StaticText11;
    QLabel* Panel1;
    QFrame* FrmPanel2;
    QLabel* StaticText8;
    QFrame* Bevel1;
    QFrame* Bevel2;
    QCheckBox* KiloCheck;
    QComboBox* DistPick;
    QComboBox* CostPick;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    // The driver's units: how fuel is typed, how the economy is shown, the currency symbol.
    QFrame* UnitsPanel;
    QComboBox* FuelPick;
    QComboBox* EconomyPick;
    QLineEdit* CurrencyEdit;
    QPushButton* CloseBtn;
    QPushButton* SaveBtn;
    QPushButton* HelpBtn;

    void FormShow();
    void DistPickClick();
    void KiloCheckClick();
    void UnitsPickClick();
    void SaveBtnClick();
    void CloseBtnClick();
    void HelpBtnClick();
    void FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Database& db_;
    UiSeam& seam_;
    bool closing_ = false;
    Units shownUnits_; // the units the limit boxes are in

    void ShowUnitCaptions();
};
