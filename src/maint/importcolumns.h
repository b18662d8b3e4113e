#pragma once

#include <QDialog>

#include <string>
#include <vector>

struct ImportPlan;

class QComboBox;
class QLabel;
class QPushButton;

// The import's column dialog: for a file whose layout is not recognised, one list per column of what the
// column holds, prefilled with the guess from its name. OK hands the choice back as NAME=FIELD pairs,
// the same as the command line's --column.
class TImportColumnsForm : public QDialog {
    Q_OBJECT
public:
    // For a plan refused for its columns: says what the guess leaves open and lists the file's columns,
    // each with the FIELD guessed for it.
    explicit TImportColumnsForm(const ImportPlan& plan, QWidget* parent = nullptr);

    QLabel* ReasonLabel;
    std::vector<QComboBox*> Picks; // objectName Column1, Column2, ...
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // NAME=FIELD for every column whose choice differs from the guess, in file order.
    std::vector<std::string> Columns() const;

    // The FIELD names the lists offer, in order.
    static const std::vector<std::string>& FieldChoices();

private:
    std::vector<std::string> header_;
    std::vector<std::string> guess_;
};
