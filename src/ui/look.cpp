#include "ui/look.h"

#include "store/cp1252.h"
#include "store/oddprocs.h"
#include "store/seam.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace Look {

namespace {

QPointer<QWidget>& MainWindowStorage() {
    static QPointer<QWidget> window;
    return window;
}

// The button pictures, drawn here rather than read from image files: reading any image makes Qt load
// every image-format plugin, which costs more at start-up than drawing all the pictures.
QIcon DrawnPicture(QStyle::StandardPixmap picture) {
    constexpr int size = 32;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink(40, 64, 96);
    QColor fill(255, 255, 255);
    auto pen = [&p](const QColor& colour, qreal width) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    switch (picture) {
    case QStyle::SP_DialogCloseButton:
    case QStyle::SP_DialogNoButton:
    case QStyle::SP_DialogCancelButton:
        pen(QColor(176, 32, 32), 5);
        p.drawLine(8, 8, 24, 24);
        p.drawLine(24, 8, 8, 24);
        break;
    case QStyle::SP_DialogApplyButton:
    case QStyle::SP_DialogOkButton:
    case QStyle::SP_DialogYesButton:
        pen(QColor(32, 128, 48), 5);
        p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 8)}));
        break;
    case QStyle::SP_DialogHelpButton: {
        p.setBrush(QColor(48, 96, 176));
        p.setPen(Qt::NoPen);
        p.drawEllipse(3, 3, 26, 26);
        pen(Qt::white, 3.5);
        p.setBrush(Qt::NoBrush);
        QPainterPath hook;
        hook.moveTo(11.5, 12.5);
        hook.cubicTo(11.5, 6.5, 21, 6.5, 21, 12);
        hook.cubicTo(21, 16, 16, 16, 16, 20);
        p.drawPath(hook);
        p.drawPoint(QPointF(16, 25));
        break;
    }
    case QStyle::SP_ArrowLeft:
    case QStyle::SP_ArrowRight:
    case QStyle::SP_ArrowBack:
    case QStyle::SP_ArrowForward: {
        const bool left = picture == QStyle::SP_ArrowLeft || picture == QStyle::SP_ArrowBack;
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(left ? QPolygonF({QPointF(6, 16), QPointF(24, 5), QPointF(24, 27)})
                           : QPolygonF({QPointF(26, 16), QPointF(8, 5), QPointF(8, 27)}));
        break;
    }
    case QStyle::SP_DialogSaveButton:
    case QStyle::SP_DriveHDIcon:
        pen(ink, 2);
        p.setBrush(QColor(96, 128, 176));
        p.drawRoundedRect(QRectF(5, 5, 22, 22), 2, 2);
        p.setBrush(fill);
        p.drawRect(QRectF(10, 6, 12, 8));
        p.drawRect(QRectF(9, 19, 14, 7));
        break;
    case QStyle::SP_BrowserReload:
    case QStyle::SP_DialogResetButton:
        pen(ink, 3.5);
        p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(27, 4), QPointF(27, 14), QPointF(18, 10)}));
        break;
    case QStyle::SP_ComputerIcon:
        pen(ink, 2);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(4, 5, 24, 17), 2, 2);
        p.drawLine(16, 22, 16, 26);
        p.drawLine(10, 27, 22, 27);
        pen(ink, 2.5);
        p.drawLine(9, 11, 20, 11);
        p.drawLine(9, 16, 16, 16);
        break;
    case QStyle::SP_FileDialogContentsView:
    case QStyle::SP_FileDialogDetailedView:
    case QStyle::SP_FileDialogListView:
        pen(ink, 2);
        p.setBrush(fill);
        p.drawRect(QRectF(6, 4, 20, 24));
        pen(QColor(48, 96, 176), 2.5);
        for (int y = 10; y <= 22; y += 6) {
            p.drawLine(10, y, picture == QStyle::SP_FileDialogListView ? 18 : 22, y);
        }
        break;
    case QStyle::SP_FileDialogInfoView: // a chart: bars with a trend line
        pen(ink, 2);
        p.drawLine(4, 28, 28, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(96, 128, 176));
        p.drawRect(QRectF(6, 18, 5, 10));
        p.drawRect(QRectF(13.5, 12, 5, 16));
        p.drawRect(QRectF(21, 15, 5, 13));
        pen(QColor(208, 96, 32), 2.5);
        p.drawPolyline(QPolygonF({QPointF(5, 13), QPointF(13, 7), QPointF(19, 10), QPointF(27, 4)}));
        break;
    default: // a new sheet: files, folders, anything else
        pen(ink, 2);
        p.setBrush(fill);
        p.drawPolygon(
            QPolygonF({QPointF(7, 4), QPointF(19, 4), QPointF(25, 10), QPointF(25, 28), QPointF(7, 28)}));
        pen(QColor(32, 128, 48), 3.5);
        p.drawLine(16, 12, 16, 24);
        p.drawLine(10, 18, 22, 18);
        break;
    }
    p.end();
    return QIcon(pixmap);
}

