/*
 * Runs the vehicle list window, the form for a new vehicle, and the import of a file that covers
 * several vehicles. TVehiclesForm::Reload reads the list into `load_`, copies what may be shown
 * into `shown_` and fills the rows in that same order, and the button handlers work from the
 * chosen row. TNewVehicleForm only checks what was typed and leaves it in `choice_`; the folder,
 * log and list entry are made by AddNewVehicle afterwards. ImportAllVehicles goes round its plan,
 * questions and summary until the user answers Yes, and only then writes.
 */
#include "garage/vehicleswindow.h"

#include "garage/garageimport.h"
#include "garage/newvehicle.h"
#include "maint/datedcopies.h"
#include "maint/setupcore.h"
#include "store/oddprocs.h"
#include "ui/look.h"
#include "ui/uiseam.h"

#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cctype>
#include <cerrno>
#include <map>
#include <sys/stat.h>

// Only lays out the window and connects its buttons. The rows, and which buttons are enabled, come
// from Reload, which has to be called before the window is of use.
TVehiclesForm::TVehiclesForm(GarageFile& garage, Vehicle current, UiSeam& seam, QWidget* parent)
    : QDialog(parent), garage_(garage), current_(std::move(current)), seam_(seam) {
    setObjectName(QStringLiteral("TVehiclesForm"));
    Look::SetupWindow(*this, QStringLiteral(" Vehicles"), 520, 312);
    QFrame* panel = Look::GroupPanel(this, QRect(4, 4, 512, 250), "ListPanel");
    VehicleList = new QListWidget(panel);
    VehicleList->setObjectName(QStringLiteral("VehicleList"));
    VehicleList->setGeometry(8, 8, 496, 234);
    VehicleList->setFont(Look::ArialFont(13, false));
    Look::SetPanelColour(VehicleList, Look::PanelColour);
    VehicleList->setAccessibleName(QStringLiteral("Vehicles"));
    QFrame* bar = Look::GroupPanel(this, QRect(4, 258, 512, 50), "ButtonPanel");
    OpenBtn = Look::Button(bar, "OpenBtn", QStringLiteral("&Open"), QRect(8, 8, 112, 34),
                           QStringLiteral("Switch to the chosen vehicle."), QStyle::SP_DialogOpenButton);
    NewBtn = Look::Button(bar, "NewBtn", QStringLiteral("&New Vehicle..."), QRect(128, 8, 128, 34),
                          QStringLiteral("Add a vehicle with a data folder of its own."),
                          QStyle::SP_FileDialogNewFolder);
    RemoveBtn = Look::Button(bar, "RemoveBtn", QStringLiteral("&Take Off List"), QRect(264, 8, 128, 34),
                             QStringLiteral("Take the chosen vehicle off the list; its data stays."),
                             QStyle::SP_TrashIcon);
    CloseBtn = Look::Button(bar, "CloseBtn", QStringLiteral("&Close"), QRect(400, 8, 104, 34),
                            QStringLiteral("Close this window."), QStyle::SP_DialogCloseButton);
    Look::TabInReadingOrder(*this);
    connect(OpenBtn, &QPushButton::clicked, this, &TVehiclesForm::OpenBtnClick);
    connect(NewBtn, &QPushButton::clicked, this, &TVehiclesForm::NewBtnClick);
    connect(RemoveBtn, &QPushButton::clicked, this, &TVehiclesForm::RemoveBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A double click goes through the same checks as the Open button.
    connect(VehicleList, &QListWidget::itemDoubleClicked, this, &TVehiclesForm::OpenBtnClick);
}

// Loads the list again, offers a rebuild when it is damaged, then refills the rows and sets the
// buttons by the state that results. Answering No leaves the state Damaged, so only the vehicle in
// use is shown and both New and Take Off List are disabled.
void TVehiclesForm::Reload() {
    load_ = garage_.Load();
    if (load_.state == GarageState::Damaged) {
        const std::string question =
            load_.problem + ".\nRebuild the list from the " + std::to_string(load_.garage.vehicles.size()) +
            " vehicles that could be read? The damaged list is kept as garage.damaged.";
        if (seam_.AskYesNo(question, 0) == "Yes") {
            Garage rebuilt = load_.garage;
            // The vehicle in use goes to the front of the rebuilt list unless its folder or its
            // name is there already, which keeps both from appearing twice.
            if (rebuilt.InFolder(current_.folder) == nullptr && !NameTaken(rebuilt, current_.name)) {
                rebuilt.vehicles.insert(rebuilt.vehicles.begin(), current_);
            }
            if (const std::string error = garage_.Rebuild(rebuilt); !error.empty()) {
                seam_.ShowErrorBox(error);
            }
            // Read back whether or not the rebuild worked, so that the rows and buttons follow
            // what is really on disk.
            load_ = garage_.Load();
        }
    } else if (load_.state == GarageState::Unreadable) {
        seam_.ShowErrorBox(load_.problem);
    }
    // Vehicles saved from a damaged list are not shown as if they were the list.
    shown_ = load_.state == GarageState::Read ? load_.garage : Garage{};
    // Without a readable list the window still shows the vehicle in use. When the list was read
    // and that vehicle is not on it, no row is added for it.
    if (shown_.InFolder(current_.folder) == nullptr && load_.state != GarageState::Read) {
        shown_.vehicles.insert(shown_.vehicles.begin(), current_);
    }
    // A missing list is good enough for New, since AddNewVehicle then writes the first one. Taking
    // a vehicle off needs a list that exists.
    const bool sound = load_.state == GarageState::Read || load_.state == GarageState::Missing;
    VehicleList->clear();
    // One row for each entry of `shown_`, in its order; Selected relies on this to turn a row
    // number into a vehicle.
    for (const Vehicle& v : shown_.vehicles) {
        const bool inUse = v.folder == current_.folder;
        const std::string status = VehicleStatusText(SummariseVehicle(v, false)) + (inUse ? ", in use" : "");
        auto* item = new QListWidgetItem(
            QString::fromStdString(v.name + "  -  " + status + "  -  " + v.folder), VehicleList);
        if (inUse) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            // The vehicle in use starts out chosen, so Open and Take Off List only beep until
            // another row is picked.
            VehicleList->setCurrentItem(item);
        }
    }
    NewBtn->setEnabled(sound);
    RemoveBtn->setEnabled(load_.state == GarageState::Read);
}

