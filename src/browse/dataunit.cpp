/*
 * Pages through the trip records, one at a time in db_.RecordBuffer, and lets the user edit notes
 * and marks, see worked-out figures and search the notes. Edits stay in the widgets and raise
 * db_.ChangedFlag; AskSaveRecord gathers them into the buffer and writes it, and the ways of
 * leaving a record offer that before the buffer is read again. The Find button has two modes
 * chosen by Searching: a record number, or a text search in which RecordNo is the scan position
 * and ResumeNo the record to return to. ShowRecord clears ChangedFlag, so saving must come before
 * it.
 */
#include "browse/dataunit.h"

#include "browse/amending.h"
#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/units.h"
#include "ui/look.h"
#include "ui/uiseam.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

const QColor White(255, 255, 255);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);

constexpr int PageFindLength = 5;
constexpr int TextFindLength = 16;

QString Latin(const std::string& text) {
    return Look::FromStore(text);
}

// Notes 1 and 2 keep the caret where it is when entered; note 3 selects its text, as a box does by default.
class KeepCaretOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    // The box handles the focus event first, through a direct call that does not pass the filters
    // again, so that the selection it makes can then be dropped. True stops Qt from delivering the
    // event a second time and selecting anew. The cast holds because the filter is put on line
    // edits alone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            auto* box = static_cast<QLineEdit*>(watched);
            box->event(event);
            box->deselect();
            return true;
        }
        return false;
    }
};

} // namespace

