#include <QAbstractTableModel>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/ui/controls.h"
#include "platform/ui/itemviews.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"

namespace ui {
namespace detail {

struct ListCell {
    QString text;
    QColor color;  // invalid = the list's text colour
};

struct ListRow {
    ListModel* model = nullptr;
    int pos = 0;  // 0-based
    QString key;
    QString tag;
    bool checked = false;
    std::vector<ListCell> cells{1};
};

// The list's rows by position. Rows appended deferred sit in blocks made only when a
// row of theirs is filled, so a list of a million rows takes no memory for the rows
// nobody has looked at. Inserting or removing a row first puts every row in one run.
class RowStore {
public:
    size_t size() const { return head_.size() + tail_; }
    const std::shared_ptr<ListRow>& at(size_t pos) const {
        if (pos < head_.size()) return head_[pos];
        const size_t t = pos - head_.size();
        const auto& block = blocks_[t / kBlock];
        return block ? (*block)[t % kBlock] : none();
    }
    std::shared_ptr<ListRow>& slot(size_t pos) {
        if (pos < head_.size()) return head_[pos];
        const size_t t = pos - head_.size();
        auto& block = blocks_[t / kBlock];
        if (!block) block = std::make_unique<Block>();
        return (*block)[t % kBlock];
    }
    // n empty (deferred) rows at the end.
    void appendEmpty(size_t n) {
        flatten();
        tail_ = n;
        blocks_.resize((n + kBlock - 1) / kBlock);
    }
    std::vector<std::shared_ptr<ListRow>>& flat() {
        flatten();
        return head_;
    }
    void clear() {
        head_.clear();
        blocks_.clear();
        tail_ = 0;
    }
    template <class F>
    void forEachRow(F f) {
        for (auto& r : head_)
            if (r) f(*r);
        for (auto& block : blocks_)
            if (block)
                for (auto& r : *block)
                    if (r) f(*r);
    }

private:
    static constexpr size_t kBlock = 1024;
    using Block = std::array<std::shared_ptr<ListRow>, kBlock>;
    static const std::shared_ptr<ListRow>& none() {
        static const std::shared_ptr<ListRow> empty;
        return empty;
    }
    void flatten() {
        if (tail_ == 0) return;
        const size_t base = head_.size();
        head_.resize(base + tail_);
        for (size_t t = 0; t < tail_; ++t)
            if (auto& block = blocks_[t / kBlock]) head_[base + t] = std::move((*block)[t % kBlock]);
        blocks_.clear();
        tail_ = 0;
    }
    std::vector<std::shared_ptr<ListRow>> head_;
    std::vector<std::unique_ptr<Block>> blocks_;
    size_t tail_ = 0;
};

class ListModel : public QAbstractTableModel {
public:
    struct Column {
        QString text;
        Qt::Alignment align;
        QString widest;  // the widest value the column is to show whole
        int designPx = 0;  // the design's width; 0: hidden
        ListView::ColumnKind kind = ListView::ColumnKind::Text;
        // The widest value among the rows loaded, with its measured advance (-1: none).
        QString widestText;
        qreal widestAdvance = -1;
    };
    explicit ListModel(ListView* view) : QAbstractTableModel(view), view_(view) {}
    ~ListModel() override { detachAll(); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns.size());
    }
    QVariant data(const QModelIndex& idx, int role) const override {
        if (!idx.isValid() || idx.row() >= rowCount()) return {};
        const ListRow& r = *const_cast<ListModel*>(this)->rowAt(idx.row());
        const size_t c = static_cast<size_t>(idx.column());
        switch (role) {
        case Qt::DisplayRole:
            return c < r.cells.size() ? r.cells[c].text : QString();
        case Qt::ForegroundRole:
            if (c < r.cells.size() && r.cells[c].color.isValid()) return r.cells[c].color;
            return {};
        case Qt::CheckStateRole:
            if (c == 0 && view_->checkBoxes()) return r.checked ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            if (c < columns.size()) return QVariant::fromValue(columns[c].align | Qt::AlignVCenter);
            return {};
        case Qt::ToolTipRole:
            // A cell too narrow for its value shows it whole as its tool tip.
            if (c < r.cells.size() && view_->cellIsCut(idx.column() + 1, r.cells[c].text)) return r.cells[c].text;
            return {};
        }
        return {};
    }
    // Keeps `text` as the column's widest value when it is wider than the one kept;
    // true when it is. Measuring every cell would cost too much: a text is measured
    // only when the sum of its characters' advances leaves room for it to be wider.
    bool noteText(int col, const QString& text) {
        if (col < 0 || static_cast<size_t>(col) >= columns.size() || text.isEmpty()) return false;
        auto& c = columns[static_cast<size_t>(col)];
        if (text == c.widestText || advanceBound(text) <= c.widestAdvance) return false;
        const qreal advance = QFontMetricsF(view_->font()).horizontalAdvance(text);
        if (advance <= c.widestAdvance) return false;
        c.widestText = text;
        c.widestAdvance = advance;
        return true;
    }
    void forgetTexts() {
        for (auto& c : columns) {
            c.widestText.clear();
            c.widestAdvance = -1;
        }
    }
    // At least the advance of `text` in the list's font: the sum of its characters' own
    // advances (each measured once), with room for what shaping and kerning might add
    // between them.
    qreal advanceBound(const QString& text) {
        qreal sum = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            qsizetype len = 1;
            char32_t code = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(text[i], text[i + 1]);
                len = 2;
            }
            auto it = glyphAdvances.constFind(code);
            if (it == glyphAdvances.cend())
                it = glyphAdvances.insert(code, QFontMetricsF(view_->font()).horizontalAdvance(text.mid(i, len)));
            sum += *it;
            i += len - 1;
        }
        return sum * 1.02 + 2;
    }
    // The widest values found again among the rows loaded, in the list's font now.
    void noteTextsAgain() {
        glyphAdvances.clear();
        forgetTexts();
        rows.forEachRow([this](ListRow& r) {
            for (size_t i = 0; i < r.cells.size(); ++i) noteText(static_cast<int>(i), r.cells[i].text);
        });
    }
    bool setData(const QModelIndex& idx, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || idx.column() != 0 || !view_->checkBoxes()) return false;
        auto row = rowAt(idx.row());
        row->checked = value.toInt() == Qt::Checked;
        Q_EMIT dataChanged(idx, idx, {Qt::CheckStateRole});
        Q_EMIT view_->itemCheck(ListItem(row));  // only the person's tick comes this way
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& idx) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (idx.column() == 0 && view_->checkBoxes()) f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
        if (role == Qt::DisplayRole) return columns[section].text;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(columns[section].align | Qt::AlignVCenter);
        return {};
    }

    std::shared_ptr<ListRow> insertRow(int pos, const QString& key, const QString& text) {
        if (!key.isEmpty() && keys.contains(key))
            throw std::runtime_error("キーが重複しています。");
        auto row = std::make_shared<ListRow>();
        row->model = this;
        row->pos = pos;
        row->key = key;
        row->cells[0].text = text;
        if (noteText(0, text)) view_->heldChanged();
        if (filling >= 0) {  // a deferred row being filled: it takes its place
            if (filling >= fillEnd) throw std::runtime_error("行が多すぎます。");
            row->pos = filling;
            rows.slot(static_cast<size_t>(filling++)) = row;
            --deferred;
            if (!key.isEmpty()) keys.insert(key, row.get());
            return row;
        }
        if (deferred > 0) fillAll();
        auto& flat = rows.flat();
        beginInsertRows({}, pos, pos);
        flat.insert(flat.begin() + pos, row);
        for (size_t i = pos + 1; i < flat.size(); ++i) flat[i]->pos = static_cast<int>(i);
        if (!key.isEmpty()) keys.insert(key, row.get());
        endInsertRows();
        return row;
    }
    // The row at pos, filling it (and the deferred rows after it) when it is deferred.
    const std::shared_ptr<ListRow>& rowAt(int pos) {
        if (!rows.at(static_cast<size_t>(pos))) fillFrom(pos);
        return rows.at(static_cast<size_t>(pos));
    }
    void fillFrom(int pos) {
        constexpr int kBlock = 200;
        int end = pos;
        while (end < static_cast<int>(rows.size()) && end - pos < kBlock && !rows.at(static_cast<size_t>(end))) ++end;
        filling = pos;
        fillEnd = end;
        auto fill = deferredFill;  // the callback may clear the list
        try {
            if (fill) fill(pos + 1, end);
        } catch (...) {
            filling = -1;
            throw;
        }
        filling = -1;
        if (rows.size() < static_cast<size_t>(end)) return;  // cleared meanwhile
        for (int i = pos; i < end; ++i)
            if (!rows.at(static_cast<size_t>(i))) {  // left out: an empty row
                auto row = std::make_shared<ListRow>();
                row->model = this;
                row->pos = i;
                rows.slot(static_cast<size_t>(i)) = row;
                --deferred;
            }
        if (deferred == 0) deferredFill = nullptr;
    }
    void fillAll() {
        for (int i = 0; deferred > 0 && i < static_cast<int>(rows.size()); ++i)
            if (!rows.at(static_cast<size_t>(i))) fillFrom(i);
    }
    void appendDeferred(int count, std::function<void(int, int)> fill) {
        if (count <= 0) return;
        if (deferred > 0) fillAll();
        const int first = rowCount();
        beginInsertRows({}, first, first + count - 1);
        rows.appendEmpty(static_cast<size_t>(count));
        deferred = count;
        deferredFill = std::move(fill);
        endInsertRows();
    }

    void removeRowAt(int pos) {
        if (deferred > 0) fillAll();
        auto& flat = rows.flat();
        beginRemoveRows({}, pos, pos);
        auto row = flat[pos];
        if (!row->key.isEmpty()) keys.remove(row->key);
        row->model = nullptr;
        flat.erase(flat.begin() + pos);
        for (size_t i = pos; i < flat.size(); ++i) flat[i]->pos = static_cast<int>(i);
        endRemoveRows();
    }
    void clearRows() {
        beginResetModel();
        detachAll();
        rows.clear();
        keys.clear();
        forgetTexts();
        deferred = 0;
        deferredFill = nullptr;
        endResetModel();
    }
    void appendColumn(const QString& text, Qt::Alignment align) {
        const int col = columnCount();
        beginInsertColumns({}, col, col);
        columns.push_back({text, align, {}, 0, ListView::ColumnKind::Text, {}, -1});
        endInsertColumns();
    }
    void removeColumns() {
        const int n = columnCount();
        if (n == 0) return;
        beginRemoveColumns({}, 0, n - 1);
        columns.clear();
        endRemoveColumns();
    }
    void rowChanged(const ListRow& r, int firstCol, int lastCol) {
        if (filling >= 0) return;  // a deferred row is being made for the view that asked
        if (lastCol >= columnCount()) lastCol = columnCount() - 1;
        if (firstCol > lastCol) return;
        Q_EMIT dataChanged(index(r.pos, firstCol), index(r.pos, lastCol));
    }

    RowStore rows;                               // null: deferred
    QHash<QString, ListRow*> keys;               // of the rows filled
    QHash<char32_t, qreal> glyphAdvances;        // each character's advance in the list's font
    int deferred = 0;
    std::function<void(int, int)> deferredFill;
    int filling = -1, fillEnd = -1;              // the deferred rows being filled
    std::vector<Column> columns;
    ListView* view_;

