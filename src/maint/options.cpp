/*
 * Shows the stored defaults in a dialog and hands the edited texts back to be checked and saved.
 * FormShow fills the controls from db_.Header at each program-made show. Typing and picking set
 * SetupPending, and SaveBtnClick gathers the controls into a SetupEntry for SaveSetup, which does
 * the checking and the writing. shownUnits_ remembers which units the number boxes are currently
 * in, so a change of unit can convert from the old ones. Closing by whatever route passes through
 * done, which saves first when a change is pending.
 */
#include "maint/options.h"

#include "maint/setupcore.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "ui/look.h"
#include "ui/uiseam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// The frame belongs to the parent widget, which deletes it, and its geometry is counted from the
// parent's corner. The group's controls are placed over it as siblings, not inside it.
QFrame* Bevel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(QString::fromLatin1(name));
    bevel->setGeometry(geometry);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return bevel;
}

QLabel* Heading(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    QLabel* label = Look::Label(parent, text, geometry, name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Entry boxes and the check box's square are white, not the colour of the panel they sit on.
void WhiteBase(QWidget* widget) {
    // A copy of the widget's own palette is changed and set back, so the other colour roles stay.
    // Text is set along with Base, or a light text colour from a dark theme would vanish on the
    // white.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
}

} // namespace

// Builds and wires the controls but loads no values; FormShow does that when the dialog appears.
// The order matters: captions and tab order need the finished controls, and the event filter must
// follow the key hooks.
TSetupForm::TSetupForm(Database& db, UiSeam& seam, QWidget* parent) : QDialog(parent), db_(db), seam_(seam) {
    setObjectName(QStringLiteral("TSetupForm"));
    // Taller than the first window by the units strip.
    Look::SetupWindow(*this, QStringLiteral("Default Database Options"), 485, 346);

    StaticText11 =
        Look::Label(this, QStringLiteral("Database Location"), QRect(10, 4, 300, 16), "StaticText11");
    Panel1 = Look::ValuePanel(this, "Panel1", QRect(8, 22, 469, 24));
    Look::SetPanelColour(Panel1, Qt::white);
    Panel1->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    Panel1->setIndent(6);

    FrmPanel2 = Look::GroupPanel(this, QRect(8, 52, 469, 194), "FrmPanel2");
    StaticText8 = Heading(FrmPanel2, "StaticText8", QStringLiteral("Calculator Default Parameters"),
                          QRect(12, 6, 300, 18));

    Bevel1 = Bevel(FrmPanel2, "Bevel1", QRect(8, 28, 256, 156));
    KiloCheck = Look::Check(FrmPanel2, "KiloCheck", QStringLiteral("&Totals in Kilometres"),
                            QRect(18, 36, 200, 22), QStringLiteral("Averages Calculated in Kilometres."));
    QLabel* distCaption =
        Look::Label(FrmPanel2, QStringLiteral("Trip Odometer"), QRect(18, 66, 110, 16), "StaticText1");
    // The item order is the stored code: FormShow uses DefaultDistUnit as the index and
    // SaveBtnClick stores the index back, so 0 is miles and 1 is kilometres.
    DistPick = Look::Pick(FrmPanel2, "DistPick", {QStringLiteral("Miles"), QStringLiteral("Kilometres")},
                          QRect(18, 84, 112, 24), QStringLiteral("Miles or Kilometres."));
    QLabel* costCaption =
        Look::Label(FrmPanel2, QStringLiteral("Fuel Costs"), QRect(18, 120, 110, 16), "StaticText2");
    // The index is stored as the cost mode. The text of item 1 is only a start value, since
    // ShowUnitCaptions rewrites it for the chosen fuel unit.
    CostPick =
        Look::Pick(FrmPanel2, "CostPick", {QStringLiteral("Total Cost"), QStringLiteral("Per - Litre")},
                   QRect(18, 138, 112, 24), QStringLiteral("Total Cost or Per Litre."));
    QLabel* tankCaption =
        Look::Label(FrmPanel2, QStringLiteral("Fuel Tank Size"), QRect(144, 66, 110, 16), "StaticText3");
    Edit1 = Look::Edit(FrmPanel2, "Edit1", QRect(144, 84, 80, 24), 6,
                       QStringLiteral("Enter Fuel Tank Size in Litres."));
    QLabel* vehicleCaption =
        Look::Label(FrmPanel2, QStringLiteral("Vehicle"), QRect(144, 120, 110, 16), "StaticText4");
    Edit2 = Look::Edit(FrmPanel2, "Edit2", QRect(144, 138, 110, 24), HeaderRecord::VehicleNameCapacity,
                       QStringLiteral("Enter Vehicle Number or Name."));

    Bevel2 = Bevel(FrmPanel2, "Bevel2", QRect(272, 28, 189, 156));
    Heading(FrmPanel2, "StaticText5", QStringLiteral("High - Low  Warnings"), QRect(282, 36, 170, 18));
    QLabel* costHighCaption =
        Look::Label(FrmPanel2, QStringLiteral("High Fuel Cost"), QRect(282, 66, 86, 16), "StaticText9");
    Edit3 = Look::Edit(FrmPanel2, "Edit3", QRect(282, 84, 76, 24), 6, QStringLiteral("Enter High Warning"));
    QLabel* costLowCaption =
        Look::Label(FrmPanel2, QStringLiteral("Low Fuel Cost"), QRect(372, 66, 86, 16), "StaticText10");
    Edit4 = Look::Edit(FrmPanel2, "Edit4", QRect(372, 84, 76, 24), 6, QStringLiteral("Enter Low Warning"));
    // ShowUnitCaptions finds this label and the one for the low limit by their object names,
    // StaticText7 and StaticText6. A name changed here must be changed there too, or the lookup
    // gives null.
    QLabel* mpgHighCaption =
        Look::Label(FrmPanel2, QStringLiteral("High MPG"), QRect(282, 120, 86, 16), "StaticText7");
    Edit5 = Look::Edit(FrmPanel2, "Edit5", QRect(282, 138, 76, 24), 6, QStringLiteral("Enter High Warning"));
    QLabel* mpgLowCaption =
        Look::Label(FrmPanel2, QStringLiteral("Low MPG"), QRect(372, 120, 86, 16), "StaticText6");
    Edit6 = Look::Edit(FrmPanel2, "Edit6", QRect(372, 138, 76, 24), 6, QStringLiteral("Enter Low Warning"));

    UnitsPanel = Look::GroupPanel(this, QRect(8, 250, 469, 50), "UnitsPanel");
    QLabel* fuelCaption =
        Look::Label(UnitsPanel, QStringLiteral("Fuel Typed In"), QRect(10, 4, 130, 16), "FuelLab");
    // The items must stay in the order of FuelUnit: FormShow casts the enum to an index, and
    // UnitsOfEntry casts the index back to the enum.
    FuelPick =
        Look::Pick(UnitsPanel, "FuelPick",
                   {QStringLiteral("Litres"), QStringLiteral("US Gallons"), QStringLiteral("UK Gallons")},
                   QRect(10, 20, 130, 24), QStringLiteral("Litres, US Gallons or UK Gallons."));
    QLabel* economyCaption =
        Look::Label(UnitsPanel, QStringLiteral("Economy Shown As"), QRect(152, 4, 150, 16), "EconomyLab");
    // Bound to the order of EconomyUnit in the same way as FuelPick is to FuelUnit.
    EconomyPick = Look::Pick(UnitsPanel, "EconomyPick",
                             {QStringLiteral("Miles / UK Gallon"), QStringLiteral("Miles / US Gallon"),
                              QStringLiteral("Litres / 100 Km"), QStringLiteral("Km / Litre")},
                             QRect(152, 20, 150, 24), QStringLiteral("The economy figure and its warnings."));
    QLabel* currencyCaption =
        Look::Label(UnitsPanel, QStringLiteral("Currency"), QRect(314, 4, 100, 16), "CurrencyLab");
    CurrencyEdit =
        Look::Edit(UnitsPanel, "CurrencyEdit", QRect(314, 20, 60, 24), HeaderRecord::CurrencyCapacity,
                   QStringLiteral("Currency Symbol, such as \u00a3, \u20ac or $."));

    CloseBtn =
        Look::Button(this, "CloseBtn", QStringLiteral("&Close"), QRect(8, 306, 96, 32),
                     QStringLiteral("Close Setup."), QStyle::SP_DialogCloseButton, Look::ButtonFaceGreen);
    SaveBtn = Look::Button(this, "SaveBtn", QStringLiteral("&Save"), QRect(194, 306, 96, 32),
                           QStringLiteral("Save the default Settings"), QStyle::SP_DialogSaveButton,
                           Look::ButtonFaceGreen);
    HelpBtn =
        Look::Button(this, "HelpBtn", QStringLiteral("&Help"), QRect(381, 306, 96, 32),
                     QStringLiteral("Program Help"), QStyle::SP_DialogHelpButton, Look::ButtonFaceGreen);
    Look::CaptionedBy(Panel1, StaticText11);
    Look::CaptionedBy(DistPick, distCaption);
    Look::CaptionedBy(CostPick, costCaption);
    Look::CaptionedBy(Edit1, tankCaption);
    Look::CaptionedBy(Edit2, vehicleCaption);
    Look::CaptionedBy(Edit3, costHighCaption);
    Look::CaptionedBy(Edit4, costLowCaption);
    Look::CaptionedBy(Edit5, mpgHighCaption);
    Look::CaptionedBy(Edit6, mpgLowCaption);
    Look::CaptionedBy(FuelPick, fuelCaption);
    Look::CaptionedBy(EconomyPick, economyCaption);
    Look::CaptionedBy(CurrencyEdit, currencyCaption);
    Look::TabInReadingOrder(*this);

    for (QWidget* widget :
         std::initializer_list<QWidget*>{KiloCheck, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, CurrencyEdit}) {
        WhiteBase(widget);
    }

    auto realKey = [](const QString& text, QChar key) {
        // Characters beyond ASCII become a null character instead of being cut to one byte. Cut
        // down, U+0131 would turn into 0x31 and pass for the digit 1.
        const char typed = key.unicode() < 0x80 ? static_cast<char>(key.unicode()) : '\0';
        // Tab moves on to the next control, as in every other box.
        return typed == KeyDelete || typed == '\t' || SetupKeyLeaves(text.toStdString(), typed);
    };
    auto typeable = [](const QString& text) { return SetupTextTypeable(text.toStdString()); };
    // The five number boxes share one key rule and one rule for a whole text, so the tank and the
    // four limits accept the same forms of number.
    for (QLineEdit* box : {Edit1, Edit3, Edit4, Edit5, Edit6}) {
        Look::InstallKeyHook(box, seam_, realKey, typeable);
    }
    // Vehicle and currency are free text, so their hooks get no key rule.
    Look::InstallKeyHook(Edit2, seam_, nullptr);
    Look::InstallKeyHook(CurrencyEdit, seam_, nullptr);
    Look::LimitSaid(Edit2, seam_);
    Look::LimitSaid(CurrencyEdit, seam_);
    // Installed after the key hooks so it sees every typed character, also those they refuse.
    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, CurrencyEdit}) {
        // Qt calls the filter installed last first, which is why this one sees a key before the
        // hook can swallow it.
        box->installEventFilter(this);
    }

    // The signals activated and clicked come from the user's action, not from setCurrentIndex or
    // setChecked. FormShow can therefore fill the controls without marking a change or converting
    // the limits.
    connect(DistPick, &QComboBox::activated, this, &TSetupForm::DistPickClick);
    connect(CostPick, &QComboBox::activated, this, &TSetupForm::DistPickClick);
    connect(KiloCheck, &QCheckBox::clicked, this, &TSetupForm::KiloCheckClick);
    connect(FuelPick, &QComboBox::activated, this, &TSetupForm::UnitsPickClick);
    connect(EconomyPick, &QComboBox::activated, this, &TSetupForm::UnitsPickClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TSetupForm::SaveBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TSetupForm::CloseBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TSetupForm::HelpBtnClick);
}

void TSetupForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Reloading then would throw away what the user has typed.
    if (!event->spontaneous()) {
        FormShow();
    }
}

// Loads the header into the controls and starts a fresh round of editing. Clearing closing_ lets
// the closing steps run again when the same dialog object is shown a second time.
void TSetupForm::FormShow() {
    closing_ = false;
    Look::CenterOver(*this);
    const HeaderRecord& h = db_.Header;
    // The header keeps the tank in litres, so it is converted to the driver's fuel unit for
    // display. The four limits below are shown as stored, with no conversion.
    Edit1->setText(QString::fromStdString(TankBoxText(h.TankSize(), UnitsOf(h).fuel)));
    Edit3->setText(QString::fromStdString(SetupNumberText(h.CostHigh())));
    Edit4->setText(QString::fromStdString(SetupNumberText(h.CostLow())));
    Edit5->setText(QString::fromStdString(SetupNumberText(h.MpgHigh())));
    Edit6->setText(QString::fromStdString(SetupNumberText(h.MpgLow())));
    Edit2->setText(Look::FromStore(h.VehicleName()));
    // A stored value outside the two choices leaves the list with nothing selected: 2 gives index
    // -1. SaveBtnClick would then send 0, the first choice.
    DistPick->setCurrentIndex(h.DefaultDistUnit() < 2 ? h.DefaultDistUnit() : -1);
    CostPick->setCurrentIndex(h.DefaultCostMode() < 2 ? h.DefaultCostMode() : -1);
    KiloCheck->setChecked(h.TotalsInKm() != 0);
    // Set before ShowUnitCaptions, which reads it, and before any unit can be picked, since
    // UnitsPickClick converts from it.
    shownUnits_ = UnitsOf(h);
    FuelPick->setCurrentIndex(static_cast<int>(shownUnits_.fuel));
    EconomyPick->setCurrentIndex(static_cast<int>(shownUnits_.economy));
    CurrencyEdit->setText(Look::FromStore(shownUnits_.currency));
    ShowUnitCaptions();
    Panel1->setText(QString::fromStdString(DatabaseLocation(db_)));
    db_.ChangedFlag = false;
    // Nothing has been edited yet, so closing straight away saves nothing and asks nothing.
    SetupPending = false;
    CloseBtn->setFocus();
}

