#include "platform/ui/controls.h"

#include <QAction>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/ui/clock.h"
#include "platform/ui/itemviews.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"
#include "platform/ui/twips.h"

static void registerPictures() { Q_INIT_RESOURCE(pictures); }

namespace ui {

void initPictures() {
    static bool done = false;
    if (done) return;
    done = true;
    registerPictures();
}

QColor qbColor(int n) {
    static const QRgb palette[16] = {
        qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),     qRgb(0, 128, 128),
        qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0),   qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 255),     qRgb(0, 255, 0),     qRgb(0, 255, 255),
        qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0),   qRgb(255, 255, 255),
    };
    if (n < 0 || n > 15) return QColor(palette[0]);
    return QColor(palette[n]);
}

bool isMenuKey(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return (key == Qt::Key_Menu && mods == Qt::NoModifier) || (key == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

namespace detail {

void paintFocusRing(QAbstractItemView* view) {
    if (!view->hasFocus()) return;
    QPainter p(view->viewport());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(view->palette().color(QPalette::Active, QPalette::Highlight), 2));
    p.drawRect(QRectF(view->viewport()->rect()).adjusted(1, 1, -1, -1));
}

void paintCurrentRowMark(QAbstractItemView* view, const QRect& row, bool selected) {
    if (!view->hasFocus() || row.isEmpty()) return;
    QPainter p(view->viewport());
    const QPalette& pal = view->palette();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(pal.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine));
    p.drawRect(row.adjusted(2, 0, -3, -1));
}

void repaintWholeOnScroll(QAbstractItemView* view) {
    for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, view->viewport(), [view] {
            if (view->hasFocus()) view->viewport()->update();
        });
}

bool takesMenuKey(QEvent* e) {
    if (e->type() != QEvent::ShortcutOverride) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (!isMenuKey(k->key(), k->modifiers())) return false;
    e->accept();
    return true;
}

}  // namespace detail

// ============================================================================ TreeView

int TreeNode::index() const {
    if (isNull()) return 0;
    const auto& v = view_->nodes_;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == item_) return static_cast<int>(i) + 1;
    return 0;
}
QString TreeNode::text() const { return isNull() ? QString() : item_->text(0); }
void TreeNode::setText(const QString& text) {
    if (!isNull()) item_->setText(0, text);
}
QString TreeNode::key() const {
    return isNull() ? QString() : item_->data(0, TreeView::KeyRole).toString();
}
void TreeNode::setKey(const QString& key) {
    if (isNull()) return;
    const QString old = this->key();
    if (key == old) return;
    if (!key.isEmpty() && view_->keys_.contains(key)) throw std::runtime_error("キーが重複しています。");
    if (!old.isEmpty()) view_->keys_.remove(old);
    if (!key.isEmpty()) view_->keys_.insert(key, item_);
    item_->setData(0, TreeView::KeyRole, key);
}
QString TreeNode::tag() const {
    return isNull() ? QString() : item_->data(0, TreeView::TagRole).toString();
}
void TreeNode::setTag(const QString& tag) {
    if (!isNull()) item_->setData(0, TreeView::TagRole, tag);
}
bool TreeNode::expanded() const { return !isNull() && item_->isExpanded(); }
void TreeNode::setExpanded(bool on) {
    if (!isNull()) item_->setExpanded(on);
}
bool TreeNode::selected() const { return !isNull() && view_->currentItem() == item_; }
void TreeNode::setSelected() {
    if (!isNull()) view_->setCurrentItem(item_);
}
void TreeNode::setIcon(const QIcon& icon) {
    if (!isNull()) item_->setIcon(0, icon);
}
void TreeNode::setForeColor(const QColor& c) {
    if (!isNull()) item_->setForeground(0, c);
}
void TreeNode::setBold(bool on) {
    if (isNull()) return;
    QFont f = item_->font(0);
    f.setBold(on);
    item_->setFont(0, f);
}
TreeNode TreeNode::parent() const {
    if (isNull() || !item_->parent()) return {};
    return TreeNode(view_, item_->parent());
}
int TreeNode::childCount() const { return isNull() ? 0 : item_->childCount(); }
TreeNode TreeNode::child(int i) const {
    if (isNull() || i < 1 || i > item_->childCount()) return {};
    return TreeNode(view_, item_->child(i - 1));
}

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    // A node's text is shown whole: the column is as wide as its widest node and the
    // tree scrolls sideways when the node texts are wider than the tree.
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* it, int) { Q_EMIT nodeClick(TreeNode(this, it)); });
    detail::repaintWholeOnScroll(this);
}

