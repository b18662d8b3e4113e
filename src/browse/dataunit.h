#pragma once

#include "browse/dataunitcore.h"

#include <QDialog>

class Database;
class UiSeam;
class TAmendForm;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The record browser: one stored trip at a time with its figures; paging, notes, marks, saving, the
// search by number or by note text, the clipboard report and the amend dialog.
class TDataForm : public QDialog {
    Q_OBJECT
public:
    TDataForm(Database& db, UiSeam& seam, TAmendForm& amendForm, QWidget* parent = nullptr);

    // The record in RecordBuffer and on display, and the cursor of a text search. It is 0 from the
    // start of a text search until its first Find; the record on display is then ResumeNo.
    int RecordNo = 0;
    int ResumeNo = 0; // where a text search comes back to
    int FoundCount = 0;
    bool Searching = false;
    bool SearchEnded = false; // the search found records and passed the last one
    BrowserFigures ShownFigures;

    void FormShow();
    void SetStartData();
    void ShowRecord();
    void ShowResults();
    void AskSaveRecord();
    void NextBtnClick();
    void PrevBtnClick();
    void SaveRecBtnClick();
    void EditBoxChange();
    void ValidCheckClick();
    void AmendBtnClick();
    void HelpBtnClick();
    void CloseBtnClick();
    void FindBtnClick();
    void TextBtnClick();
    void StopSearch();
    void ClearNoteMarks();
    void ShowFound(int line);
    void ClipBtnClick();

    // The closing steps, once per closing: Close button, Escape and close box all end here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int DisplayedRecordNo() const { return RecordNo != 0 ? RecordNo : ResumeNo; }
    void ShowRecordNo(int n); // reads record n and shows it with its figures
    void FindNumber();
    void FindText();
    void SetSearchFaces(const QColor& face);

    Database& db_;
    UiSeam& seam_;
    TAmendForm& amendForm_;

    QLabel* Label14;
    QAbstractButton* FindBtn;
    QPushButton* TextBtn;
    QLineEdit* EditFind;
    QLabel* RecorPan;
    QPushButton* NextBtn;
    QPushButton* PrevBtn;
    QLabel* AmendPan;
    QCheckBox* ValidCheck;
    QCheckBox* ScrapCheck;
    QLabel* IdenPan;
    QLabel* DatePan;
    QLabel* DistPan;
    QLabel* FuelPan;
    QLabel* CostPan;
    QLineEdit* EditNote[3];
    QLabel* ResultPan[7];
    QPushButton* CloseBtn;
    QPushButton* SaveBtn;
    QPushButton* AmendBtn;
    QPushButton* ClipBtn;
    QPushButton* HelpBtn;
};
