/*
 * Shows one reusable dialog for information messages and yes/no questions. Run stores the texts
 * and mode, beeps and has the seam show the window modally; the show event then calls FormShow,
 * which fills, sizes and centres the window and picks the buttons. A button's handler sets answer_
 * and closes the dialog, after which AskYesNo returns that answer. Because the window is reused,
 * FormShow has to set again whatever an earlier message changed.
 */
#include "ui/showmessform.h"

#include "ui/look.h"
#include "ui/uiseam.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

QLabel* MessagePanel(QWidget* parent, const char* name, const QRect& geometry) {
    QLabel* panel = Look::ValuePanel(parent, name, geometry, {}, 12);
    Look::SetPanelColour(panel, Qt::white);
    // A size in points follows the screen's resolution, unlike the 12 pixels set above, so
    // FitToText measures the text with this font.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    panel->setFont(font);
    return panel;
}

QPushButton* DialogButton(QWidget* parent, const char* name, const QString& caption, int x,
                          QStyle::StandardPixmap picture) {
    // Three buttons 68 wide at x = 20, 103 and 186 leave gaps of 15 and margins of 20 in the usual
    // width of 274.
    QPushButton* button = Look::Button(parent, name, caption, QRect(x, 66, 68, 25), {}, picture);
    // Unlike the other picture buttons these take the focus, so that Enter presses the focused one.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    return button;
}

} // namespace

TMessForm::TMessForm(UiSeam& seam, QWidget* parent) : QDialog(parent), seam_(seam) {
    setObjectName(QStringLiteral("TMessForm"));
    Look::SetupWindow(*this, QString::fromLatin1(InfoTitle), 274, 98, false);
    MessPan1 = MessagePanel(this, "MessPan1", QRect(7, 6, 260, 26));
    YesBtn = DialogButton(this, "YesBtn", QStringLiteral("&Yes"), 20, QStyle::SP_DialogYesButton);
    InfoBtn = DialogButton(this, "InfoBtn", QStringLiteral("&OK"), 103, QStyle::SP_DialogOkButton);
    NoBtn = DialogButton(this, "NoBtn", QStringLiteral("&No"), 186, QStyle::SP_DialogNoButton);
    MessPan2 = MessagePanel(this, "MessPan2", QRect(7, 35, 260, 26));
    // Tab goes straight from Yes to No, past the OK button made between them.
    setTabOrder(YesBtn, NoBtn);

    connect(YesBtn, &QPushButton::clicked, this, &TMessForm::YesBtnClick);
    connect(NoBtn, &QPushButton::clicked, this, &TMessForm::NoBtnClick);
    connect(InfoBtn, &QPushButton::clicked, this, &TMessForm::InfoBtnClick);
}

void TMessForm::Run(MessMode mode, const char* title, const std::string& text, const char* secondLine) {
    mode_ = mode;
    title_ = title;
    message_ = text;
    secondLine_ = secondLine;
    seam_.Beep(mode == MessMode::Info ? BeepKind::Exclamation : BeepKind::Stop);
    // The fields above must be set by now, since showing the window reads them; the call returns
    // once it is closed.
    seam_.ShowModal(*this);
}

void TMessForm::ShowInfo(const std::string& text, int code) {
    Run(MessMode::Info, InfoTitle, text, InfoLine(code));
}

std::string TMessForm::AskYesNo(const std::string& text, int code, bool noFirst) {
    noFirst_ = noFirst;
    Run(MessMode::Question, QuestionTitle, text, QuestionLine(code));
    // Lowered again so that the next question starts from Yes unless it asks otherwise.
    noFirst_ = false;
    return answer_;
}

void TMessForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TMessForm::FormShow() {
    setWindowTitle(QString::fromStdString(title_));
    MessPan1->setText(QString::fromStdString(message_));
    MessPan2->setText(QString::fromStdString(secondLine_));
    // Measures the texts just set, and the centring after it needs the final size.
    FitToText();
    Look::CenterOver(*this);
    // Set before any button can be pressed, so a question closed without a click counts as No.
    answer_ = "No";
    const bool question = mode_ == MessMode::Question;
    YesBtn->setVisible(question);
    NoBtn->setVisible(question);
    InfoBtn->setVisible(!question);
    QPushButton* first = !question ? InfoBtn : noFirst_ ? NoBtn : YesBtn;
    for (QPushButton* button : {YesBtn, NoBtn, InfoBtn}) {
        // Also takes the default away from the button that had it for the previous message.
        button->setDefault(button == first);
    }
    first->setFocus(Qt::OtherFocusReason);
}

void TMessForm::FitToText() {
    constexpr int Width = 274;
    constexpr int MaxWidth = 900;
    auto needed = [](const QLabel* panel) {
        // Line feeds in the text count as line breaks here, so a message of several lines gets a
        // taller panel.
        const QSize text = QFontMetrics(panel->font()).size(0, panel->text());
        return QSize(text.width() + 16, std::max(26, text.height() + 10));
    };
    const QSize first = needed(MessPan1);
    const QSize second = needed(MessPan2);
    // A widest line of 300 pixels needs 316 with its padding, and 330 with the margins; one of 100
    // stays at 274.
    const int width = std::clamp(std::max(first.width(), second.width()) + 14, Width, MaxWidth);
    MessPan1->setGeometry(7, 6, width - 14, first.height());
    // bottom() is the last row inside the panel: 6 + 26 - 1 = 31, and 4 more gives the usual 35.
    MessPan2->setGeometry(7, MessPan1->geometry().bottom() + 4, width - 14, second.height());
    // The buttons keep their places about the middle, under the second panel.
    const int buttonsAt = MessPan2->geometry().bottom() + 6;
    // At a width of 330 the shift is 28, so Yes moves from 20 to 48.
    const int shift = (width - Width) / 2;
    YesBtn->move(20 + shift, buttonsAt);
    InfoBtn->move(103 + shift, buttonsAt);
    NoBtn->move(186 + shift, buttonsAt);
    // With one-line panels the buttons sit at 66, and 66 + 25 + 7 gives the usual height of 98.
    setFixedSize(width, buttonsAt + YesBtn->height() + 7);
}

void TMessForm::keyPressEvent(QKeyEvent* event) {
    // Escape stands for No; an information message has no No button and so ignores it.
    if (event->key() == Qt::Key_Escape && mode_ == MessMode::Info) {
        event->accept();
        return;
    }
    // For a question QDialog rejects on Escape, and answer_ keeps the "No" from FormShow.
    QDialog::keyPressEvent(event);
}

void TMessForm::YesBtnClick() {
    answer_ = "Yes";
    done(QDialog::Accepted);
}

void TMessForm::NoBtnClick() {
    answer_ = "No";
    done(QDialog::Rejected);
}

void TMessForm::InfoBtnClick() {
    // An information message has no answer, so the "No" set by FormShow is cleared.
    answer_.clear();
    done(QDialog::Accepted);
}
