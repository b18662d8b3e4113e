/*
 * Builds one reusable dialog for messages and questions. ShowInfo and AskYesNo pick the title and
 * the second line and pass them to Run, which stores them, beeps and blocks in the seam's
 * ShowModal. The show event then makes FormShow fill the panels from those members, so they must
 * be set before the window is shown. A button handler stores the answer and ends the dialog with
 * done, after which AskYesNo reads the answer back.
 */
#include "ui/showmessform.h"

#include "ui/look.h"
#include "ui/uiseam.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel* MessagePanel(QWidget* parent, const char* name, const QRect& geometry) {
    QLabel* panel = Look::ValuePanel(parent, name, geometry, {}, 12);
    Look::SetPanelColour(panel, Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    panel->setFont(font);
    return panel;
}

QPushButton* DialogButton(QWidget* parent, const char* name, const QString& caption, int x,
                          QStyle::StandardPixmap picture) {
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
    setTabOrder(YesBtn, NoBtn);

    connect(YesBtn, &QPushButton::clicked, this, &TMessForm::YesBtnClick);
    connect(NoBtn, &QPushButton::clicked, this, &TMessForm::NoBtnClick);
    connect(InfoBtn, &QPushButton::clicked, this, &TMessForm::InfoBtnClick);
}

// Copies title and secondLine into std::string, so neither may be null. The beep comes first
// because ShowModal returns only after the window has closed.
void TMessForm::Run(MessMode mode, const char* title, const std::string& text, const char* secondLine) {
    mode_ = mode;
    title_ = title;
    message_ = text;
    secondLine_ = secondLine;
    seam_.Beep(mode == MessMode::Info ? BeepKind::Exclamation : BeepKind::Stop);
    seam_.ShowModal(*this);
}

void TMessForm::ShowInfo(const std::string& text, int code) {
    Run(MessMode::Info, InfoTitle, text, InfoLine(code));
}

std::string TMessForm::AskYesNo(const std::string& text, int code) {
    Run(MessMode::Question, QuestionTitle, text, QuestionLine(code));
    return answer_;
}

void TMessForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TMessForm::FormShow() {
    Look::CenterOver(*this);
    setWindowTitle(QString::fromStdString(title_));
    MessPan1->setText(QString::fromStdString(message_));
    MessPan2->setText(QString::fromStdString(secondLine_));
    // Preset on each show, so a question closed by Escape or the window frame, with no handler
    // run, answers No instead of repeating an earlier Yes.
    answer_ = "No";
    const bool question = mode_ == MessMode::Question;
    YesBtn->setVisible(question);
    NoBtn->setVisible(question);
    InfoBtn->setVisible(!question);
    QPushButton* first = question ? YesBtn : InfoBtn;
    // The default moves with the mode, since the button that was default last time may now be
    // hidden.
    first->setDefault(true);
    first->setFocus(Qt::OtherFocusReason);
}

void TMessForm::keyPressEvent(QKeyEvent* event) {
    // Escape stands for No; an information message has no No button and so ignores it.
    if (event->key() == Qt::Key_Escape && mode_ == MessMode::Info) {
        event->accept();
        return;
    }
    // For a question Escape reaches QDialog, which rejects without running NoBtnClick; Enter
    // clicks the default button.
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
    answer_.clear();
    done(QDialog::Accepted);
}
