#include "platform/ui/sharecolumns.h"

#include <QWidget>
#include <algorithm>

#include "platform/ui/valuelabel.h"

namespace ui {

namespace {
// What the widest code or address shown in `item` lacks, at its least, of its width on
// one line. Added to the column's least it gives what keeps the column's codes whole:
// exactly where a code's least sets its part of the column, a little more otherwise.
int lackOfWhole(QLayoutItem* item) {
    if (!item || item->isEmpty()) return 0;
    if (QLayout* l = item->layout()) {
        int lack = 0;
        for (int i = 0; i < l->count(); ++i) lack = std::max(lack, lackOfWhole(l->itemAt(i)));
        return lack;
    }
    const auto* v = qobject_cast<const ValueLabel*>(item->widget());
    if (!v || v->fit() != ValueLabel::Separators) return 0;
    return std::max(0, v->oneLineWidth() - v->minimumSizeHint().width());
}
}  // namespace

ShareColumns::ShareColumns(int gap, QWidget* parent) : QLayout(parent), gap_(std::max(0, gap)) {}

ShareColumns::~ShareColumns() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ShareColumns::addLayout(QLayout* layout) {
    addChildLayout(layout);
    addItem(layout);
}

void ShareColumns::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* ShareColumns::itemAt(int index) const { return items_.value(index); }

QLayoutItem* ShareColumns::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    // A column's own layout is the taker's now.
    if (QLayout* l = item->layout(); l && l->parent() == this) l->setParent(nullptr);
    invalidate();
    return item;
}

QList<int> ShareColumns::widths(int width) const {
    QList<int> out;
    const int n = static_cast<int>(items_.size());
    if (n == 0) return out;
    int room = width - gap_ * (n - 1);
    long hints = 0, leasts = 0, growing = 0;
    QList<int> hint, least;
    for (QLayoutItem* item : items_) {
        const int l = item->minimumSize().width();
        const int h = std::max(l, item->sizeHint().width());
        least << l;
        hint << h;
        leasts += l;
        hints += h;
        if (item->expandingDirections() & Qt::Horizontal) ++growing;
    }
    if (room >= hints) {
        // More than they ask for: the growing columns share it alike (all, when none grows).
        long more = room - hints;
        const long sharers = growing ? growing : n;
        long given = 0, seen = 0;
        for (int i = 0; i < n; ++i) {
            const bool grows = !growing || (items_[i]->expandingDirections() & Qt::Horizontal);
            int w = hint[i];
            if (grows) {
                ++seen;
                const long share = more * seen / sharers - given;
                given += share;
                w += static_cast<int>(share);
            }
            out << w;
        }
        return out;
    }
    if (room <= leasts) {
        // Less than their least: each its least (the page then scrolls).
        return least;
    }
    // Room for every code and address on one line: the columns give way down to that.
    QList<int> whole;
    long wholes = 0;
    for (int i = 0; i < n; ++i) {
        whole << std::clamp(wholeLeast(items_[i]), least[i], hint[i]);
        wholes += whole[i];
    }
    const QList<int>& floor = room >= wholes ? whole : least;
    const long floors = room >= wholes ? wholes : leasts;
    // Each gives way in proportion to what it can give.
    const long give = hints - room, can = hints - floors;
    long taken = 0, sofar = 0;
    for (int i = 0; i < n; ++i) {
        sofar += hint[i] - floor[i];
        const long take = can > 0 ? give * sofar / can - taken : 0;
        taken += take;
        out << hint[i] - static_cast<int>(take);
    }
    return out;
}

int ShareColumns::wholeLeast(QLayoutItem* item) const { return item->minimumSize().width() + lackOfWhole(item); }

QSize ShareColumns::sizeHint() const {
    const QMargins m = contentsMargins();
    int w = 0, h = 0;
    for (QLayoutItem* item : items_) {
        const QSize s = item->sizeHint().expandedTo(item->minimumSize());
        w += s.width();
        h = std::max(h, s.height());
    }
    if (!items_.isEmpty()) w += gap_ * (static_cast<int>(items_.size()) - 1);
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

QSize ShareColumns::minimumSize() const {
    const QMargins m = contentsMargins();
    int w = 0, h = 0;
    for (QLayoutItem* item : items_) {
        const QSize s = item->minimumSize();
        w += s.width();
        h = std::max(h, s.height());
    }
    if (!items_.isEmpty()) w += gap_ * (static_cast<int>(items_.size()) - 1);
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

Qt::Orientations ShareColumns::expandingDirections() const {
    Qt::Orientations o;
    for (QLayoutItem* item : items_) o |= item->expandingDirections();
    return o;
}

bool ShareColumns::hasHeightForWidth() const {
    return std::any_of(items_.begin(), items_.end(), [](QLayoutItem* i) { return i->hasHeightForWidth(); });
}

int ShareColumns::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const QList<int> w = widths(width - m.left() - m.right());
    int h = 0;
    for (int i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_[i];
        const int least = item->minimumSize().height();
        h = std::max(h, std::max(least, item->hasHeightForWidth() ? item->heightForWidth(w[i]) : item->sizeHint().height()));
    }
    return h + m.top() + m.bottom();
}

void ShareColumns::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    const QRect inner = r.marginsRemoved(contentsMargins());
    const QList<int> w = widths(inner.width());
    int x = inner.left();
    for (int i = 0; i < items_.size(); ++i) {
        items_[i]->setGeometry(QRect(x, inner.top(), w[i], inner.height()));
        x += w[i] + gap_;
    }
}

}  // namespace ui
