#include "calc/fillupstrip.h"

#include "calc/fillupcore.h"
#include "store/calendar.h"

#include "store/seam.h"
#include "ui/look.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

FillUpStrip::FillUpStrip(QWidget* parent, const QRect& geometry, Seam& seam) : QFrame(parent), seam_(seam) {
    setObjectName(QStringLiteral("FillUpPanel"));
    setGeometry(geometry);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Look::Background);
    setPalette(palette);

    Look::Label(this, QStringLiteral("First Box"), QRect(10, 10, 64, 18));
    FirstBoxPick = Look::Pick(
        this, "FirstBoxPick", {QStringLiteral("Trip"), QStringLiteral("Odometer")}, QRect(76, 7, 98, 24),
        QStringLiteral("The first box holds the trip distance or the odometer reading."));
    FirstBoxPick->setAccessibleName(QStringLiteral("First box holds"));

    Look::Label(this, QStringLiteral("Date"), QRect(190, 10, 36, 18));
    FillDateEdit = Look::Edit(this, "FillDateEdit", QRect(228, 7, 104, 24), TypedDateMaxLength);
    FillDateEdit->setAccessibleName(QStringLiteral("Date of the fill-up"));
    CalendarBtn =
        Look::Button(this, "CalendarBtn", QStringLiteral("Ca&lendar"), QRect(334, 5, 92, 28),
                     QStringLiteral("Pick the date from a calendar."), QStyle::SP_FileDialogDetailedView);
    CalendarBtn->setAccessibleName(QStringLiteral("Calendar"));
    Look::MakeDateBox(FillDateEdit, seam_);
    FillDateEdit->setToolTip(QStringLiteral("The date of the fill-up: ") +
                             QString::fromStdString(DateFormHint(Style())) +
                             QStringLiteral(", YYYY-MM-DD or DDMMYY."));

    PartialCheck =
        Look::Check(this, "PartialCheck", QStringLiteral("&Partial fill-up"), QRect(440, 8, 176, 22),
                    QStringLiteral("Not filled to the brim: held and merged into the next full fill-up."));
    PartialCheck->setAccessibleName(QStringLiteral("Partial fill-up"));
    MissedCheck = Look::Check(this, "MissedCheck", QStringLiteral("&Missed a fill-up before this one"),
                              QRect(10, 40, 240, 22),
                              QStringLiteral("A fill-up before this one was not logged: its economy is left "
                                             "out of the averages, its figures still count in the totals."));
    MissedCheck->setAccessibleName(QStringLiteral("Missed a fill-up before this one"));
    for (QCheckBox* check : {PartialCheck, MissedCheck}) {
        check->setFocusPolicy(Qt::StrongFocus);
    }

    HeldPan = Look::ValuePanel(this, "HeldPan", QRect(256, 38, 264, 26),
                               QStringLiteral("The partial fill-ups held for the next full one."));
    HeldPan->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    HeldPan->setAccessibleName(QStringLiteral("Held partial fill-ups"));
    TakeBackBtn = Look::Button(this, "TakeBackBtn", QStringLiteral("&Take Back"), QRect(526, 36, 90, 30),
                               QStringLiteral("Take back the held partial fill-ups."), QStyle::SP_ArrowBack);
    TakeBackBtn->setAccessibleName(QStringLiteral("Take back the held partial fill-ups"));

    StoredPan = Look::Label(this, QString(), QRect(10, 72, 606, 18), "StoredPan");
    StoredPan->setAccessibleName(QStringLiteral("What Add did"));

    connect(FirstBoxPick, &QComboBox::activated, this, [this] {
        Changed();
        if (onFirstBoxChange) {
            onFirstBoxChange();
        }
    });
    connect(FillDateEdit, &QLineEdit::textEdited, this, [this] { Changed(); });
    connect(PartialCheck, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(MissedCheck, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(CalendarBtn, &QPushButton::clicked, this, &FillUpStrip::CalendarBtnClick);
    connect(TakeBackBtn, &QPushButton::clicked, this, [this] {
        if (onTakeBack) {
            onTakeBack();
        }
    });
    ShowHeld({});
}

DateStyle FillUpStrip::Style() {
    return Look::RegionalDateStyle();
}

bool FillUpStrip::Odometer() const {
    return FirstBoxPick->currentIndex() == 1;
}

bool FillUpStrip::Partial() const {
    return PartialCheck->isChecked();
}

bool FillUpStrip::Missed() const {
    return MissedCheck->isChecked();
}

bool FillUpStrip::ReadDate(DateWord& date, std::string& why) const {
    return ParseTypedDate(FillDateEdit->text().toStdString(), Style(), date, why);
}

void FillUpStrip::Reset(CivilDate date) {
    FillDateEdit->setText(QString::fromStdString(TypedDateText(DateWordOf(date), Style())));
    PartialCheck->setChecked(false);
    MissedCheck->setChecked(false);
}

void FillUpStrip::ShowLine(const QString& text) {
    StoredPan->setText(text);
}

void FillUpStrip::ClearLine() {
    StoredPan->clear();
}

bool FillUpStrip::LineShown() const {
    return !StoredPan->text().isEmpty();
}

void FillUpStrip::ShowHeld(const HeldPartial& held, const std::string& problem,
                           const std::string& elsewhere) {
    const std::string text = !problem.empty()  ? problem
                             : held.count == 0 ? "No partial fill-up held"
                                               : HeldText(held) + (elsewhere.empty() ? "" : ", " + elsewhere);
    HeldPan->setText(QString::fromStdString(text));
    HeldPan->setToolTip(QString::fromStdString(text));
    TakeBackBtn->setEnabled(problem.empty() && held.count > 0);
}

void FillUpStrip::Changed() {
    if (onChange) {
        onChange();
    }
}

void FillUpStrip::CalendarBtnClick() {
    auto* calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("FillCalendar"));
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setMinimumDate(QDate(1980, 1, 1));
    calendar->setMaximumDate(QDate(2099, 12, 31));
    DateWord shown = 0;
    std::string why;
    const CivilDate today = seam_.Today();
    const CivilDate d = ReadDate(shown, why) ? UnpackDate(shown) : today;
    calendar->setSelectedDate(QDate(d.year, d.month, d.day));
    connect(calendar, &QCalendarWidget::activated, this, [this, calendar](QDate date) {
        FillDateEdit->setText(
            QString::fromStdString(TypedDateText(PackDate(date.year(), date.month(), date.day()), Style())));
        Changed();
        calendar->close();
        FillDateEdit->setFocus(Qt::OtherFocusReason);
    });
    connect(calendar, &QCalendarWidget::clicked, calendar, &QCalendarWidget::activated);
    calendar->move(CalendarBtn->mapToGlobal(QPoint(0, CalendarBtn->height())));
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}
