#pragma once

#include "import/importasker.h"

#include "garage/garage.h"
#include "import/importcore.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class Database;
class QLineEdit;
class QListWidget;
class QPushButton;
class UiSeam;

// What the user asked for in the vehicle list's window: the vehicle to switch to, and for a vehicle just
// added the name, tank size (litres) and units its new log is to take.
struct VehicleChoice {
    Vehicle vehicle;
    bool isNew = false;
    double tankSize = 0;
    Units units;
};

// The vehicle list's window: each vehicle with its record count (or Missing), Open switches to the one
// chosen, New Vehicle... adds one, Take Off List removes one from the list (its data stays). A damaged
// list is reported and may be rebuilt from the vehicles that could be read; nothing is written over it
// otherwise.
class TVehiclesForm : public QDialog {
public:
    // `current` is the vehicle this run works on (its folder, and its log's vehicle name).
    TVehiclesForm(GarageFile& garage, Vehicle current, UiSeam& seam, QWidget* parent = nullptr);

    // The units and currency a log made by New Vehicle... takes: the open vehicle's.
    void SetNewLogUnits(const Units& units) { units_ = units; }
    // Reads the list again and fills the window; asks about a damaged list.
    void Reload();
    const std::optional<VehicleChoice>& Choice() const { return choice_; }

    void OpenBtnClick();
    void NewBtnClick();
    void RemoveBtnClick();

private:
    const Vehicle* Selected() const;

    GarageFile& garage_;
    Vehicle current_;
    UiSeam& seam_;
    GarageLoad load_;
    Garage shown_; // the list as shown: the vehicle in use is in it even before a list is written
    Units units_;
    std::optional<VehicleChoice> choice_;

    QListWidget* VehicleList;
    QPushButton* OpenBtn;
    QPushButton* NewBtn;
    QPushButton* RemoveBtn;
    QPushButton* CloseBtn;
};

// The New Vehicle window: name, tank size and data folder. The folder is made when missing. The tank is
// typed in the fuel unit of `units`, the units the new log takes.
class TNewVehicleForm : public QDialog {
public:
    TNewVehicleForm(const Garage& garage, const std::string& besideFolder, UiSeam& seam,
                    QWidget* parent = nullptr, const Units& units = {});
    const std::optional<VehicleChoice>& Choice() const { return choice_; }
    void OkBtnClick();
    void BrowseBtnClick();

private:
    const Garage& garage_;
    UiSeam& seam_;
    Units units_;
    std::optional<VehicleChoice> choice_;
    QLineEdit* NameEdit;
    QLineEdit* TankEdit;
    QLineEdit* FolderEdit;
};

// The window's import of every vehicle of a file (the backup window's "All Vehicles"): each vehicle's
// rows planned and checked against its log (the one in use through `db`, open in this program), the tank
// size of each new vehicle asked (nothing: the import is cancelled), the whole summary shown for a Yes,
// then each vehicle written. What the file leaves open (its gallons, units, date order, columns) is asked
// through `ask`, once for the whole file, as for a single vehicle; without it, it is the refusal. With
// `change`, the summary also offers to change what the columns hold, and is shown again with the figures
// that gives.
using TankQuestion = std::function<std::optional<double>(const std::string& vehicle)>;
void ImportAllVehicles(GarageFile& garage, Database& db, const std::string& folder, UiSeam& seam,
                       const std::string& path, const ImportOptions& options, const TankQuestion& askTank,
                       const ImportQuestionAsker& ask = {}, const ImportColumnsChanger& change = {});