bool TSetupForm::eventFilter(QObject* watched, QEvent* event) {
    // Any typed character counts as a change, accepted or refused (backspace too). Escape closes the
    // window and Tab moves on: neither is a typed character.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys that carry no text, such as the arrows, Shift or F1, leave the pending mark alone.
        if (!key->text().isEmpty() && key->key() != Qt::Key_Escape && key->key() != Qt::Key_Tab &&
            key->key() != Qt::Key_Backtab) {
            SetupPending = true;
        }
    }
    // The event is only observed, not consumed, so the key goes on to the hook and the box.
    return QDialog::eventFilter(watched, event);
}

// Serves the distance and the cost list alike. Neither choice changes the unit of a number box, so
// marking the change is enough.
void TSetupForm::DistPickClick() {
    SetupPending = true;
}

void TSetupForm::KiloCheckClick() {
    SetupPending = true;
}

// Renames the captions that depend on the units in shownUnits_, so callers must set that field
// first.
void TSetupForm::ShowUnitCaptions() {
    const QString economy = QString::fromStdString(EconomyShort(shownUnits_.economy));
    // findChild searches the whole tree below the dialog, which is how it reaches labels that
    // belong to FrmPanel2.
    findChild<QLabel*>(QStringLiteral("StaticText7"))->setText(QStringLiteral("High ") + economy);
    findChild<QLabel*>(QStringLiteral("StaticText6"))->setText(QStringLiteral("Low ") + economy);
    // Only the text of the item changes; the selected index, and with it the cost mode to be
    // saved, stays as it was.
    CostPick->setItemText(1, QString::fromStdString("Per - " + FuelUnitSingular(shownUnits_.fuel)));
    Edit1->setToolTip(
        QString::fromStdString("Enter Fuel Tank Size in " + FuelUnitName(shownUnits_.fuel) + "."));
}