TDataForm::TDataForm(Database& db, UiSeam& seam, TAmendForm& amendForm, QWidget* parent)
    : QDialog(parent), db_(db), seam_(seam), amendForm_(amendForm) {
    setObjectName(QStringLiteral("TDataForm"));
    Look::SetupWindow(*this, QStringLiteral(" Fuel Database Browser"), 632, 426);

    // Top strip: find, text search, record number, navigation, last modified and the marks.
    QFrame* top = Look::GroupPanel(this, QRect(8, 4, 618, 97));
    Label14 = Look::Label(top, QStringLiteral("Page"), QRect(10, 4, 64, 16), "Label14");
    Label14->setAlignment(Qt::AlignCenter);
    auto* find = new QToolButton(top);
    find->setObjectName(QStringLiteral("FindBtn"));
    find->setText(QStringLiteral("&Find"));
    find->setIcon(Look::Picture(QStyle::SP_FileDialogContentsView));
    find->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    find->setGeometry(10, 22, 64, 66);
    find->setCursor(Qt::PointingHandCursor);
    find->setFocusPolicy(Qt::TabFocus);
    find->setToolTip(QStringLiteral("Search for record or text."));
    find->setFont(Look::ArialFont(12, true));
    find->setAutoRaise(false);
    FindBtn = find;

    Look::Label(top, QStringLiteral("Search"), QRect(86, 4, 124, 16), "Label15")
        ->setAlignment(Qt::AlignCenter);
    TextBtn = Look::Button(top, "TextBtn", QStringLiteral("&Text Search"), QRect(86, 22, 124, 30),
                           QStringLiteral("Search the Trip Notes."), QStyle::SP_FileDialogDetailedView);
    EditFind = Look::Edit(top, "EditFind", QRect(86, 60, 124, 26), PageFindLength,
                          QStringLiteral("Enter text to find."));
    Look::SetPanelColour(EditFind, White);

    QLabel* Label17 = Look::Label(top, QStringLiteral("Record Number"), QRect(222, 4, 124, 16), "Label17");
    Label17->setAlignment(Qt::AlignCenter);
    RecorPan = Look::ValuePanel(top, "RecorPan", QRect(222, 22, 124, 64),
                                QStringLiteral("Current Record Number"), 27);

    Look::Label(top, QStringLiteral("Navigation"), QRect(358, 4, 104, 16), "Label16")
        ->setAlignment(Qt::AlignCenter);
    NextBtn = Look::Button(top, "NextBtn", QStringLiteral("&Next"), QRect(358, 22, 104, 30), QString(),
                           QStyle::SP_ArrowRight);
    PrevBtn = Look::Button(top, "PrevBtn", QStringLiteral("&Previous"), QRect(358, 58, 104, 30), QString(),
                           QStyle::SP_ArrowLeft);
    // These two keep their hints without showing them.
    NextBtn->setAccessibleDescription(QStringLiteral("Display the next record."));
    PrevBtn->setAccessibleDescription(QStringLiteral("Display the previous record."));

    QLabel* Label18 = Look::Label(top, QStringLiteral("Last Modified"), QRect(474, 4, 134, 16), "Label18");
    Label18->setAlignment(Qt::AlignCenter);
    AmendPan = Look::ValuePanel(top, "AmendPan", QRect(474, 22, 134, 24),
                                QStringLiteral("Date record last modified."));
    Look::CaptionedBy(AmendPan, Label18);
    ValidCheck = Look::Check(top, "ValidCheck", QStringLiteral("Mark &Invalid"), QRect(478, 52, 130, 18),
                             QStringLiteral("Mark Record as Invalid."));
    ScrapCheck = Look::Check(top, "ScrapCheck", QStringLiteral("Mark &Garbage"), QRect(478, 72, 130, 18),
                             QStringLiteral("Check to delete on rebuild."));

    // Record panel.
    QFrame* record = Look::GroupPanel(this, QRect(8, 106, 421, 256));
    Look::Logo(record, QRect(130, 6, 160, 28));
    auto panelAt = [&](const QString& label, const char* name, int x, int y, const QString& hint) {
        QLabel* caption = Look::Label(record, label, QRect(x, y, 190, 16));
        QLabel* panel = Look::ValuePanel(record, name, QRect(x, y + 17, 190, 24), hint);
        Look::CaptionedBy(panel, caption);
        return panel;
    };
    IdenPan =
        panelAt(QStringLiteral("Vehicle Number"), "IdenPan", 10, 38, QStringLiteral("Vehicle Identity."));
    DatePan =
        panelAt(QStringLiteral("Entry Date"), "DatePan", 220, 38, QStringLiteral("Date Record Created."));
    DistPan = panelAt(QStringLiteral("Trip Distance"), "DistPan", 10, 84,
                      QStringLiteral("Total Distance for Trip."));
    FuelPan = panelAt(QStringLiteral("Total Fuel Used"), "FuelPan", 220, 84,
                      QStringLiteral("Total Fuel Used for Trip."));
    CostPan = panelAt(QStringLiteral("Total Fuel Cost"), "CostPan", 10, 130,
                      QStringLiteral("Total Fuel Cost for Trip."));
    const QLabel* notesCaption =
        Look::Label(record, QStringLiteral("Trip or Service Notes"), QRect(10, 176, 300, 16));
    static const char* const noteNames[3] = {"EditNote1", "EditNote2", "EditNote3"};
    for (int i = 0; i < 3; ++i) {
        QLineEdit* box =
            Look::Edit(record, noteNames[i], QRect(10, 193 + i * 20, 400, 20), TripRecord::NoteCapacity);
        box->setFont(Look::ArialFont(13, false));
        Look::SetPanelColour(box, White);
        Look::InstallKeyHook(box, seam_, nullptr);
        box->setAccessibleName(notesCaption->text() + QStringLiteral(", line %1").arg(i + 1));
        // textEdited is sent for typing and not for setText, so showing another record does not
        // raise ChangedFlag.
        connect(box, &QLineEdit::textEdited, this, &TDataForm::EditBoxChange);
        if (i < 2) {
            box->installEventFilter(new KeepCaretOnFocus(box));
        }
        EditNote[i] = box;
    }

    // Results panel.
    QFrame* results = Look::GroupPanel(this, QRect(436, 106, 190, 256));
    Look::Label(results, QStringLiteral("Results"), QRect(0, 4, 190, 18))->setAlignment(Qt::AlignCenter);
    struct ResultRow {
        const char* label;
        const char* name;
        const char* hint;
    };
    // The row order is the order of the values array in ShowResults; a row moved here must be
    // moved there too, or figures land beside the wrong caption.
    static const ResultRow rows[7] = {
        {"Miles / Gallon", "MpgPan", "Miles per Gallon - UK"},
        {"Miles / Litre", "MplPan", "Miles per Litre."},
        {"Km / Litre", "KplPan", "Kilometres per Litre."},
        {"Cost / 100 Miles", "CostMilesPan", "Fuel Cost per 100 Miles."},
        {"Cost / 100 Kms", "CostKmPan", "Fuel Cost per 100 Kilometres."},
        {"Max Miles / Tank", "MaxMilesPan", "Maximum Miles per Tank of Fuel."},
        {"Max Km / Tank", "MaxKmPan", "Maximum Kilometres per Tank of Fuel."},
    };
    for (int i = 0; i < 7; ++i) {
        const int y = 30 + i * 31;
        QLabel* caption = Look::Label(results, QString::fromLatin1(rows[i].label), QRect(8, y + 3, 100, 18));
        if (i == 0) {
            // Named so that ShowRecord can find this caption and set it to the economy unit in
            // use.
            caption->setObjectName(QStringLiteral("MpgLab"));
        }
        ResultPan[i] =
            Look::ValuePanel(results, rows[i].name, QRect(108, y, 74, 24), QString::fromLatin1(rows[i].hint));
        Look::CaptionedBy(ResultPan[i], caption);
    }

    // Button bar.
    QFrame* bar = Look::GroupPanel(this, QRect(8, 366, 618, 56));
    auto buttonAt = [&](int i, const char* name, const QString& caption, const QString& hint,
                        QStyle::StandardPixmap pic) {
        return Look::Button(bar, name, caption, QRect(14 + i * 120, 9, 110, 38), hint, pic);
    };
    CloseBtn = buttonAt(0, "CloseBtn", QStringLiteral("&Close"), QStringLiteral("Close Browsing."),
                        QStyle::SP_DialogCloseButton);
    SaveBtn = buttonAt(1, "SaveBtn", QStringLiteral("Sa&ve"), QStringLiteral("Save the current record."),
                       QStyle::SP_DialogSaveButton);
    AmendBtn = buttonAt(2, "AmendBtn", QStringLiteral("&Amend"), QStringLiteral("Change Record Details."),
                        QStyle::SP_FileDialogDetailedView);
    ClipBtn = buttonAt(3, "ClipBtn", QStringLiteral("C&lip"), QStringLiteral("Copy to Clipboard"),
                       QStyle::SP_DialogYesButton);
    HelpBtn = buttonAt(4, "HelpBtn", QStringLiteral("&Help"), QStringLiteral("Read the Help File."),
                       QStyle::SP_DialogHelpButton);

    // EditFindKeyPress: digits only in page mode, any key that the file can hold during a text search.
    Look::InstallKeyHook(
        EditFind, seam_,
        [this](const QString&, QChar key) {
            const char c = key.toLatin1();
            // Searching is read at each key, so one hook serves both modes of the box without
            // being installed again.
            return Searching || c == KeyDelete || DigitKeyAccepts(c);
        },
        [this](const QString& text) { return Searching || DigitTextTypeable(text.toStdString()); });
    EditFind->installEventFilter(this); // Enter, which the key hook leaves alone
    SetSearchFaces(Look::ButtonFace);   // the page-mode faces from the start
    Look::CaptionedBy(RecorPan, Label17);
    Look::TabInReadingOrder(*this);
    // The top strip reads column by column, each under its heading.
    for (auto [before, after] : {std::pair<QWidget*, QWidget*>{TextBtn, EditFind},
                                 {EditFind, NextBtn},
                                 {NextBtn, PrevBtn},
                                 {PrevBtn, ValidCheck},
                                 {ValidCheck, ScrapCheck}}) {
        // Each pair moves its second widget to just behind its first, so the pairs run as a chain
        // from TextBtn. They follow TabInReadingOrder, which would otherwise set its order over
        // theirs.
        setTabOrder(before, after);
    }

    connect(FindBtn, &QAbstractButton::clicked, this, &TDataForm::FindBtnClick);
    connect(TextBtn, &QPushButton::clicked, this, &TDataForm::TextBtnClick);
    connect(NextBtn, &QPushButton::clicked, this, &TDataForm::NextBtnClick);
    connect(PrevBtn, &QPushButton::clicked, this, &TDataForm::PrevBtnClick);
    // clicked is sent for the user's clicks and not for setChecked, so ShowRecord can set both
    // marks without raising ChangedFlag.
    connect(ValidCheck, &QCheckBox::clicked, this, &TDataForm::ValidCheckClick);
    connect(ScrapCheck, &QCheckBox::clicked, this, &TDataForm::ValidCheckClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TDataForm::CloseBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TDataForm::SaveRecBtnClick);
    connect(AmendBtn, &QPushButton::clicked, this, &TDataForm::AmendBtnClick);
    connect(ClipBtn, &QPushButton::clicked, this, &TDataForm::ClipBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TDataForm::HelpBtnClick);
}

void TDataForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window restored by the system shows again with spontaneous set; starting over then would
    // read the record anew and drop unsaved notes and marks.
    if (!event->spontaneous()) {
        FormShow();
    }
}

bool TDataForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditFind && event->type() == QEvent::KeyPress && !Searching) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            seam_.Beep(BeepKind::Default);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDataForm::FormShow() {
    Look::CenterOver(*this);
    SetStartData();
}

// Opens the browser on the record the header remembers, in number mode. The colours and the
// heading of a search are not reset here, as done runs StopSearch when the dialog closes during
// one.
void TDataForm::SetStartData() {
    // The stored number may lie behind the last record (a file shortened elsewhere): open on the last.
    RecordNo = StartRecordNo(db_.Header.CurrentRecord(), db_.LastRecordNumber());
    for (QLineEdit* box : EditNote) {
        box->clear();
    }
    Searching = false;
    SearchEnded = false;
    EditFind->setMaxLength(PageFindLength);
    EditFind->setText(QStringLiteral("1"));
    EditFind->setAccessibleName(QStringLiteral("Record Number to find"));
    TextBtn->setText(QStringLiteral("&Text Search"));
    db_.ReadRecord(RecordNo, db_.RecordBuffer);
    ShowRecord();
    ShowResults();
    db_.ChangedFlag = false;
    CloseBtn->setFocus();
}

