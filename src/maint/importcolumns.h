#pragma once

#include <QDialog>

#include <string>
#include <vector>

struct ImportPlan;

class QComboBox;
class QLabel;
class QPushButton;

// The import's column dialog: for a file whose layout is not recognised, each column's header, its first
// three values and a list, in words, of what the column may hold ("Odometer in km"), prefilled with the
// guess from its name. OK hands the choice back as NAME=FIELD pairs, the same as the command line's
// --column.
class TImportColumnsForm : public QDialog {
    Q_OBJECT
public:
    // For a plan refused for its columns: says what the guess leaves open and lists the file's columns,
    // each with the FIELD guessed for it.
    explicit TImportColumnsForm(const ImportPlan& plan, QWidget* parent = nullptr);

    QLabel* ReasonLabel;
    std::vector<QComboBox*> Picks; // objectName Column1, Column2, ...; items in ImportFieldChoices' words
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // NAME=FIELD for every column whose choice differs from the guess, in file order.
    std::vector<std::string> Columns() const;

    // The FIELD names behind the lists' items, in order.
    static const std::vector<std::string>& FieldChoices();

private:
    std::vector<std::string> header_;
    std::vector<std::string> guess_;
};