// The style's own focus mark is a faint line in the highlight colour, lost on the light button faces:
// a focused button gets a clear dark frame inside its edge.
class FocusFrameStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButton && (option->state & State_HasFocus)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(QPen(FocusFrame, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option->rect).adjusted(3, 3, -3, -3));
            painter->restore();
        }
    }
};

QStyle* ButtonStyle() {
    // One for all buttons; qApp deletes it, and a widget whose style is gone falls back to qApp's.
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new FocusFrameStyle;
        style->setParent(qApp);
    }
    return style.data();
}

// Linux has no Arial; Liberation Sans has its metrics, so the windows' sizes hold. Without this the
// general fallback may pick a wider face that cuts or joins texts.
void SubstituteArial() {
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)done;
}

// A date copied from a page or a cell often comes with blanks around it, which would reach the box's
// length before the date's end and be refused.
class DatePasteHook : public QObject {
public:
    explicit DatePasteHook(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            return false;
        }
        const QString pasted = QGuiApplication::clipboard()->text();
        const QString trimmed = pasted.trimmed();
        if (trimmed == pasted || !DateTextTypeable(trimmed.toStdString())) {
            return false; // pasted as it is, and judged by the text it leaves
        }
        box_->insert(trimmed);
        return true;
    }

private:
    QLineEdit* box_;
};

class KeyHook : public QObject {
public:
    KeyHook(QLineEdit* box, Seam& seam, std::function<bool(const QString&, QChar)> accepts,
            std::function<bool(const QString&)> typeable)
        : QObject(box), box_(box), seam_(seam), accepts_(std::move(accepts)), typeable_(std::move(typeable)),
          lastGood_(box->text()) {
        box->installEventFilter(this);
        // A change the user made other than by a key the filter has seen: judge the text it leaves.
        QObject::connect(box, &QLineEdit::textEdited, this, [this] { judge_ = !typing_; });
        QObject::connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
            const bool judge = judge_;
            judge_ = false;
            if (FitsStore(text) && !(judge && typeable_ && !typeable_(text))) {
                lastGood_ = text;
                return;
            }
            seam_.Beep(BeepKind::Default);
            const int caret = std::min<int>(box_->cursorPosition(), static_cast<int>(lastGood_.size()));
            box_->setText(lastGood_);
            box_->setCursorPosition(caret);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            return false; // judged by the text it leaves
        }
        switch (Judge(key)) {
        case KeyOutcome::Swallow:
            return true;
        case KeyOutcome::Refuse:
            seam_.Beep(BeepKind::Default);
            return true;
        case KeyOutcome::Pass:
            break;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            return false; // a passed Enter goes on to the window too, which presses its default button
        }
        // Everything else a key does (typing, backspace, delete, cut, undo) stands as the filter let it.
        typing_ = true;
        const bool handled = static_cast<QObject*>(box_)->event(event);
        typing_ = false;
        return handled;
    }

