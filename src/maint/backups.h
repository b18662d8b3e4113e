#pragma once

#include "import/importasker.h"
#include "import/importcore.h"

#include <QDialog>

#include <functional>
#include <string>

class Database;
class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class UiSeam;
struct MaintCounts;

// The maintenance window: backup to Milebook.Bak, restore from it, and the rebuild that sorts the
// records by date and can drop those marked as garbage.
class TBackupForm : public QDialog {
    Q_OBJECT
public:
    TBackupForm(Database& db, UiSeam& seam, QWidget* parent = nullptr);

    QFrame* FrmPanel1;
    QPlainTextEdit* Memo1;
    QCheckBox* CheckDeleted;
    QLabel* Panel1; // database location
    QLabel* Panel2; // vehicle
    QLabel* Panel3; // old records
    QLabel* Panel4; // new records
    QLabel* Panel5; // garbage
    QLabel* Panel6; // last backup
    QPushButton* CloseBtn;
    QPushButton* BackupBtn;
    QPushButton* BuildBtn;
    QPushButton* RestoreBtn;
    QPushButton* ImportBtn; // ours: fill-ups from a CSV file

    void FormShow();
    void BackupBtnClick();
    void RestoreBtnClick();
    void BuildBtnClick();
    void CloseBtnClick();
    void ImportBtnClick();
    // What "All Vehicles" does, offered by the question of which vehicle's fill-ups to import: each
    // vehicle of the file into its own vehicle of the vehicle list, what the whole file leaves open asked
    // through `ask`, the summary's column changes through `change`. Without it the question offers only the
    // file's vehicles.
    using AllVehiclesHook =
        std::function<void(const std::string& path, const ImportOptions& options,
                           const ImportQuestionAsker& ask, const ImportColumnsChanger& change)>;
    void SetAllVehiclesImport(AllVehiclesHook importAll) { importAll_ = std::move(importAll); }
    void MakeBackupFile();
    // Restores `source`: Milebook.Bak or a dated copy chosen in the restore's list.
    void RestoreBackup(const std::string& source);
    void RebuildData();

    // The fixed text of Memo1.
    static QString MemoText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The import's questions asked so far: each once, the columns until they are settled.
    struct ImportAsked {
        bool gallons = false, order = false, vehicle = false, distance = false, fuel = false, other = false,
             price = false, noCost = false, allPartial = false;
    };
    // Asks what `plan` leaves open (all but the vehicle's question) and puts the answer into `options`.
    ImportAnswer AskImportQuestion(const std::string& path, const ImportPlan& plan, ImportOptions& options,
                                   ImportAsked& asked);
    // The column dialog from the summary: the columns changed added to `options`; false when cancelled.
    bool ChangeColumns(const ImportPlan& plan, ImportOptions& options);
    void ShowCounts(const MaintCounts& counts);
    void ShowLastBackup();

    Database& db_;
    UiSeam& seam_;
    AllVehiclesHook importAll_;
};