private:
    void detachAll() {
        rows.forEachRow([](ListRow& r) { r.model = nullptr; });
    }
};

// Every row is one list row high (255 twips), as the paging arithmetic expects. The
// whole row is selected, so no single cell gets a focus frame.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QSize s = QStyledItemDelegate::sizeHint(o, i);
        s.setHeight(twipsToPx(kListRowTwips));
        return s;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QStyleOptionViewItem cell(o);
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, i);
    }
};

}  // namespace detail

// ------------------------------------------------------------------------- ListItem

namespace {
detail::ListCell* cellOf(detail::ListRow& r, int col, bool grow) {
    if (col < 0) return nullptr;
    if (static_cast<size_t>(col) >= r.cells.size()) {
        if (!grow) return nullptr;
        r.cells.resize(col + 1);
    }
    return &r.cells[col];
}
}  // namespace

bool ListItem::isNull() const { return !row_ || !row_->model; }
int ListItem::index() const { return isNull() ? 0 : row_->pos + 1; }
QString ListItem::key() const { return isNull() ? QString() : row_->key; }
void ListItem::setKey(const QString& key) {
    if (isNull() || key == row_->key) return;
    auto& keys = row_->model->keys;
    if (!key.isEmpty() && keys.contains(key)) throw std::runtime_error("キーが重複しています。");
    if (!row_->key.isEmpty()) keys.remove(row_->key);
    row_->key = key;
    if (!key.isEmpty()) keys.insert(key, row_.get());
}
QString ListItem::text() const { return subItem(0); }
void ListItem::setText(const QString& text) { setSubItem(0, text); }
QString ListItem::subItem(int i) const {
    if (isNull()) return {};
    auto* c = cellOf(*row_, i, false);
    return c ? c->text : QString();
}
void ListItem::setSubItem(int i, const QString& text) {
    if (isNull() || i < 0) return;
    cellOf(*row_, i, true)->text = text;
    if (row_->model->noteText(i, text)) row_->model->view_->heldChanged();
    row_->model->rowChanged(*row_, i, i);
}
bool ListItem::checked() const { return !isNull() && row_->checked; }
void ListItem::setChecked(bool on) {
    if (isNull()) return;
    row_->checked = on;
    row_->model->rowChanged(*row_, 0, 0);
}
QString ListItem::tag() const { return isNull() ? QString() : row_->tag; }
void ListItem::setTag(const QString& tag) {
    if (!isNull()) row_->tag = tag;
}
QColor ListItem::foreColor() const { return subItemForeColor(0); }
void ListItem::setForeColor(const QColor& c) { setSubItemForeColor(0, c); }
QColor ListItem::subItemForeColor(int i) const {
    if (isNull()) return {};
    auto* c = cellOf(*row_, i, false);
    return c && c->color.isValid() ? c->color : QColor(Qt::black);
}
void ListItem::setSubItemForeColor(int i, const QColor& color) {
    if (isNull() || i < 0) return;
    cellOf(*row_, i, true)->color = color;
    row_->model->rowChanged(*row_, i, i);
}
void ListItem::setRowForeColor(const QColor& color) {
    if (isNull()) return;
    const int n = std::max<int>(row_->model->columnCount(), static_cast<int>(row_->cells.size()));
    cellOf(*row_, n - 1, true);
    for (auto& c : row_->cells) c.color = color;
    row_->model->rowChanged(*row_, 0, n - 1);
}
bool ListItem::selected() const {
    if (isNull()) return false;
    return row_->model->view_->selectedItem() == *this;
}
void ListItem::setSelected() {
    if (!isNull()) row_->model->view_->setSelectedItem(*this);
}
void ListItem::ensureVisible() {
    if (!isNull()) row_->model->view_->scrollTo(row_->model->index(row_->pos, 0));
}