// The pointer leads into `shown_` and is good only until the next Reload. With no row chosen
// currentRow is -1, which gives nullptr.
const Vehicle* TVehiclesForm::Selected() const {
    const int row = VehicleList->currentRow();
    return row >= 0 && row < static_cast<int>(shown_.vehicles.size())
               ? &shown_.vehicles[static_cast<size_t>(row)]
               : nullptr;
}

void TVehiclesForm::OpenBtnClick() {
    const Vehicle* v = Selected();
    if (v == nullptr || v->folder == current_.folder) {
        seam_.Beep(BeepKind::Default);
        return;
    }
    // Checked when the button is pressed, because the folder may have gone since the row's status
    // was worked out.
    const std::string problem = DataFolderProblem(v->folder);
    if (!problem.empty()) {
        seam_.ShowErrorBox(v->name + ": " + problem +
                           ". It stays on the list; take it off, or put its folder back.");
        return;
    }
    // Comes after the folder check, so a vehicle whose folder is missing is reported as that and
    // not as in use.
    if (VehicleInUse(*v)) {
        seam_.ShowErrorBox(v->name + " is open in another Milebook; close it there first.");
        return;
    }
    // The false and the 0 go with a vehicle that exists already; TNewVehicleForm fills the same
    // places with true and the tank size in litres. Accepting closes the window with the vehicle
    // left in `choice_`.
    choice_ = VehicleChoice{*v, false, 0};
    accept();
}

