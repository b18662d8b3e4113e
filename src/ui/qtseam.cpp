/*
 * Answers the program's requests for messages, questions, files and desktop services with real
 * windows. Short messages and plain yes/no questions go to the dialog handed over by SetWindows;
 * the rest build a Qt box or file dialog on the stack for one call, over the main window. Each
 * modal call blocks until its window is closed, and answers return as plain strings or an optional
 * path. SetWindows has to come first: until then information messages are dropped and plain
 * questions are answered "No".
 */
#include "ui/qtseam.h"

#include "store/datasets.h"
#include "store/showmess.h"
#include "ui/creator.h"
#include "ui/look.h"
#include "ui/showmessform.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

// A box's texts shown as they are: a file's header, vehicle or note that looks like markup ("<img ...>")
// is never read as rich text.
void ShowAsPlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    // setTextFormat on the box covers its main text, so the second label is found by Qt's object
    // name. setInformativeText creates that label, which is why callers set the details before
    // they call this.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
    }
}

} // namespace

// Only the pointers are kept. Leaving out the second argument sets createForm_ back to null, so
// the next missing-database prompt makes a new form.
void QtSeam::SetWindows(TMessForm* messForm, TCreateForm* createForm) {
    messForm_ = messForm;
    createForm_ = createForm;
}

void QtSeam::ShowInfo(const std::string& text, int code) {
    if (messForm_ != nullptr) {
        messForm_->ShowInfo(text, code);
    }
}

std::string QtSeam::AskYesNo(const std::string& text, int code) {
    // Without a dialog nobody can agree, so the answer is the one that changes nothing.
    return messForm_ != nullptr ? messForm_->AskYesNo(text, code) : std::string("No");
}

std::string QtSeam::AskYesNoNoFirst(const std::string& text, int code) {
    // The third argument gives No the focus and makes it the default button, so a hasty Enter
    // declines.
    return messForm_ != nullptr ? messForm_->AskYesNo(text, code, true) : std::string("No");
}

void QtSeam::ShowErrorBox(const std::string& text) {
    // The store joins the two lines with a line feed and a carriage return; the box needs only the feed.
    QString shown = QString::fromStdString(text);
    // For example "first\n\rsecond" is shown as "first\nsecond".
    shown.remove(QLatin1Char('\r'));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), shown, QMessageBox::Ok,
                    Look::MainWindow());
    box.setPalette(Look::PlainPalette());
    ShowAsPlainText(box);
    box.exec();
}

void QtSeam::ShowNotice(const std::string& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral(" Information."), QString::fromStdString(text),
                    QMessageBox::Ok, Look::MainWindow());
    box.setPalette(Look::PlainPalette());
    ShowAsPlainText(box);
    box.exec();
}

void QtSeam::ShowCreatePrompt(Database& db) {
    if (createForm_ == nullptr) {
        // The database is used only on the call that makes the form; later calls show that same
        // form again, whatever they are passed.
        createForm_ = new TCreateForm(db, *this, Look::MainWindow()); // owned by the main window
    }
    ShowModal(*createForm_);
}

void QtSeam::Beep(BeepKind) {
    // The kind is ignored: the desktop has one beep for them all.
    QApplication::beep();
}

void QtSeam::SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

namespace {

// Qt's own file dialog (whose filter list can show the captions as written), with the filters of a
// request and its starting folder.
void PrepareFileDialog(QFileDialog& dialog, const std::vector<std::pair<std::string, std::string>>& requested,
                       const std::string& initialFolder) {
    // The type list relabelled further down is a widget of Qt's own dialog, so this option has to
    // be set before the rest.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Light, as the windows it is shown over, whatever the desktop's palette.
    dialog.setPalette(Look::PlainPalette());
    QStringList filters;
    QStringList captions;
    for (const auto& [caption, pattern] : requested) {
        // Qt reads the patterns from the brackets; "*.*" would hide files without an extension.
        const QString qtPattern = pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(pattern);
        QString name = QString::fromStdString(caption);
        const qsizetype bracket = name.indexOf(QLatin1Char('('));
        // The caption's own bracket is cut off and the real pattern put in its place: "All files
        // (*.*)" with the pattern "*.*" becomes the filter "All files (*)", while the caption is
        // kept whole for the list.
        if (bracket >= 0) {
            name.truncate(bracket);
        }
        filters << name.trimmed() + QStringLiteral(" (") + qtPattern + QLatin1Char(')');
        captions << QString::fromStdString(caption);
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // Selected before the list is relabelled, while its entries still read like the filters.
        dialog.selectNameFilter(filters.first());
        // Qt squeezes the blanks of a filter and reads the patterns from it: the list shows the captions
        // as written, while the filters behind them stay Qt's.
        if (auto* list = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            list != nullptr && list->count() == captions.size()) {
            // Entry i takes caption i; the count check above keeps the pairs right, and if it
            // fails Qt's own texts stay.
            for (int i = 0; i < captions.size(); ++i) {
                list->setItemText(i, captions[i]);
            }
        }
    }
    if (!initialFolder.empty()) {
        dialog.setDirectory(QString::fromStdString(initialFolder));
    }
}

// Runs the dialog and gives the first selected path, or nullopt when the user cancels, so callers
// need not test for an empty name.
std::optional<std::string> ChosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first().toStdString();
}

} // namespace

