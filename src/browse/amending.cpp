/*
 * Lets the user correct the record held in db_.RecordBuffer. Each showing fills the left half from
 * the buffer and the right half with editable copies, then clears AmendPending; a key press or a
 * unit choice sets it again. The Change button, or closing with AmendPending set, runs TryChange,
 * which reads the boxes one by one into the New fields and writes the record through ApplyAmend
 * after the last check has passed. db_.ChangedFlag then tells the browser that the buffer has
 * changed.
 */
#include "browse/amending.h"

#include "browse/amendingcore.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/units.h"
#include "ui/look.h"
#include "ui/uiseam.h"

#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

QLabel* Heading(QWidget* parent, const QString& text, const QRect& geometry) {
    QLabel* label = Look::Label(parent, text, geometry);
    QFont font = label->font();
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame* Half(QWidget* parent, const QRect& geometry) {
    QFrame* frame = Look::GroupPanel(parent, geometry);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return frame;
}

} // namespace

TAmendForm::TAmendForm(Database& db, UiSeam& seam, QWidget* parent) : QDialog(parent), db_(db), seam_(seam) {
    setObjectName(QStringLiteral("TAmendForm"));
    Look::SetupWindow(*this, QStringLiteral("Change Properties"), 512, 320);

    Look::Logo(this, QRect(8, 6, 120, 38));
    Look::Logo(this, QRect(136, 6, 368, 38), QStringLiteral("Amend Trip Record"));

    QFrame* panel = Look::GroupPanel(this, QRect(8, 50, 496, 222));
    QFrame* left = Half(panel, QRect(6, 6, 238, 210));
    QFrame* right = Half(panel, QRect(252, 6, 238, 210));
    Heading(left, QStringLiteral("Current Details"), QRect(8, 4, 220, 22));
    Heading(right, QStringLiteral("Change Details"), QRect(8, 4, 220, 22));

    // Each control under its label, two columns of three rows in each half.
    auto cell = [](int column, int row, int labelOffset) {
        // Offset 0 places the caption, 16 high, and 18 places the 24 high control under it. Column
        // 1, row 2 gives x = 8 + 116 = 124 and a caption at y = 34 + 116 = 150, with its control
        // running from 168 to 192 inside a half 210 high.
        return QRect(8 + column * 116, 34 + row * 58 + labelOffset, 106, labelOffset == 0 ? 16 : 24);
    };
    auto panelAt = [&](const QString& label, const char* name, int column, int row, const QString& hint) {
        QLabel* caption = Look::Label(left, label, cell(column, row, 0), (std::string(name) + "Lab").c_str());
        QLabel* shown = Look::ValuePanel(left, name, cell(column, row, 18), hint);
        Look::CaptionedBy(shown, caption);
        return shown;
    };
    DatePanel =
        panelAt(QStringLiteral("Entry Date"), "DatePanel", 0, 0, QStringLiteral("Date record created."));
    UnitPanel = panelAt(QStringLiteral("Units"), "UnitPanel", 1, 0, QStringLiteral("Miles or Kilometres."));
    DistPanel =
        panelAt(QStringLiteral("Trip Distance"), "DistPanel", 0, 1, QStringLiteral("Miles or Kilometres."));
    FuelPanel =
        panelAt(QStringLiteral("Fuel Litres"), "FuelPanel", 1, 1, QStringLiteral("Fuel Used  - Litres."));
    CostPanel = panelAt(QStringLiteral("Fuel Cost"), "CostPanel", 0, 2, QStringLiteral("Total Fuel Cost."));
    StatPanel = panelAt(QStringLiteral("Status"), "StatPanel", 1, 2, QString());

    auto editAt = [&](const QString& label, const char* name, int column, int row, int maxLength,
                      const QString& hint) {
        QLabel* caption = Look::Label(right, label, cell(column, row, 0));
        QLineEdit* box = Look::Edit(right, name, cell(column, row, 18), maxLength, hint);
        Look::SetPanelColour(box, Qt::white);
        Look::CaptionedBy(box, caption);
        return box;
    };
    DateEdit =
        editAt(QStringLiteral("Entry Date"), "DateEdit", 0, 0, 6, QStringLiteral("Enter Numeric Date"));
    DistEdit =
        editAt(QStringLiteral("Distance"), "DistEdit", 0, 1, 8, QStringLiteral("Enter Miles or Kilometres"));
    FuelEdit =
        editAt(QStringLiteral("Fuel Used"), "FuelEdit", 1, 1, 8, QStringLiteral("Enter Fuel Used in Litres"));
    CostEdit =
        editAt(QStringLiteral("Fuel Cost"), "CostEdit", 0, 2, 8, QStringLiteral("Enter Total Fuel Cost"));

    QLabel* unitCaption = Look::Label(right, QStringLiteral("Change Units"), cell(1, 0, 0));
    UnitPick = new QComboBox(right);
    UnitPick->setObjectName(QStringLiteral("UnitPick"));
    UnitPick->setGeometry(cell(1, 0, 18));
    // The order of the items is the stored code: the index goes into the record's unit as it is, 0
    // for miles and 1 for kilometres.
    UnitPick->addItems({QStringLiteral("Miles"), QStringLiteral("Kilometers")});
    UnitPick->setMaxVisibleItems(3);
    Look::CaptionedBy(UnitPick, unitCaption);
    UnitPick->setToolTip(QStringLiteral("Select Miles or Kilometres."));
    // activated comes from a choice by the user and not from setCurrentIndex, so filling the form
    // in FormShow does not count as an edit.
    connect(UnitPick, &QComboBox::activated, this, &TAmendForm::UnitPickChange);

    // DateEditPress: every key counts as an edit, then only digits and the date separators pass.
    Look::MakeDateBox(DateEdit, seam_, [this] { AmendPending = true; });
    // RealEditPress: the key is checked first, and counts as an edit whether or not it passed.
    const double limit = Round48(9999.99);
    for (QLineEdit* box : {DistEdit, FuelEdit, CostEdit}) {
        Look::InstallKeyHook(
            box, seam_,
            [this, limit](const QString& text, QChar key) {
                const char c = key.toLatin1();
                const bool accepted = c == KeyDelete || RealKeyLeaves(Look::ToStore(text), c, limit);
                AmendPending = true;
                return accepted;
            },
            [limit](const QString& text) { return RealTextTypeable(text.toStdString(), limit); });
    }

    // Enter, which the key hook leaves alone, is a key like any other here: refused, yet an edit.
    for (QLineEdit* box : {DateEdit, DistEdit, FuelEdit, CostEdit}) {
        // Qt runs the filter installed last first, so this form sees Enter ahead of event filters
        // set on the box earlier.
        box->installEventFilter(this);
    }

    const QColor face = Look::ButtonFaceGreen;
    CloseBtn = Look::Button(this, "CloseBtn", QStringLiteral("&Close"), QRect(40, 280, 120, 34),
                            QStringLiteral("Close the Amend Form."), QStyle::SP_DialogCloseButton, face);
    ChangeBtn = Look::Button(this, "ChangeBtn", QStringLiteral("Ch&ange"), QRect(196, 280, 120, 34),
                             QStringLiteral("Show Changed Details,"), QStyle::SP_DialogApplyButton, face);
    HelpBtn = Look::Button(this, "HelpBtn", QStringLiteral("&Help"), QRect(352, 280, 120, 34),
                           QStringLiteral("Display Help File."), QStyle::SP_DialogHelpButton, face);
    Look::TabInReadingOrder(*this);
    connect(CloseBtn, &QPushButton::clicked, this, &TAmendForm::CloseBtnClick);
    connect(ChangeBtn, &QPushButton::clicked, this, &TAmendForm::ChangeBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TAmendForm::HelpBtnClick);
}

void TAmendForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored.
    // Running FormShow then would overwrite what has been typed and clear AmendPending.
    if (!event->spontaneous()) {
        FormShow();
    }
}

bool TAmendForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == DateEdit || watched == DistEdit || watched == FuelEdit || watched == CostEdit)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AmendPending = true;
            seam_.Beep(BeepKind::Default);
            // Swallowing the key keeps it from reaching QDialog, which would press its default
            // button, if it has one, in the middle of typing.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ShowDetails comes first because the three number boxes copy the text it puts in the panels. The
// date box gets a text of its own, in the order the user types dates.
void TAmendForm::FormShow() {
    Look::CenterOver(*this);
    ShowDetails();
    const TripRecord& record = db_.RecordBuffer;
    UnitPick->setCurrentIndex(record.DistUnit() != 0 ? 1 : 0);
    DateEdit->setText(QString::fromStdString(TypedDateText(record.EntryDate(), Look::RegionalDateStyle())));
    DistEdit->setText(DistPanel->text());
    FuelEdit->setText(FuelPanel->text());
    CostEdit->setText(CostPanel->text());
    StatPanel->setText(QString::fromLatin1(StatusText(record)));
    // The :: picks the free function; the bare name would find the bool member being assigned. The
    // answer holds for the whole showing, as TryChange tests the member and not the record.
    AmendLocked = ::AmendLocked(record);
    AmendPending = false;
    CloseBtn->setFocus();
}

// Runs at each showing and again after an applied change. It leaves the boxes and StatPanel to
// FormShow. TryChange relies on the fuel text set here to tell whether the fuel box was altered.
void TAmendForm::ShowDetails() {
    const TripRecord& record = db_.RecordBuffer;
    // The fuel in the driver's unit; the file keeps litres.
    const Units units = UnitsOf(db_.Header);
    // The name must stay the one the constructor builds from the panel's name and Lab, since
    // findChild gives null for a name it does not find.
    findChild<QLabel*>(QStringLiteral("FuelPanelLab"))
        ->setText(QStringLiteral("Fuel ") + QString::fromStdString(FuelUnitName(units.fuel)));
    FuelPanel->setToolTip(QStringLiteral("Fuel Used  - ") + QString::fromStdString(FuelUnitName(units.fuel)) +
                          QLatin1Char('.'));
    FuelEdit->setToolTip(QStringLiteral("Enter Fuel Used in ") +
                         QString::fromStdString(FuelUnitName(units.fuel)));
    DatePanel->setText(Look::FromStore(DateText(record.EntryDate(), 0)));
    UnitPanel->setText(record.DistUnit() != 0 ? QStringLiteral("Kilometres") : QStringLiteral("Miles"));
    DistPanel->setText(Look::FromStore(AmendNumberText(record.Distance())));
    FuelPanel->setText(Look::FromStore(AmendNumberText(FromLitres(record.FuelLitres(), units.fuel))));
    CostPanel->setText(Look::FromStore(AmendNumberText(record.FuelCost())));
}

