#include "platform/ui/controls.h"

#include <QAction>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "platform/ui/keys.h"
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

class SectionTyping : public QObject {
public:
    explicit SectionTyping(QDateTimeEdit* box) : QObject(box), box_(box) {
        box->installEventFilter(this);
        if (auto* edit = box->findChild<QLineEdit*>()) edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::FocusIn:
            if (o == box_) {
                typed_.clear();
                // After the box's own focus handling has placed the cursor.
                QTimer::singleShot(0, box_, [b = QPointer<QDateTimeEdit>(box_)] {
                    if (b && b->hasFocus()) b->setSelectedSection(b->currentSection());
                });
            }
            break;
        case QEvent::MouseButtonRelease:
            if (o != box_) {
                typed_.clear();
                box_->setSelectedSection(box_->currentSection());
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
    int indexOf(QDateTimeEdit::Section s) const {
        for (int i = 0; i < box_->sectionCount(); ++i)
            if (box_->sectionAt(i) == s) return i;
        return -1;
    }
    // The next (or previous) section digits can be typed into; NoSection at the end.
    QDateTimeEdit::Section step(QDateTimeEdit::Section from, int direction) const {
        for (int i = indexOf(from) + direction; i >= 0 && i < box_->sectionCount(); i += direction)
            if (numericSection(box_->sectionAt(i))) return box_->sectionAt(i);
        return QDateTimeEdit::NoSection;
    }
    void select(QDateTimeEdit::Section s) {
        typed_.clear();
        if (s != QDateTimeEdit::NoSection) box_->setSelectedSection(s);
    }
    // Writes a section's value; values outside the section's range are brought into it.
    void write(QDateTimeEdit::Section s, int v) {
        QDate d = box_->date();
        QTime t = box_->time();
        auto dayIn = [](int y, int m, int day) { return std::clamp(day, 1, QDate(y, m, 1).daysInMonth()); };
        switch (s) {
        case QDateTimeEdit::YearSection:
            v = std::clamp(v, 1, 9999);
            d = QDate(v, d.month(), dayIn(v, d.month(), d.day()));
            break;
        case QDateTimeEdit::MonthSection:
            v = std::clamp(v, 1, 12);
            d = QDate(d.year(), v, dayIn(d.year(), v, d.day()));
            break;
        case QDateTimeEdit::DaySection:
            d = QDate(d.year(), d.month(), dayIn(d.year(), d.month(), v));
            break;
        case QDateTimeEdit::HourSection:
            t = QTime(std::clamp(v, 0, 23), t.minute(), t.second());
            break;
        case QDateTimeEdit::MinuteSection:
            t = QTime(t.hour(), std::clamp(v, 0, 59), t.second());
            break;
        case QDateTimeEdit::SecondSection:
            t = QTime(t.hour(), t.minute(), std::clamp(v, 0, 59));
            break;
        default:
            return;
        }
        box_->setDateTime(QDateTime(d, t));
    }
    int maximum(QDateTimeEdit::Section s) const {
        switch (s) {
        case QDateTimeEdit::YearSection: return 9999;
        case QDateTimeEdit::MonthSection: return 12;
        case QDateTimeEdit::DaySection: return box_->date().daysInMonth();
        case QDateTimeEdit::HourSection: return 23;
        default: return 59;
        }
    }

    bool key(QKeyEvent* ke) {
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        QDateTimeEdit::Section s = box_->currentSection();
        if (!numericSection(s)) s = step(s, 1) != QDateTimeEdit::NoSection ? step(s, 1) : step(s, -1);
        if (s == QDateTimeEdit::NoSection) return false;
        const QString text = ke->text();
        if (ke->key() == Qt::Key_Left || ke->key() == Qt::Key_Right) {
            const auto next = step(s, ke->key() == Qt::Key_Left ? -1 : 1);
            select(next != QDateTimeEdit::NoSection ? next : s);
            return true;
        }
        if (text == QLatin1String("/") || text == QLatin1String(":") || text == QLatin1String("-") ||
            text == QLatin1String(".")) {
            const auto next = step(s, 1);
            select(next != QDateTimeEdit::NoSection ? next : s);
            return true;
        }
        if (text.size() != 1 || !text.at(0).isDigit() || text.at(0).unicode() > 127) {
            if (ke->key() != Qt::Key_Shift) typed_.clear();
            return false;
        }
        typed_ += text;
        const int value = typed_.toInt();
        const int digits = s == QDateTimeEdit::YearSection ? 4 : 2;
        const bool complete = typed_.size() >= digits || value * 10 > maximum(s);
        // A year is written once whole; a partial one would fall outside the box's range.
        if (complete || s != QDateTimeEdit::YearSection) write(s, value);
        if (complete) {
            const auto next = step(s, 1);
            select(next != QDateTimeEdit::NoSection ? next : s);
        } else {
            box_->setSelectedSection(s);
        }
        return true;
    }

    QDateTimeEdit* box_;
    QString typed_;
};

}  // namespace

void typeBySections(QDateTimeEdit* box) {
    const QString name = QStringLiteral("ui_sectiontyping");
    if (!box->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) (new SectionTyping(box))->setObjectName(name);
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

bool DatePicker::setStoredText(const QString& text) {
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid()) return false;
    setDate(d);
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
