/*
 * Lists the copies of the database that can be restored and reports the path of the one picked.
 * The constructor makes one row for each entry of files_ in the same order, and ChosenPath turns
 * the current row back into an index of files_, so rows must not be sorted, added or removed on
 * their own. Restore and a double click merely accept the dialog; the caller reads ChosenPath
 * afterwards and does the restoring.
 */
#include "maint/restorechoice.h"

#include "ui/look.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Positions below are worked out from these two, so the list and buttons follow a change of size.
constexpr int Width = 600;
constexpr int Height = 360;

} // namespace

// The match is exact and minds upper and lower case. A word not in the table, the empty one
// included, gives "Not noted".
QString TRestoreForm::MadeByText(const std::string& madeBy) {
    static const std::vector<std::pair<std::string, const char*>> words = {
        {"backup", "Backup"},   {"import", "Import"}, {"restore", "Restore"},
        {"rebuild", "Rebuild"}, {"merge", "Merge"},   {"exit", "End of a run"}};
    for (const auto& [word, text] : words) {
        if (word == madeBy) {
            return QString::fromLatin1(text);
        }
    }
    return QStringLiteral("Not noted");
}

// Keeps its own copy of the files, so ChosenPath does not depend on the caller's vector living on.
TRestoreForm::TRestoreForm(const std::vector<BackupFile>& files, QWidget* parent)
    : QDialog(parent), files_(files) {
    setObjectName(QStringLiteral("TRestoreForm"));
    Look::SetupWindow(*this, QStringLiteral("Restore Database"), Width, Height);

    ReasonLabel = Look::Label(this,
                              QStringLiteral("Choose the copy to put back in place of Milebook.dbf. "
                                             "Milebook.dbf as it is now is kept as a dated copy first."),
                              QRect(12, 8, Width - 24, 40), "ReasonLabel");
    ReasonLabel->setWordWrap(true);
    ReasonLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    CopyList = new QTreeWidget(this);
    CopyList->setObjectName(QStringLiteral("CopyList"));
    // Leaves 52 above for the text and 52 below for the buttons: the height is 360 - 52 - 52 =
    // 256, so the list ends at 308, ten above the buttons at 318.
    CopyList->setGeometry(12, 52, Width - 24, Height - 52 - 52);
    CopyList->setRootIsDecorated(false);
    CopyList->setUniformRowHeights(true);
    CopyList->setSelectionMode(QAbstractItemView::SingleSelection);
    CopyList->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Records"), QStringLiteral("Made by"),
                               QStringLiteral("File")});
    CopyList->setFont(Look::ArialFont(12, false));
    Look::SetPanelColour(CopyList, Look::PanelColour);
    CopyList->setToolTip(QStringLiteral("The copies that can be restored, newest first."));
    CopyList->setAccessibleName(QStringLiteral("Copies to restore"));
    for (const BackupFile& file : files_) {
        // Giving the list as parent appends the row at the end and makes the list its owner, which
        // keeps row n in step with files_[n].
        auto* item = new QTreeWidgetItem(CopyList);
        item->setText(0, QString::fromStdString(DateAndTimeText(file.time)));
        item->setText(1, QString::number(file.records));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // The plain backup is known by its file name, so it reads "Backup" whatever its madeBy
        // says.
        item->setText(2, file.name == BackupFileName ? QStringLiteral("Backup") : MadeByText(file.madeBy));
        item->setText(3, QString::fromStdString(file.name));
        if (!file.problem.empty()) {
            // Still listed, so that the restore says why it refuses it.
            item->setText(3,
                          QString::fromStdString(file.name + " (cannot be restored: " + file.problem + ")"));
            item->setForeground(3, Qt::darkRed);
        }
    }
    CopyList->header()->setStretchLastSection(true);
    // This sets the mode of all the columns, so the stretch of column 3 has to come after it or
    // would be overwritten.
    CopyList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    CopyList->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    // The first row is chosen beforehand, so Enter alone restores the first copy given. An empty
    // list has no current row.
    if (CopyList->topLevelItemCount() > 0) {
        CopyList->setCurrentItem(CopyList->topLevelItem(0));
    }

    RestoreBtn = Look::Button(
        this, "RestoreBtn", QStringLiteral("&Restore"), QRect(Width - 232, Height - 42, 100, 30),
        QStringLiteral("Restore the chosen copy."), QStyle::SP_DialogResetButton, Look::ButtonFaceGreen);
    CancelBtn = Look::Button(this, "CancelBtn", QStringLiteral("&Cancel"),
                             QRect(Width - 120, Height - 42, 100, 30), QStringLiteral("Restore nothing."),
                             QStyle::SP_DialogCancelButton, Look::ButtonFaceGreen);
    RestoreBtn->setDefault(true);
    Look::TabInReadingOrder(*this);
    connect(RestoreBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CopyList, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // Restore is switched off whenever the list loses its current row, and on again when a row
    // becomes current.
    connect(CopyList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { RestoreBtn->setEnabled(current != nullptr); });
    CopyList->setFocus();
}

std::string TRestoreForm::ChosenPath() const {
    // With no current item the index is -1, and the range check below turns that into an empty
    // path. A copy marked as not restorable still gives its path, since refusing it is left to the
    // restore.
    const int row = CopyList->indexOfTopLevelItem(CopyList->currentItem());
    return row >= 0 && static_cast<size_t>(row) < files_.size() ? files_[static_cast<size_t>(row)].path
                                                                : std::string();
}