std::optional<std::string> QtSeam::AskSaveFileName(const SaveFileRequest& request) {
    QFileDialog dialog(Look::MainWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without a further question, as the callers expect.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    PrepareFileDialog(dialog, request.filters, request.initialFolder);
    // A name typed without an extension gets this one: "trips" with "csv" is returned as
    // "trips.csv".
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.initialName.empty()) {
        dialog.selectFile(QString::fromStdString(request.initialName));
    }
    return ChosenFile(dialog);
}

std::optional<std::string> QtSeam::AskOpenFileName(const OpenFileRequest& request) {
    QFileDialog dialog(Look::MainWindow(), QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a file that is already there can be accepted.
    dialog.setFileMode(QFileDialog::ExistingFile);
    PrepareFileDialog(dialog, request.filters, request.initialFolder);
    return ChosenFile(dialog);
}

std::string QtSeam::AskYesNoDetails(const std::string& text, const std::string& details) {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(QuestionTitle).trimmed(),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, Look::MainWindow());
    box.setInformativeText(QString::fromStdString(details).trimmed());
    // Enter on the untouched box declines. Escape does too, since Qt takes the single No button
    // for it.
    box.setDefaultButton(QMessageBox::No);
    box.setPalette(Look::PlainPalette());
    ShowAsPlainText(box);
    return box.exec() == QMessageBox::Yes ? "Yes" : "No";
}

std::string QtSeam::AskImportSummary(const std::string& text, const std::string& details) {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(QuestionTitle).trimmed(),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, Look::MainWindow());
    box.setInformativeText(QString::fromStdString(details).trimmed());
    QAbstractButton* columns = box.addButton(QStringLiteral("&Change Columns..."), QMessageBox::ActionRole);
    columns->setToolTip(QStringLiteral("Change what a column holds and see the figures again."));
    box.setDefaultButton(QMessageBox::No);
    box.setPalette(Look::PlainPalette());
    ShowAsPlainText(box);
    box.exec();
    // With a button of our own in the box, the value of exec is not a standard button to compare
    // with, so the answer is read from the clicked button.
    if (box.clickedButton() == columns) {
        return "Columns";
    }
    // Escape counts as a click on No, so whatever is neither Columns nor Yes comes back as "No".
    return box.clickedButton() == box.button(QMessageBox::Yes) ? "Yes" : "No";
}

std::string QtSeam::AskRefusedImport(const std::string& text, const std::string& details) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(text),
                    QMessageBox::Ok, Look::MainWindow());
    box.setInformativeText(QString::fromStdString(details).trimmed());
    QAbstractButton* columns = box.addButton(QStringLiteral("&Change Columns..."), QMessageBox::ActionRole);
    columns->setToolTip(QStringLiteral("Change what a column holds and see the figures again."));
    box.setDefaultButton(QMessageBox::Ok);
    box.setPalette(Look::PlainPalette());
    ShowAsPlainText(box);
    box.exec();
    // OK gives an empty string, not "No": the error asks nothing, and callers only need to look
    // for "Columns".
    return box.clickedButton() == columns ? "Columns" : "";
}

bool QtSeam::OpenDocument(const std::string& path, const std::string& section) {
    // A file URL needs an absolute path, so a relative one is resolved against the working
    // directory first.
    QUrl url = QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
    if (!section.empty()) {
        // Set apart from the path, so that a '#' in a folder's name is not mistaken for the start
        // of the section.
        url.setFragment(QString::fromStdString(section));
    }
    // True means that the desktop took the request, not that a viewer has shown the page.
    return QDesktopServices::openUrl(url);
}

CivilDate QtSeam::Today() {
    const QDate today = QDate::currentDate();
    return {today.year(), today.month(), today.day()};
}

void QtSeam::ShowModal(QDialog& window) {
    // The result code is dropped; a caller that needs an answer reads it from the window, as
    // TMessForm does with its answer_.
    window.exec();
}

std::string QtSeam::AskChoice(const std::string& text, const std::string& details,
                              const std::vector<std::string>& choices) {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(QuestionTitle).trimmed(),
                    QString::fromStdString(text), QMessageBox::NoButton, Look::MainWindow());
    box.setInformativeText(QString::fromStdString(details).trimmed());
    // Button i stands for choices[i], so both must keep the same order.
    std::vector<QAbstractButton*> buttons;
    for (const std::string& choice : choices) {
        // A choice is text from the file or the log ("Tom & Jerry"): an ampersand in it is shown, not
        // taken for an Alt letter.
        buttons.push_back(box.addButton(QString::fromStdString(choice).replace(u'&', QStringLiteral("&&")),
                                        QMessageBox::AcceptRole));
    }
    // Cancel is the default, so Enter picks none of the choices unless the user moves to one.
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));
    box.setPalette(Look::PlainPalette());
    ShowAsPlainText(box);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Compared by button and not by caption, because the caption on the button has its
        // ampersands doubled: "Tom && Jerry" there is returned as "Tom & Jerry".
        if (box.clickedButton() == buttons[i]) {
            return choices[i];
        }
    }
    // Cancel is not among the buttons kept, so it ends here with an empty string.
    return {};
}
