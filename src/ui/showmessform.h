#pragma once

#include "store/showmess.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class UiSeam;

// The message dialog behind ShowInfo and AskYesNo: made once at start and shown again for every message.
class TMessForm : public QDialog {
public:
    explicit TMessForm(UiSeam& seam, QWidget* parent = nullptr);

    // An information message with an OK button; the code chooses the second line.
    void ShowInfo(const std::string& text, int code);
    // A question with Yes and No; returns "Yes" or "No".
    // `noFirst`: No is the default button and has the focus.
    std::string AskYesNo(const std::string& text, int code, bool noFirst = false);

    const std::string& Answer() const { return answer_; }

    void FormShow();
    void YesBtnClick();
    void NoBtnClick();
    void InfoBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Run(MessMode mode, const char* title, const std::string& text, const char* secondLine);
    // Grows the window from its usual size until both panels hold their lines whole.
    void FitToText();

    UiSeam& seam_;
    QLabel* MessPan1;
    QPushButton* YesBtn;
    QPushButton* InfoBtn;
    QPushButton* NoBtn;
    QLabel* MessPan2;

    // The texts of the current call; the next call overwrites them.
    std::string title_;
    std::string message_;
    std::string secondLine_;
    bool noFirst_ = false; // No is the default button of this question
    MessMode mode_ = MessMode::Info;
    std::string answer_;
};
