/*
 * Shows one log entry in a frameless tool window and steers it by mouse, keys and a pop-up menu.
 * The event filter sees the input before the text box does and passes it to openMenu, MoveByMouse,
 * copySelection or unload. Choosing Fmove only raises MoveMode; the mouse moves that follow shift
 * the window until a button is released. Settings are read and stored through the functions in
 * settings_, each tested before use, so a side may leave one empty.
 */
#include "common/logpreview.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "common/datacore.h"
#include "common/sidefile.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "platform/ui/twips.h"

namespace common {

QString logPreviewText(const QString& date, const QString& writer, const QString& log) {
    return QStringLiteral("【 ") + date + QStringLiteral(" 】　　【 ") + writer + QStringLiteral(" 】\r\n") +
           QStringLiteral("【 ロ グ 】\r\n") + log;
}

LogPreview::LogPreview(LogPreviewSettings settings) : settings_(std::move(settings)) {
    new FileBond(this, [file = settings_.file] { return file; });
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    rogu = new QPlainTextEdit(this);
    rogu->setObjectName(QStringLiteral("rogu"));
    rogu->setReadOnly(true);
    rogu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Neither the box nor its viewport shows a standard menu; a right button press opens RightMenu
    // through the event filter.
    rogu->setContextMenuPolicy(Qt::NoContextMenu);
    rogu->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    // Moves have to arrive with no button held, because a move starts from a menu choice and not
    // from a drag.
    rogu->viewport()->setMouseTracking(true);
    // Key presses reach the box and mouse events its viewport, so both need the filter.
    rogu->installEventFilter(this);
    rogu->viewport()->installEventFilter(this);

    RightMenu = new QMenu(this);
    RightMenu->setObjectName(QStringLiteral("RightMenu"));
    Rcopy = RightMenu->addAction(QStringLiteral("コピー"));
    temae = RightMenu->addAction(QStringLiteral("常に手前"));
    ichi = RightMenu->addAction(QStringLiteral("位置サイズ保存"));
    Fmove = RightMenu->addAction(QStringLiteral("移動"));
    connect(Rcopy, &QAction::triggered, this, [this] { Rcopy_Click(); });
    connect(temae, &QAction::triggered, this, [this] { temae_Click(); });
    connect(ichi, &QAction::triggered, this, [this] { ichi_Click(); });
    connect(Fmove, &QAction::triggered, this, [this] { Fmove_Click(); });
}

void LogPreview::setText(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    rogu->setPlainText(t);
}

bool LogPreview::staysOnTop() const { return windowFlags() & Qt::WindowStaysOnTopHint; }

void LogPreview::Form_Load() {
    if (settings_.geometryTwips) {
        const QRect g = settings_.geometryTwips();
        move(ui::pointFromTwips(g.left(), g.top()));
        // At least one pixel each way, so an empty stored size still gives a window.
        resize(ui::sizeFromTwips(g.width(), g.height()).expandedTo(QSize(1, 1)));
        // A stored place of 0, 0 counts as none. The size is set before this, because
        // placeBesideList keeps the width.
        if (g.left() == 0 && g.top() == 0) placeBesideList();
    }
    applyOnTop();
}

void LogPreview::placeBesideList() {
    // No place stored: over the right end of the log list's rows, clear of the log band's
    // title and the list's column headers, and whole on the screen.
    QWidget* list = settings_.beside ? settings_.beside() : nullptr;
    if (!list || !list->isVisible()) return;
    const ui::OverList at = ui::placeOverList(this, list);
    if (at.height != height()) resize(width(), at.height);
    moveFrame(at.frameTopLeft);
}

void LogPreview::applyOnTop() {
    const bool top = settings_.onTop && settings_.onTop();
    if (top == staysOnTop()) return;
    // Changing the flags hides a shown window; it keeps its place and size.
    const bool shown = isVisible();
    const QRect g = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, top);
    setGeometry(g);
    if (shown) show();
}

void LogPreview::Form_Resize() {
    // Leaves a strip 120 twips wide free at the right; in a narrower window the text's width is 0,
    // not negative.
    rogu->setGeometry(0, 0, std::max(0, width() - ui::twipsToPx(120)), height());
}

void LogPreview::copySelection() {
    ui::setClipboardText(rogu->textCursor().selection().toPlainText());
}

void LogPreview::Rcopy_Click() { copySelection(); }

void LogPreview::temae_Click() {
    if (settings_.toggleOnTop) settings_.toggleOnTop();
    // Reads the setting again instead of assuming it flipped, so a toggle that changed nothing
    // leaves the window as it was.
    applyOnTop();
}

void LogPreview::ichi_Click() {
    if (message(QStringLiteral("現在の表示位置・サイズを保存しますか？"), ui::YesNo + ui::Question) == ui::No) return;
    if (settings_.savePosition)
        settings_.savePosition(ui::pxToTwips(x()), ui::pxToTwips(y()), ui::pxToTwips(width()),
                               ui::pxToTwips(height()));
}

void LogPreview::Fmove_Click() { MoveMode = true; }

void LogPreview::SaveMousePos(double x, double y) {
    StartX = x;
    StartY = y;
}

void LogPreview::MoveByMouse(double x, double y) {
    if (!MoveMode) return;
    // The pointer is measured within the text, which moves along with the window. With StartX 300
    // and the pointer at 450, the window goes 150 twips right and the pointer is then at 300
    // again, so the start point needs no update.
    move(ui::pointFromTwips(ui::pxToTwips(this->x()) + (x - StartX), ui::pxToTwips(this->y()) + (y - StartY)));
}

void LogPreview::openMenu(bool fromMouse, double x, double y) {
    // The text is frozen while the menu is open.
    rogu->setEnabled(false);
    rogu->setUpdatesEnabled(false);
    QApplication::processEvents();
    temae->setText(settings_.onTop && settings_.onTop() ? QStringLiteral("常に手前解除")
                                                        : QStringLiteral("常に手前表示"));
    QPointer<LogPreview> self(this);
    ui::popupMenu(*RightMenu);
    if (!self) return;  // a choice may have closed the window
    rogu->setEnabled(true);
    rogu->setUpdatesEnabled(true);
    if (fromMouse) SaveMousePos(x, y);
}

bool LogPreview::eventFilter(QObject* watched, QEvent* e) {
    if (watched == rogu->viewport()) {
        auto pos = [this](QEvent* ev) {
            // The event's point is relative to the viewport; it is mapped to the text box, the
            // frame that StartX and StartY use.
            const QPoint p = rogu->viewport()->mapTo(rogu, static_cast<QMouseEvent*>(ev)->position().toPoint());
            return QPointF(ui::pxToTwips(p.x()), ui::pxToTwips(p.y()));
        };
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
                const QPointF p = pos(e);
                openMenu(true, p.x(), p.y());
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (MoveMode) {
                const QPointF p = pos(e);
                MoveByMouse(p.x(), p.y());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // The release of any button ends the move, and the event still goes on to the text
            // box.
            MoveMode = false;
            break;
        case QEvent::MouseButtonDblClick:
            unload();
            return true;
        default:
            break;
        }
    } else if (watched == rogu && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods =
            k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        // Ctrl going down alone copies at once, so with Ctrl+C the copy is made before the C
        // arrives, which is swallowed below.
        if (k->key() == Qt::Key_Control && mods == Qt::ControlModifier) copySelection();
        else if (k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && mods == Qt::ShiftModifier))
            openMenu(false);
        return true;  // the text is read-only: no key reaches it
    }
    return ui::Form::eventFilter(watched, e);
}

}  // namespace common