void TVehiclesForm::NewBtnClick() {
    // The new folder is proposed beside that of the first vehicle shown, or beside the one in use
    // when no row is shown.
    const std::string beside = shown_.vehicles.empty() ? current_.folder : shown_.vehicles.front().folder;
    TNewVehicleForm form(shown_, beside, seam_, this, units_);
    seam_.ShowModal(form);
    if (!form.Choice()) {
        return;
    }
    const VehicleChoice& chosen = *form.Choice();
    // With no list on disk, the vehicle in use is handed over to become its first entry. Otherwise
    // the new list would hold only the added vehicle.
    const std::optional<Vehicle> first =
        load_.state == GarageState::Missing ? std::optional<Vehicle>(current_) : std::nullopt;
    // The folder, its new log and the list: one change.
    const NewVehicleOutcome added =
        AddNewVehicle(garage_, chosen.vehicle, chosen.tankSize, first, seam_, chosen.units);
    if (!added.added) {
        // An empty error means the reason was already told through the seam, as when the folder's
        // lock could not be had.
        if (!added.error.empty()) {
            std::string error = added.error;
            // AddNewVehicle's errors start in lower case so that they can be joined to other text;
            // here one opens a sentence. The cast to unsigned char is needed because toupper is
            // undefined for negative values, which the bytes of a non-ASCII name can be.
            error[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(error[0])));
            seam_.ShowErrorBox(error + ".");
        }
        // The refusal may come of a change made to the list by another run, so the rows are read
        // afresh before the user tries again.
        Reload();
        return;
    }
    // The vehicle is in and only a warning is left, so this is a notice and the window still goes
    // on to open it.
    if (!added.error.empty()) {
        seam_.ShowNotice(added.error);
    }
    // Copied while `form` is alive, since `chosen` refers into it.
    choice_ = chosen;
    accept();
}

void TVehiclesForm::RemoveBtnClick() {
    const Vehicle* v = Selected();
    if (v == nullptr || v->folder == current_.folder) {
        // The vehicle in use stays on the list while it is open.
        seam_.Beep(BeepKind::Default);
        return;
    }
    // A copy, because `v` points into `shown_`, while the question and the change below need the
    // name and folder whatever becomes of the rows.
    const Vehicle gone = *v;
    if (seam_.AskYesNo("Take " + gone.name + " off the list?\nIts data stays in " + gone.folder + ".", 0) !=
        "Yes") {
        return;
    }
    // The change is made to the list that Apply hands in, not to `shown_`, which is only what the
    // window showed. The Reload below brings the two together again.
    const std::string error = garage_.Apply([&gone](Garage& g) -> std::string {
        // The list must not go on naming a vehicle it no longer has. With the name cleared,
        // LastVehicleToOpen gives nullptr.
        if (g.last == gone.name) {
            g.last.clear();
        }
        // Matched by the exact folder text, as the check for the vehicle in use is.
        std::erase_if(g.vehicles, [&](const Vehicle& x) { return x.folder == gone.folder; });
        return {};
    });
    if (!error.empty()) {
        seam_.ShowErrorBox(error);
    } else if (!garage_.Warning().empty()) {
        seam_.ShowNotice(garage_.Warning());
    }
    Reload();
}

