/*
 * Builds the maintenance dialog and runs what its buttons start: backup, restore, rebuild and the
 * import of fill-ups from a text file. The first three ask for confirmation and then call a
 * window-free function, which sends its record counts back through a callback that fills the
 * panels on the right. The import works in rounds: a plan is made from the file and the options,
 * an open question is put to the user, the answer goes into the options, and the file is planned
 * afresh. A single-vehicle import stores nothing until its summary is answered "Yes". The panels
 * show the database as it was read when the dialog opened or after an operation, so code that
 * changes the log has to refresh them itself.
 */
#include "maint/backups.h"

#include "import/importcore.h"
#include "maint/backuprestore.h"
#include "maint/importcolumns.h"
#include "maint/restorechoice.h"
#include "maint/setupcore.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "ui/look.h"
#include "ui/uiseam.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

// Shared by the date and the three counts on the right. Panel1 and Panel2 call ValuePanel directly
// and so keep its own colour.
QLabel* WhitePanel(QWidget* parent, const char* name, const QRect& geometry, const QString& hint) {
    QLabel* panel = Look::ValuePanel(parent, name, geometry, hint);
    Look::SetPanelColour(panel, Qt::white);
    return panel;
}

} // namespace

// The headings are centred by leading spaces alone, judged for the proportional font the
// constructor sets, so a change of font, wording or box width means counting them again. "The Box
// below" is the check box laid over the foot of this text.
QString TBackupForm::MemoText() {
    const QString heading(38, QLatin1Char(' '));
    return heading + QStringLiteral("BACKUP\n") +
           QStringLiteral("   Creates a  Milebook.Bak  file in the Database folder.\n") +
           QStringLiteral("\n") + heading + QStringLiteral("RESTORE\n") +
           QStringLiteral("     Restores  Milebook.Bak  if the  Backup  file exists.\n") +
           QStringLiteral("\n") + heading + QStringLiteral("REBUILD\n") +
           QStringLiteral("  Sorts Database Entry dates into Chronological  order.\n") +
           QStringLiteral("\n") + QString(37, QLatin1Char(' ')) + QStringLiteral("GARBAGE\n") +
           QStringLiteral("   Rebuild  also deletes all records which are marked\n") +
           QStringLiteral("  for deletion  provided  the Box below is  Selected.");
}