// Fills the panels, notes and marks from the buffer, so what is in the widgets and not saved is
// lost, and ChangedFlag is cleared to match. AmendBtnClick, which needs the edits kept, puts them
// and the flag back afterwards.
void TDataForm::ShowRecord() {
    const TripRecord& record = db_.RecordBuffer;
    ValidCheck->setChecked(record.InvalidFlag() != 0);
    ScrapCheck->setChecked(record.GarbageFlag() != 0);
    IdenPan->setText(Latin(db_.Header.VehicleName()));
    DatePan->setText(Latin(DateText(record.EntryDate(), 0)));
    DistPan->setText(Latin(DistanceText(record)));
    const Units units = UnitsOf(db_.Header);
    FuelPan->setText(Latin(FuelText(record, units)));
    CostPan->setText(Latin(CostText(record, units)));
    findChild<QLabel*>(QStringLiteral("MpgLab"))
        ->setText(QString::fromStdString(EconomyLabel(units.economy)));
    for (int k = 1; k <= 3; ++k) {
        EditNote[k - 1]->setText(Latin(record.Note(k)));
    }
    AmendPan->setText(Latin(DateText(record.AmendDate(), 0)));
    RecorPan->setText(QString::number(DisplayedRecordNo()));
    db_.ChangedFlag = false;
}