TreeNode TreeView::make(QTreeWidgetItem* parent, const QString& text, const QString& key) {
    if (!key.isEmpty() && keys_.contains(key)) throw std::runtime_error("キーが重複しています。");
    auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    it->setText(0, text);
    it->setData(0, KeyRole, key);
    if (!key.isEmpty()) keys_.insert(key, it);
    nodes_.push_back(it);
    return TreeNode(this, it);
}

TreeNode TreeView::add(const QString& text, const QString& key) { return make(nullptr, text, key); }

TreeNode TreeView::addChild(const TreeNode& parent, const QString& text, const QString& key) {
    if (parent.isNull() || parent.view_ != this) return {};
    return make(parent.item_, text, key);
}

TreeNode TreeView::addChild(int parentIndex, const QString& text, const QString& key) {
    return addChild(node(parentIndex), text, key);
}

TreeNode TreeView::node(int index) const {
    if (index < 1 || index > count()) return {};
    return TreeNode(const_cast<TreeView*>(this), nodes_[index - 1]);
}

TreeNode TreeView::findKey(const QString& key) const {
    auto* it = keys_.value(key, nullptr);
    return it ? TreeNode(const_cast<TreeView*>(this), it) : TreeNode();
}

void TreeView::remove(const TreeNode& n) {
    if (n.isNull() || n.view_ != this) return;
    std::vector<QTreeWidgetItem*> gone{n.item_};
    for (size_t i = 0; i < gone.size(); ++i)
        for (int c = 0; c < gone[i]->childCount(); ++c) gone.push_back(gone[i]->child(c));
    for (auto* it : gone) {
        const QString k = it->data(0, KeyRole).toString();
        if (!k.isEmpty()) keys_.remove(k);
        std::erase(nodes_, it);
    }
    delete n.item_;
}

void TreeView::clear() {
    nodes_.clear();
    keys_.clear();
    QTreeWidget::clear();
}

TreeNode TreeView::selectedNode() const {
    auto* it = currentItem();
    return it ? TreeNode(const_cast<TreeView*>(this), it) : TreeNode();
}

int TreeView::textsWidthTwips() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = 0;
    for (QTreeWidgetItem* it : nodes_) {
        int depth = rootIsDecorated() ? 1 : 0;
        for (const QTreeWidgetItem* p = it->parent(); p; p = p->parent()) ++depth;
        const int cell = itemDelegateForIndex(indexFromItem(it))->sizeHint(option, indexFromItem(it)).width();
        widest = std::max(widest, depth * indentation() + cell);
    }
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return pxToTwips(widest + 2 * frameWidth() + scrollBar + 2);
}

void TreeView::mouseReleaseEvent(QMouseEvent* e) {
    QTreeWidget::mouseReleaseEvent(e);
    const QPoint p = viewport()->mapTo(this, e->position().toPoint());
    Q_EMIT mouseUp(e->button(), e->modifiers(), pxToTwips(p.x()), pxToTwips(p.y()));
}