// Only builds the controls, at fixed pixel positions in a 632 by 426 window; what comes from the
// database is filled in by FormShow at each showing.
TBackupForm::TBackupForm(Database& db, UiSeam& seam, QWidget* parent)
    : QDialog(parent), db_(db), seam_(seam) {
    setObjectName(QStringLiteral("TBackupForm"));
    Look::SetupWindow(*this, QStringLiteral("Database Rebuild and Backup"), 632, 426);

    FrmPanel1 = Look::GroupPanel(this, QRect(0, 0, 632, 62), "FrmPanel1");
    Look::Logo(FrmPanel1, QRect(8, 6, 124, 50));
    Look::Logo(FrmPanel1, QRect(140, 6, 484, 50), QStringLiteral("Database  Backup  and  Rebuild"));

    // Created before the check box that overlaps it: Qt stacks later siblings on top, so in the
    // other order the text box would cover the check box and take its clicks.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 70, 456, 268);
    Memo1->setReadOnly(true);
    // Keeps the text out of the tab order and stops a click on it from taking the focus from the
    // buttons.
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // With no scroll bars and no wrapping, text that does not fit is simply cut off. The check box
    // starts at 308 - 70 = 238 pixels down the box, so the twelve lines have to end above that.
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Look::SetPanelColour(Memo1, Look::PanelColour);
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setStyleHint(QFont::SansSerif);
    // Set in pixels, not points, so that the text keeps its proportion to the fixed geometry
    // whatever the screen's font resolution.
    memoFont.setPixelSize(13);
    Memo1->setFont(memoFont);
    Memo1->setPlainText(MemoText());
    Memo1->setAccessibleName(QStringLiteral("Database Backup and Rebuild"));

    // Sits on the text box, so it takes the box's colours.
    CheckDeleted =
        Look::Check(this, "CheckDeleted", QStringLiteral("&Delete Garbage"), QRect(20, 308, 160, 22));
    // A changed copy of the check box's own palette, so the colour roles not named here stay as
    // they were.
    QPalette palette = CheckDeleted->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    CheckDeleted->setPalette(palette);
    // Lets the text box show through around the check box instead of a filled rectangle.
    CheckDeleted->setAutoFillBackground(false);

    // The one caption pointer is used again for each label, so each CaptionedBy has to run before
    // the next label is assigned, or a panel would be tied to the wrong caption.
    QLabel* caption =
        Look::Label(this, QStringLiteral("Last Backup"), QRect(476, 72, 148, 16), "StaticText4");
    Panel6 = WhitePanel(this, "Panel6", QRect(476, 90, 148, 26), QStringLiteral("Date last backed up."));
    Look::CaptionedBy(Panel6, caption);
    caption = Look::Label(this, QStringLiteral("Old Records"), QRect(476, 130, 148, 16), "StaticText1");
    Panel3 = WhitePanel(this, "Panel3", QRect(476, 148, 148, 26), QStringLiteral("Original database Size."));
    Look::CaptionedBy(Panel3, caption);
    caption = Look::Label(this, QStringLiteral("New Records"), QRect(476, 188, 148, 16), "StaticText2");
    Panel4 = WhitePanel(this, "Panel4", QRect(476, 206, 148, 26), QStringLiteral("New Database Size."));
    Look::CaptionedBy(Panel4, caption);
    caption = Look::Label(this, QStringLiteral("Garbage"), QRect(476, 246, 148, 16), "StaticText3");
    Panel5 = WhitePanel(this, "Panel5", QRect(476, 264, 148, 26), QStringLiteral("Records Marked Delete"));
    Look::CaptionedBy(Panel5, caption);

    caption =
        Look::Label(this, QStringLiteral("Calculator Database Location"), QRect(10, 342, 300, 16), "Label1");
    Panel1 = Look::ValuePanel(this, "Panel1", QRect(8, 360, 616, 22));
    Look::CaptionedBy(Panel1, caption);
    Panel1->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    Panel1->setIndent(6);

    CloseBtn = Look::Button(this, "CloseBtn", QStringLiteral("&Close"), QRect(8, 390, 100, 30),
                            QStringLiteral("Close Backup Form."), QStyle::SP_DialogCloseButton,
                            Look::ButtonFaceGreen);
    BackupBtn = Look::Button(this, "BackupBtn", QStringLiteral("&Backup"), QRect(116, 390, 100, 30),
                             QStringLiteral("Backup Current Database."), QStyle::SP_DialogSaveButton,
                             Look::ButtonFaceGreen);
    Panel2 = Look::ValuePanel(this, "Panel2", QRect(224, 390, 184, 30), QStringLiteral("Vehicle Identity."));
    BuildBtn = Look::Button(this, "BuildBtn", QStringLiteral("&Rebuild"), QRect(416, 390, 100, 30),
                            QStringLiteral("Rebuild Current Database."), QStyle::SP_BrowserReload,
                            Look::ButtonFaceGreen);
    RestoreBtn = Look::Button(this, "RestoreBtn", QStringLiteral("R&estore"), QRect(524, 390, 100, 30),
                              QStringLiteral("Restore Backup File."), QStyle::SP_DialogResetButton,
                              Look::ButtonFaceGreen);
    // In the free space of the right-hand column, under the Garbage panel: no other control moves.
    ImportBtn = Look::Button(this, "ImportBtn", QStringLiteral("&Import"), QRect(500, 300, 100, 30),
                             QStringLiteral("Import Fill-ups from a CSV File."), QStyle::SP_DialogOpenButton,
                             Look::ButtonFaceGreen);
    // Has to follow the creation of the last control, since it works on the controls the window
    // holds by then.
    Look::TabInReadingOrder(*this);

    connect(BackupBtn, &QPushButton::clicked, this, &TBackupForm::BackupBtnClick);
    connect(RestoreBtn, &QPushButton::clicked, this, &TBackupForm::RestoreBtnClick);
    connect(BuildBtn, &QPushButton::clicked, this, &TBackupForm::BuildBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TBackupForm::CloseBtnClick);
    connect(ImportBtn, &QPushButton::clicked, this, &TBackupForm::ImportBtnClick);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// brought back. Running FormShow for those would wipe the counts of the last operation and clear
// the check box while the dialog is in use.
void TBackupForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
}

