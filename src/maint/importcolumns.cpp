#include "maint/importcolumns.h"

#include "import/importcore.h"
#include "ui/look.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace {

constexpr int Width = 460;
constexpr int Height = 420;
constexpr int RowHeight = 28;

} // namespace

const std::vector<std::string>& TImportColumnsForm::FieldChoices() {
    static const std::vector<std::string> choices = {
        "ignore",  "date", "distance", "km",   "odometer", "odometer-km", "litres",
        "gallons", "cost", "price",    "note", "vehicle",  "partial",     "missed"};
    return choices;
}

TImportColumnsForm::TImportColumnsForm(const ImportPlan& plan, QWidget* parent)
    : QDialog(parent), header_(plan.header), guess_(plan.guess) {
    setObjectName(QStringLiteral("TImportColumnsForm"));
    Look::SetupWindow(*this, QStringLiteral("Import Columns"), Width, Height);

    // The reason without the command line's advice, which this dialog replaces.
    std::string reason = plan.fileError;
    reason = reason.substr(0, reason.find(" (--column"));
    reason = reason.substr(0, reason.find(": name the columns with --column"));
    const std::vector<std::string>& header = plan.header;
    const std::vector<std::string>& guess = plan.guess;
    ReasonLabel = Look::Label(this,
                              QString::fromStdString("The file cannot be read as it is: " + reason +
                                                     ". Choose what each column holds."),
                              QRect(12, 8, Width - 24, 64), "ReasonLabel");
    ReasonLabel->setWordWrap(true);
    ReasonLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("ColumnArea"));
    area->setGeometry(12, 78, Width - 24, Height - 78 - 52);
    area->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inside = new QWidget;
    inside->setObjectName(QStringLiteral("ColumnList"));
    Look::SetPanelColour(inside, Look::Background);
    const int rows = static_cast<int>(header.size());
    inside->setFixedSize(Width - 24 - 22, 8 + rows * RowHeight);
    QStringList items;
    for (const std::string& f : FieldChoices()) {
        items << QString::fromStdString(f);
    }
    for (int i = 0; i < rows; ++i) {
        const size_t at = static_cast<size_t>(i);
        Look::Label(inside, QString::fromStdString(header[at]), QRect(8, 6 + i * RowHeight, 220, 22));
        const std::string name = "Column" + std::to_string(i + 1);
        QComboBox* pick = Look::Pick(inside, name.c_str(), items, QRect(236, 4 + i * RowHeight, 160, 24),
                                     QStringLiteral("What this column holds."));
        const int chosen = at < guess.size() ? pick->findText(QString::fromStdString(guess[at])) : 0;
        pick->setCurrentIndex(chosen < 0 ? 0 : chosen);
        Picks.push_back(pick);
    }
    area->setWidget(inside);

    OkBtn = Look::Button(this, "OkBtn", QStringLiteral("OK"), QRect(Width - 232, Height - 42, 100, 30),
                         QStringLiteral("Read the columns as chosen."), QStyle::SP_DialogOkButton,
                         Look::ButtonFaceGreen);
    CancelBtn =
        Look::Button(this, "CancelBtn", QStringLiteral("Cancel"), QRect(Width - 120, Height - 42, 100, 30),
                     QStringLiteral("Import nothing."), QStyle::SP_DialogCancelButton, Look::ButtonFaceGreen);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

std::vector<std::string> TImportColumnsForm::Columns() const {
    // Only the columns whose choice differs from the guess: the others keep what the file's layout or
    // names already gave them (a full-tank mark, a fill-up type), which the lists do not all offer.
    std::vector<std::string> out;
    for (size_t i = 0; i < Picks.size() && i < header_.size(); ++i) {
        const std::string chosen = Picks[i]->currentText().toStdString();
        if (i >= guess_.size() || chosen != guess_[i]) {
            out.push_back(header_[i] + "=" + chosen);
        }
    }
    return out;
}