// Takes the number boxes out as text, converts them from shownUnits_ to the units now picked, and
// puts them back. Nothing reaches the header until Save.
void TSetupForm::UnitsPickClick() {
    SetupPending = true;
    // The limits follow the new units at once, so what the boxes show is what Save stores.
    SetupEntry entry;
    entry.tankSize = Look::ToStore(Edit1->text());
    entry.costHigh = Look::ToStore(Edit3->text());
    entry.costLow = Look::ToStore(Edit4->text());
    entry.mpgHigh = Look::ToStore(Edit5->text());
    entry.mpgLow = Look::ToStore(Edit6->text());
    // A list with nothing selected has index -1, which is taken as the first choice.
    entry.fuelUnit = std::max(0, FuelPick->currentIndex());
    entry.economyUnit = std::max(0, EconomyPick->currentIndex());
    // Needs shownUnits_ to hold the units from before the pick. Numbers that cannot be read come
    // back unchanged, so half-typed text is not lost.
    ConvertLimitBoxes(entry, shownUnits_);
    Edit1->setText(Look::FromStore(entry.tankSize));
    Edit3->setText(Look::FromStore(entry.costHigh));
    Edit4->setText(Look::FromStore(entry.costLow));
    Edit5->setText(Look::FromStore(entry.mpgHigh));
    Edit6->setText(Look::FromStore(entry.mpgLow));
    // Moved on only after the conversion. Set earlier, the old and new units would be equal and
    // the numbers would keep their old values under new captions.
    shownUnits_ = UnitsOfEntry(entry);
    ShowUnitCaptions();
}