// Puts the dialog into its starting state at each showing: the deletion choice does not carry over
// from an earlier one, and the focus starts on Close, the button that changes no data.
void TBackupForm::FormShow() {
    Look::CenterOver(*this);
    Panel1->setText(QString::fromStdString(DatabaseLocation(db_)));
    Panel2->setText(Look::FromStore(db_.Header.VehicleName()));
    ShowCounts(MaintCounts{});
    ShowLastBackup();
    CheckDeleted->setChecked(false);
    CloseBtn->setFocus();
}

// Called by the operations through their callback while they run, and directly after an import. It
// replaces all three figures at once, so a caller has to pass a complete set.
void TBackupForm::ShowCounts(const MaintCounts& counts) {
    Panel3->setText(QString::number(counts.oldRecords));
    Panel4->setText(QString::number(counts.newRecords));
    Panel5->setText(QString::number(counts.garbage));
}

// Reads the header held in memory, not the file. This is right after a backup even when the
// database could not be reopened, because the free MakeBackupFile then sets the date in that
// header itself.
void TBackupForm::ShowLastBackup() {
    Panel6->setText(QString::fromStdString(DateText(db_.Header.LastBackupDate(), 0)));
}

// ConfirmBackup takes anything but "No" as consent, so an empty answer goes ahead too.
void TBackupForm::BackupBtnClick() {
    if (ConfirmBackup(seam_)) {
        MakeBackupFile();
    }
}

// Three steps stand before the restore: the choice of a copy, the first question here, and then
// the comparison and second question inside RestoreCopy. Stopping at any of them leaves the
// database untouched.
void TBackupForm::RestoreBtnClick() {
    // With nothing to restore, that is said before anything is asked.
    const std::vector<BackupFile> files = ListBackupFiles(db_);
    if (files.empty()) {
        seam_.ShowInfo("Backup File does not Exist.", 0);
        return;
    }
    TRestoreForm choice(files, this);
    seam_.ShowModal(choice);
    const std::string source = choice.ChosenPath();
    // An accepted dialog with no path counts as cancelled, since there is nothing to open.
    if (choice.result() != QDialog::Accepted || source.empty()) {
        return;
    }
    if (ConfirmRestore(seam_)) {
        RestoreBackup(source);
    }
}

// The choice is handed to the question and written back to the box whatever the answer.
// RebuildData takes it from the box, not from this variable, so the write-back has to come before
// that call.
void TBackupForm::BuildBtnClick() {
    bool deleteGarbage = CheckDeleted->isChecked();
    const bool go = ConfirmRebuild(seam_, deleteGarbage);
    CheckDeleted->setChecked(deleteGarbage);
    if (go) {
        RebuildData();
    }
}

// Ends with the Rejected result, as the Esc key does, whatever was done before; the result does
// not tell a caller that the log has changed.
void TBackupForm::CloseBtnClick() {
    reject();
}

// The leading :: picks the free function; without it the name would find this method, which takes
// no arguments. The date is read again only on success, as a failed backup leaves it alone.
void TBackupForm::MakeBackupFile() {
    MaintCounts counts;
    if (::MakeBackupFile(db_, counts, [this](const MaintCounts& c) { ShowCounts(c); })) {
        ShowLastBackup();
    }
}