// The distance is not converted when the unit changes: 100 entered as miles becomes 100 kilometres
// once the change is applied.
void TAmendForm::UnitPickChange() {
    AmendPending = true;
}

void TAmendForm::ChangeBtnClick() {
    TryChange();
}

// The refill passes through its two-decimal text, so a box left empty yields the figure as shown
// and not the exact stored one.
std::optional<double> TAmendForm::ReadBox(QLineEdit* box, double current) {
    if (box->text().isEmpty()) {
        box->setText(Look::FromStore(AmendNumberText(current)));
    }
    const std::optional<double> value = ReadAmendNumber(Look::ToStore(box->text()), DecimalSeparator());
    if (!value) {
        seam_.ShowErrorBox(NotANumberMessage(box->text().toStdString()));
        box->setFocus();
    }
    return value;
}

// Takes date, distance, fuel and cost in that order and stops at the first one refused, with the
// record as it was, though the New fields may already hold values that passed. True covers
// refusals and a No as well as success, so done goes on to close after those.
bool TAmendForm::TryChange() {
    TripRecord& record = db_.RecordBuffer;
    if (AmendLocked) {
        seam_.ShowInfo("Invalid Records Cannot be Amended", 0);
        CloseBtn->setFocus();
        return true;
    }
    // A "No" leaves ChangedFlag alone: clearing it would drop the save prompt that note and mark edits,
    // or a change applied earlier in this showing, have earned.
    if (seam_.AskYesNo("Do you want to Change values ?.", 0) == "No") {
        // AmendPending stays set too, so after a No to the Change button, closing asks once more.
        return true;
    }
    const std::optional<DateWord> date =
        ReadAmendDate(Look::ToStore(DateEdit->text()), Look::RegionalDateStyle());
    if (!date) {
        seam_.ShowInfo("Invalid Date Entry", 1);
        DateEdit->setFocus();
        return true;
    }
    NewDate = *date;

    const std::optional<double> distance = ReadBox(DistEdit, record.Distance());
    if (!distance) {
        return false;
    }
    NewDistance = *distance;
    // Locked records have left already, so this one is valid, and a valid record may not be given
    // a distance of zero. The fuel gets the same test below.
    if (IsNearZero(NewDistance)) {
        seam_.ShowInfo("This Record is VALID Data.", 6);
        DistEdit->setFocus();
        return true;
    }

    const FuelUnit fuelUnit = UnitsOf(db_.Header).fuel;
    const std::optional<double> fuel = ReadBox(FuelEdit, FromLitres(record.FuelLitres(), fuelUnit));
    if (!fuel) {
        return false;
    }
    NewFuel = ToLitres(*fuel, fuelUnit);
    // Gallons left as shown keep the litres stored: two decimals of a gallon would move them.
    if (fuelUnit != FuelUnit::Litres && FuelEdit->text() == FuelPanel->text()) {
        // The comparison is on text, so the same amount typed another way takes the converted
        // value instead. An empty box that ReadBox refilled counts as left as shown.
        NewFuel = record.FuelLitres();
    }
    if (IsNearZero(NewFuel)) {
        seam_.ShowInfo("This Record is VALID Data.", 6);
        FuelEdit->setFocus();
        return true;
    }

    const std::optional<double> cost = ReadBox(CostEdit, record.FuelCost());
    if (!cost) {
        return false;
    }
    NewCost = *cost;
    // Unlike distance and fuel, the cost may be zero once the user confirms it.
    if (IsNearZero(NewCost) && seam_.AskYesNo("Do you want to post ZERO fuel cost ?.", 0) == "No") {
        CostEdit->setFocus();
        return true;
    }

    ApplyAmend(record,
               {NewDate, NewDistance, NewFuel, NewCost, static_cast<uint16_t>(UnitPick->currentIndex())});
    ShowDetails();
    // Makes the browser show the record afresh and ask to save it; clearing AmendPending below
    // stops closing from offering the same change again.
    db_.ChangedFlag = true;
    AmendPending = false;
    return true;
}

void TAmendForm::HelpBtnClick() {
    db_.ShowHelp(HelpSection::Amend);
}

void TAmendForm::CloseBtnClick() {
    reject();
}

void TAmendForm::done(int result) {
    // QDialog hides itself in done, so the visible test lets a further call on a closed dialog
    // pass without a second question.
    if (isVisible() && AmendPending && !TryChange()) {
        return; // a box that is not a number keeps the dialog open
    }
    QDialog::done(result);
}
