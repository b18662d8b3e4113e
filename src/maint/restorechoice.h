#pragma once

#include "maint/datedcopies.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// The restore's choice of copy: Milebook.Bak and the dated copies, newest first, each with its date, its
// trip records and what made it. Restore hands the chosen one back; the checks and questions of the
// restore follow in the backup window.
class TRestoreForm : public QDialog {
    Q_OBJECT
public:
    explicit TRestoreForm(const std::vector<BackupFile>& files, QWidget* parent = nullptr);

    QLabel* ReasonLabel;
    QTreeWidget* CopyList; // one row for each file, in the order given; the first one chosen
    QPushButton* RestoreBtn;
    QPushButton* CancelBtn;

    // The full path of the chosen copy; "" when none is.
    std::string ChosenPath() const;

    // What made a copy, as the list says it ("Import", "End of a run"); "Not noted" when not known.
    static QString MadeByText(const std::string& madeBy);

private:
    std::vector<BackupFile> files_;
};