// RestoreCopy shows its own messages, so its result is not used here. If it stops before
// RestoreFrom, the callback does not run and the panels keep their earlier figures.
void TBackupForm::RestoreBackup(const std::string& source) {
    // The shell's restore --from: the same checks, questions and change.
    MaintCounts counts;
    ::RestoreCopy(db_, source, counts, [this](const MaintCounts& c) { ShowCounts(c); });
}

void TBackupForm::RebuildData() {
    MaintCounts counts;
    ::RebuildData(db_, CheckDeleted->isChecked(), counts, [this](const MaintCounts& c) { ShowCounts(c); });
}

// Handles at most one open question and puts the answer into options. Answered means the caller
// must plan again, Cancelled that the import is dropped, NotAsked that no dialog was shown. An
// empty answer from the seam is read as a cancel. Each flag in asked is set before its dialog
// opens, so a plan that raises the same question again gets NotAsked instead of a second dialog.
ImportAnswer TBackupForm::AskImportQuestion(const std::string& path, const ImportPlan& plan,
                                            ImportOptions& options, ImportAsked& asked) {
    // What the file's fill-ups come to with a choice made, for the unit questions: "As miles: 42.10 mpg".
    auto economyWith = [&](const std::string& label, ImportOptions tried) {
        // The figures of the vehicle the question came from, for a file of several.
        if (tried.vehicle.empty()) {
            // tried is passed by value, so what is filled in for the trial does not reach the
            // user's real options.
            tried.vehicle = plan.vehicle;
        }
        ImportPlan probe = PlanImportFile(db_, path, tried);
        // With the fuel's unit open as well, the figures are shown with the fuel in litres, and say so;
        // what the costs mean, asked later, changes no miles per gallon.
        bool litresAssumed = false;
        // Each round settles one further question and plans again; the bound of three matches the
        // three questions handled and stops a question that keeps coming back. With the fuel unit
        // and then the price open, round 0 sets litres, round 1 sets the total and round 2 finds
        // neither and leaves.
        for (int round = 0; round < 3; ++round) {
            if (probe.question == ImportQuestion::FuelUnit) {
                litresAssumed = true;
                tried.fuel = FuelChoice::Litres;
            } else if (probe.question == ImportQuestion::Price) {
                tried.price = PriceMeaning::Total;
            } else if (probe.question == ImportQuestion::NoCost) {
                tried.noCost = true;
            } else {
                break;
            }
            probe = PlanImportFile(db_, path, tried);
        }
        // A result of 0 or less is shown as "no figures to show"; the choice is still offered,
        // only without a figure to judge it by.
        const double mpg = PlanMpg(probe);
        return label + ": " +
               (mpg > 0 ? PlainFixed(12, 2, mpg, DecimalSeparator()) + " mpg" +
                              (litresAssumed ? " with the fuel in litres" : "")
                        : std::string("no figures to show")) +
               "\n";
    };
    // The text is both the button's label and the key its answer is matched by further down, so
    // both have to come from here.
    auto orderButton = [](DateOrder order) {
        return order == DateOrder::Dmy   ? std::string("Day first")
               : order == DateOrder::Mdy ? std::string("Month first")
                                         : std::string("Year first");
    };
    if (plan.question == ImportQuestion::Gallons && !asked.gallons) {
        asked.gallons = true;
        const std::string answer =
            seam_.AskChoice("The fuel of this file is in gallons. Which gallons are they?",
                            "UK: gallons of 4.546 litres.\nUS: gallons of 3.785 litres.", {"UK", "US"});
        if (answer.empty()) {
            return ImportAnswer::Cancelled;
        }
        // With the empty answer dealt with above, only the two button texts remain, so whatever is
        // not "UK" is "US". The label and the comparison have to be changed together.
        options.gallons = answer == "UK" ? GallonKind::Uk : GallonKind::Us;
    } else if (plan.question == ImportQuestion::DateOrder && !asked.order) {
        asked.order = true;
        std::vector<DateOrder> orders = plan.dateOrders;
        // Year first is offered only when the plan lists it; without a list the choice is between
        // the two orders in which day and month can be confused.
        if (orders.empty()) {
            orders = {DateOrder::Dmy, DateOrder::Mdy};
        }
        std::vector<std::string> buttons;
        std::string details;
        for (DateOrder order : orders) {
            buttons.push_back(orderButton(order));
            details += order == DateOrder::Dmy   ? "Day first: 03/04/2024 is 3 April.\n"
                       : order == DateOrder::Mdy ? "Month first: 03/04/2024 is 4 March.\n"
                                                 : "Year first: 2024/04/03 is 3 April.\n";
        }
        const std::string answer = seam_.AskChoice("The dates of this file can be read more than one way (" +
                                                       plan.fileError + "). In which order are they written?",
                                                   details, buttons);
        if (answer.empty()) {
            return ImportAnswer::Cancelled;
        }
        for (DateOrder order : orders) {
            if (answer == orderButton(order)) {
                options.dateOrder = order;
            }
        }
    } else if (plan.question == ImportQuestion::DistanceUnit && !asked.distance) {
        asked.distance = true;
        // Each copy differs from the answers so far only in the unit, so the two figures can be
        // compared directly. A kilometre is about 0.621 of a mile, so a file showing 40.00 mpg as
        // miles shows about 24.85 as kilometres.
        ImportOptions miles = options, km = options;
        miles.distance = DistanceChoice::Miles;
        km.distance = DistanceChoice::Km;
        const std::string answer = seam_.AskChoice(
            "This file does not say whether its distances are in miles or kilometres. Which are they?",
            economyWith("As miles", miles) + economyWith("As km", km), {"Miles", "Kilometres"});
        if (answer.empty()) {
            return ImportAnswer::Cancelled;
        }
        options.distance = answer == "Miles" ? DistanceChoice::Miles : DistanceChoice::Km;
    } else if (plan.question == ImportQuestion::FuelUnit && !asked.fuel) {
        asked.fuel = true;
        // The same number means less fuel in US gallons than in UK ones, so its economy comes out
        // 4.546 / 3.785, or about 1.20 times, higher: 40 mpg as UK gallons is about 48 as US
        // gallons.
        ImportOptions litres = options, uk = options, us = options;
        litres.fuel = FuelChoice::Litres;
        uk.fuel = FuelChoice::UkGallons;
        us.fuel = FuelChoice::UsGallons;
        const std::string answer =
            seam_.AskChoice("This file does not say whether its fuel is in litres or gallons. Which is it?",
                            economyWith("As litres", litres) + economyWith("As UK gallons", uk) +
                                economyWith("As US gallons", us),
                            {"Litres", "UK gallons", "US gallons"});
        if (answer.empty()) {
            return ImportAnswer::Cancelled;
        }
        options.fuel = answer == "Litres"       ? FuelChoice::Litres
                       : answer == "UK gallons" ? FuelChoice::UkGallons
                                                : FuelChoice::UsGallons;
    } else if (plan.question == ImportQuestion::OtherVehicle && !asked.other) {
        asked.other = true;
        const std::string answer =
            seam_.AskChoice("The fill-ups of this file are of " + plan.vehicle + ", while this log's " +
                                std::to_string(plan.existingRecords) + " records are of " + plan.logVehicle +
                                ". Add them to this log all the same?",
                            "Each vehicle is best kept in a data folder of its own.", {"Add Them"});
        if (answer.empty()) {
            return ImportAnswer::Cancelled;
        }
        // Consent is recorded by naming the vehicle in the options, the same field that a choice
        // among several vehicles fills.
        options.vehicle = plan.vehicle;
    } else if (plan.question == ImportQuestion::Price && !asked.price) {
        asked.price = true;
        // What a litre would cost with each meaning: the figures that show which one is right.
        auto litreWith = [&](const std::string& label, PriceMeaning meaning) {
            // Again a trial on a copy. For a column value of 60 on a fill-up of 40 litres, a litre
            // would come to 60.000 if it is a price per litre, about 13.198 per UK gallon and
            // 1.500 as the total paid, which makes the likely meaning plain.
            ImportOptions tried = options;
            tried.price = meaning;
            if (tried.vehicle.empty()) {
                tried.vehicle = plan.vehicle;
            }
            // A price per gallon cannot be turned into one per litre without knowing the gallon,
            // so the trial takes the UK one; the real option stays open.
            if (meaning == PriceMeaning::PerGallon && tried.gallons == GallonKind::None) {
                tried.gallons = GallonKind::Uk;
            }
            const ImportPlan probe = PlanImportFile(db_, path, tried);
            // Filled by PlanPriceRange and used only in the branch where it returned true;
            // otherwise the zeros are not shown.
            double low = 0, high = 0;
            // Tests options, not tried: tried has just been given a gallon, so testing it would
            // always leave out the note that UK gallons were assumed.
            const std::string gallons =
                meaning == PriceMeaning::PerGallon && options.gallons == GallonKind::None ? " (UK gallons)"
                                                                                          : "";
            return label + ": a litre at " +
                   (PlanPriceRange(probe, low, high)
                        ? PlainFixed(12, 3, low, DecimalSeparator()) + " to " +
                              PlainFixed(12, 3, high, DecimalSeparator()) + gallons
                        : std::string("no figures to show")) +
                   "\n";
        };
        const std::string answer = seam_.AskChoice(
            "The column \"" + plan.priceColumn +
                "\" may hold the amount paid for each fill-up rather than a price. What does it hold?",
            litreWith("Per litre", PriceMeaning::PerLitre) +
                litreWith("Per gallon", PriceMeaning::PerGallon) +
                litreWith("Total paid", PriceMeaning::Total),
            {"Per litre", "Per gallon", "Total paid"});
        if (answer.empty()) {
            return ImportAnswer::Cancelled;
        }
        options.price = answer == "Per litre"    ? PriceMeaning::PerLitre
                        : answer == "Per gallon" ? PriceMeaning::PerGallon
                                                 : PriceMeaning::Total;
    } else if (plan.question == ImportQuestion::NoCost && !asked.noCost) {
        asked.noCost = true;
        const std::string answer = seam_.AskChoice(
            "This file has no column for the cost of its fill-ups. Import them at a cost of 0?",
            "Each fill-up is stored at cost 0, so the cost figures of their dates read low; their distances "
            "and fuel count as they are.",
            {"Import at Cost 0"});
        if (answer.empty()) {
            return ImportAnswer::Cancelled;
        }
        options.noCost = true;
    } else if (plan.question == ImportQuestion::AllPartial && !asked.allPartial) {
        asked.allPartial = true;
        const std::string answer =
            seam_.AskChoice("Every fill-up of this file is marked partial. Read each one as a full fill-up?",
                            "As marked, they would all make one record: the app's full-tank mark looks "
                            "unused.",
                            {"All Full"});
        if (answer.empty()) {
            return ImportAnswer::Cancelled;
        }
        options.allFull = true;
    } else if (plan.question == ImportQuestion::Columns) {
        if (!ChangeColumns(plan, options)) {
            return ImportAnswer::Cancelled;
        }
    } else {
        // Reached by a question this method does not handle, such as the choice of vehicle, and by
        // one whose flag is already set.
        return ImportAnswer::NotAsked;
    }
    return ImportAnswer::Answered;
}

