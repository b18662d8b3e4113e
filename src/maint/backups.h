#pragma once

#include <QDialog>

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
    void MakeBackupFile();
    void RestoreBackup();
    void RebuildData();

    // The fixed text of Memo1.
    static QString MemoText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowCounts(const MaintCounts& counts);
    void ShowLastBackup();

    Database& db_;
    UiSeam& seam_;
};