// ------------------------------------------------------------------------- ListView

ListView::ListView(QWidget* parent) : QTableView(parent), model_(new detail::ListModel(this)) {
    setModel(model_);
    setItemDelegate(new detail::RowDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);  // Tab leaves the list, as in any list
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setTextElideMode(Qt::ElideRight);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The current row's focus mark goes with it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, viewport(), [this] { viewport()->update(); });
    detail::repaintWholeOnScroll(this);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* rowsHeader = verticalHeader();
    rowsHeader->hide();
    rowsHeader->setMinimumSectionSize(1);
    rowsHeader->setDefaultSectionSize(twipsToPx(kListRowTwips));
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    // The list shares its width among the columns itself (layoutColumns); every edge can
    // be dragged.
    header()->setStretchLastSection(false);
    header()->setHighlightSections(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setFixedHeight(twipsToPx(kListRowTwips));
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int section) { Q_EMIT columnClick(section + 1); });
    // A column the person drags keeps its width; the list no longer shares its width out.
    header()->viewport()->installEventFilter(this);
    connect(header(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!layingOut_ && draggingHeader_) sizedByPerson_ = true;
    });
}

ListView::~ListView() = default;

int ListView::addColumn(const QString& text, int widthTwips, Qt::Alignment align) {
    const int col = model_->columnCount();
    model_->appendColumn(text, align);
    model_->columns[col].designPx = widthTwips > 0 ? std::max(1, twipsToPx(widthTwips)) : 0;
    header()->setSectionHidden(col, widthTwips <= 0);
    layoutColumns();
    return col + 1;
}