// On a cancel it returns false and leaves options as they were, which the callers rely on when
// they plan again or give up.
bool TBackupForm::ChangeColumns(const ImportPlan& plan, ImportOptions& options) {
    TImportColumnsForm columns(plan, this);
    seam_.ShowModal(columns);
    if (columns.result() != QDialog::Accepted) {
        return false;
    }
    // Added to the choices of any earlier round, which they override where they differ.
    const std::vector<std::string> chosen = columns.Columns();
    options.columns.insert(options.columns.end(), chosen.begin(), chosen.end());
    return true;
}

void TBackupForm::ImportBtnClick() {
    OpenFileRequest request;
    request.title = "Import CSV File";
    // absolutePath drops the last part of the location: /logs/car/Milebook.dbf would open the box
    // in /logs/car.
    request.initialFolder =
        QFileInfo(QString::fromStdString(DatabaseLocation(db_))).absolutePath().toStdString();
    request.filters = {
        {"CSV Files  (*.csv)", "*.csv"}, {"Text Files  (*.txt)", "*.txt"}, {"All Files  (*.*)", "*.*"}};
    const std::optional<std::string> path = seam_.AskOpenFileName(request);
    if (!path) {
        return;
    }
    // Both last for the whole import: options gathers the answers and asked remembers the
    // questions put. The plan is only a result of them and the file, so it has to be made again
    // after each change to options.
    ImportOptions options;
    ImportAsked asked;
    ImportPlan plan = PlanImportFile(db_, *path, options);
    constexpr int ShownProblems = 10;
    SummaryNumbers numbers;
    numbers.decimal = DecimalSeparator();
    numbers.group = GroupSeparator();
    // Handed both to PlanDatedCopy, whose name the summary shows, and to DatedCopyStage at the
    // end, which ties the copy made to the one the user was told of.
    std::time_t copyTime = 0;
    // Until the summary is answered Yes: what the file leaves open is asked, each question once (the
    // columns until they are settled or the dialog is cancelled), and the file planned again with the
    // answer; the summary can send the user back to the columns, and shows the figures again.
    for (;;) {
        // Runs only while an error comes with a question that could settle it. An error without
        // one falls through to the refusal below.
        while (!plan.fileError.empty() && plan.question != ImportQuestion::None) {
            // Asked here and not in AskImportQuestion because "All Vehicles" leaves this
            // single-vehicle import altogether.
            if (plan.question == ImportQuestion::Vehicle && !asked.vehicle) {
                asked.vehicle = true;
                std::vector<std::string> names;
                std::string details;
                for (const auto& [name, count] : plan.vehicles) {
                    names.push_back(name);
                    details += name + ": " + std::to_string(count) + (count == 1 ? " row\n" : " rows\n");
                }
                // The extra button appears only when an importAll_ handler has been set.
                if (importAll_) {
                    names.push_back("All Vehicles");
                    details += "All Vehicles: each into its own vehicle of the vehicle list.\n";
                }
                const std::string answer = seam_.AskChoice(
                    "This file holds the fill-ups of several vehicles. Which vehicle's are to be imported?",
                    details, names);
                if (answer.empty()) {
                    return;
                }
                // The handler is tested again so that, without one, a vehicle in the file that
                // happens to bear this name is still taken as an ordinary vehicle.
                if (importAll_ && answer == "All Vehicles") {
                    // The rest of the file's questions are asked here, once for the whole file.
                    const long long before = db_.LastRecordNumber();
                    // The callbacks share this run's asked flags, so a question already put is not
                    // put again. The name and counts are read afresh afterwards whatever the
                    // outcome; if the open log has gained nothing, old and new are equal.
                    importAll_(
                        *path, options,
                        [this, &path, &asked](const ImportPlan& p, ImportOptions& o) {
                            return AskImportQuestion(*path, p, o, asked);
                        },
                        [this](const ImportPlan& p, ImportOptions& o) { return ChangeColumns(p, o); });
                    Panel2->setText(Look::FromStore(db_.Header.VehicleName()));
                    MaintCounts counts;
                    counts.oldRecords = before;
                    counts.newRecords = db_.LastRecordNumber();
                    ShowCounts(counts);
                    return;
                }
                options.vehicle = answer;
            } else {
                const ImportAnswer answer = AskImportQuestion(*path, plan, options, asked);
                if (answer == ImportAnswer::Cancelled) {
                    return;
                }
                // Nothing has changed, so planning again would raise the same question without
                // end; the plan goes on to the refusal check as it is.
                if (answer == ImportAnswer::NotAsked) {
                    break;
                }
            }
            plan = PlanImportFile(db_, *path, options);
        }
        // A refusal of a file whose columns were read (rows that fail, a file that reads as nothing)
        // may come of a column read wrongly: the box offers the columns, and the file is planned again.
        if (plan.Refused()) {
            // The columns are offered only if there is a header and a first sample row to show.
            // The test for an empty list has to stand before front(), which is undefined on an
            // empty vector.
            const bool columnsRead = !plan.header.empty() && plan.question != ImportQuestion::Columns &&
                                     !plan.samples.empty() && !plan.samples.front().empty();
            // An empty fileError means the file could be read but its rows were refused, so the
            // summary follows as details; otherwise the error itself is the whole message.
            const std::string text = plan.fileError.empty() ? "Nothing has been imported from " + *path + ":"
                                                            : "The file cannot be imported:\n" + *path +
                                                                  "\n" + plan.fileError + ".";
            const std::string details =
                plan.fileError.empty() ? ImportSummary(plan, ShownProblems, numbers) : std::string();
            if (!columnsRead) {
                seam_.ShowErrorBox(details.empty() ? text : text + "\n\n" + details);
                return;
            }
            // The order matters: the column dialog opens only after the answer "Columns", and
            // leaving either dialog ends the import.
            if (seam_.AskRefusedImport(text, details) != "Columns" || !ChangeColumns(plan, options)) {
                return;
            }
            plan = PlanImportFile(db_, *path, options);
            // Back to the top, as the new columns may raise questions of their own.
            continue;
        }
        if (plan.rows.empty()) {
            seam_.ShowInfo("No New Records to Import.", 0);
            return;
        }
        // The log as it is now is kept as a dated copy in the import's own change: the summary names it,
        // so that a bad import is undone with Restore.
        const std::string copy = PlanDatedCopy(db_, copyTime);
        std::string undo;
        // No name means no copy to point to, so the summary then says nothing about undoing.
        if (!copy.empty()) {
            undo = std::string("To undo this import later: Restore, and choose ") + DatedFolderName + "/" +
                   copy + " (the log as it is now).\n";
        }
        const std::string answer = seam_.AskImportSummary("Import " + std::to_string(plan.rows.size()) +
                                                              " records from " + *path + " ?",
                                                          ImportSummary(plan, ShownProblems, numbers) + undo);
        // Only an exact "Yes" goes on to store; an answer that is neither this nor "Columns" drops
        // the import, unlike the backup question, where only "No" stops.
        if (answer == "Yes") {
            break;
        }
        if (answer != "Columns") {
            return;
        }
        // Any column's meaning changed, and the summary worked out again before anything is stored.
        ChangeColumns(plan, options);
        // Also run when the column dialog was cancelled: the options are then unchanged, and the
        // user returns to the summary.
        plan = PlanImportFile(db_, *path, options);
    }
    // Taken before the write, since the same call afterwards counts the new records too: a log
    // that grows from 120 to 135 shows 120 as old and 135 as new.
    const long long before = db_.LastRecordNumber();
    // Writes the very plan the summary described, with no planning in between. If it fails, the
    // panels keep their earlier figures.
    if (WriteImport(db_, plan, {}, DatedCopyStage(db_, "import", copyTime))) {
        MaintCounts counts;
        counts.oldRecords = before;
        counts.newRecords = db_.LastRecordNumber();
        ShowCounts(counts);
    }
}