// The zeros stay when WorkOutFigures has no figures to give. ShownFigures is kept for
// ClipBtnClick, so this must run whenever the record on display changes.
void TDataForm::ShowResults() {
    for (QLabel* panel : ResultPan) {
        panel->setText(QStringLiteral("0"));
    }
    if (!WorkOutFigures(ShownFigures, db_.RecordBuffer, db_.Header.TankSize())) {
        return;
    }
    const ResultsSet& r = ShownFigures.Results;
    const double values[7] = {EconomyOf(r, UnitsOf(db_.Header).economy),
                              r.MilesPerLitre,
                              r.KmPerLitre,
                              r.CostPer100Miles,
                              r.CostPer100Km,
                              r.MaxMilesPerTank,
                              r.MaxKmPerTank};
    for (int i = 0; i < 7; ++i) {
        // The first five figures get two decimals; the two distances per tank, at index 5 and 6,
        // get none.
        ResultPan[i]->setText(Latin(PanelFigure(values[i], i < 5 ? 2 : 0)));
    }
}

// Gathers the widgets into the buffer and writes it. A No changes nothing, ChangedFlag included;
// callers that go to another record then read it over the buffer, and ShowRecord clears the flag.
void TDataForm::AskSaveRecord() {
    if (seam_.AskYesNo("Do you want to Save changes ?.", 0) == "No") {
        return;
    }
    TripRecord& record = db_.RecordBuffer;
    if (db_.ChangedFlag) {
        // The Save button can come here with nothing changed; the record is then written with its
        // old modified date.
        record.SetAmendDate(DateWordOf(seam_.Today()));
    }
    record.SetInvalidFlag(ValidCheck->isChecked() ? 1 : 0);
    record.SetGarbageFlag(ScrapCheck->isChecked() ? 1 : 0);
    for (int k = 1; k <= 3; ++k) {
        record.SetNote(k, Look::ToStore(EditNote[k - 1]->text().left(TripRecord::NoteCapacity)));
    }
    // Goes by DisplayedRecordNo because RecordNo is 0 between the start of a text search and its
    // first hit, and edits made before the search may still be waiting.
    db_.WriteRecord(DisplayedRecordNo(), record);
    db_.ChangedFlag = false;
}

// Reads over the buffer, so callers must have offered the save first. They must also pass a number
// within the file: Next and Previous wrap theirs, and FindNumber limits it.
void TDataForm::ShowRecordNo(int n) {
    RecordNo = n;
    db_.ReadRecord(RecordNo, db_.RecordBuffer);
    ShowResults();
    ShowRecord();
}

void TDataForm::NextBtnClick() {
    if (db_.ChangedFlag) {
        AskSaveRecord();
    }
    if (Searching) {
        StopSearch();
    }
    const int n = RecordNo + 1;
    // With 40 records, Next on 40 gives 41 and wraps to 1; Previous on 1 gives 0 and wraps to 40.
    ShowRecordNo(n > db_.LastRecordNumber() ? 1 : n);
}

void TDataForm::PrevBtnClick() {
    if (db_.ChangedFlag) {
        AskSaveRecord();
    }
    if (Searching) {
        StopSearch();
    }
    const int n = RecordNo - 1;
    ShowRecordNo(n < 1 ? db_.LastRecordNumber() : n);
}

void TDataForm::SaveRecBtnClick() {
    if (Searching) {
        seam_.Beep(BeepKind::Default);
        return;
    }
    AskSaveRecord();
}

void TDataForm::EditBoxChange() {
    db_.ChangedFlag = true;
}

void TDataForm::ValidCheckClick() {
    db_.ChangedFlag = true;
}