void TreeView::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QTreeWidgetItem* current = currentItem();
    if (isMenuKey(e->key(), e->modifiers())) {
        e->accept();
        // As the right button released on the current node, a menu opening there.
        QRect at = current ? visualItemRect(current) : QRect();
        if (at.isEmpty()) at = QRect(0, 0, viewport()->width(), 0);
        const QPoint inViewport(at.left() + std::min(16, std::max(0, at.width() / 2)), at.center().y());
        const QPoint p = viewport()->mapTo(this, inViewport);
        MenuPlace place(viewport()->mapToGlobal(QPoint(inViewport.x(), at.bottom() + 1)));
        Q_EMIT mouseUp(Qt::RightButton, Qt::NoModifier, pxToTwips(p.x()), pxToTwips(p.y()));
        return;
    }
    // Enter or Space on a node does what a click on it does. Space may come as its
    // character alone (a window that keeps other keys from its controls).
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const bool space = e->key() == Qt::Key_Space || (e->key() == Qt::Key_unknown && e->text() == QLatin1String(" "));
    if ((enter || space) && mods == Qt::NoModifier && current) {
        e->accept();
        if (!current->isSelected()) setCurrentItem(current);
        Q_EMIT nodeClick(TreeNode(this, current));
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

bool TreeView::event(QEvent* e) {
    if (detail::takesMenuKey(e)) return true;
    return QTreeWidget::event(e);
}

void TreeView::paintEvent(QPaintEvent* e) {
    QTreeWidget::paintEvent(e);
    if (QTreeWidgetItem* current = currentItem())
        detail::paintCurrentRowMark(this, visualItemRect(current), current->isSelected());
    detail::paintFocusRing(this);
}

void TreeView::focusInEvent(QFocusEvent* e) {
    QTreeWidget::focusInEvent(e);
    viewport()->update();
}

void TreeView::focusOutEvent(QFocusEvent* e) {
    QTreeWidget::focusOutEvent(e);
    viewport()->update();
}

void TreeView::contextMenuEvent(QContextMenuEvent* e) {
    // The window system's menu request from the keyboard comes with the menu key, which
    // opens the menu itself; a mouse's comes with its right button.
    e->accept();
}

// ============================================================================ Toolbar

Toolbar::Toolbar(QWidget* parent) : QToolBar(parent) {
    setMovable(false);
    setFloatable(false);
}

int Toolbar::addButton(const QIcon& icon, const QString& toolTip, const QString& caption) {
    QAction* a = addAction(icon, caption);
    a->setToolTip(toolTip.isEmpty() ? caption : toolTip);
    buttons_.push_back(a);
    const int index = count();
    connect(a, &QAction::triggered, this, [this, index] { Q_EMIT buttonClick(index); });
    return index;
}

int Toolbar::addButton(const char* pictureName, const QString& toolTip, const QString& caption) {
    return addButton(picture(QString::fromLatin1(pictureName)), toolTip, caption);
}

int Toolbar::addSeparator() {
    buttons_.push_back(QToolBar::addSeparator());
    return count();
}

QAction* Toolbar::button(int index) const {
    if (index < 1 || index > count()) return nullptr;
    return buttons_[index - 1];
}

void Toolbar::click(int index) {
    QAction* a = button(index);
    if (a && !a->isSeparator() && a->isEnabled()) a->trigger();
}

QIcon picture(const QString& name) {
    initPictures();
    QIcon icon;
    const QString base = QStringLiteral(":/pictures/") + name;
    if (QFile::exists(base + QStringLiteral(".png"))) icon.addFile(base + QStringLiteral(".png"));
    if (QFile::exists(base + QStringLiteral("@2x.png"))) icon.addFile(base + QStringLiteral("@2x.png"));
    return icon;
}

// ============================================================================ DatePicker

namespace {

bool numericSection(QDateTimeEdit::Section s) {
    switch (s) {
    case QDateTimeEdit::YearSection:
    case QDateTimeEdit::MonthSection:
    case QDateTimeEdit::DaySection:
    case QDateTimeEdit::HourSection:
    case QDateTimeEdit::MinuteSection:
    case QDateTimeEdit::SecondSection:
        return true;
    default:
        return false;
    }
}

// The year typed digits stand for. One or two digits are completed as desktop date
// pickers do: of the years ending in them, the one nearest today's, the earlier of two
// equally near (in 2026: 25 is 2025, 98 is 1998, 75 is 2075, 76 is 1976), so the
// window of a hundred years slides with the calendar. Three or four digits are the
// year as typed.
int typedYear(const QString& digits) {
    const int typed = digits.toInt();
    if (digits.size() > 2) return typed;
    const int now = today().year();
    int year = now - now % 100 + typed;
    if (year > now + 49) year -= 100;
    else if (year < now - 50) year += 100;
    return year;
}

class SectionTyping : public QObject {
public:
    explicit SectionTyping(QDateTimeEdit* box) : QObject(box), box_(box), line_(box->findChild<QLineEdit*>()) {
        box->installEventFilter(this);
        if (line_) {
            line_->installEventFilter(this);
            // Whatever else rewrites the box (a value set by the program, the calendar,
            // a step with Up/Down) replaces a typed date that does not exist.
            connect(line_, &QLineEdit::textChanged, this, [this] {
                if (writing_ || !pending_) return;
                pending_ = false;
                holdTyped(false);
            });
        }
    }

    // The typed date or time that does not exist, as typed ("2026/02/30", "24:00");
    // empty while the box holds what was typed.
    QString refused() {
        sync();
        if (!pending_) return {};
        if (box_->displayedSections() & QDateTimeEdit::DateSections_Mask)
            return QString::asprintf("%04d/%02d/%02d", parts_[0], parts_[1], parts_[2]);
        return QString::asprintf("%02d:%02d", parts_[3], parts_[4]);
    }

    // Names the typed date or time that does not exist, or the date outside the box's
    // range (with that range and the year's four-digit form), and keeps the focus in the
    // box, which goes on showing what was typed until it is corrected.
    void refuse() {
        if (busy_ || !pending_) return;
        busy_ = true;
        const bool date = box_->displayedSections() & QDateTimeEdit::DateSections_Mask;
        const QString typed = refused();
        const QString dateForm = QStringLiteral("yyyy/MM/dd");
        QString text;
        if (!date)
            text = QStringLiteral("「%1」という時刻はありません。正しい時刻を入力して下さい。").arg(typed);
        else if (outsideRange(parts_))
            text = QStringLiteral("「%1」は入力できる範囲（%2 ～ %3）の外の日付です。"
                                  "年は「%4」のように西暦4桁で入力して下さい。")
                       .arg(typed, box_->minimumDate().toString(dateForm), box_->maximumDate().toString(dateForm))
                       .arg(today().year());
        else
            text = QStringLiteral("「%1」という日付はありません。正しい日付を入力して下さい。").arg(typed);
        msgBox(text, Exclamation);
        box_->setFocus();
        busy_ = false;
    }

    // The box shows its value again (the program set one).
    void discard() {
        typed_.clear();
        ended_ = false;
        if (!pending_) return;
        pending_ = false;
        showText(box_->locale().toString(box_->dateTime(), box_->displayFormat()));
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            sync();
            break;
        default:
            break;
        }
        switch (e->type()) {
        case QEvent::FocusIn:
            if (o == box_) {
                if (forwarding_) return false;
                typed_.clear();
                ended_ = false;
                if (pending_) {
                    // The box's own focus handling shows its value again: what was typed
                    // is put back after it.
                    forwarding_ = writing_ = true;
                    QCoreApplication::sendEvent(box_, e);
                    forwarding_ = writing_ = false;
                    // Back from a message or a menu the section stays; tabbed into,
                    // the first (or last) one is taken, as the box does.
                    const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
                    if (r == Qt::BacktabFocusReason) section_ = step(QDateTimeEdit::NoSection, -1);
                    else if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason &&
                             r != Qt::MouseFocusReason)
                        section_ = step(QDateTimeEdit::NoSection, 1);
                    showPending();
                    selectSection(section_);
                }
                // After the box's own focus handling has placed the cursor.
                QTimer::singleShot(0, box_, [this, b = QPointer<QDateTimeEdit>(box_)] {
                    if (b && b->hasFocus()) selectSection(current());
                });
                if (pending_) return true;
            }
            break;
        case QEvent::FocusOut:
            // The text box inside would put a date it can read in place of the typed one.
            if (o == line_ && pending_) return true;
            if (o == box_ && leaving(static_cast<QFocusEvent*>(e))) {
                finishYear();
                typed_.clear();
                ended_ = false;
                if (pending_) {
                    // The box keeps what was typed (its own focus handling would put its
                    // last value back).
                    refuse();
                    return true;
                }
            }
            // Another window (the message) taking the focus does not end the entry either.
            if (o == box_ && pending_) return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (o == line_ && pending_) {
                if (e->type() != QEvent::MouseMove) clicked(static_cast<QMouseEvent*>(e)->position().toPoint());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (o == line_ && pending_) return true;
            if (o != box_) {
                typed_.clear();
                ended_ = false;
                selectSection(box_->currentSection());
            }
            break;
        case QEvent::KeyPress:
            if (o == box_) return key(static_cast<QKeyEvent*>(e));
            break;
        default:
            break;
        }
        return false;
    }

private:
    using Parts = std::array<int, 6>;  // year, month, day, hour, minute, second

    static int slot(QDateTimeEdit::Section s) {
        switch (s) {
        case QDateTimeEdit::YearSection: return 0;
        case QDateTimeEdit::MonthSection: return 1;
        case QDateTimeEdit::DaySection: return 2;
        case QDateTimeEdit::HourSection: return 3;
        case QDateTimeEdit::MinuteSection: return 4;
        case QDateTimeEdit::SecondSection: return 5;
        default: return -1;
        }
    }
    int indexOf(QDateTimeEdit::Section s) const {
        for (int i = 0; i < box_->sectionCount(); ++i)
            if (box_->sectionAt(i) == s) return i;
        return -1;
    }
    // The next (or previous) section digits can be typed into; NoSection at the end.
    // From NoSection: the first (or last) one. The weekday the date box shows after
    // the day counts as a day section too, but it is no other section to go on to.
    QDateTimeEdit::Section step(QDateTimeEdit::Section from, int direction) const {
        const int start = from == QDateTimeEdit::NoSection ? (direction > 0 ? -1 : box_->sectionCount()) : indexOf(from);
        for (int i = start + direction; i >= 0 && i < box_->sectionCount(); i += direction) {
            const QDateTimeEdit::Section s = box_->sectionAt(i);
            if (numericSection(s) && s != from) return s;
        }
        return QDateTimeEdit::NoSection;
    }
    void select(QDateTimeEdit::Section s) {
        typed_.clear();
        if (s != QDateTimeEdit::NoSection) selectSection(s);
    }
    bool leaving(const QFocusEvent* e) const {
        // Only a move to another field counts: not another window or a menu (the
        // calendar) taking the focus, and not the window going away.
        const Qt::FocusReason r = e->reason();
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason || r == Qt::MenuBarFocusReason)
            return false;
        return box_->isVisible() && box_->window()->isVisible();
    }

    Parts shownParts() const {
        if (pending_) return parts_;
        const QDate d = box_->date();
        const QTime t = box_->time();
        return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
    }
    // A year outside the box's years, or a date that exists but lies outside its range.
    bool outsideRange(const Parts& p) const {
        const QDate first = box_->minimumDate();
        const QDate last = box_->maximumDate();
        if (p[0] < first.year() || p[0] > last.year()) return true;
        if (!QDate::isValid(p[0], p[1], p[2])) return false;
        const QDate d(p[0], p[1], p[2]);
        return d < first || d > last;
    }
    bool exists(const Parts& p) const {
        if (!QDate::isValid(p[0], p[1], p[2]) || !QTime::isValid(p[3], p[4], p[5])) return false;
        const QDate d(p[0], p[1], p[2]);
        return d >= box_->minimumDate() && d <= box_->maximumDate();
    }
    // The box's display format filled with the parts; a weekday only for a date that
    // exists. `at` receives where each section stands.
    QString render(const Parts& p, std::array<std::pair<int, int>, 6>* at = nullptr) const {
        const QString f = box_->displayFormat();
        QString out;
        const bool real = exists(p);
        auto put = [&](int slot, const QString& digits) {
            if (at) (*at)[static_cast<size_t>(slot)] = {static_cast<int>(out.size()), static_cast<int>(digits.size())};
            out += digits;
        };
        auto num = [](int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
        for (int i = 0; i < f.size();) {
            auto starts = [&](const char* token) { return f.mid(i).startsWith(QLatin1String(token)); };
            if (starts("yyyy")) { put(0, num(p[0], 4)); i += 4; }
            else if (starts("dddd")) {
                if (real) out += box_->locale().dayName(QDate(p[0], p[1], p[2]).dayOfWeek());
                i += 4;
            }
            else if (starts("MM")) { put(1, num(p[1], 2)); i += 2; }
            else if (starts("dd")) { put(2, num(p[2], 2)); i += 2; }
            else if (starts("HH") || starts("hh")) { put(3, num(p[3], 2)); i += 2; }
            else if (starts("mm")) { put(4, num(p[4], 2)); i += 2; }
            else if (starts("ss")) { put(5, num(p[5], 2)); i += 2; }
            else out += f.at(i++);
        }
        return out;
    }
    void showText(const QString& text) {
        if (!line_) return;
        writing_ = true;
        holdTyped(pending_);
        {
            // The box takes every move of the cursor into another section as the end
            // of an entry and puts its value back: a typed text that names no date is
            // written past it.
            const QSignalBlocker quiet(pending_ ? line_ : nullptr);
            line_->setText(text);
        }
        writing_ = false;
    }
    // The box reads its text back as a date as it changes, and its validator fixes a
    // text up into one it can read: both would turn a typed date that does not exist
    // into another one ("2026年02月30日" into the 3rd). Both are set aside while the
    // typed text stands.
    void holdTyped(bool on) {
        if (on && !validator_ && line_->validator()) {
            validator_ = line_->validator();
            line_->setValidator(nullptr);
            box_->setKeyboardTracking(false);
        } else if (!on && validator_) {
            line_->setValidator(validator_);
            validator_ = nullptr;
            box_->setKeyboardTracking(true);
        }
    }
    void showPending() { showText(render(parts_)); }
    // The program set a value meanwhile (the box shows another text than the typed
    // one, without a signal of its own): that value stands.
    void sync() {
        if (pending_ && line_ && !forwarding_ && line_->text() != render(parts_)) {
            pending_ = false;
            holdTyped(false);
        }
    }
    // The section digits go to: the box's own, or while a typed text that names no
    // date stands (which the box cannot read), the one kept here.
    QDateTimeEdit::Section current() const { return pending_ ? section_ : box_->currentSection(); }
    void selectSection(QDateTimeEdit::Section s) {
        section_ = s;
        if (!pending_ || !line_ || slot(s) < 0) {
            box_->setSelectedSection(s);
            return;
        }
        std::array<std::pair<int, int>, 6> at{};
        render(parts_, &at);
        const QSignalBlocker quiet(line_);
        line_->setSelection(at[static_cast<size_t>(slot(s))].first, at[static_cast<size_t>(slot(s))].second);
        line_->update();
    }
    // A click on the typed text selects the section under it.
    void clicked(const QPoint& at) {
        if (!box_->hasFocus()) box_->setFocus(Qt::MouseFocusReason);
        const int pos = line_->cursorPositionAt(at);
        std::array<std::pair<int, int>, 6> where{};
        render(parts_, &where);
        QDateTimeEdit::Section best = section_;
        for (int i = 0; i < box_->sectionCount(); ++i) {
            const QDateTimeEdit::Section s = box_->sectionAt(i);
            if (slot(s) < 0) continue;
            const auto [start, length] = where[static_cast<size_t>(slot(s))];
            if (pos >= start && pos <= start + length) best = s;
        }
        typed_.clear();
        ended_ = false;
        selectSection(best);
    }
    // Writes a section's value as typed. A date or time that exists becomes the box's
    // value; one that does not is kept as typed (shown, not stored) until it is
    // corrected, and refused when the box is left.
    void write(QDateTimeEdit::Section s, int v) {
        if (slot(s) < 0) return;
        Parts p = shownParts();
        p[static_cast<size_t>(slot(s))] = v;
        if (exists(p)) {
            const bool wasPending = pending_;
            pending_ = false;
            if (line_) holdTyped(false);
            writing_ = true;
            box_->setDateTime(QDateTime(QDate(p[0], p[1], p[2]), QTime(p[3], p[4], p[5])));
            writing_ = false;
            // The value may be the one the box held before the text that did not exist.
            if (wasPending) showText(render(p));
        } else {
            pending_ = true;
            parts_ = p;
            showPending();
        }
    }
    // A year cut short (by a separator, an arrow or leaving the box) counts as typed,
    // one or two digits as a year near today's (typedYear).
    void finishYear() {
        if (!typed_.isEmpty() && current() == QDateTimeEdit::YearSection)
            write(QDateTimeEdit::YearSection, typedYear(typed_));
    }
    int maximum(QDateTimeEdit::Section s) const {
        switch (s) {
        case QDateTimeEdit::YearSection: return 9999;
        case QDateTimeEdit::MonthSection: return 12;
        // Any month's: a day the month lacks is refused on leaving, not cut short here.
        case QDateTimeEdit::DaySection: return 31;
        case QDateTimeEdit::HourSection: return 23;
        default: return 59;
        }
    }

    bool key(QKeyEvent* ke) {
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        QDateTimeEdit::Section s = current();
        if (!numericSection(s)) s = step(s, 1) != QDateTimeEdit::NoSection ? step(s, 1) : step(s, -1);
        if (s == QDateTimeEdit::NoSection) return false;
        const QString text = ke->text();
        if (ke->key() == Qt::Key_Left || ke->key() == Qt::Key_Right) {
            finishYear();
            ended_ = false;
            const auto next = step(s, ke->key() == Qt::Key_Left ? -1 : 1);
            select(next != QDateTimeEdit::NoSection ? next : s);
            return true;
        }
        if (text == QLatin1String("/") || text == QLatin1String(":") || text == QLatin1String("-") ||
            text == QLatin1String(".")) {
            // A section its digits ended is not ended again by the separator typed after it.
            if (ended_ && typed_.isEmpty()) {
                ended_ = false;
                return true;
            }
            finishYear();
            const auto next = step(s, 1);
            select(next != QDateTimeEdit::NoSection ? next : s);
            return true;
        }
        if (pending_ && (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab)) {
            // The box would step through the sections of the value it holds and put
            // that back: Tab goes on to the next section here, and past the last one
            // it leaves the box, which is refused.
            finishYear();
            typed_.clear();
            ended_ = false;
            const auto next = step(s, ke->key() == Qt::Key_Tab ? 1 : -1);
            if (next != QDateTimeEdit::NoSection) selectSection(next);
            else refuse();
            return true;
        }
        if (text.size() != 1 || !text.at(0).isDigit() || text.at(0).unicode() > 127) {
            if (ke->key() != Qt::Key_Shift) {
                typed_.clear();
                ended_ = false;
            }
            // Keys that leave the box (Enter, Tab) find what was typed still there;
            // others edit the box's value, which it shows again first.
            static const int leavingKeys[] = {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt,   Qt::Key_Meta,
                                              Qt::Key_Return, Qt::Key_Enter,  Qt::Key_Tab,   Qt::Key_Backtab,
                                              Qt::Key_Escape};
            if (pending_ && std::find(std::begin(leavingKeys), std::end(leavingKeys), ke->key()) == std::end(leavingKeys))
                discard();
            return false;
        }
        ended_ = false;
        typed_ += text;
        const int value = typed_.toInt();
        const int digits = s == QDateTimeEdit::YearSection ? 4 : 2;
        const bool complete = typed_.size() >= digits || value * 10 > maximum(s);
        // A year is written once whole; a partial one would fall outside the box's range.
        if (complete || s != QDateTimeEdit::YearSection) write(s, value);
        if (complete) {
            const auto next = step(s, 1);
            if (next != QDateTimeEdit::NoSection) {
                select(next);
                ended_ = true;
            } else if (typed_.size() < digits) {
                // The last section has nowhere to move on to: its digit stays typed, so
                // that a second one makes a two-digit value ("45", "60") that is refused
                // instead of starting the section again as another value.
                selectSection(s);
            } else {
                select(s);
            }
        } else {
            selectSection(s);
        }
        return true;
    }

    QDateTimeEdit* box_;
    QLineEdit* line_;
    QString typed_;
    QDateTimeEdit::Section section_ = QDateTimeEdit::NoSection;
    bool ended_ = false;    // the section was left because its digits were complete
    bool pending_ = false;  // parts_ were typed but name no date or time
    Parts parts_{};
    QPointer<const QValidator> validator_;  // the box's, while set aside
    bool writing_ = false;
    bool forwarding_ = false;
    bool busy_ = false;
};

SectionTyping* sectionTyping(const QDateTimeEdit* box) {
    return dynamic_cast<SectionTyping*>(
        box->findChild<QObject*>(QStringLiteral("ui_sectiontyping"), Qt::FindDirectChildrenOnly));
}

}  // namespace

