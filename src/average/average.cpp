/*
 * Shows a dialog that averages fuel use over a range of dates typed by the driver. The constructor
 * builds the fixed layout once, and each show runs FormShow, which empties the range, zeroes the
 * figures and words the captions after the units in the log's header. Apply sends the two date
 * texts to ApplyAverages, which fills state_, and on success the formatted figures go to the
 * panels. Clip, CSV File and Trends work from what Apply left in state_, and Clip also reads the
 * panels, so both have to describe the same range.
 */
#include "average/average.h"

#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/units.h"
#include "ui/look.h"
#include "ui/uiseam.h"

#include <QDate>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>

namespace {

// Takes the bytes as UTF-8, as QString::fromStdString does. Text that comes from the log, such as
// the currency in FormShow, goes through Look::FromStore instead.
QString PanelText(const std::string& text) {
    return QString::fromStdString(text);
}

// The labels, hints and names of the eight result panels, in the order of the figures.
struct ResultPanel {
    const char* name;
    const char* label;
    const char* hint;
};
// The position in this table ties the parts together: ShowTexts writes Results[i] into panel i,
// and the constructor gives names to the captions of rows 0 and 7 so that FormShow can reword
// them. Moving a row means changing those places too.
constexpr ResultPanel ResultPanels[8] = {
    {"MpgPan", "Miles / Gallon", "Miles per Gallon - UK"},
    {"MplPan", "Miles / Litre", "Miles per Litre."},
    {"KplPan", "Km / Litre", "Kilometres per Litre."},
    {"Cost100MilesPan", "Cost / 100 Miles", "Fuel Cost per 100 Miles."},
    {"Cost100KmPan", "Cost / 100 Kms", "Fuel cost per 100 Kilometres."},
    {"MaxMilesPan", "Max Miles / Tank", "Maximum Miles per Tank of Fuel."},
    {"MaxKmPan", "Max Km / Tank", "Maximum Kilometres per Tank of Fuel."},
    {"CostLitrePan", "Cost per Litre", "Average Cost for Period."},
};

QLabel* HelpPanel(QWidget* parent, const char* name, const QRect& geometry, const QString& hint) {
    QLabel* panel = Look::ValuePanel(parent, name, geometry, hint);
    panel->setCursor(Qt::WhatsThisCursor);
    return panel;
}

// Right alignment makes captions of different lengths end at the same distance from the panel
// beside them.
QLabel* RightLabel(QWidget* parent, const QString& text, const QRect& geometry, const char* name = nullptr) {
    QLabel* label = Look::Label(parent, text, geometry, name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The width is read once, here, so the frame must already have its final geometry; a later resize
// would leave the title off centre.
QLabel* FrameTitle(QWidget* frame, const QString& text) {
    QLabel* title = Look::Label(frame, text, QRect(0, 5, frame->width(), 18));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    return title;
}

// Left edges of Label6 for its two wordings. The longer "Total Kilometres" starts 18 pixels
// further left, so that it still ends before Panel3 at x 124.
constexpr int TotalMilesX = 40;
constexpr int TotalKilometresX = 22;
// The totals stand in three rows at y 160, 196 and 232, and their captions sit 2 pixels lower than
// the panels.
constexpr int TotalsTop = 160;
constexpr int RowStep = 36;

} // namespace

// Only what stays the same for every show is settled here. Captions and values that depend on the
// header are provisional until FormShow sets them.
TAverageForm::TAverageForm(Database& db, UiSeam& seam, QWidget* parent)
    : QDialog(parent), db_(db), seam_(seam) {
    setObjectName(QStringLiteral("TAverageForm"));
    Look::SetupWindow(*this, QStringLiteral(" Average Fuel Calculator"), 632, 426);

    QFrame* top = Look::GroupPanel(this, QRect(8, 6, 618, 72), "TopPanel");
    Look::Logo(top, QRect(8, 6, 120, 60));
    // The title picture leaves room on the right for the Trends button.
    Look::Logo(top, QRect(136, 6, 378, 60), QStringLiteral("Average Fuel Calculator"));
    // The trends benchmark finds this button by its object name, so the name has to change in both
    // places.
    TrendsBtn = Look::Button(top, "TrendsBtn", QStringLiteral("&Trends"), QRect(522, 18, 88, 36),
                             QStringLiteral("Charts of the range."), QStyle::SP_FileDialogInfoView);

    QFrame* range = Look::GroupPanel(this, QRect(8, 82, 414, 278), "RangePanel");
    FrameTitle(range, QStringLiteral("Enter Date Range For Average"));
    auto* box = new QFrame(range);
    box->setObjectName(QStringLiteral("DateBevel"));
    box->setGeometry(8, 28, 398, 116);
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QLabel* startCaption = Look::Label(box, QStringLiteral("Start Date"), QRect(10, 12, 76, 20));
    Edit1 = Look::Edit(box, "Edit1", QRect(88, 10, 70, 24), 6,
                       QStringLiteral("Leave BLANK to Include First Date"));
    QLabel* fromCaption = RightLabel(box, QStringLiteral("Date From"), QRect(160, 12, 78, 20));
    Panel1 = HelpPanel(box, "Panel1", QRect(244, 10, 144, 24), QStringLiteral("Start Date for Search."));
    QLabel* endCaption = Look::Label(box, QStringLiteral("End Date"), QRect(10, 46, 76, 20));
    Edit2 = Look::Edit(box, "Edit2", QRect(88, 44, 70, 24), 6,
                       QStringLiteral("Leave BLANK to Include Last Date"));
    QLabel* toCaption = RightLabel(box, QStringLiteral("Date To"), QRect(160, 46, 78, 20));
    Panel2 = HelpPanel(box, "Panel2", QRect(244, 44, 144, 24), QStringLiteral("End Date for Search."));
    QLabel* tankCaption = Look::Label(box, QStringLiteral("Tank Size"), QRect(10, 80, 76, 20));
    TankPan = HelpPanel(box, "TankPan", QRect(88, 78, 66, 24), QStringLiteral("Fuel Tank Size in Litres."));
    QLabel* foundCaption = RightLabel(box, QStringLiteral("Records Found"), QRect(160, 80, 138, 20));
    RecoPan = HelpPanel(box, "RecoPan", QRect(304, 78, 84, 24), QStringLiteral("Database Records Found"));
    Look::CaptionedBy(Edit1, startCaption);
    Look::CaptionedBy(Panel1, fromCaption);
    Look::CaptionedBy(Edit2, endCaption);
    Look::CaptionedBy(Panel2, toCaption);
    Look::CaptionedBy(TankPan, tankCaption);
    Look::CaptionedBy(RecoPan, foundCaption);

    Label6 = Look::Label(range, QStringLiteral("Total Miles"), QRect(TotalMilesX, TotalsTop + 2, 90, 20),
                         "Label6");
    Panel3 = HelpPanel(range, "Panel3", QRect(124, TotalsTop, 140, 24),
                       QStringLiteral("Total Distance for Average."));
    Look::CaptionedBy(Panel3, Label6);
    // FormShow looks this caption up by the name LitresLab, and the cost caption below by CostLab,
    // to put in the driver's units. The names must match there.
    QLabel* litresCaption = RightLabel(range, QStringLiteral("Total Litres"),
                                       QRect(0, TotalsTop + RowStep + 2, 116, 20), "LitresLab");
    Panel4 = HelpPanel(range, "Panel4", QRect(124, TotalsTop + RowStep, 140, 24),
                       QStringLiteral("Total Fuel Used for Average."));
    // The pound sign only holds the place until the first show, when FormShow puts in the currency
    // from the settings.
    QLabel* costCaption = RightLabel(range, QStringLiteral("Total Fuel Cost - \u00a3"),
                                     QRect(0, TotalsTop + 2 * RowStep + 2, 116, 20), "CostLab");
    Panel5 = HelpPanel(range, "Panel5", QRect(124, TotalsTop + 2 * RowStep, 140, 24),
                       QStringLiteral("Total Fuel Cost for Average."));
    Look::CaptionedBy(Panel4, litresCaption);
    Look::CaptionedBy(Panel5, costCaption);

    QFrame* results = Look::GroupPanel(this, QRect(426, 82, 199, 278), "ResultsPanel");
    FrameTitle(results, QStringLiteral("Average Results"));
    for (int i = 0; i < 8; ++i) {
        // Rows are 30 pixels apart: the first is at y 30 and the eighth at 30 + 7 * 30 = 240, so
        // the last panel ends at 264, inside the frame's 278.
        const int y = 30 + i * 30;
        QLabel* caption =
            Look::Label(results, QString::fromLatin1(ResultPanels[i].label), QRect(8, y + 2, 102, 20));
        // Just the first and last captions change with the driver's units, economy and price per
        // fuel unit, so just these need a name to be found by.
        if (i == 0 || i == 7) {
            caption->setObjectName(QString::fromLatin1(i == 0 ? "MpgLab" : "CostLitreLab"));
        }
        ResultPans[i] = HelpPanel(results, ResultPanels[i].name, QRect(110, y, 80, 24),
                                  QString::fromLatin1(ResultPanels[i].hint));
        Look::CaptionedBy(ResultPans[i], caption);
    }

    QFrame* buttons = Look::GroupPanel(this, QRect(8, 364, 618, 56), "ButtonPanel");
    CloseBtn = Look::Button(buttons, "CloseBtn", QStringLiteral("&Close"), QRect(16, 10, 88, 36),
                            QStringLiteral("Close Averages."), QStyle::SP_DialogCloseButton);
    ApplyBtn = Look::Button(buttons, "ApplyBtn", QStringLiteral("&Apply"), QRect(112, 10, 88, 36),
                            QStringLiteral("Calculate Averages"), QStyle::SP_DialogApplyButton);
    MakeBtn = Look::Button(buttons, "MakeBtn", QStringLiteral("CSV &File"), QRect(268, 10, 88, 36), QString(),
                           QStyle::SP_DialogSaveButton);
    ClipBtn = Look::Button(buttons, "ClipBtn", QStringLiteral("C&lip"), QRect(418, 10, 88, 36),
                           QStringLiteral("Copy Results to Clipboard"), QStyle::SP_FileDialogDetailedView);
    HelpBtn = Look::Button(buttons, "HelpBtn", QStringLiteral("&Help"), QRect(516, 10, 88, 36),
                           QStringLiteral("Display Help Pages"), QStyle::SP_DialogHelpButton);

    for (QLineEdit* edit : {Edit1, Edit2}) {
        // White boxes, not the window colour the palette hands down.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        edit->setPalette(palette);
        Look::MakeDateBox(edit, seam_);
    }
    // Comes after the last control is made, since it is given only the dialog and can order just
    // what is already in it.
    Look::TabInReadingOrder(*this);
    // Close takes the same way out as the Escape key, which QDialog also turns into reject.
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ApplyBtn, &QPushButton::clicked, this, &TAverageForm::ApplyBtnClick);
    connect(MakeBtn, &QPushButton::clicked, this, &TAverageForm::MakeBtnClick);
    connect(ClipBtn, &QPushButton::clicked, this, &TAverageForm::ClipBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TAverageForm::HelpBtnClick);
    connect(TrendsBtn, &QPushButton::clicked, this, &TAverageForm::TrendsBtnClick);
}

// The program makes this window once and shows it again as needed, so the reset belongs here and
// not in the constructor. Settings changed between two shows are picked up this way.
void TAverageForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window restored by the window manager keeps what it showed.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TAverageForm::FormShow() {
    Look::CenterOver(*this);
    Edit1->clear();
    Edit2->clear();
    Panel1->clear();
    Panel2->clear();
    // Cleared together with the panels, so that the range kept for the report never outlives the
    // dates on display.
    shownFrom_.clear();
    shownTo_.clear();
    for (QLabel* panel : {Panel3, Panel4, Panel5, RecoPan}) {
        panel->setText(QStringLiteral("0"));
    }
    // The text must stay exactly "0", because ClipBtnClick compares the first of these panels with
    // it to tell whether there is anything to copy.
    for (QLabel* panel : ResultPans) {
        panel->setText(QStringLiteral("0"));
    }
    // The header keeps the tank size in litres; it is converted to the driver's fuel unit for
    // display only.
    TankPan->setText(PanelText(
        PlainFixed(6, 2, FromLitres(db_.Header.TankSize(), UnitsOf(db_.Header).fuel), DecimalSeparator())));
    // The wording and the left edge change together, and both branches set both, because the
    // setting may have changed either way since the last show.
    if (TotalsShownInKm(db_.Header)) {
        Label6->setText(QStringLiteral("Total Kilometres"));
        Label6->move(TotalKilometresX, Label6->y());
    } else {
        Label6->setText(QStringLiteral("Total Miles"));
        Label6->move(TotalMilesX, Label6->y());
    }
    // The captions that name the fuel unit, the economy or the money follow the driver's settings.
    const Units units = UnitsOf(db_.Header);
    findChild<QLabel*>(QStringLiteral("LitresLab"))
        ->setText(QStringLiteral("Total ") + QString::fromStdString(FuelUnitName(units.fuel)));
    findChild<QLabel*>(QStringLiteral("CostLab"))
        ->setText(QStringLiteral("Total Fuel Cost - ") + Look::FromStore(units.currency));
    findChild<QLabel*>(QStringLiteral("MpgLab"))
        ->setText(QString::fromStdString(EconomyLabel(units.economy)));
    findChild<QLabel*>(QStringLiteral("CostLitreLab"))
        ->setText(QString::fromStdString("Cost per " + FuelUnitSingular(units.fuel)));
    // Fits the width to the wording just chosen. It changes the height as well, which is why the
    // next line sets that back.
    Label6->adjustSize();
    Label6->resize(Label6->width(), 20); // centred on its panel like the other labels
    CloseBtn->setFocus();
}

// ApplyAverages reads the dates, finds the records and fills state_; this method supplies the
// panels to write to and acts on the outcome. A bad date puts the focus in the box it was typed
// in.
void TAverageForm::ApplyBtnClick() {
    ApplyDisplay display;
    // These two let ApplyAverages write the date panels while it runs, so on return they may hold
    // the marker of a bad date instead of a range.
    display.ShowFrom = [this](const std::string& text) { Panel1->setText(PanelText(text)); };
    display.ShowTo = [this](const std::string& text) { Panel2->setText(PanelText(text)); };
    // A failed Apply changes nothing but the marker of a bad date: the panels keep the last range.
    switch (ApplyAverages(db_, state_, Look::ToStore(Edit1->text()), Look::ToStore(Edit2->text()), display,
                          Look::RegionalDateStyle())) {
    case ApplyEnd::BadStartDate:
        Edit1->setFocus();
        return;
    case ApplyEnd::BadEndDate:
        Edit2->setFocus();
        return;
    case ApplyEnd::NoRecords:
    case ApplyEnd::ReadFailed:
        return;
    case ApplyEnd::Done:
        ShowTexts(ResultTexts(state_, GroupSeparator(), UnitsOf(db_.Header)));
        // Taken only on success. If a later Apply meets a bad date, the panel shows its marker
        // while the figures still belong to this range, and Clip needs the dates of the figures.
        shownFrom_ = Panel1->text();
        shownTo_ = Panel2->text();
        return;
    }
}

// The loop is bounded by the panels, so Results must hold at least as many texts, in the order of
// the ResultPanels table.
void TAverageForm::ShowTexts(const AveragesTexts& texts) {
    for (size_t i = 0; i < ResultPans.size(); ++i) {
        ResultPans[i]->setText(PanelText(texts.Results[i]));
    }
    Panel3->setText(PanelText(texts.Distance));
    Panel4->setText(PanelText(texts.Litres));
    Panel5->setText(PanelText(texts.Cost));
    RecoPan->setText(PanelText(texts.Records));
}

// Builds the report from two sources: the eight results and the record count as the panels show
// them, and the three totals as numbers from state_.
void TAverageForm::ClipBtnClick() {
    // Show puts a bare 0 there and a figure is never shown so: Apply has not found records since.
    if (ResultPans[0]->text() == QStringLiteral("0")) {
        seam_.ShowInfo("Nothing to COPY - Apply first.", 0);
        Edit1->setFocus();
        return;
    }
    const CivilDate today = seam_.Today();
    AveragesReportInput in;
    // Text goes into the report in the store's encoding: header text as it is, widget text through
    // Look::ToStore.
    in.VehicleName = db_.Header.VehicleName();
    // The month as the other reports name it, so that the line keeps its width.
    in.Today = ReportDateText(today, Look::ReportMonth(today.month));
    in.TankSize = db_.Header.TankSize();
    in.TotalsInKm = TotalsShownInKm(db_.Header);
    in.DriverUnits = UnitsOf(db_.Header);
    in.RecordsText = Look::ToStore(RecoPan->text());
    // The dates of the range on display, not the marker of a later Apply's bad date.
    in.FromText = Look::ToStore(shownFrom_);
    in.ToText = Look::ToStore(shownTo_);
    for (size_t i = 0; i < ResultPans.size(); ++i) {
        in.ResultTexts[i] = Look::ToStore(ResultPans[i]->text());
    }
    in.PeriodDistance = state_.PeriodDistance;
    in.PeriodLitres = state_.PeriodLitres;
    in.PeriodCost = state_.PeriodCost;
    // The finished report is converted once, as a whole, so each part must still be in code page
    // 1252 here. A part already in UTF-8 would be converted twice: the two bytes of "é" would come
    // out as "Ã©".
    seam_.SetClipboardText(Cp1252ToUtf8(AveragesReport(in)));
    seam_.ShowInfo("Averages copied to Clipboard.", 0);
    Edit1->setFocus();
}

void TAverageForm::MakeBtnClick() {
    // Tests state_ and not the panels, because state_ is what FileResults is given to write.
    if (state_.RecordsFound == 0) {
        seam_.ShowInfo("No Data Available.", 5);
        return;
    }
    SaveFileRequest request;
    request.defaultExtension = "csv";
    // The first export proposes the default name, and later ones the file chosen last.
    request.initialName = lastExportFile_.empty() ? std::string(DefaultExportName) : lastExportFile_;
    const QString folder = QString::fromStdString(db_.Folder());
    // An empty folder name stands for the working directory. The dialog is given a full path in
    // either case.
    request.initialFolder =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath().toStdString();
    request.filters = {
        {"CSV Files  (*.csv)", "*.csv"}, {"Text Files  (*.txt)", "*.txt"}, {"All Files  (*.*)", "*.*"}};
    const std::optional<std::string> chosen = seam_.AskSaveFileName(request);
    // Cancelling leaves lastExportFile_ alone, so the earlier name is proposed again next time.
    if (!chosen) {
        return;
    }
    // Stored before the length check, so a name that is refused comes up again in the next dialog
    // and can be shortened there.
    lastExportFile_ = *chosen;
    if (ExportPathTooLong(*chosen)) {
        // Cutting the name would write another file than the one chosen.
        seam_.ShowErrorBox("The file name is longer than 255 characters:\n" + *chosen +
                           "\nChoose a shorter name; nothing has been written.");
        return;
    }
    FileResults(db_, state_, *chosen);
}

void TAverageForm::HelpBtnClick() {
    db_.ShowHelp(HelpSection::Averages);
}

// The opener is handed in through SetTrendsOpener, which keeps this window independent of the
// trends window. Until one is set the function is empty, and calling it would throw, hence the
// test.
void TAverageForm::TrendsBtnClick() {
    if (openTrends_) {
        openTrends_(state_);
    }
}
