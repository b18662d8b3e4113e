#pragma once

#include "store/typeddate.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStyle>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class Seam;

// The look shared by every window, and the border between the store's Windows-1252 bytes and QString.
namespace Look {

inline const QColor Background(64, 96, 128);
inline const QColor PanelColour(232, 240, 255);
inline const QColor ButtonFace(204, 221, 255);
inline const QColor ButtonFaceGreen(204, 224, 208); // amend, settings and backup windows
inline const QColor FocusFrame(16, 32, 64);         // the frame inside a button that has the focus

// The program's window icon, drawn like the desktop menu's icon.
QIcon ProgramIcon();
// A button picture, drawn rather than read from an image file (which would load every image plugin).
QIcon Picture(QStyle::StandardPixmap picture);

// The window every other one is centred over.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();
// Centres the window's client area over the main window's client area (the whole window over the
// screen when there is no main window), in the same place on every showing.
void CenterOver(QWidget& window);
// The client geometry of a window of client size `size` with the window manager's `frame` around it:
// its client area centred on `over` (a client area) when overClientArea, else its frame centred on
// `over` (a screen's area).
QRect CentredGeometry(const QRect& over, const QSize& size, const QMargins& frame, bool overClientArea);

// Fixed client size, the shared background, caption; only a close box, or no title-bar buttons at all.
// The window gets WindowPalette(), so that no colour of the desktop's theme shows through.
void SetupWindow(QWidget& window, const QString& caption, int width, int height, bool closeBox = true);

// Every role of every colour group set, light, whatever the desktop's theme: for Qt's own dialogs (the
// file dialog, the error box) shown over the windows.
QPalette PlainPalette();
// PlainPalette() on the windows' slate background.
QPalette WindowPalette();

// The keyboard's way round a window: every control that takes the focus, panel by panel and row by row
// as a reader meets them (top to bottom, left to right). Called once the window's controls are made.
void TabInReadingOrder(QWidget& window);
// Names a control for assistive technology by the label that captions it, as the label reads at the
// time it is asked (so a caption that changes carries over). A value panel is read as
// "Caption: value", a slash of the caption spoken as "per".
void CaptionedBy(QWidget* control, QLabel* caption);

// A panel that groups controls: the window's background, a raised bevel.
QFrame* GroupPanel(QWidget* parent, const QRect& geometry, const char* objectName = nullptr);
// A white label.
QLabel* Label(QWidget* parent, const QString& text, const QRect& geometry, const char* objectName = nullptr);
// A value panel: light background, lowered bevel, bold Arial, centred text.
QLabel* ValuePanel(QWidget* parent, const char* objectName, const QRect& geometry, const QString& hint = {},
                   int pixelSize = 12);
// A picture button with a hand cursor, the given face colour and a hint, reached by Tab (a click leaves
// the focus where it was); Enter presses it when it has the focus, and it then shows a dark frame inside
// its edge.
QPushButton* Button(QWidget* parent, const char* objectName, const QString& caption, const QRect& geometry,
                    const QString& hint, QStyle::StandardPixmap picture, const QColor& face = ButtonFace);
// A one-line edit box with a maximum length, bold 12-pixel Arial. A double-click on a text without
// blanks (a number, a date) selects all of it, not the part between two separators.
QLineEdit* Edit(QWidget* parent, const char* objectName, const QRect& geometry, int maxLength,
                const QString& hint = {});
// A drop-down list of fixed items, Arial 12 pixels, with a hand cursor; black on white, open or shut.
QComboBox* Pick(QWidget* parent, const char* objectName, const QStringList& items, const QRect& geometry,
                const QString& hint = {});
// The Arial font of the windows, at a pixel size.
QFont ArialFont(int pixelSize, bool bold);
// A check box with a white caption and a hand cursor.
QCheckBox* Check(QWidget* parent, const char* objectName, const QString& caption, const QRect& geometry,
                 const QString& hint = {});
// A small drawn banner standing for the logo pictures.
QLabel* Logo(QWidget* parent, const QRect& geometry, const QString& text = QStringLiteral("Milebook"));

void SetPanelColour(QWidget* widget, const QColor& colour);
void SetFaceColour(QPushButton* button, const QColor& colour);

// Windows-1252 bytes from the store to a QString, and back. ToStore is only called on text that
// FitsStore accepted; other characters would be lost.
QString FromStore(const std::string& bytes);
// A month's name as every report and chart shows it under the user's locale: the locale's short name
// when it is three letters that the file's code page holds, else the English one (Windows-1252 bytes).
std::string ReportMonth(int month);
std::string ToStore(const QString& text);
bool FitsStore(const QString& text);

// A box whose limit is what the file can keep: a key or a paste that would pass the box's maximum length
// is refused with a beep and a tip that says how many characters it holds, never cut silently.
void LimitSaid(QLineEdit* box, Seam& seam);
// The tip LimitSaid shows.
QString LimitText(int maxLength);

// The key-press hook of an edit box: `accepts` sees each typed character and the box's text as the
// character would leave it (at the caret, in place of any selection); a
// character it refuses is beeped through the seam and swallowed. Characters that Milebook.dbf cannot
// hold are refused before `accepts` is asked. Any other change the user makes (a paste by key, menu or
// middle button, a drop) is judged on the text it leaves: refused whole, with the same beep, when
// Milebook.dbf cannot hold that text or `typeable` says the keys could not have typed it.
// The date order and separator of the regional settings (QLocale's short format), for every date box.
DateStyle RegionalDateStyle();
// A date box: it takes digits and separators (DateKeyAccepts) up to a whole typed date, and shows the
// regional form (DD.MM.YYYY) while it is empty. `onKey` runs for every key typed.
void MakeDateBox(QLineEdit* box, Seam& seam, std::function<void()> onKey = {});

void InstallKeyHook(QLineEdit* box, Seam& seam,
                    std::function<bool(const QString& boxText, QChar key)> accepts,
                    std::function<bool(const QString& text)> typeable = nullptr);

} // namespace Look