void typeBySections(QDateTimeEdit* box) {
    const QString name = QStringLiteral("ui_sectiontyping");
    if (!box->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) (new SectionTyping(box))->setObjectName(name);
}

bool typedDatesAccepted(QWidget* form) {
    for (QDateTimeEdit* box : form->findChildren<QDateTimeEdit*>()) {
        SectionTyping* typing = sectionTyping(box);
        if (typing && !typing->refused().isEmpty()) {
            typing->refuse();
            return false;
        }
    }
    return true;
}

QString typedDateRefused(const QDateTimeEdit* box) {
    SectionTyping* typing = sectionTyping(box);
    return typing ? typing->refused() : QString();
}

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {
    setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    setDisplayFormat(QStringLiteral("yyyy年MM月dd日 dddd"));
    setCalendarPopup(true);
    setDate(QDate::currentDate());
    setImeMode(this, ImeMode::Disabled);
    if (lineEdit()) lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    typeBySections(this);
}

QString DatePicker::storedText() const {
    static const char16_t* days[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
    const QDate d = date();
    return d.toString(QStringLiteral("yyyy/MM/dd")) + u'(' +
           QString::fromUtf16(days[d.dayOfWeek() - 1]) + u')';
}

void DatePicker::setValue(const QDate& d) {
    setDate(d);
    if (SectionTyping* typing = sectionTyping(this)) typing->discard();
}

bool DatePicker::setStoredText(const QString& text) {
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid()) return false;
    setValue(d);
    return true;
}