private:
    enum class KeyOutcome { Pass, Swallow, Refuse };

    // The box's text as a typed character would leave it: at the caret, in place of the selected text.
    QString TextAfterKey(QChar ch) const {
        QString after = box_->text();
        if (box_->hasSelectedText()) {
            after.replace(box_->selectionStart(), box_->selectedText().size(), ch);
        } else {
            after.insert(box_->cursorPosition(), ch);
        }
        return after;
    }

    KeyOutcome Judge(QKeyEvent* key) const {
        const QString text = key->text();
        if (text.isEmpty()) {
            return KeyOutcome::Pass;
        }
        const QChar ch = text.at(0);
        // Control keys other than backspace, tab and Enter (copy, cut, select all) are not typed
        // characters. Enter is one: a box that filters its keys refuses it.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (ch.unicode() < 0x20 && ch.unicode() != 8 && ch.unicode() != 9 && !(enter && accepts_)) {
            return KeyOutcome::Pass;
        }
        if (key->modifiers() & Qt::ControlModifier) {
            return KeyOutcome::Pass;
        }
        // An Alt combination that reached the box pressed no button: it is no typed character either.
        if (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
            return KeyOutcome::Swallow;
        }
        const bool refused = !FitsStore(text) || (accepts_ && !accepts_(TextAfterKey(ch), ch));
        return refused ? KeyOutcome::Refuse : KeyOutcome::Pass;
    }

    QLineEdit* box_;
    Seam& seam_;
    std::function<bool(const QString&, QChar)> accepts_;
    std::function<bool(const QString&)> typeable_;
    QString lastGood_;
    bool typing_ = false; // a key press the filter has passed is being handled
    bool judge_ = false;  // the coming text change was made by the user, not by a passed key
};

// A double-click on a number or a date selects all of it: the box's own rule stops at the separators,
// and typing over a part gives a plausible, wrong figure. A text with blanks keeps word selection.
class WholeOnDoubleClick : public QObject {
public:
    explicit WholeOnDoubleClick(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::MouseButtonDblClick ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
            return false;
        }
        const QString text = box_->text();
        if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); })) {
            box_->selectAll();
            return true;
        }
        return false;
    }

private:
    QLineEdit* box_;
};

constexpr const char* CaptionProperty = "milebookCaption";

// "Miles / Gallon" read as "Miles per Gallon".
QString SpokenCaption(const QLabel* caption) {
    QString text = caption->text().simplified();
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral(" / "), QStringLiteral(" per "));
    return text;
}