void TDataForm::AmendBtnClick() {
    // Note and mark edits not yet saved survive a change applied in the dialog: they are put back after
    // the record is shown afresh, and the save prompt they earned stays.
    QString notes[3];
    for (int i = 0; i < 3; ++i) {
        notes[i] = EditNote[i]->text();
    }
    const bool invalid = ValidCheck->isChecked();
    const bool garbage = ScrapCheck->isChecked();

    seam_.ShowModal(amendForm_);

    // The flag is set on return either by an applied change or by edits made before. Both cases
    // are handled alike, since putting the copies back gives the same display when nothing was
    // applied.
    if (db_.ChangedFlag) {
        ShowRecord();
        ShowResults();
        for (int i = 0; i < 3; ++i) {
            EditNote[i]->setText(notes[i]);
        }
        ValidCheck->setChecked(invalid);
        ScrapCheck->setChecked(garbage);
        // ShowRecord has just cleared the flag, and setText and setChecked do not raise it.
        db_.ChangedFlag = true;
    }
}

void TDataForm::HelpBtnClick() {
    db_.ShowHelp(HelpSection::Browser);
}

void TDataForm::CloseBtnClick() {
    reject();
}

// The visible test keeps these steps to one run per closing, as QDialog hides the window in done.
// A No to the save does not stop the closing.
void TDataForm::done(int result) {
    if (isVisible()) {
        if (db_.ChangedFlag) {
            AskSaveRecord();
        }
        // This is the number SetStartData starts from at the next showing.
        db_.Header.SetCurrentRecord(static_cast<uint16_t>(DisplayedRecordNo()));
        if (Searching) {
            StopSearch();
        }
    }
    QDialog::done(result);
}

void TDataForm::FindBtnClick() {
    if (Searching) {
        FindText();
    } else {
        FindNumber();
    }
}

// Text that is no number leaves the record and its edits alone. A number off either end is moved
// to the nearest record and the box corrected: with 40 records, 0 becomes 1 and 99 becomes 40.
void TDataForm::FindNumber() {
    if (EditFind->text().isEmpty()) {
        EditFind->setText(QStringLiteral("1"));
    }
    const std::optional<long long> number = ReadRecordNumber(Look::ToStore(EditFind->text()));
    if (!number) {
        seam_.ShowInfo("Error in Record Number.", 3);
        return;
    }
    // Kept as long long until it is within the file, so that the narrowing to int at the end
    // cannot change it.
    long long n = *number;
    if (n < 1) {
        n = 1;
        EditFind->setText(QStringLiteral("1"));
    }
    if (n > db_.LastRecordNumber()) {
        n = db_.LastRecordNumber();
        EditFind->setText(QString::number(n));
    }
    // Leaving the record: offer to keep its edits, as Next does.
    if (db_.ChangedFlag) {
        AskSaveRecord();
    }
    ShowRecordNo(static_cast<int>(n));
}

// Each press carries on from the last hit. With hits in records 3 and 9, the first press shows 3,
// the second 9, and the third finds nothing, so it returns RecordNo to 9, turns RecorPan red and
// sets SearchEnded; the fourth ends the search and leaves 9 in the box. With no hit at all, the
// first press reports that and ends the search itself.
void TDataForm::FindText() {
    if (SearchEnded) {
        StopSearch();
        return;
    }
    // The search is given the same buffer to read into, so edits must be saved before it runs.
    if (db_.ChangedFlag) {
        AskSaveRecord();
    }
    const FoundNote found = FindNextNote(db_, RecordNo, Look::ToStore(EditFind->text()), db_.RecordBuffer);
    if (found.recordNo != 0) {
        RecordNo = found.recordNo;
        ++FoundCount;
        ShowFound(found.line);
        ResumeNo = found.recordNo;
        return;
    }
    // Nothing further: the buffer goes back to the record on display.
    RecordNo = ResumeNo;
    db_.ReadRecord(RecordNo, db_.RecordBuffer);
    if (FoundCount == 0) {
        seam_.Beep(BeepKind::Default);
        seam_.ShowInfo("Search Text Not Found.", 0);
        StopSearch();
        return;
    }
    Look::SetPanelColour(RecorPan, Red);
    SearchEnded = true;
}

