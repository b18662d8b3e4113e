/*
 * Asks whether to create a missing database and, if the user agrees, makes the data folder and
 * then the database. The answer is left in the database object's CreateDeclined flag: FormShow
 * sets it to true, and a successful create is what clears it. The dialog's own result does not
 * tell success from failure, since CreateBtnClick accepts in both cases.
 */
#include "ui/creator.h"

#include "store/datasets.h"
#include "ui/look.h"
#include "ui/uiseam.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <filesystem>

namespace {

// Clicks on a panel belong to the panel: only the bare background opens help.
QFrame* Panel(QWidget* parent, const QRect& geometry) {
    QFrame* panel = Look::GroupPanel(parent, geometry);
    panel->setAttribute(Qt::WA_NoMousePropagation);
    return panel;
}

} // namespace

TCreateForm::TCreateForm(Database& db, UiSeam& seam, QWidget* parent)
    : QDialog(parent), db_(db), seam_(seam) {
    setObjectName(QStringLiteral("TCreateForm"));
    Look::SetupWindow(*this, QStringLiteral("  Milebook"), 446, 320);

    QFrame* logoPanel = Panel(this, QRect(8, 8, 430, 64));
    Look::Logo(logoPanel, QRect(8, 8, 200, 48));
    Look::Logo(logoPanel, QRect(222, 8, 200, 48), QStringLiteral("Fuel Log"));

    QFrame* memoPanel = Panel(this, QRect(8, 80, 430, 168));
    Memo1 = new QPlainTextEdit(memoPanel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The memo does not wrap, scroll or take the focus, so a longer text in MemoLines must still
    // fit this rectangle at the font size below.
    Memo1->setGeometry(6, 6, 418, 156);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setPlainText(MemoLines().join(QLatin1Char('\n')));
    Memo1->setAccessibleName(MemoLines().at(1).simplified());
    Look::SetPanelColour(Memo1, Look::PanelColour);
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setStyleHint(QFont::SansSerif);
    memoFont.setPixelSize(12);
    Memo1->setFont(memoFont);

    QFrame* buttonPanel = Panel(this, QRect(8, 256, 430, 56));
    CloseBtn = Look::Button(buttonPanel, "CloseBtn", QStringLiteral("C&lose"), QRect(24, 12, 110, 32),
                            QStringLiteral("Abort and Exit the Program."), QStyle::SP_DialogCloseButton);
    CreateBtn = Look::Button(buttonPanel, "CreateBtn", QStringLiteral("&Create"), QRect(160, 12, 110, 32),
                             QStringLiteral("Create the selected number of records."), QStyle::SP_FileIcon);
    HelpBtn = Look::Button(buttonPanel, "HelpBtn", QStringLiteral("&Help"), QRect(296, 12, 110, 32), {},
                           QStyle::SP_DialogHelpButton);
    // Enter creates; Close, which ends the program, is pressed only on purpose (or by Escape).
    CreateBtn->setDefault(true);
    // Comes after the last button is made, as it orders the controls that exist when it is called.
    Look::TabInReadingOrder(*this);

    connect(CloseBtn, &QPushButton::clicked, this, &TCreateForm::CloseBtnClick);
    connect(CreateBtn, &QPushButton::clicked, this, &TCreateForm::CreateBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TCreateForm::HelpBtnClick);
}

QStringList TCreateForm::MemoLines() {
    return {
        QString(),
        QStringLiteral("         Database File is Missing  -  Create New Database File ?"),
        QString(),
        QStringLiteral("     The program cannot operate without a Fuel database file. To "),
        QStringLiteral("     create  a new database file,   click the CREATE button below."),
        QString(),
        QStringLiteral("     To abort the program without creating the file,  click the CLOSE"),
        QStringLiteral("     button below.      For further help, click the HELP button below."),
    };
}

void TCreateForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TCreateForm::FormShow() {
    Look::CenterOver(*this);
    // Declined is assumed from the start, so Close and Escape need to record nothing.
    db_.CreateDeclined = true;
    CreateBtn->setFocus(Qt::OtherFocusReason);
}

void TCreateForm::CloseBtnClick() {
    reject();
}

void TCreateForm::CreateBtnClick() {
    // A data folder named at start is made only now: declining leaves nothing behind.
    std::error_code error;
    if (!db_.Folder().empty()) {
        // The folders above it as the umask says; the data folder itself for this user alone.
        const std::filesystem::path folder(db_.Folder());
        // A bare folder name has an empty parent, and there is nothing to make above it. For
        // "/srv/log/data" this step makes "/srv/log" and leaves "data" to Mkdir.
        if (folder.has_parent_path()) {
            std::filesystem::create_directories(folder.parent_path(), error);
        }
        // Skipped when the parents failed, so their error is the one reported. A folder that is
        // already there counts as success and keeps the permissions it has.
        if (!error && db_.Io().Mkdir(db_.Folder().c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::error_code(errno, std::generic_category());
        }
    }
    // Holds the failure of either step; with no folder named it is still clear, and the database
    // is created directly.
    if (error) {
        seam_.ShowErrorBox("The folder " + db_.Folder() + " cannot be made: " + error.message() +
                           ".\nNo database has been created.");
        db_.CreateDeclined = true;
    } else {
        // A create that failed leaves the prompt as Close does: the program ends.
        db_.CreateDeclined = !db_.CreateDatabase();
    }
    // Closes the prompt after a failure too, so the caller must read CreateDeclined to learn
    // whether there is a database.
    accept();
}

void TCreateForm::HelpBtnClick() {
    db_.ShowHelp(HelpSection::Prompt);
}

// Clicks on the panels do not arrive here, because Panel stops them from passing to the parent; a
// left click on the background between them opens help.
void TCreateForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        HelpBtnClick();
    }
    QDialog::mousePressEvent(event);
}
