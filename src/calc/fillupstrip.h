#pragma once

#include "store/fillupstate.h"
#include "store/typeddate.h"

#include <QFrame>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Seam;

// The main window's strip for a fill-up as it happened, below the vehicle strip: what the first box holds
// (the trip or the odometer reading), the fill-up's date with a calendar, the partial and missed marks,
// the partial fill-ups held and the line that says what the last Add did. It reads and shows; the window
// does the work.
class FillUpStrip : public QFrame {
public:
    FillUpStrip(QWidget* parent, const QRect& geometry, Seam& seam);

    // The regional date order and separator (QLocale's short format).
    static DateStyle Style();

    bool Odometer() const;
    bool Partial() const;
    bool Missed() const;
    // The date box read as a date; false with `why`.
    bool ReadDate(DateWord& date, std::string& why) const;
    // The date box shows `date`; the check boxes are cleared (after a fill-up is stored or held).
    void Reset(CivilDate date);
    void ShowLine(const QString& text);
    void ClearLine();
    bool LineShown() const;
    // What is held; `problem` in its place when the held fill-up file cannot be read.
    // `elsewhere` follows the held figures when they were held for the log before it changed.
    void ShowHeld(const HeldPartial& held, const std::string& problem = {},
                  const std::string& elsewhere = {});

    std::function<void()> onChange;         // the user changed one of the strip's controls
    std::function<void()> onFirstBoxChange; // Trip or Odometer chosen
    std::function<void()> onTakeBack;       // Take Back pressed while a partial fill-up is held

    QComboBox* FirstBoxPick;
    QLineEdit* FillDateEdit;
    QPushButton* CalendarBtn;
    QCheckBox* PartialCheck;
    QCheckBox* MissedCheck;
    QLabel* HeldPan;
    QPushButton* TakeBackBtn;
    QLabel* StoredPan;

private:
    void CalendarBtnClick();
    void Changed();

    Seam& seam_;
};