// A value panel read with its caption: "Miles per Gallon: 34.10", as it stands when asked.
class CaptionedPanel : public QAccessibleWidget {
public:
    explicit CaptionedPanel(QLabel* panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        const auto* panel = static_cast<const QLabel*>(widget());
        const auto* caption = qobject_cast<const QLabel*>(panel->property(CaptionProperty).value<QObject*>());
        if (kind == QAccessible::Name && caption != nullptr) {
            return SpokenCaption(caption) + QStringLiteral(": ") + panel->text();
        }
        if (kind == QAccessible::Value || kind == QAccessible::Name) {
            return panel->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* CaptionedPanelFactory(const QString&, QObject* object) {
    auto* panel = qobject_cast<QLabel*>(object);
    if (panel != nullptr && panel->property(CaptionProperty).isValid()) {
        return new CaptionedPanel(panel);
    }
    return nullptr;
}

// Widgets in reading order: by rows (a widget whose top lies above the middle of the row's first widget
// reads beside it), each row from left to right.
void SortInReadingOrder(std::vector<QWidget*>& widgets) {
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    for (size_t first = 0; first < widgets.size();) {
        const QRect lead = widgets[first]->geometry();
        size_t end = first + 1;
        while (end < widgets.size() && widgets[end]->y() < lead.center().y()) {
            ++end;
        }
        std::stable_sort(widgets.begin() + static_cast<std::ptrdiff_t>(first),
                         widgets.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        first = end;
    }
}

// A bare frame drawn round some of its siblings (a bevel) groups them: they are read together.
bool IsBevel(const QWidget* w) {
    return qobject_cast<const QFrame*>(w) != nullptr && w->metaObject() == &QFrame::staticMetaObject &&
           w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
}

void CollectInReadingOrder(QWidget* container, std::vector<QWidget*>& order);

void CollectWidget(QWidget* w, std::vector<QWidget*>& order) {
    const bool stop = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    if (auto* area = qobject_cast<QScrollArea*>(w); area != nullptr && area->widget() != nullptr) {
        CollectInReadingOrder(area->widget(), order);
    } else if (stop && w->focusProxy() == nullptr) {
        order.push_back(w);
    } else {
        CollectInReadingOrder(w, order);
    }
}

// The controls of `container` that Tab stops at, in reading order, into `order`.
void CollectInReadingOrder(QWidget* container, std::vector<QWidget*>& order) {
    std::vector<QWidget*> children;
    std::vector<QWidget*> bevels;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w != nullptr && !w->isWindow()) {
            (IsBevel(w) ? bevels : children).push_back(w);
        }
    }
    // Each widget goes with the smallest bevel round it, if any; a bevel stands in its members' place.
    std::vector<QWidget*> top;
    std::vector<std::vector<QWidget*>> members(bevels.size());
    for (QWidget* w : children) {
        int within = -1;
        for (size_t b = 0; b < bevels.size(); ++b) {
            if (bevels[b]->geometry().contains(w->geometry()) &&
                (within < 0 ||
                 bevels[static_cast<size_t>(within)]->geometry().contains(bevels[b]->geometry()))) {
                within = static_cast<int>(b);
            }
        }
        if (within < 0) {
            top.push_back(w);
        } else {
            members[static_cast<size_t>(within)].push_back(w);
        }
    }
    for (size_t b = 0; b < bevels.size(); ++b) {
        if (!members[b].empty()) {
            top.push_back(bevels[b]);
        }
    }
    SortInReadingOrder(top);
    for (QWidget* w : top) {
        const auto bevel = std::find(bevels.begin(), bevels.end(), w);
        if (bevel == bevels.end()) {
            CollectWidget(w, order);
            continue;
        }
        std::vector<QWidget*>& inside = members[static_cast<size_t>(bevel - bevels.begin())];
        SortInReadingOrder(inside);
        for (QWidget* m : inside) {
            CollectWidget(m, order);
        }
    }
}

class LimitHook : public QObject {
public:
    LimitHook(QLineEdit* box, Seam& seam) : QObject(box), box_(box), seam_(seam) {
        box->installEventFilter(this);
        box->setAccessibleDescription(LimitText(box->maxLength()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        qsizetype adding = 0;
        if (key->matches(QKeySequence::Paste)) {
            adding = QGuiApplication::clipboard()->text().size();
        } else if (!key->text().isEmpty() && key->text().at(0).unicode() >= 0x20 &&
                   !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            adding = 1;
        }
        const qsizetype after = box_->text().size() - box_->selectedText().size() + adding;
        if (adding == 0 || after <= box_->maxLength()) {
            return false;
        }
        seam_.Beep(BeepKind::Default);
        QToolTip::showText(box_->mapToGlobal(QPoint(0, box_->height())), LimitText(box_->maxLength()), box_);
        return true;
    }

private:
    QLineEdit* box_;
    Seam& seam_;
};

} // namespace

QIcon Picture(QStyle::StandardPixmap picture) {
    // Many buttons share a picture: each is drawn once.
    static QHash<int, QIcon> drawn;
    auto it = drawn.find(picture);
    if (it == drawn.end()) {
        it = drawn.insert(picture, DrawnPicture(picture));
    }
    return *it;
}

QIcon ProgramIcon() {
    // The same drawing as data/milebook.svg, the icon of the desktop menu: a fuel pump.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor light(205, 221, 255);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 95, 128));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    p.setPen(QPen(QColor(28, 42, 60), 2));
    p.setBrush(light);
    p.drawRoundedRect(QRectF(14, 14, 24, 38), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 95, 128));
    p.drawRoundedRect(QRectF(18, 18, 16, 10), 1, 1);
    p.setBrush(light);
    p.drawRoundedRect(QRectF(10, 50, 32, 5), 2, 2);
    QPainterPath hose;
    hose.moveTo(38, 22);
    hose.lineTo(44, 22);
    hose.quadTo(48, 22, 48, 26);
    hose.lineTo(48, 44);
    hose.quadTo(51, 47, 54, 44);
    hose.lineTo(54, 24);
    hose.lineTo(49, 18);
    p.setPen(QPen(light, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hose);
    p.end();
    return QIcon(pixmap);
}

void SetMainWindow(QWidget* window) {
    MainWindowStorage() = window;
}

QWidget* MainWindow() {
    return MainWindowStorage().data();
}

QRect CentredGeometry(const QRect& over, const QSize& size, const QMargins& frame, bool overClientArea) {
    if (overClientArea) {
        // Client area over client area: the frames (the title bar above all) lie outside both, so a
        // window of the main window's size covers it exactly.
        return QRect(over.topLeft() +
                         QPoint((over.width() - size.width()) / 2, (over.height() - size.height()) / 2),
                     size);
    }
    const QSize outer = size.grownBy(frame);
    const QPoint outerTopLeft =
        over.topLeft() + QPoint((over.width() - outer.width()) / 2, (over.height() - outer.height()) / 2);
    return QRect(outerTopLeft + QPoint(frame.left(), frame.top()), size);
}

void CenterOver(QWidget& window) {
    QWidget* main = MainWindow();
    if (main != nullptr && main != &window && main->isVisible()) {
        const QRect client(main->mapToGlobal(QPoint(0, 0)), main->size());
        // setGeometry places the client area, so the frame, which a window only has after its first
        // showing, never moves it: every showing puts it in the same place.
        window.setGeometry(CentredGeometry(client, window.size(), QMargins(), true));
        return;
    }
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // On the screen the whole window, frame included, is centred; the frame is taken to be the one a
    // shown window has, or none before the first showing.
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    window.setGeometry(CentredGeometry(screen->availableGeometry(), window.size(), frame, false));
}

QPalette PlainPalette() {
    // Built from a button colour, the palette sets every role of every group: light, whatever the
    // desktop's palette says.
    QPalette palette(QColor(239, 239, 239), QColor(239, 239, 239));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(112, 112, 112));
    palette.setColor(QPalette::Highlight, QColor(48, 96, 176));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0, 64, 192));
    palette.setColor(QPalette::LinkVisited, QColor(96, 32, 160));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(112, 112, 112));
    return palette;
}

