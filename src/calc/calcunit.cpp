/*
 * Builds the main window of a fuel log and ties its buttons, boxes and lists to the calculation
 * and storage functions. Apply copies the screen into a CalcEntry, has the figures computed into
 * working_, and writes the returned texts back into boxes and panels. Add stores from working_, so
 * it runs Apply itself when the screen no longer matches the last applied entry. storedRecord_
 * ties the strip's line to the record just stored until the driver changes something. The first
 * show event opens the database and fills the window; done closes the database, once.
 */
#include "calc/calcunit.h"

#include "calc/fillupcore.h"
#include "calc/fillupstrip.h"

#include "store/datasets.h"
#include "store/figures.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/units.h"
#include "ui/look.h"
#include "ui/uiseam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <utility>

namespace {

// The label keeps a margin of 8 on both sides, so a panel 236 wide gets a heading 220 wide,
// centred over the panel.
QLabel* Heading(QWidget* panel, const QString& text, int width) {
    QLabel* label = Look::Label(panel, text, QRect(8, 6, width - 16, 18));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

// Text that does not fit the store's character set gives an empty string, so ToStore only sees
// text that passed the check.
std::string StoreText(const QString& text) {
    return Look::FitsStore(text) ? Look::ToStore(text) : std::string();
}

} // namespace

TCalcForm::TCalcForm(Database& db, UiSeam& seam, QWidget* parent) : QDialog(parent), db_(db), seam_(seam) {
    setObjectName(QStringLiteral("TCalcForm"));
    Look::SetupWindow(*this, QStringLiteral(" Milebook  V - 4.00"), 632, 572);
    // The main window is a window of its own, not a dialog of another one.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Banner.
    QFrame* banner = Look::GroupPanel(this, QRect(4, 4, 624, 60), "BannerPanel");
    Look::Logo(banner, QRect(6, 6, 420, 48), QStringLiteral("Milebook  -  Fuel Log"));
    Look::Logo(banner, QRect(432, 6, 186, 48), QStringLiteral("V - 4.00"));

    // Entry panel.
    QFrame* entry = Look::GroupPanel(this, QRect(4, 68, 236, 296), "EntryPanel");
    Heading(entry, QStringLiteral("Enter Trip Details"), 236);
    QLabel* distanceCaption = Look::Label(entry, QStringLiteral("Trip Distance"), QRect(10, 28, 140, 16));
    DistPick = Look::Pick(entry, "DistPick", {QStringLiteral("Miles"), QStringLiteral("Kilometres")},
                          QRect(10, 46, 112, 24), QStringLiteral("Choose Miles or Kilometres."));
    Edit1 = Look::Edit(entry, "Edit1", QRect(130, 46, 94, 24), 7, QStringLiteral("Enter Distance for Trip."));
    QLabel* fuelCaption = Look::Label(entry, QStringLiteral("Fuel Used"), QRect(130, 80, 94, 16));
    Edit2 = Look::Edit(entry, "Edit2", QRect(130, 98, 94, 24), 7,
                       QStringLiteral("Enter Total Fuel Used  in Litres."));
    // StartData finds this label again by the object name TankLab to reword it for the driver's
    // fuel unit, so the name must stay the same in both places.
    QLabel* tankCaption =
        Look::Label(entry, QStringLiteral(" Tank Size - Ltrs"), QRect(10, 80, 112, 16), "TankLab");
    TankPan = Look::ValuePanel(entry, "TankPan", QRect(10, 98, 112, 24),
                               QStringLiteral("Fuel Tank Size - Litres."));
    QLabel* costCaption = Look::Label(entry, QStringLiteral("Fuel Cost"), QRect(10, 132, 140, 16));
    CostPick = Look::Pick(entry, "CostPick", {QStringLiteral("Total Cost"), QStringLiteral("Per - Litre")},
                          QRect(10, 150, 112, 24), QStringLiteral("Choose Total Cost or Per Litre."));
    Edit3 = Look::Edit(entry, "Edit3", QRect(130, 150, 94, 24), 7,
                       QStringLiteral("Enter Total Fuel Cost in \u00a3s"));
    Cost_Lab = Look::Label(entry, QStringLiteral("Fuel Cost"), QRect(10, 184, 140, 16), "Cost_Lab");
    CostPan = Look::ValuePanel(entry, "CostPan", QRect(10, 202, 112, 24),
                               QStringLiteral("Fuel Cost per Litre  - \u00a3"));
    Look::Logo(entry, QRect(10, 240, 214, 44), QStringLiteral("MPG"));
    Look::CaptionedBy(Edit1, distanceCaption);
    Look::CaptionedBy(Edit2, fuelCaption);
    Look::CaptionedBy(TankPan, tankCaption);
    Look::CaptionedBy(Edit3, costCaption);
    Look::CaptionedBy(CostPan, Cost_Lab);
    // The lists stand beside the boxes that their captions name.
    for (auto [pick, caption] :
         {std::pair{DistPick, "Trip Distance in"}, std::pair{CostPick, "Fuel Cost as"}}) {
        pick->setAccessibleName(QString::fromLatin1(caption));
        pick->setAccessibleDescription(QString::fromLatin1(caption));
    }

    // Results panel.
    QFrame* results = Look::GroupPanel(this, QRect(244, 68, 240, 296), "ResultsPanel");
    Heading(results, QStringLiteral("Results"), 240);
    struct Figure {
        const char* name;
        const char* label;
        const char* hint;
    };
    // The rows stand in the order of ApplyOutcome::panels, because CalcBtnClick copies panel text
    // i into row i. Moving a row here without moving its figure there would put a number under the
    // wrong caption.
    static const Figure figures[7] = {
        {"MpgPan", "Miles / Gallon", "Miles per Gallon"},
        {"MilesLitrePan", "Miles / Litre", "Miles per Litre"},
        {"KmLitrePan", "Km / Litre", "Kilometers per Litre"},
        {"Cost100MilesPan", "Cost / 100 Miles", "Fuel Cost per 100 Miles"},
        {"Cost100KmPan", "Cost / 100 Kms", "Fuel Cost per 100 Kilometres."},
        {"MaxMilesPan", "Max Miles / Tank", "Maximum Miles per Tank of Fuel."},
        {"MaxKmPan", "Max Km / Tank", "Maximum Kilometres per Tank of Fuel."},
    };
    // Rows are 36 apart from 34 down: the last, i = 6, starts at 250 and its panel ends at 274,
    // inside the results panel's height of 296.
    for (int i = 0; i < 7; ++i) {
        const int y = 34 + i * 36;
        const QString hint = QString::fromLatin1(figures[i].hint);
        QLabel* label =
            Look::Label(results, QString::fromLatin1(figures[i].label), QRect(10, y + 3, 118, 18));
        label->setToolTip(hint);
        // Only the economy row's caption is kept, since StartData rewrites it when the driver's
        // economy unit changes.
        if (i == 0) {
            MpgLab = label;
            label->setObjectName(QStringLiteral("MpgLab"));
        }
        ResultPans[i] = Look::ValuePanel(results, figures[i].name, QRect(132, y, 96, 24), hint);
        Look::CaptionedBy(ResultPans[i], label);
    }

    // Database panel.
    QFrame* database = Look::GroupPanel(this, QRect(488, 68, 140, 296), "DatabasePanel");
    Heading(database, QStringLiteral("Database"), 140);
    // The lambda captures only the panel pointer. Row 4, the last one used, starts at 34 + 4 * 50
    // = 234 and ends at 272, inside the panel's 296.
    auto hubButton = [database](const char* name, const char* caption, int row, const char* hint,
                                QStyle::StandardPixmap picture) {
        return Look::Button(database, name, QString::fromLatin1(caption), QRect(14, 34 + row * 50, 112, 38),
                            QString::fromLatin1(hint), picture);
    };
    AddBtn = hubButton("AddBtn", "A&dd", 0, "Add this record to Database.", QStyle::SP_FileDialogNewFolder);
    BrowseBtn =
        hubButton("BrowseBtn", "&Browse", 1, "Browse All Records.", QStyle::SP_FileDialogContentsView);
    AverageBtn = hubButton("AverageBtn", "Ave&rage", 2, "Calculate Average Consumption.",
                           QStyle::SP_FileDialogDetailedView);
    SetupBtn = hubButton("SetupBtn", "&Setup", 3, "Setup Database Defaults.", QStyle::SP_ComputerIcon);
    BackupBtn = hubButton("BackupBtn", "Bac&kup", 4, "Bakup or Rebuild Database.", QStyle::SP_DriveHDIcon);

    // Bottom bar.
    QFrame* bar = Look::GroupPanel(this, QRect(4, 368, 624, 54), "BottomPanel");
    ExitBtn = Look::Button(bar, "ExitBtn", QStringLiteral("&Exit"), QRect(8, 10, 96, 34),
                           QStringLiteral("Exit Program"), QStyle::SP_DialogCloseButton);
    CalcBtn = Look::Button(bar, "CalcBtn", QStringLiteral("&Apply"), QRect(112, 10, 96, 34),
                           QStringLiteral("Calculate Results"), QStyle::SP_DialogApplyButton);
    NamePan =
        Look::ValuePanel(bar, "NamePan", QRect(216, 10, 192, 34), QStringLiteral("Vehicle Identity."), 14);
    ClipBtn = Look::Button(bar, "ClipBtn", QStringLiteral("&Clip"), QRect(416, 10, 96, 34),
                           QStringLiteral("Copy to Clipboard"), QStyle::SP_FileDialogListView);
    HelpBtn = Look::Button(bar, "HelpBtn", QStringLiteral("&Help"), QRect(520, 10, 96, 34),
                           QStringLiteral("Program Help"), QStyle::SP_DialogHelpButton);
    // The vehicle strip, below everything else: which vehicle of the household this is, and the list.
    QFrame* strip = Look::GroupPanel(this, QRect(4, 426, 624, 42), "VehiclePanel");
    QLabel* vehicleCaption = Look::Label(strip, QStringLiteral("Vehicle"), QRect(10, 12, 60, 18));
    VehiclePan = Look::ValuePanel(strip, "VehiclePan", QRect(72, 8, 432, 26),
                                  QStringLiteral("The vehicle of the household whose log this is."));
    VehiclePan->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Look::CaptionedBy(VehiclePan, vehicleCaption);
    VehiclesBtn = Look::Button(strip, "VehiclesBtn", QStringLiteral("&Vehicles..."), QRect(512, 6, 104, 30),
                               QStringLiteral("Switch to another vehicle, add one or take one off the list."),
                               QStyle::SP_DirIcon);

    // The fill-up as it happened: its first box's meaning, date, marks and what Add did.
    strip_ = new FillUpStrip(this, QRect(4, 472, 624, 96), seam_);
    strip_->onChange = [this] { Changed(); };
    strip_->onFirstBoxChange = [this, distanceCaption] {
        // A reading is no trip: the box starts again.
        Edit1->setText(QStringLiteral("0"));
        Edit1->setToolTip(strip_->Odometer() ? QStringLiteral("Enter the Odometer Reading.")
                                             : QStringLiteral("Enter Distance for Trip."));
        // The caption says what the box holds, for the eye and for a screen reader alike.
        distanceCaption->setText(strip_->Odometer() ? QStringLiteral("Odometer Reading")
                                                    : QStringLiteral("Trip Distance"));
        Focus(CalcBox::Distance);
    };
    strip_->onTakeBack = [this] { TakeBackBtnClick(); };

    Look::TabInReadingOrder(*this);

    for (QLineEdit* box : {Edit1, Edit2, Edit3}) {
        Edit1KeyPress(box);
        // Enter, which the key hook leaves alone, is refused here like any other key that is no number.
        box->installEventFilter(this);
    }

    // textEdited fires for the user's typing but not for setText, so the texts that Apply writes
    // back into the boxes do not count as a change and do not clear the strip's line.
    for (QLineEdit* box : {Edit1, Edit2, Edit3}) {
        connect(box, &QLineEdit::textEdited, this, &TCalcForm::Changed);
    }
    // activated likewise fires only when the user picks an item; the defaults that StartData
    // selects do not pass through Changed.
    for (QComboBox* pick : {DistPick, CostPick}) {
        connect(pick, &QComboBox::activated, this, &TCalcForm::Changed);
    }
    connect(CalcBtn, &QPushButton::clicked, this, &TCalcForm::CalcBtnClick);
    connect(AddBtn, &QPushButton::clicked, this, &TCalcForm::AddBtnClick);
    connect(ClipBtn, &QPushButton::clicked, this, &TCalcForm::ClipBtnClick);
    connect(BrowseBtn, &QPushButton::clicked, this, &TCalcForm::BrowseBtnClick);
    connect(AverageBtn, &QPushButton::clicked, this, &TCalcForm::AverageBtnClick);
    connect(SetupBtn, &QPushButton::clicked, this, &TCalcForm::SetupBtnClick);
    connect(BackupBtn, &QPushButton::clicked, this, &TCalcForm::BackupBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TCalcForm::HelpBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &TCalcForm::ExitBtnClick);
    connect(VehiclesBtn, &QPushButton::clicked, this, &TCalcForm::VehiclesBtnClick);
}

// The text and the action are replaced together, so a switch of vehicle needs just one call here.
void TCalcForm::SetVehicleStrip(const QString& text, std::function<void()> openVehicles) {
    VehiclePan->setText(text);
    openVehicles_ = std::move(openVehicles);
}

// Before SetVehicleStrip has supplied an action, the button only beeps. The focus returns to the
// distance box either way.
void TCalcForm::VehiclesBtnClick() {
    if (openVehicles_) {
        openVehicles_();
    } else {
        seam_.Beep(BeepKind::Default);
    }
    Focus(CalcBox::Distance);
}

// The pointers are kept as given and are not deleted by this class, so each window must stay alive
// as long as its button can be clicked.
void TCalcForm::SetHubWindows(QDialog* browser, QDialog* averages, QDialog* setup, QDialog* backup) {
    browser_ = browser;
    averages_ = averages;
    setup_ = setup;
    backup_ = backup;
}

// Serves all three number boxes, not just Edit1. The first check judges a single key against the
// present text, the second a whole text. Both call Limit when they run, not when they are
// installed, so switching the first box to odometer readings changes what it takes at once.
void TCalcForm::Edit1KeyPress(QLineEdit* box) {
    Look::InstallKeyHook(
        box, seam_,
        [this, box](const QString& text, QChar key) {
            // The key check takes a plain char, so a character outside ASCII is handed on as '\0'
            // instead of being cut down to some unrelated byte.
            const char typed = key.unicode() < 0x80 ? static_cast<char>(key.unicode()) : '\0';
            return typed == KeyDelete || RealKeyLeaves(text.toStdString(), typed, Limit(box));
        },
        [this, box](const QString& text) { return RealTextTypeable(text.toStdString(), Limit(box)); });
}

void TCalcForm::showEvent(QShowEvent* event) {
    if (!shown_) {
        Look::CenterOver(*this);
    }
    QDialog::showEvent(event);
    if (!shown_) {
        // Set before FormShow runs, so that a show event arriving while it is still busy, for
        // example with a question to the user, cannot start it a second time. Later shows neither
        // centre the window nor reset the boxes.
        shown_ = true;
        FormShow();
    }
}

// Runs to its end even when the database could not be opened; it only records the wish to end.
// Whoever shows the window has to look at EndRequested and ExitStatus afterwards.
void TCalcForm::FormShow() {
    db_.OpenDatabase();
    // Tested ahead of IsOpen, so that a user who declined to create the database ends the program
    // with status 0, while a failure to open ends it with status 1.
    if (db_.CreateDeclined) {
        endRequested_ = true;
    } else if (!db_.IsOpen()) {
        // In use, no permission, not a file: a window with no vehicle and no limits could only lose
        // what the user typed.
        endRequested_ = true;
        exitStatus_ = 1;
    }
    for (QLineEdit* box : {Edit1, Edit2, Edit3}) {
        box->setText(QStringLiteral("0"));
    }
    // The "0" in the first panel is more than decoration: ClipReport reads that text to tell that
    // nothing has been calculated yet.
    for (QLabel* panel : ResultPans) {
        panel->setText(QStringLiteral("0"));
    }
    CostPan->setText(QStringLiteral("0"));
    StartData();
    strip_->Reset(seam_.Today());
    ShowHeld();
    Focus(CalcBox::Distance);
}

// Brings the window in line with the database header, both at the start and after Setup. It
// selects the header's default unit and cost mode again, replacing what the driver had picked, but
// leaves the three number boxes and the results alone.
void TCalcForm::StartData() {
    const Units units = UnitsOf(db_.Header);
    // The header holds the tank size in litres; it is converted to the driver's fuel unit for
    // display only, and shown with two decimals.
    TankPan->setText(QString::fromStdString(PanelFigure(FromLitres(db_.Header.TankSize(), units.fuel), 2)));
    NamePan->setText(Look::FromStore(db_.Header.VehicleName()));
    // A damaged header may hold an index the lists do not have; leave no item selected then.
    const int unit = db_.Header.DefaultDistUnit();
    const int mode = db_.Header.DefaultCostMode();
    // With two items in the list, a stored 0 or 1 is selected and a stored 5 becomes -1, which Qt
    // shows as no selection.
    DistPick->setCurrentIndex(unit < DistPick->count() ? unit : -1);
    CostPick->setCurrentIndex(mode < CostPick->count() ? mode : -1);

    // The captions and hints that name a unit or the money follow the driver's settings.
    findChild<QLabel*>(QStringLiteral("TankLab"))->setText(QString::fromStdString(TankCaption(units.fuel)));
    TankPan->setToolTip(QString::fromStdString("Fuel Tank Size - " + FuelUnitName(units.fuel) + "."));
    MpgLab->setText(QString::fromStdString(EconomyLabel(units.economy)));
    // Only the second item names a fuel unit; Total Cost at index 0 reads the same in any unit.
    CostPick->setItemText(1, QString::fromStdString("Per - " + FuelUnitSingular(units.fuel)));
    Edit2->setToolTip(QString::fromStdString(FuelHintText(units)));
    Edit3->setToolTip(QString::fromStdString(CostHintText(units)));
    CostPan->setToolTip(QString::fromStdString(CostPanelHintText(units)));
}

// CalcBox::None matches no box and leaves the focus alone, which lets Apply pass its outcome on
// without a check.
void TCalcForm::Focus(CalcBox box) {
    QLineEdit* target = box == CalcBox::Distance ? Edit1
                        : box == CalcBox::Fuel   ? Edit2
                        : box == CalcBox::Cost   ? Edit3
                                                 : nullptr;
    if (target != nullptr) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

// The values are listed in the order CalcEntry declares its fields, so a field added or moved
// there must be followed here. Entries compare by text, not by number: "10" and "10.0" are
// different entries.
CalcEntry TCalcForm::OnScreen() const {
    return {Edit1->text().toStdString(), Edit2->text().toStdString(), Edit3->text().toStdString(),
            DistPick->currentIndex(),    CostPick->currentIndex(),    strip_->Odometer()};
}

// Writes the boxes back whatever happened, but replaces the cost panel and the results only when
// the outcome says so; after an early stop the earlier results stay on screen. Whether Apply
// completed is not returned: AddBtnClick learns it from working_.
void TCalcForm::CalcBtnClick() {
    CalcEntry entry = OnScreen();
    bool readingOnly = false;
    ApplyOutcome out = ApplyFromReading(entry, working_, db_, seam_, readingOnly);
    // The warning is recognised by its opening words alone, so rewording it where it is made means
    // changing this prefix too. Other warnings stay.
    if (strip_->Partial()) {
        // A tank not filled to the brim says nothing of the economy: only its price is judged.
        std::erase_if(out.warnings, [](const std::string& w) { return w.starts_with("Fuel MPG is"); });
    }
    // An empty box comes back as "0". It has to appear on screen before anyone compares again, or
    // the box would still differ from the applied entry and Add would take Apply for unfinished.
    Edit1->setText(QString::fromStdString(entry.distanceText));
    Edit2->setText(QString::fromStdString(entry.fuelText));
    Edit3->setText(QString::fromStdString(entry.costText));
    if (out.costShown) {
        Cost_Lab->setText(QString::fromStdString(out.costLabel));
        CostPan->setText(QString::fromStdString(out.costPanel));
    }
    if (out.complete) {
        for (int i = 0; i < 7; ++i) {
            ResultPans[i]->setText(QString::fromStdString(out.panels[i]));
        }
    }
    // Comes after the panels are filled, so that the driver sees the figures a warning speaks of.
    ShowWarnings(out, seam_);
    Focus(out.focus);
}

// The steps run from cheap refusal to final write: the date is read, a repeated Add is questioned,
// changed boxes are applied, and only then is the fill-up stored. Each early return leaves the
// entry in place for another try.
void TCalcForm::AddBtnClick() {
    DateWord date = 0;
    std::string why;
    if (!strip_->ReadDate(date, why)) {
        seam_.ShowInfo("Invalid Date Entry: " + why, 1);
        strip_->FillDateEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Add again with nothing changed since the line said it was stored: the same fill-up twice.
    if (storedRecord_ > 0 &&
        seam_.AskYesNoNoFirst("This fill-up is stored already as record " + std::to_string(storedRecord_) +
                                  ". Do you want to ADD it again.",
                              0) == "No") {
        Focus(CalcBox::Distance);
        return;
    }
    // A first or lower odometer reading has no trip to apply: Add only keeps it.
    bool readingOnly = false;
    if (strip_->Odometer()) {
        FillUpStateFile file;
        FillUpState now;
        std::string problem;
        double reading = 0;
        double trip = 0;
        // No selection, index -1, counts as miles here, like index 0.
        const uint16_t unit = DistPick->currentIndex() > 0 ? 1 : 0;
        // The order matters: CurrentFillUpState fills now and ParseNumber fills reading, and both
        // are needed by the comparisons after them. If the state cannot be read or the box holds
        // no number, readingOnly stays false and the entry goes the usual way through Apply, which
        // reports what is wrong. An unchanged reading (Same) also goes through Apply.
        readingOnly = CurrentFillUpState(db_, file, now, problem) &&
                      ParseNumber(Edit1->text().toStdString(), reading, DecimalSeparator()) &&
                      TripFromReading(now.odometer, Round48(reading), unit, trip) != ReadingUse::Trip &&
                      TripFromReading(now.odometer, Round48(reading), unit, trip) != ReadingUse::Same;
    }
    // Boxes or lists changed since the last Apply: Apply them first, with all its checks and questions,
    // and add only what it completed on.
    if (!readingOnly && NeedsApply(working_, OnScreen())) {
        CalcBtnClick();
        // The same question a second time finds out whether Apply completed. If it stopped early,
        // the applied entry is still missing or different, and Add ends with the focus where Apply
        // put it, on the box to correct.
        if (NeedsApply(working_, OnScreen())) {
            return;
        }
    }
    FillUpKind kind;
    kind.date = date;
    kind.partial = strip_->Partial();
    kind.missed = strip_->Missed();
    const AddEnd end = AddFillUp(working_, OnScreen(), kind, db_, seam_, FillUpStrip::Style());
    // When nothing was stored, the strip keeps its date and marks for another try. Otherwise it
    // starts afresh, and end.record is remembered for the question about adding twice; a record of
    // 0 would leave that question off.
    if (end.kind != AddEnd::Kind::NotStored) {
        strip_->ShowLine(QString::fromStdString(end.line));
        strip_->Reset(seam_.Today());
        storedRecord_ = end.record;
        ShowHeld();
    }
    Focus(CalcBox::Distance);
}

// TakeBackPartial reports through its text: empty means done, anything else is the reason it
// failed. ShowHeld runs in both cases, so the strip shows what the database really holds, not what
// was hoped for.
void TCalcForm::TakeBackBtnClick() {
    if (seam_.AskYesNo("Do you want to TAKE BACK the held partial fill-up.", 0) == "No") {
        return;
    }
    const std::string error = TakeBackPartial(db_);
    if (!error.empty()) {
        seam_.ShowInfo("The partial fill-up is still held: " + error, 1);
    } else {
        strip_->ShowLine(QStringLiteral("The held partial fill-up is taken back"));
        // The strip's line now speaks of the taking back, so no stored record is tied to it and
        // the next Add does not ask about a repeat.
        storedRecord_ = 0;
    }
    ShowHeld();
    Focus(CalcBox::Distance);
}

// Reads the held state afresh from the database on each call instead of keeping a copy. With the
// database closed the strip is left as it is; if the state cannot be read, the strip shows the
// problem in place of the held partials.
void TCalcForm::ShowHeld() {
    FillUpStateFile file;
    FillUpState now;
    std::string problem;
    if (!db_.IsOpen()) {
        return;
    }
    if (CurrentFillUpState(db_, file, now, problem)) {
        strip_->ShowHeld(now.partial, {}, HeldElsewhereText(file, db_.Header.RecordCount()));
    } else {
        strip_->ShowHeld({}, problem);
    }
}

// Any edit makes the boxes a new entry, so the line about the last Add goes and the next Add does
// not ask about a repeat. working_.Applied needs no reset here, because NeedsApply compares it
// with the screen.
void TCalcForm::Changed() {
    strip_->ClearLine();
    storedRecord_ = 0;
}

// Only the first box can have the higher limit: in odometer mode it takes up to 9999999, while
// fuel and cost stay at 9999.99. That value has no exact binary form, so the limit is rounded to
// Real48 as the box numbers are, and both sides of a comparison carry the same rounding.
double TCalcForm::Limit(const QLineEdit* box) const {
    return Round48(box == Edit1 && strip_ != nullptr && strip_->Odometer() ? OdometerLimit : EntryLimit);
}

void TCalcForm::ClipBtnClick() {
    const QDate today(seam_.Today().year, seam_.Today().month, seam_.Today().day);
    const std::string month = today.isValid() ? Look::ReportMonth(today.month()) : std::string();
    ClipReport(ResultPans[0]->text().toStdString(), StoreText(NamePan->text()), month,
               DistPick->currentIndex(), working_, db_.Header.TankSize(), seam_, UnitsOf(db_.Header));
    Focus(CalcBox::Distance);
}

// Callers such as SetupBtnClick compare the header before and after this call, so ShowModal must
// not return until the window is closed.
void TCalcForm::OpenHubWindow(QDialog* window) {
    if (window != nullptr) {
        seam_.ShowModal(*window);
    }
}

void TCalcForm::BrowseBtnClick() {
    // The guard comes before the test for a window, so an empty database is reported even when no
    // browser has been set.
    if (db_.LastRecordNumber() < 1) {
        seam_.ShowInfo("Database is EMPTY, No Records.", 1);
        return;
    }
    if (browser_ != nullptr) {
        OpenHubWindow(browser_);
        Focus(CalcBox::Distance);
    }
}

// For callers outside this window: a number below 1 or past the last record is ignored without a
// message. The range is checked before the number is narrowed to 16 bits, so a negative one cannot
// turn into a valid-looking record.
void TCalcForm::BrowseRecord(int recordNo) {
    if (browser_ == nullptr || recordNo < 1 || recordNo > db_.LastRecordNumber()) {
        return;
    }
    // The browser opens on the current record.
    db_.Header.SetCurrentRecord(static_cast<uint16_t>(recordNo));
    OpenHubWindow(browser_);
}

void TCalcForm::AverageBtnClick() {
    // An average needs at least two records, so a database with one gets the message too.
    if (db_.LastRecordNumber() < 2) {
        seam_.ShowInfo("Not enough records to AVERAGE.", 1);
        return;
    }
    if (averages_ != nullptr) {
        OpenHubWindow(averages_);
        Focus(CalcBox::Distance);
    }
}

// The units and the name are copied before Setup opens, because Setup works on the same header and
// the old values would be gone afterwards.
void TCalcForm::SetupBtnClick() {
    if (setup_ != nullptr) {
        const Units before = UnitsOf(db_.Header);
        const std::string name = db_.Header.VehicleName();
        OpenHubWindow(setup_);
        // Boxes applied in other units no longer say what Add would store: Add applies them again.
        if (!(UnitsOf(db_.Header) == before)) {
            // CalcEntry does not hold the fuel unit, so "10" typed as gallons and "10" read as
            // litres look like the same entry. Clearing Applied is what makes NeedsApply notice.
            // The figures on screen stay until that next Apply.
            working_.Applied.reset();
        }
        // The strip shows a new name at once, not only after the next switch.
        if (db_.Header.VehicleName() != name && followRename_) {
            VehiclePan->setText(followRename_());
        }
        StartData();
        Focus(CalcBox::Distance);
    }
}

void TCalcForm::BackupBtnClick() {
    OpenHubWindow(backup_);
}

void TCalcForm::HelpBtnClick() {
    db_.ShowHelp(HelpSection::Main);
}

// Takes the same way out as the close box, through done, so the database is closed there and not
// here.
void TCalcForm::ExitBtnClick() {
    done(QDialog::Accepted);
}

void TCalcForm::FormClose() {
    db_.CloseDatabase();
}

void TCalcForm::keyPressEvent(QKeyEvent* event) {
    // The main window has no cancel button: Escape must not close the program.
    if (event->key() == Qt::Key_Escape) {
        // QDialog answers Escape by rejecting the dialog, which would lead to done and close the
        // database; accepting the event here ends its journey.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TCalcForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == Edit1 || watched == Edit2 || watched == Edit3)) {
        // The cast relies on the KeyPress test above. Qt gives the main Enter key and the one on
        // the number pad different codes, so both are checked.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            seam_.Beep(BeepKind::Default);
            // Returning true consumes the key; passed on, it could reach the dialog and press its
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCalcForm::done(int result) {
    // Exit, the close box and anything else that closes the window end here: the header is written once.
    if (!closed_) {
        // Set before FormClose, so that a second call to done, even one made while the first is
        // still running, does not close the database again.
        closed_ = true;
        FormClose();
    }
    QDialog::done(result);
}