int ListView::cellWidthPx(int column, const QString& text) const {
    // As the item delegate sizes a cell: the style's measure of the text in the list's
    // font, with the check box on the first column of a list with check boxes.
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.fontMetrics = QFontMetrics(font());
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    if (column == 1 && checkBoxes_) option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
}

// The least width a column takes: its header's text whole (the design's width is for
// another font) and its widest value whole.
int ListView::columnNeedPx(int column) const {
    const auto& c = model_->columns[static_cast<size_t>(column - 1)];
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
    int need = header()->fontMetrics().horizontalAdvance(c.text) + 2 * margin + 4;
    if (!c.widest.isEmpty()) need = std::max(need, cellWidthPx(column, c.widest));
    return need;
}

void ListView::fitColumn(int column, const QString& widest, ColumnKind kind) {
    if (column < 1 || column > columnCount()) return;
    auto& c = model_->columns[static_cast<size_t>(column - 1)];
    if (cellWidthPx(column, widest) > cellWidthPx(column, c.widest)) c.widest = widest;
    c.kind = kind;
    layoutColumns();
}

void ListView::refitColumns() { layoutColumns(); }

// The width the column's widest loaded value needs, at most about forty wide
// characters (a long note is cut rather than crowding out its neighbours); 0 for a
// column with no value loaded.
int ListView::heldPx(int column) const {
    const auto& c = model_->columns[static_cast<size_t>(column - 1)];
    if (c.widestText.isEmpty()) return 0;
    return std::min(cellWidthPx(column, c.widestText), cellWidthPx(column, QString(40, QChar(0x3042))));
}