TimePicker::TimePicker(QWidget* parent) : QTimeEdit(parent) {
    setDisplayFormat(QStringLiteral("HH:mm"));
    setTime(QTime(0, 0));
    setImeMode(this, ImeMode::Disabled);
    if (lineEdit()) lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    typeBySections(this);
}

// ============================================================================ TabStrip

TabStrip::TabStrip(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        const int prev = previous_;
        previous_ = currentIndex();
        if (prev >= 0) Q_EMIT click(prev);
    });
}

QWidget* TabStrip::addPage(const QString& caption) {
    auto* page = new QWidget(this);
    addTab(page, caption);
    if (previous_ < 0) previous_ = currentIndex();
    return page;
}

// ============================================================================ ScrollBar

ScrollBar::ScrollBar(Qt::Orientation o, QWidget* parent) : QScrollBar(o, parent) {
    setTracking(false);
    connect(this, &QAbstractSlider::valueChanged, this, [this] { Q_EMIT change(); });
}

// ============================================================================ Timer

Timer::Timer(QObject* parent) : QObject(parent), clock_(new QTimer(this)) {
    connect(clock_, &QTimer::timeout, this, [this] {
        if (enabled_) Q_EMIT timer();
    });
}

void Timer::setInterval(int ms) {
    interval_ = std::max(0, ms);
    restart();
}

void Timer::setEnabled(bool on) {
    enabled_ = on;
    restart();
}

void Timer::restart() {
    clock_->stop();
    // An interval of 0 never fires; while testing only fireNow() does.
    if (enabled_ && interval_ > 0 && !testing::active()) clock_->start(interval_);
}

bool Timer::fireNow() {
    if (!enabled_) return false;
    Q_EMIT timer();
    return true;
}

}  // namespace ui