QPalette WindowPalette() {
    QPalette palette = PlainPalette();
    palette.setColor(QPalette::Window, Background);
    return palette;
}

void TabInReadingOrder(QWidget& window) {
    std::vector<QWidget*> order;
    CollectInReadingOrder(&window, order);
    for (size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void CaptionedBy(QWidget* control, QLabel* caption) {
    static const bool installed = [] {
        QAccessible::installFactory(CaptionedPanelFactory);
        return true;
    }();
    (void)installed;
    if (qobject_cast<QLabel*>(control) != nullptr) {
        control->setProperty(CaptionProperty, QVariant::fromValue<QObject*>(caption));
        return;
    }
    if (caption->parentWidget() == control->parentWidget()) {
        // Qt names a control by its buddy's text as the label now reads; on Linux a list is named by
        // its item and the buddy is told as the label that labels it.
        caption->setBuddy(control);
    } else {
        control->setAccessibleName(SpokenCaption(caption));
    }
    if (qobject_cast<QComboBox*>(control) != nullptr) {
        control->setAccessibleDescription(SpokenCaption(caption));
    }
}

void SetupWindow(QWidget& window, const QString& caption, int width, int height, bool closeBox) {
    SubstituteArial();
    window.setPalette(WindowPalette());
    window.setWindowTitle(caption);
    window.setFixedSize(width, height);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox) {
        flags |= Qt::WindowCloseButtonHint;
    }
    window.setWindowFlags(flags);
    window.setAutoFillBackground(true);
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
    // The panel's own background only: lists and boxes inside keep their white base.
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Background);
    panel->setPalette(palette);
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
    // Captions hold the driver's currency, which may look like markup ("<b>"): shown as typed.
    label->setTextFormat(Qt::PlainText);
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
    panel->setTextFormat(Qt::PlainText); // figures and stored text, never markup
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
    button->setIcon(Picture(picture));
    button->setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click leaves the focus where the user was typing.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true);
    button->setToolTip(hint);
    button->setFont(ArialFont(12, true));
    button->setStyle(ButtonStyle());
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
    // White boxes with black text, whatever colour the panel around them has.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    box->setPalette(palette);
    new WholeOnDoubleClick(box);
    return box;
}