bool ListView::cellIsCut(int column, const QString& text) const {
    if (text.isEmpty() || column < 1 || column > columnCount() || isColumnHidden(column)) return false;
    if (text.contains(QLatin1Char('\n'))) return true;
    return cellWidthPx(column, text) > header()->sectionSize(column - 1);
}

void ListView::heldChanged() {
    // Rows added by the program: the columns follow at once. Rows made while the view
    // paints them: once for all of them, after the painting.
    if (model_->filling < 0) {
        relayoutPending_ = false;
        layoutColumns();
        return;
    }
    if (relayoutPending_) return;
    relayoutPending_ = true;
    QMetaObject::invokeMethod(this, [this] { flushColumns(); }, Qt::QueuedConnection);
}

void ListView::flushColumns() {
    if (!relayoutPending_) return;
    relayoutPending_ = false;
    layoutColumns();
}

int ListView::columnsWidthPx() const {
    int px = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 1; c <= columnCount(); ++c) {
        const auto& col = model_->columns[static_cast<size_t>(c - 1)];
        if (col.designPx == 0) continue;
        px += std::max(columnNeedPx(c), heldPx(c));
    }
    return px;
}

// The text columns' widths in `avail` pixels: each as wide as its widest loaded value
// (never below its header and the widest value it was fitted to); what is left over
// goes to the columns in proportion to what they hold, none to an empty column (with
// no rows, in proportion to the design). When the values do not all fit, the narrow
// ones stay whole and the wide ones are cut to one common width.
void ListView::shareTextColumns(const std::vector<int>& text, int avail, std::vector<int>& width) const {
    const size_t n = text.size();
    std::vector<int> floor(n), held(n), want(n);
    long long wanted = 0;
    int widest = 0;
    for (size_t i = 0; i < n; ++i) {
        floor[i] = columnNeedPx(text[i] + 1);
        held[i] = heldPx(text[i] + 1);
        want[i] = std::max(floor[i], held[i]);
        wanted += want[i];
        widest = std::max(widest, want[i]);
    }
    if (wanted <= avail) {
        std::vector<double> weight(n);
        double weights = 0;
        for (size_t i = 0; i < n; ++i) weights += weight[i] = held[i];
        if (weights == 0)
            for (size_t i = 0; i < n; ++i) weights += weight[i] = model_->columns[static_cast<size_t>(text[i])].designPx;
        const long long spare = avail - wanted;
        long long given = 0;
        size_t lastWeighted = n;
        for (size_t i = 0; i < n; ++i) {
            const int more = weights > 0 ? static_cast<int>(spare * weight[i] / weights) : 0;
            width[static_cast<size_t>(text[i])] = want[i] + more;
            given += more;
            if (weight[i] > 0) lastWeighted = i;
        }
        if (lastWeighted < n) width[static_cast<size_t>(text[lastWeighted])] += static_cast<int>(spare - given);
        return;
    }
    // The highest common width the cut columns can have.
    auto total = [&](int level) {
        long long sum = 0;
        for (size_t i = 0; i < n; ++i) sum += std::max(floor[i], std::min(want[i], level));
        return sum;
    };
    int lo = 0, hi = widest;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (total(mid) <= avail) lo = mid;
        else hi = mid - 1;
    }
    long long used = 0;
    size_t lastCut = n;
    for (size_t i = 0; i < n; ++i) {
        const int w = std::max(floor[i], std::min(want[i], lo));
        width[static_cast<size_t>(text[i])] = w;
        used += w;
        if (w < want[i]) lastCut = i;
    }
    if (lastCut < n && used < avail) width[static_cast<size_t>(text[lastCut])] += static_cast<int>(avail - used);
}