// Builds the form with a folder already proposed. The tank's caption and hint follow `units`, the
// units the size is typed in; OkBtnClick turns it into litres.
TNewVehicleForm::TNewVehicleForm(const Garage& garage, const std::string& besideFolder, UiSeam& seam,
                                 QWidget* parent, const Units& units)
    : QDialog(parent), garage_(garage), seam_(seam), units_(units) {
    setObjectName(QStringLiteral("TNewVehicleForm"));
    Look::SetupWindow(*this, QStringLiteral(" New Vehicle"), 460, 212);
    QFrame* panel = Look::GroupPanel(this, QRect(4, 4, 452, 150), "EntryPanel");
    QLabel* nameCaption = Look::Label(panel, QStringLiteral("Vehicle Name"), QRect(10, 14, 120, 18));
    // The name the log's header keeps too: no longer than it can hold.
    NameEdit = Look::Edit(panel, "NameEdit", QRect(140, 10, 300, 26), HeaderRecord::VehicleNameCapacity,
                          QStringLiteral("The vehicle's name in the list."));
    Look::LimitSaid(NameEdit, seam_);
    NameEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QLabel* tankCaption = Look::Label(panel, QString::fromStdString(TankCaption(units_.fuel)).trimmed(),
                                      QRect(10, 50, 120, 18), "TankLab");
    TankEdit = Look::Edit(panel, "TankEdit", QRect(140, 46, 100, 26), 7,
                          QString::fromStdString("Fuel Tank Size - " + FuelUnitName(units_.fuel) + "."));
    // The first function decides on a single key given the text so far, the second on a whole
    // text.
    Look::InstallKeyHook(
        TankEdit, seam_,
        [](const QString& text, QChar key) {
            // A character outside ASCII becomes '\0' instead of being cut down to a byte. Cut
            // down, U+0131 would turn into 0x31, the digit 1, and be judged as a digit.
            const char typed = key.unicode() < 0x80 ? static_cast<char>(key.unicode()) : '\0';
            // Tab moves on to the next control, and Enter presses OK.
            return typed == KeyDelete || typed == '\t' || typed == '\r' ||
                   SetupKeyLeaves(text.toStdString(), typed);
        },
        [](const QString& text) { return SetupTextTypeable(text.toStdString()); });
    QLabel* folderCaption = Look::Label(panel, QStringLiteral("Data Folder"), QRect(10, 86, 120, 18));
    FolderEdit = Look::Edit(panel, "FolderEdit", QRect(140, 82, 300, 26), 4096,
                            QStringLiteral("The folder of the vehicle's log; made when missing."));
    FolderEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FolderEdit->setFont(Look::ArialFont(12, false));
    // Until a name is typed, the folder is proposed as if the vehicle were called "Vehicle".
    FolderEdit->setText(QString::fromStdString(NewVehicleFolder(besideFolder, "Vehicle", garage)));
    auto* browse = Look::Button(panel, "BrowseBtn", QStringLiteral("&Browse..."), QRect(340, 114, 100, 30),
                                QStringLiteral("Choose the folder."), QStyle::SP_DirOpenIcon);
    // textEdited comes only from the user's own typing, not from setText. Each edit of the name
    // works out the folder again and replaces what the folder box held. `besideFolder` is captured
    // by value because the reference it came in by may not outlive the constructor.
    connect(NameEdit, &QLineEdit::textEdited, this, [this, besideFolder](const QString& name) {
        FolderEdit->setText(
            QString::fromStdString(NewVehicleFolder(besideFolder, name.toStdString(), garage_)));
    });
    QFrame* bar = Look::GroupPanel(this, QRect(4, 158, 452, 50), "ButtonPanel");
    auto* ok = Look::Button(bar, "OkBtn", QStringLiteral("&OK"), QRect(228, 8, 104, 34),
                            QStringLiteral("Add the vehicle and open it."), QStyle::SP_DialogOkButton);
    auto* cancel = Look::Button(bar, "CancelBtn", QStringLiteral("&Cancel"), QRect(340, 8, 104, 34),
                                QStringLiteral("Add nothing."), QStyle::SP_DialogCancelButton);
    // Enter in an entry box presses this button, which is why the tank's key hook lets '\r'
    // through.
    ok->setDefault(true);
    Look::CaptionedBy(NameEdit, nameCaption);
    Look::CaptionedBy(TankEdit, tankCaption);
    Look::CaptionedBy(FolderEdit, folderCaption);
    Look::TabInReadingOrder(*this);
    connect(browse, &QPushButton::clicked, this, &TNewVehicleForm::BrowseBtnClick);
    connect(ok, &QPushButton::clicked, this, &TNewVehicleForm::OkBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNewVehicleForm::BrowseBtnClick() {
    // Qt's own dialog, light like the window it is shown over, as every file dialog of the program.
    QFileDialog dialog(this, QStringLiteral("Data Folder"), FolderEdit->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setPalette(Look::PlainPalette());
    // When the dialog is cancelled the folder box keeps its text.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        FolderEdit->setText(dialog.selectedFiles().first());
    }
}

// Checks the name, tank size and folder in turn. The first problem is shown in a box and the form
// stays open with its entries. Nothing is made on disk here, and `choice_` is set only once
// everything has passed. AddNewVehicle checks the name and folder again, as the list may change
// meanwhile.
void TNewVehicleForm::OkBtnClick() {
    const std::string name = NameEdit->text().toStdString();
    if (const std::string why = VehicleNameProblem(name); !why.empty()) {
        seam_.ShowErrorBox("The name cannot be used: " + why + ".");
        return;
    }
    if (NameTaken(garage_, name)) {
        seam_.ShowErrorBox("The list already has a vehicle named " + name + ".");
        return;
    }
    double tank = 0;
    const std::string tankText = TankEdit->text().toStdString();
    // An empty box is accepted and leaves `tank` at 0, which AddNewVehicle takes as the usual
    // size. A 0 that was typed is refused.
    if (!tankText.empty() && (!ParseNumber(tankText, tank, DecimalSeparator()) || tank <= 0)) {
        const char* unit = units_.fuel == FuelUnit::Litres      ? "litres"
                           : units_.fuel == FuelUnit::UsGallons ? "US gallons"
                                                                : "UK gallons";
        seam_.ShowErrorBox(std::string("The tank size must be more than 0 ") + unit + ".");
        return;
    }
    // The choice carries litres whatever unit was typed: 10 US gallons become about 37.85.
    tank = ToLitres(tank, units_.fuel);
    const std::string typed = FolderEdit->text().toStdString();
    // A path starting with ~ is refused as well, since only a leading / is accepted.
    if (typed.empty() || typed.front() != '/') {
        seam_.ShowErrorBox("The data folder must be a full path, starting with /.");
        return;
    }
    // The checks below and the choice use this form of the path, not the text as typed.
    const std::string folder = AbsoluteFolder(typed);
    if (const std::string why = VehicleFolderProblem(folder); !why.empty()) {
        seam_.ShowErrorBox("The data folder cannot be used: " + why + ".");
        return;
    }
    if (const Vehicle* other = garage_.SameFolder(folder)) {
        seam_.ShowErrorBox(folder + " is already the folder of " + other->name + ".");
        return;
    }
    // Made, with its log, when the vehicle is added.
    struct stat st {};
    // A folder that does not exist passes, as it will be made. So does one that stat cannot look
    // at for another reason; AddNewVehicle reports that case.
    if (stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        seam_.ShowErrorBox(folder + " is not a folder.");
        return;
    }
    // Name and folder make up the vehicle. The true marks it as new, unlike the choice
    // OpenBtnClick makes.
    choice_ = VehicleChoice{{name, folder}, true, tank, units_};
    accept();
}

// The window's import of every vehicle of a file: each vehicle's rows planned and checked, a tank size
// asked for each new vehicle, the whole summary shown for a Yes, then each vehicle written.
void ImportAllVehicles(GarageFile& garage, Database& db, const std::string& folder, UiSeam& seam,
                       const std::string& path, const ImportOptions& options, const TankQuestion& askTank,
                       const ImportQuestionAsker& ask, const ImportColumnsChanger& change) {
    AllVehiclesImport all(garage, folder, seam);
    all.Adopt(db, folder);
    // Each log written keeps a dated copy of itself as it was, for Restore to undo the import.
    all.SetKeepCopy([](Database& log, std::time_t at) { return DatedCopyStage(log, "import", at); },
                    [](const Database& log, std::time_t& at) { return PlanDatedCopy(log, at); });
    ImportOptions chosen = options;
    SummaryNumbers numbers;
    numbers.decimal = DecimalSeparator();
    numbers.group = GroupSeparator();
    std::map<std::string, double> tanks; // asked once, whatever the summary sends back to the columns
    // Until the summary is answered Yes: the questions, the tank sizes, the summary (which can send the
    // user to the columns, and then shows the figures again).
    for (;;) {
        bool planned = true;
        // Plan gives false when it needs an answer or cannot go on. `ask` is handed `chosen`, so
        // each answer can alter the options before the file is planned again.
        while (!all.Plan(path, chosen)) {
            const ImportAnswer answer = all.Question() != ImportQuestion::None && ask
                                            ? ask(all.QuestionPlan(), chosen)
                                            : ImportAnswer::NotAsked;
            if (answer == ImportAnswer::Cancelled) {
                return;
            }
            // Either no question is open or there is no `ask` to put it to. The failure is then
            // reported below.
            if (answer == ImportAnswer::NotAsked) {
                planned = false;
                break;
            }
        }
        // A refusal of a file whose columns were read may come of a column read wrongly: the box offers
        // the columns, and the file is planned again.
        if (!planned || all.Refused()) {
            // The plan whose columns could be shown: the one that stopped when planning failed,
            // else the first vehicle's. It is null when the file was refused without a single
            // vehicle.
            const ImportPlan* read = !planned                 ? &all.QuestionPlan()
                                     : all.Vehicles().empty() ? nullptr
                                                              : &all.Vehicles().front().plan;
            // Columns are offered only if `change` was given, the plan has a header and a first
            // sample row that is not empty, and the open question is not about the columns itself.
            const bool columnsRead = change && read != nullptr && !read->header.empty() &&
                                     read->question != ImportQuestion::Columns && !read->samples.empty() &&
                                     !read->samples.front().empty();
            // A refused plan has a summary, shown as details that say why. A failed one has only
            // the error text.
            const std::string text = planned
                                         ? "Nothing has been imported from " + path + ":"
                                         : "The file cannot be imported:\n" + path + "\n" + all.Error() + ".";
            const std::string details = planned ? all.Summary(numbers) : std::string();
            if (!columnsRead) {
                seam.ShowErrorBox(details.empty() ? text : text + "\n\n" + details);
                return;
            }
            // `change` is called only after the answer "Columns". Any other answer, or a false
            // from `change`, ends the import with nothing written.
            if (seam.AskRefusedImport(text, details) != "Columns" || !change(*read, chosen)) {
                return;
            }
            continue;
        }
        for (VehicleImport& v : all.Vehicles()) {
            // Only a vehicle that is neither on the list nor has a log yet needs a tank size.
            if (v.listed || v.hasDatabase) {
                continue;
            }
            if (!tanks.contains(v.name)) {
                const std::optional<double> tank = askTank(v.name);
                // Giving no size for one vehicle calls off the import of them all.
                if (!tank) {
                    return;
                }
                tanks[v.name] = *tank;
            }
            // Set on every round, as the file is planned afresh each time. A second round asks
            // only for names that have no answer yet.
            v.tankSize = tanks[v.name];
        }
        // Rows are added up over all vehicles: 40 for one and 12 for another read as 52 records of
        // 2 vehicles.
        int rows = 0;
        for (const VehicleImport& v : all.Vehicles()) {
            rows += static_cast<int>(v.plan.rows.size());
        }
        const std::string text = "Import " + std::to_string(rows) + " records of " +
                                 std::to_string(all.Vehicles().size()) + " vehicles from " + path + " ?";
        const std::string details = all.Summary(numbers);
        // Without `change` there is no way to the columns, so a plain Yes or No is asked.
        const std::string answer =
            change ? seam.AskImportSummary(text, details) : seam.AskYesNoDetails(text, details);
        if (answer == "Yes") {
            break;
        }
        // Only "Columns" leads to another round, and it needs at least one vehicle whose plan can
        // be shown.
        if (answer != "Columns" || all.Vehicles().empty()) {
            return;
        }
        // The file's columns are the same for every vehicle: any vehicle's plan shows them. Cancelled, the
        // summary comes again as it was.
        change(all.Vehicles().front().plan, chosen);
    }
    // One change: nothing imported, or every vehicle's rows in.
    if (!all.Write()) {
        // Write can fail without an error text, and then no box is shown.
        if (!all.Error().empty()) {
            seam.ShowErrorBox("The import failed:\n" + all.Error() + ".");
        }
    } else if (!all.Warning().empty()) {
        seam.ShowNotice(all.Warning());
    }
}
