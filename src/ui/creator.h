#pragma once

#include <QDialog>

class Database;
class QPlainTextEdit;
class QPushButton;
class UiSeam;

// The missing-database prompt: offers to create Milebook.dbf when it cannot be opened at start.
class TCreateForm : public QDialog {
public:
    TCreateForm(Database& db, UiSeam& seam, QWidget* parent = nullptr);

    void FormShow();
    void CloseBtnClick();
    void CreateBtnClick();
    void HelpBtnClick();

    // The eight lines of the memo, in order.
    static QStringList MemoLines();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Database& db_;
    UiSeam& seam_;
    QPlainTextEdit* Memo1;
    QPushButton* CloseBtn;
    QPushButton* CreateBtn;
    QPushButton* HelpBtn;
};
