#include "ui/look.h"

#include "store/cp1252.h"
#include "store/seam.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace Look {

namespace {

QPointer<QWidget>& MainWindowStorage() {
    static QPointer<QWidget> window;
    return window;
}

QFont ArialFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

class KeyHook : public QObject {
public:
    KeyHook(QLineEdit* box, Seam& seam, std::function<bool(const QString&, QChar)> accepts)
        : QObject(box), box_(box), seam_(seam), accepts_(std::move(accepts)), lastGood_(box->text()) {
        box->installEventFilter(this);
        // Pasted or dropped text: refused whole when Milebook.dbf could not hold it.
        QObject::connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (FitsStore(text)) {
                lastGood_ = text;
            } else {
                seam_.Beep(BeepKind::Default);
                box_->setText(lastGood_);
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.isEmpty()) {
            return false;
        }
        const QChar ch = text.at(0);
        // Control keys other than backspace and tab (copy, paste, select all) are not typed characters.
        if (ch.unicode() < 0x20 && ch.unicode() != 8 && ch.unicode() != 9) {
            return false;
        }
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return false;
        }
        if (!FitsStore(text) || (accepts_ && !accepts_(box_->text(), ch))) {
            seam_.Beep(BeepKind::Default);
            return true;
        }
        return false;
    }

private:
    QLineEdit* box_;
    Seam& seam_;
    std::function<bool(const QString&, QChar)> accepts_;
    QString lastGood_;
};

} // namespace

void SetMainWindow(QWidget* window) {
    MainWindowStorage() = window;
}

QWidget* MainWindow() {
    return MainWindowStorage().data();
}

void CenterOver(QWidget& window) {
    QWidget* main = MainWindow();
    QRect area;
    if (main != nullptr && main != &window && main->isVisible()) {
        area = QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
    } else if (QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

void SetupWindow(QWidget& window, const QString& caption, int width, int height, bool closeBox) {
    window.setWindowTitle(caption);
    window.setFixedSize(width, height);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox) {
        flags |= Qt::WindowCloseButtonHint;
    }
    window.setWindowFlags(flags);
    window.setAutoFillBackground(true);
    SetPanelColour(&window, Background);
    window.setFont(ArialFont(12, false));
}

QFrame* GroupPanel(QWidget* parent, const QRect& geometry, const char* objectName) {
    auto* panel = new QFrame(parent);
    if (objectName != nullptr) {
        panel->setObjectName(QString::fromLatin1(objectName));
    }
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
    SetPanelColour(panel, Background);
    return panel;
}

QLabel* Label(QWidget* parent, const QString& text, const QRect& geometry, const char* objectName) {
    auto* label = new QLabel(text, parent);
    if (objectName != nullptr) {
        label->setObjectName(QString::fromLatin1(objectName));
    }
    label->setGeometry(geometry);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setFont(ArialFont(12, false));
    return label;
}

QLabel* ValuePanel(QWidget* parent, const char* objectName, const QRect& geometry, const QString& hint,
                   int pixelSize) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(QString::fromLatin1(objectName));
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    SetPanelColour(panel, PanelColour);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(palette);
    panel->setFont(ArialFont(pixelSize, true));
    panel->setToolTip(hint);
    return panel;
}

QPushButton* Button(QWidget* parent, const char* objectName, const QString& caption, const QRect& geometry,
                    const QString& hint, QStyle::StandardPixmap picture, const QColor& face) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGeometry(geometry);
    button->setIcon(QApplication::style()->standardIcon(picture));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setToolTip(hint);
    button->setFont(ArialFont(12, true));
    SetFaceColour(button, face);
    return button;
}

QLineEdit* Edit(QWidget* parent, const char* objectName, const QRect& geometry, int maxLength,
                const QString& hint) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setGeometry(geometry);
    box->setMaxLength(maxLength);
    box->setToolTip(hint);
    box->setFont(ArialFont(12, true));
    return box;
}

QCheckBox* Check(QWidget* parent, const char* objectName, const QString& caption, const QRect& geometry,
                 const QString& hint) {
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QString::fromLatin1(objectName));
    check->setGeometry(geometry);
    check->setCursor(Qt::PointingHandCursor);
    check->setFocusPolicy(Qt::NoFocus);
    check->setToolTip(hint);
    QPalette palette = check->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    check->setPalette(palette);
    check->setFont(ArialFont(12, false));
    return check;
}

QLabel* Logo(QWidget* parent, const QRect& geometry, const QString& text) {
    auto* logo = new QLabel(text, parent);
    logo->setGeometry(geometry);
    logo->setAlignment(Qt::AlignCenter);
    logo->setAutoFillBackground(true);
    logo->setStyleSheet(QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                       "stop:0 #20304a, stop:0.5 #5d86b0, stop:1 #20304a); color: white; "
                                       "font: bold italic 18px 'Arial'; border: 1px solid #1c2a3c; }"));
    return logo;
}

void SetPanelColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetFaceColour(QPushButton* button, const QColor& colour) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(palette);
}

QString FromStore(const std::string& bytes) {
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}

std::string ToStore(const QString& text) {
    std::string out;
    Utf8ToCp1252(text.toStdString(), out);
    return out;
}

bool FitsStore(const QString& text) {
    std::string out;
    return Utf8ToCp1252(text.toStdString(), out);
}

void InstallKeyHook(QLineEdit* box, Seam& seam, std::function<bool(const QString&, QChar)> accepts) {
    new KeyHook(box, seam, std::move(accepts));
}

} // namespace Look