void TDataForm::SetSearchFaces(const QColor& face) {
    Look::SetFaceColour(TextBtn, face);
    QPalette palette = FindBtn->palette();
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::ButtonText, Qt::black);
    FindBtn->setPalette(palette);
}

// The same button starts and stops a search. Unsaved edits are not asked about here; the first
// Find does that, before the buffer is used.
void TDataForm::TextBtnClick() {
    if (Searching) {
        StopSearch();
        return;
    }
    Look::SetPanelColour(RecorPan, White);
    SetSearchFaces(Yellow);
    Label14->setText(QStringLiteral("Text"));
    EditFind->setAccessibleName(QStringLiteral("Text to find"));
    // A text set by the program is never cut by the box's limit; the limit is for typing.
    const QString text = Latin(db_.Header.SearchText());
    // The limit goes up before the text goes in, as QLineEdit cuts a text to its limit: a stored
    // text of 20 characters gives a limit of 20, one of 7 gives 16.
    EditFind->setMaxLength(std::max<int>(TextFindLength, static_cast<int>(text.size())));
    EditFind->setText(text);
    Searching = true;
    SearchEnded = false;
    FoundCount = 0;
    // The record on display, also when a search stopped before any Find left RecordNo at 0.
    ResumeNo = DisplayedRecordNo();
    // 0 lies in front of record 1, so the first Find covers the file from its beginning.
    RecordNo = 0;
    ClearNoteMarks();
    EditFind->setFocus();
    TextBtn->setText(QStringLiteral("&Stop Search"));
}

// Puts the box, captions and colours back to number mode. RecordNo is left as the search had it,
// and the box gets ResumeNo: the last hit or, without one, the record the search began on.
void TDataForm::StopSearch() {
    ClearNoteMarks();
    Look::SetPanelColour(RecorPan, White);
    Label14->setText(QStringLiteral("Page"));
    EditFind->setAccessibleName(QStringLiteral("Record Number to find"));
    Searching = false;
    SearchEnded = false;
    SetSearchFaces(Look::ButtonFace);
    // Must come before the limit drops to 5 and the number is set, since both would destroy the
    // search text in the box; one of 12 characters would be cut to 5.
    db_.Header.SetSearchText(Look::ToStore(EditFind->text().left(HeaderRecord::SearchTextCapacity)));
    EditFind->setMaxLength(PageFindLength);
    EditFind->setText(QString::number(ResumeNo));
    TextBtn->setText(QStringLiteral("&Text Search"));
}

void TDataForm::ClearNoteMarks() {
    for (QLineEdit* box : EditNote) {
        Look::SetPanelColour(box, White);
    }
}

void TDataForm::ShowFound(int line) {
    ClearNoteMarks();
    Look::SetPanelColour(EditNote[line - 1], Yellow);
    ShowResults();
    ShowRecord();
    db_.ChangedFlag = false;
}

void TDataForm::ClipBtnClick() {
    if (Searching) {
        seam_.Beep(BeepKind::Default);
        return;
    }
    const CivilDate today = seam_.Today();
    // The system's month name when it keeps the line's width, else the English one.
    const std::string monthText = Look::ReportMonth(today.month);
    // Uses the figures ShowResults last worked out, so the report agrees with the panels and
    // nothing is computed anew.
    const std::string report = BrowserReport(ShownFigures, db_.RecordBuffer.DistUnit(), db_.Header,
                                             ReportDateText(today, monthText));
    seam_.SetClipboardText(Cp1252ToUtf8(report));
    seam_.ShowInfo("Data copied to clipboard.", 0);
}