// Fixed columns get what their values need; the text columns share the rest of the
// list's width by what they hold (shareTextColumns). Until the list is shown it has no
// width of its own: the text columns then take their design widths.
void ListView::layoutColumns() {
    const int n = columnCount();
    if (n == 0) return;
    std::vector<int> width(static_cast<size_t>(n), 0);
    const bool shown = isVisible();
    const int room = viewport()->width();
    if (sizedByPerson_) {
        // The person's widths stay; the last shown column takes what is left over.
        for (int c = 0; c < n; ++c) width[static_cast<size_t>(c)] = header()->sectionSize(c);
    } else {
        int fixedPx = 0;
        std::vector<int> text;
        for (int c = 0; c < n; ++c) {
            const auto& col = model_->columns[static_cast<size_t>(c)];
            if (col.designPx == 0) continue;
            const int need = columnNeedPx(c + 1);
            if (col.kind == ColumnKind::Fixed) {
                width[static_cast<size_t>(c)] = std::max(need, heldPx(c + 1));
                fixedPx += width[static_cast<size_t>(c)];
            } else {
                width[static_cast<size_t>(c)] = std::max(need, col.designPx);
                text.push_back(c);
            }
        }
        if (shown && !text.empty()) shareTextColumns(text, room - fixedPx, width);
    }
    if (shown) {
        // Whatever rounding left over goes to the last text column, what the person's
        // dragging left over to the last shown column.
        int last = -1, lastText = -1, total = 0;
        for (int c = 0; c < n; ++c) {
            const auto& col = model_->columns[static_cast<size_t>(c)];
            if (col.designPx == 0) continue;
            last = c;
            if (col.kind == ColumnKind::Text) lastText = c;
            total += width[static_cast<size_t>(c)];
        }
        const int to = !sizedByPerson_ && lastText >= 0 ? lastText : last;
        if (to >= 0 && total < room) width[static_cast<size_t>(to)] += room - total;
    }
    layingOut_ = true;
    for (int c = 0; c < n; ++c)
        if (model_->columns[static_cast<size_t>(c)].designPx > 0 && header()->sectionSize(c) != width[static_cast<size_t>(c)])
            header()->resizeSection(c, width[static_cast<size_t>(c)]);
    layingOut_ = false;
}

void ListView::changeEvent(QEvent* e) {
    QTableView::changeEvent(e);
    // Another font or style: the columns again as wide as their values need, measured
    // in the new font.
    if (e->type() == QEvent::FontChange) model_->noteTextsAgain();
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) refitColumns();
}

void ListView::showEvent(QShowEvent* e) {
    // Shown on its screen, with the style's final measures.
    QTableView::showEvent(e);
    layoutColumns();
}

void ListView::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    layoutColumns();
}

bool ListView::eventFilter(QObject* watched, QEvent* e) {
    if (watched == header()->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) draggingHeader_ = true;
        else if (e->type() == QEvent::MouseButtonRelease) draggingHeader_ = false;
    }
    return QTableView::eventFilter(watched, e);
}

void ListView::clearColumns() {
    model_->removeColumns();
    sizedByPerson_ = false;
}

int ListView::columnCount() const { return model_->columnCount(); }

QString ListView::columnText(int column) const {
    if (column < 1 || column > columnCount()) return {};
    return model_->columns[column - 1].text;
}

void ListView::setColumnText(int column, const QString& text) {
    if (column < 1 || column > columnCount()) return;
    model_->columns[column - 1].text = text;
    Q_EMIT model_->headerDataChanged(Qt::Horizontal, column - 1, column - 1);
}

int ListView::columnLeft(int column) const {
    if (column < 1 || column > columnCount()) return 0;
    const_cast<ListView*>(this)->flushColumns();
    return pxToTwips(header()->sectionPosition(column - 1));
}

int ListView::columnWidth(int column) const {
    if (column < 1 || column > columnCount()) return 0;
    const_cast<ListView*>(this)->flushColumns();
    return pxToTwips(header()->sectionSize(column - 1));
}

void ListView::setColumnWidth(int column, int widthTwips) {
    if (column < 1 || column > columnCount()) return;
    model_->columns[static_cast<size_t>(column - 1)].designPx = widthTwips > 0 ? std::max(1, twipsToPx(widthTwips)) : 0;
    header()->setSectionHidden(column - 1, widthTwips <= 0);
    layoutColumns();
}

bool ListView::isColumnHidden(int column) const {
    return column >= 1 && column <= columnCount() && header()->isSectionHidden(column - 1);
}

ListItem ListView::add(const QString& key, const QString& text) {
    return insert(count() + 1, key, text);
}

ListItem ListView::insert(int index, const QString& key, const QString& text) {
    const int pos = std::clamp(index - 1, 0, count());
    ListItem item(model_->insertRow(pos, key, text));
    if (count() == 1) ensureSelection();
    return item;
}

int ListView::count() const { return model_->rowCount(); }

ListItem ListView::item(int index) const {
    if (index < 1 || index > count()) return {};
    return ListItem(model_->rowAt(index - 1));
}

ListItem ListView::findItem(const QString& key) const {
    model_->fillAll();
    auto* r = model_->keys.value(key, nullptr);
    return r ? item(r->pos + 1) : ListItem();
}

void ListView::remove(int index) {
    if (index < 1 || index > count()) return;
    const bool wasSelected = item(index).selected();
    model_->removeRowAt(index - 1);
    if (wasSelected && count() > 0) setSelectedItem(item(std::min(index, count())));
}