// Collects the controls as text and indexes, lets SaveSetup judge them, then brings the form in
// line with the outcome. It runs for the Save button and, through FormClose, for a closing with
// changes pending.
void TSetupForm::SaveBtnClick() {
    SetupEntry entry;
    entry.tankSize = Look::ToStore(Edit1->text());
    entry.vehicle = Look::ToStore(Edit2->text());
    entry.costHigh = Look::ToStore(Edit3->text());
    entry.costLow = Look::ToStore(Edit4->text());
    entry.mpgHigh = Look::ToStore(Edit5->text());
    entry.mpgLow = Look::ToStore(Edit6->text());
    entry.totalsInKm = KiloCheck->isChecked();
    entry.distUnit = std::max(0, DistPick->currentIndex());
    entry.costMode = std::max(0, CostPick->currentIndex());
    entry.fuelUnit = std::max(0, FuelPick->currentIndex());
    entry.economyUnit = std::max(0, EconomyPick->currentIndex());
    // An empty box is the pound; text the log cannot hold is refused by Save's check.
    entry.currency = Look::FitsStore(CurrencyEdit->text()) ? Look::ToStore(CurrencyEdit->text().trimmed())
                                                           : std::string("\x01");

    // Refilled before any check, so a later check's message shows the box filled.
    if (entry.tankSize.empty()) {
        entry.tankSize = TankRefillText(db_.Header.TankSize(), UnitsOfEntry(entry).fuel);
        Edit1->setText(Look::FromStore(entry.tankSize));
    }
    const SetupOutcome outcome = SaveSetup(db_, entry);
    const QString tankText = Look::FromStore(entry.tankSize);
    // SaveSetup may alter the tank text: it empties one below five litres, and the box follows.
    // The comparison spares an unchanged box a setText, which would move its cursor and clear its
    // undo history.
    if (Edit1->text() != tankText) {
        Edit1->setText(tankText);
    }
    // The box at fault gets the focus after the message has been closed. With None the focus stays
    // where it is.
    switch (outcome.focus) {
    case SetupBox::Edit1:
        Edit1->setFocus();
        break;
    case SetupBox::Edit3:
        Edit3->setFocus();
        break;
    case SetupBox::Edit4:
        Edit4->setFocus();
        break;
    case SetupBox::Edit5:
        Edit5->setFocus();
        break;
    case SetupBox::Edit6:
        Edit6->setFocus();
        break;
    case SetupBox::CurrencyEdit:
        CurrencyEdit->setFocus();
        break;
    case SetupBox::None:
        break;
    }
    // A declined save counts as settled, so closing does not ask the same question again. After a
    // rejected or failed save the mark stays, and closing tries once more.
    if (outcome.result == SetupResult::Saved || outcome.result == SetupResult::Declined) {
        SetupPending = false;
    }
}

void TSetupForm::CloseBtnClick() {
    // reject ends in done, so the pending save is handled there and not here.
    reject();
}

void TSetupForm::HelpBtnClick() {
    db_.ShowHelp(HelpSection::Settings);
}

// Offers the save for changes still pending. The outcome is not looked at: the dialog goes on
// closing even when the entries are rejected or the answer is No.
void TSetupForm::FormClose() {
    if (SetupPending) {
        SaveBtnClick();
    }
}

void TSetupForm::done(int result) {
    // Close button, Escape and the close box all end here; the closing steps run once per closing.
    if (!closing_) {
        // Set before FormClose, because the save can show messages and questions. A second call of
        // done arriving meanwhile then skips the closing steps instead of asking twice.
        closing_ = true;
        FormClose();
    }
    // Hides the dialog and sets its result, so it comes after the save, while the boxes are still
    // on screen for any message.
    QDialog::done(result);
}
