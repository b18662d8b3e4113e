/*
 * Shows the dialog in which the user says what each column of an import file holds, and turns the
 * answers into overrides. The constructor copies the plan's header and guesses and lays out one
 * row per column, adding that row's list to Picks in header order. The lists' items and
 * FieldChoices() both follow the order of ImportFieldChoices(), so a list's index is also an index
 * into FieldChoices(). Columns() rests on both orders when it reads the lists back and compares
 * them with the stored guesses.
 */
#include "maint/importcolumns.h"

#include "import/importcore.h"
#include "ui/look.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace {

// Pixels. The scroll area is Width - 24 = 616 wide and the rows inside it 594, so a row's last
// control, the list ending at 588, stays clear of the vertical scroll bar.
constexpr int Width = 640;
constexpr int Height = 440;
constexpr int RowHeight = 28;

// A column's first values on one line, for the user to see what it holds.
QString SampleText(const std::vector<std::string>& values) {
    // An empty value gets a word of its own so that it still shows between the separators: "12",
    // "" and "7" give "12 | (empty) | 7".
    QStringList shown;
    for (const std::string& v : values) {
        shown << QString::fromStdString(v.empty() ? std::string("(empty)") : v);
    }
    return shown.join(QStringLiteral(" | "));
}

} // namespace

const std::vector<std::string>& TImportColumnsForm::FieldChoices() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order must stay that of ImportFieldChoices(), because list indexes are looked up
    // here.
    static const std::vector<std::string> choices = [] {
        std::vector<std::string> out;
        for (const auto& [option, words] : ImportFieldChoices()) {
            out.push_back(option);
        }
        return out;
    }();
    return choices;
}

TImportColumnsForm::TImportColumnsForm(const ImportPlan& plan, QWidget* parent)
    : QDialog(parent), header_(plan.header), guess_(plan.guess) {
    setObjectName(QStringLiteral("TImportColumnsForm"));
    Look::SetupWindow(*this, QStringLiteral("Import Columns"), Width, Height);

    const std::vector<std::string>& header = plan.header;
    const std::vector<std::string>& guess = plan.guess;
    // From the summary, the file can be read: the user changes what it was read as.
    const std::string reason =
        plan.fileError.empty()
            ? std::string("Change what any column holds; its first values are shown beside it. The summary "
                          "is worked out again before anything is stored.")
            : "The file cannot be read as it is: " + plan.fileError +
                  ". Choose what each column holds; its first values are shown beside it.";
    ReasonLabel =
        Look::Label(this, QString::fromStdString(reason), QRect(12, 8, Width - 24, 64), "ReasonLabel");
    // The text can include plan.fileError, which must be shown as it is and not read as markup.
    ReasonLabel->setTextFormat(Qt::PlainText);
    ReasonLabel->setWordWrap(true);
    ReasonLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("ColumnArea"));
    // The area is 440 - 78 - 52 = 310 high and ends at 388, ten pixels above the buttons at 398.
    area->setGeometry(12, 78, Width - 24, Height - 78 - 52);
    area->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus); // Tab goes to the lists inside it
    auto* inside = new QWidget;
    inside->setObjectName(QStringLiteral("ColumnList"));
    Look::SetPanelColour(inside, Look::Background);
    const int rows = static_cast<int>(header.size());
    // The height grows with the columns: 20 of them need 8 + 20 * 28 = 568, more than the 310 in
    // view, so the area scrolls.
    inside->setFixedSize(Width - 24 - 22, 8 + rows * RowHeight);
    QStringList items;
    for (const auto& [option, words] : ImportFieldChoices()) {
        items << QString::fromStdString(words);
    }
    const std::vector<std::string>& options = FieldChoices();
    for (int i = 0; i < rows; ++i) {
        const size_t at = static_cast<size_t>(i);
        QLabel* name =
            Look::Label(inside, QString::fromStdString(header[at]), QRect(8, 6 + i * RowHeight, 150, 22));
        name->setTextFormat(Qt::PlainText); // the file's own text, which may look like markup
        name->setToolTip(name->text());
        const std::string sampleName = "Sample" + std::to_string(i + 1);
        // A column without samples gets an empty label, so its row keeps its place.
        QLabel* sample =
            Look::Label(inside, at < plan.samples.size() ? SampleText(plan.samples[at]) : QString(),
                        QRect(162, 6 + i * RowHeight, 220, 22), sampleName.c_str());
        sample->setTextFormat(Qt::PlainText);
        sample->setToolTip(sample->text());
        const std::string pickName = "Column" + std::to_string(i + 1);
        QComboBox* pick = Look::Pick(inside, pickName.c_str(), items, QRect(388, 4 + i * RowHeight, 200, 24),
                                     QStringLiteral("What this column holds."));
        const auto found =
            at < guess.size() ? std::find(options.begin(), options.end(), guess[at]) : options.end();
        pick->setCurrentIndex(found == options.end() ? 0 : static_cast<int>(found - options.begin()));
        Look::CaptionedBy(pick, name);
        Picks.push_back(pick);
    }
    // The area takes ownership of `inside`, which was made without a parent, and with it of the
    // rows.
    area->setWidget(inside);

    OkBtn = Look::Button(this, "OkBtn", QStringLiteral("&OK"), QRect(Width - 232, Height - 42, 100, 30),
                         QStringLiteral("Read the columns as chosen."), QStyle::SP_DialogOkButton,
                         Look::ButtonFaceGreen);
    CancelBtn =
        Look::Button(this, "CancelBtn", QStringLiteral("&Cancel"), QRect(Width - 120, Height - 42, 100, 30),
                     QStringLiteral("Import nothing."), QStyle::SP_DialogCancelButton, Look::ButtonFaceGreen);
    OkBtn->setDefault(true);
    Look::TabInReadingOrder(*this);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// With headers H1 and H2, guesses a and b, and choices a and c, the result is the single entry
// "H2=c".
std::vector<std::string> TImportColumnsForm::Columns() const {
    // Only the columns whose choice differs from the guess: the others keep what the file's layout or
    // names already gave them (a fill-up type, a price per litre), which the lists do not all offer.
    std::vector<std::string> out;
    const std::vector<std::string>& options = FieldChoices();
    for (size_t i = 0; i < Picks.size() && i < header_.size(); ++i) {
        const int index = Picks[i]->currentIndex();
        // currentIndex() is -1 when nothing is selected; that counts as "ignore" and never indexes
        // the options.
        const std::string chosen = index >= 0 && static_cast<size_t>(index) < options.size()
                                       ? options[static_cast<size_t>(index)]
                                       : std::string("ignore");
        // A column without a guess has nothing to compare with, so its choice is handed back
        // whatever it is.
        if (i >= guess_.size() || chosen != guess_[i]) {
            out.push_back(header_[i] + "=" + chosen);
        }
    }
    return out;
}