void ListView::remove(const ListItem& it) {
    if (!it.isNull() && it.row_->model == model_) remove(it.index());
}

void ListView::clear() { model_->clearRows(); }

void ListView::addDeferredRows(int n, std::function<void(int first, int last)> fill) {
    const bool wasEmpty = count() == 0;
    model_->appendDeferred(n, std::move(fill));
    if (wasEmpty && count() > 0) ensureSelection();
}

ListItem ListView::selectedItem() const {
    const auto rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    return item(rows.first().row() + 1);
}

void ListView::setSelectedItem(const ListItem& it) {
    if (it.isNull() || it.row_->model != model_) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(model_->index(it.row_->pos, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListView::ensureSelection() {
    if (count() > 0 && !selectionModel()->hasSelection()) {
        setSelectedItem(item(1));
        autoSelected_ = item(1).row_;
    }
}

QPoint ListView::toListTwips(const QPoint& viewportPx) const {
    const QPoint p = viewport()->mapTo(this, viewportPx);
    return {pxToTwips(p.x()), pxToTwips(p.y())};
}

ListItem ListView::hitTest(int xTwips, int yTwips) const {
    const QPoint inList(twipsToPx(xTwips), twipsToPx(yTwips));
    const QPoint inViewport = viewport()->mapFrom(this, inList);
    if (!viewport()->rect().contains(inViewport)) return {};
    const QModelIndex idx = indexAt(inViewport);
    return idx.isValid() ? item(idx.row() + 1) : ListItem();
}

void ListView::setCheckBoxes(bool on) {
    if (on == checkBoxes_) return;
    checkBoxes_ = on;
    if (count() > 0) Q_EMIT model_->dataChanged(model_->index(0, 0), model_->index(count() - 1, 0));
}

void ListView::setAcceptFileDrops(bool on) {
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
    setDropIndicatorShown(false);
    setDragDropMode(on ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop);
}

void ListView::mousePressEvent(QMouseEvent* e) {
    QTableView::mousePressEvent(e);
    const QPoint t = toListTwips(e->position().toPoint());
    Q_EMIT mouseDown(e->button(), e->modifiers(), t.x(), t.y());
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (idx.isValid() && (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)) {
        if (e->button() == Qt::RightButton)
            setSelectedItem(item(idx.row() + 1));  // a right click selects its row too
        const ListItem clicked = item(idx.row() + 1);
        chosen_ = clicked.row_;
        Q_EMIT itemClick(clicked);
    }
}

void ListView::mouseReleaseEvent(QMouseEvent* e) {
    QTableView::mouseReleaseEvent(e);
    const QPoint t = toListTwips(e->position().toPoint());
    Q_EMIT mouseUp(e->button(), e->modifiers(), t.x(), t.y());
}

void ListView::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) Q_EMIT dblClick();
}

// Keys move between rows only: Home and End go to the first and last row, and Left and
// Right scroll the columns sideways.
QModelIndex ListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    switch (action) {
    case MoveHome:
    case MoveEnd:
        if (count() == 0) return {};
        return model_->index(action == MoveHome ? 0 : count() - 1, 0);
    case MoveLeft:
    case MoveRight: {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (action == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return current;
    }
    default:
        break;
    }
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    return next.isValid() ? model_->index(next.row(), 0) : next;
}

ListItem ListView::unchosenRow() const {
    const ListItem shown = selectedItem();
    return shown && shown.row_ != chosen_.lock() ? shown : ListItem();
}

ListItem ListView::firstChoice() const {
    if (count() == 0) return {};
    const ListItem shown = selectedItem();
    if (shown) return shown.row_ == autoSelected_.lock() && shown.row_ != chosen_.lock() ? shown : ListItem();
    const ListItem current = currentIndex().isValid() ? item(currentIndex().row() + 1) : item(1);
    return current.row_ != chosen_.lock() ? current : ListItem();
}

void ListView::choose(const ListItem& it) {
    if (it.isNull() || it.row_->model != model_) return;
    if (!it.selected()) setSelectedItem(it);
    scrollTo(model_->index(it.row_->pos, 0));
    chosen_ = it.row_;
    QPointer<ListView> self(this);
    choosingByKey_ = true;
    Q_EMIT itemClick(it);
    if (self) choosingByKey_ = false;
}

// The focus only shows the row that would be chosen: a window may act on a chosen row
// (close a panel holding typed entries), and the person only passed over the list.
void ListView::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    viewport()->update();
}

void ListView::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    viewport()->update();
}