QFont ArialFont(int pixelSize, bool bold) {
    SubstituteArial();
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QComboBox* Pick(QWidget* parent, const char* objectName, const QStringList& items, const QRect& geometry,
                const QString& hint) {
    auto* pick = new QComboBox(parent);
    pick->setObjectName(QString::fromLatin1(objectName));
    pick->addItems(items);
    pick->setGeometry(geometry);
    pick->setToolTip(hint);
    pick->setCursor(Qt::PointingHandCursor);
    pick->setFocusPolicy(Qt::StrongFocus);
    pick->setFont(ArialFont(12, false));
    // The list is drawn on the base colour: white under black text, also inside a slate panel.
    QPalette palette = pick->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    pick->setPalette(palette);
    return pick;
}

QCheckBox* Check(QWidget* parent, const char* objectName, const QString& caption, const QRect& geometry,
                 const QString& hint) {
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QString::fromLatin1(objectName));
    check->setGeometry(geometry);
    check->setCursor(Qt::PointingHandCursor);
    check->setFocusPolicy(Qt::TabFocus);
    check->setToolTip(hint);
    // A white caption, and a white square also where the panel around it is dark.
    QPalette palette = check->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    check->setPalette(palette);
    check->setFont(ArialFont(12, false));
    return check;
}

QLabel* Logo(QWidget* parent, const QRect& geometry, const QString& text) {
    auto* logo = new QLabel(text, parent);
    logo->setGeometry(geometry);
    logo->setAlignment(Qt::AlignCenter);
    logo->setFrameStyle(QFrame::Box | QFrame::Plain);
    logo->setLineWidth(1);
    // A palette gradient rather than a style sheet: style sheets are slow to set up at start.
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor(0x20, 0x30, 0x4a));
    gradient.setColorAt(0.5, QColor(0x5d, 0x86, 0xb0));
    gradient.setColorAt(1, QColor(0x20, 0x30, 0x4a));
    QPalette palette = logo->palette();
    palette.setBrush(QPalette::Window, gradient);
    palette.setColor(QPalette::WindowText, Qt::white);
    logo->setPalette(palette);
    logo->setAutoFillBackground(true);
    QFont font = ArialFont(18, true);
    font.setItalic(true);
    logo->setFont(font);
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

std::string ReportMonth(int month) {
    return ReportMonthName(month, QLocale().monthName(month, QLocale::ShortFormat).toStdString());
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

DateStyle RegionalDateStyle() {
    // Only the order and the separator are taken: a date box always shows a four-digit year.
    return DateStyleOf(QLocale().dateFormat(QLocale::ShortFormat).toStdString());
}

void MakeDateBox(QLineEdit* box, Seam& seam, std::function<void()> onKey) {
    // One character more than a date can take: a longer text pasted reaches the check whole enough to be
    // refused, not cut to a shorter date.
    box->setMaxLength(TypedDateMaxLength + 1);
    box->setPlaceholderText(QString::fromStdString(DateFormHint(RegionalDateStyle())));
    InstallKeyHook(
        box, seam,
        [onKey = std::move(onKey)](const QString& after, QChar key) {
            if (onKey) {
                onKey();
            }
            const bool editing = key.unicode() == 8 || key.unicode() == 9 || key.unicode() == 127;
            return key.unicode() < 0x80 && DateKeyAccepts(static_cast<char>(key.unicode())) &&
                   (editing || after.size() <= TypedDateMaxLength);
        },
        [](const QString& text) { return DateTextTypeable(text.toStdString()); });
    // Ahead of the hook: a date pasted with blanks or a line end around it goes in without them.
    new DatePasteHook(box);
}

QString LimitText(int maxLength) {
    return QStringLiteral("At most %1 characters: the log keeps no more.").arg(maxLength);
}

void LimitSaid(QLineEdit* box, Seam& seam) {
    new LimitHook(box, seam);
}

void InstallKeyHook(QLineEdit* box, Seam& seam, std::function<bool(const QString&, QChar)> accepts,
                    std::function<bool(const QString&)> typeable) {
    new KeyHook(box, seam, std::move(accepts), std::move(typeable));
}

} // namespace Look