bool ListView::event(QEvent* e) {
    if (detail::takesMenuKey(e)) return true;
    return QTableView::event(e);
}

void ListView::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        const QRect row(0, rowViewportPosition(current.row()), viewport()->width(), rowHeight(current.row()));
        detail::paintCurrentRowMark(this, row, selectionModel()->isRowSelected(current.row(), {}));
    }
    detail::paintFocusRing(this);
}

void ListView::contextMenuEvent(QContextMenuEvent* e) {
    // The window system's menu request from the keyboard comes with the menu key, which
    // opens the menu itself; a mouse's comes with its right button.
    e->accept();
}

void ListView::menuByKey() {
    QPointer<ListView> self(this);
    ListItem row = selectedItem();
    if (row) {
        scrollTo(model_->index(row.row_->pos, 0));
        choose(row);  // as a right click chooses its row
        if (!self) return;
    }
    // At the row (the left of its first shown column), or at the top of an empty list.
    int left = 0;
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c + 1)) {
            left = columnViewportPosition(c);
            break;
        }
    QRect at(0, 0, viewport()->width(), 0);
    if (row && !row.isNull()) at = QRect(0, rowViewportPosition(row.row_->pos), viewport()->width(), rowHeight(row.row_->pos));
    const QPoint inViewport(std::clamp(left + 8, 0, std::max(0, viewport()->width() - 1)), at.center().y());
    const QPoint t = toListTwips(inViewport);
    MenuPlace place(viewport()->mapToGlobal(QPoint(inViewport.x(), at.bottom() + 1)));
    Q_EMIT mouseDown(Qt::RightButton, Qt::NoModifier, t.x(), t.y());
    if (!self) return;
    Q_EMIT mouseUp(Qt::RightButton, Qt::NoModifier, t.x(), t.y());
}

void ListView::keyPressEvent(QKeyEvent* e) {
    if (isMenuKey(e->key(), e->modifiers())) {
        e->accept();
        menuByKey();
        return;
    }
    KeyArgs args{e->key(), e->modifiers(), e->text()};
    const int original = e->key();
    QPointer<ListView> self(this);
    const bool alt = e->modifiers() & Qt::AltModifier;
    const bool spaceOrEnter = original == Qt::Key_Space || original == Qt::Key_Return || original == Qt::Key_Enter;
    // Space and Enter choose the row shown before the window hears of the key (Enter
    // on a list often opens its chosen row).
    if (spaceOrEnter && !alt)
        if (const ListItem shown = unchosenRow()) {
            choose(shown);
            if (!self) return;
        }
    Q_EMIT keyDown(args);
    if (!self) return;
    if (!args.text.isEmpty()) {
        Q_EMIT keyPress(args);
        if (!self) return;
    }
    if (args.key == 0) return;  // kept from the list
    if (args.key != original) return;
    // Enter opens the selected row where the list opens rows.
    const bool enter = original == Qt::Key_Return || original == Qt::Key_Enter;
    if (enter && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
        isSignalConnected(QMetaMethod::fromSignal(&ListView::itemEnter)))
        if (const ListItem row = selectedItem()) {
            e->accept();
            Q_EMIT itemEnter(row);
            return;
        }
    // Ctrl+Space would clear the only selection a list has.
    if (original == Qt::Key_Space && (e->modifiers() & Qt::ControlModifier)) return;
    const bool moving = original == Qt::Key_Up || original == Qt::Key_Down || original == Qt::Key_PageUp ||
                        original == Qt::Key_PageDown || original == Qt::Key_Home || original == Qt::Key_End;
    const bool plain = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    // The first arrow in a list where nothing was chosen yet chooses the row shown
    // (the first row of a filled list), where it stays.
    if (moving && plain && original != Qt::Key_Home && original != Qt::Key_End)
        if (const ListItem first = firstChoice()) {
            choose(first);
            return;
        }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(e);
    if (!self) return;
    // The row a key lands on is chosen as a click chooses it, also when it was the
    // row shown already (Home on the first row).
    const QModelIndex after = currentIndex();
    if (!after.isValid()) return;
    const ListItem landed = item(after.row() + 1);
    if (after.row() != before.row() || (moving && landed.row_ != chosen_.lock())) choose(landed);
}

void ListView::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    else e->ignore();
}

void ListView::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    else e->ignore();
}

void ListView::dropEvent(QDropEvent* e) {
    QStringList paths;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) paths.append(u.toLocalFile());
    if (paths.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    const QPoint t = toListTwips(e->position().toPoint());
    Q_EMIT filesDropped(paths, t.x(), t.y());
}

}  // namespace ui
