/*
 * Runs a query into a recordset owned by the side's file and shows it in a list view, either page
 * by page or whole. query opens the recordset and sets up the scroll bar and labels, page moves to
 * the chosen page, and fill adds rows from wherever the recordset stands, so they are needed in
 * that order. In whole mode the rows are made later by callbacks, which compare generation_ to
 * notice that their fill is out of date. The shared busy flag keeps scroll bar and option changes
 * made by code from starting a listing of their own.
 */
#include "common/listengine.h"

#include <QLabel>
#include <QRadioButton>
#include <cmath>

#include "common/datacore.h"
#include "platform/db/error.h"
#include "platform/db/fold.h"
#include "platform/ui/twips.h"

namespace common {

// A height of 2600 twips holds 10 whole rows and gives 9; a height of 300 holds one, and the
// resulting 0 is raised to 1. The lower bound matters beyond layout, because fill reads a page
// size of 0 as whole mode.
long pageSizeForHeight(double heightTwips) {
    const long rows = static_cast<long>(std::floor(heightTwips / kPagedRowTwips)) - 1;
    return rows < 1 ? 1 : rows;
}

QStringList ListRowSpec::fields(const QString& text) const {
    QStringList all = keyFields;
    all << text;
    all << subItemFields;
    if (!checkField.isEmpty()) all << checkField;
    all << extraFields;
    return all;
}

// Must follow the order built by fields(). With two keys, three sub-items and a check field, the
// first extra is at 2 + 1 + 3 + 1 = 7; without the check field it is at 6.
int ListRowSpec::extraIndex(int i) const {
    return static_cast<int>(keyFields.size()) + 1 + static_cast<int>(subItemFields.size()) +
           (checkField.isEmpty() ? 0 : 1) + i;
}

namespace {

// Field positions by name, resolved once per fill: names fold as every field
// look-up does, and of two equal names the first wins.
std::vector<int> resolveColumns(const db::Recordset& rs, const QStringList& names) {
    std::vector<QString> folded;
    folded.reserve(static_cast<size_t>(rs.fieldCount()));
    for (int i = 0; i < rs.fieldCount(); ++i) folded.push_back(db::fold(rs.fieldName(i)));
    std::vector<int> out;
    out.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) {
        const QString f = db::fold(name);
        int found = -1;
        for (size_t i = 0; i < folded.size(); ++i)
            if (folded[i] == f) {
                found = static_cast<int>(i);
                break;
            }
        // A name the query does not return stops the fill before its first row; fill closes the
        // recordset and reports it.
        if (found < 0)
            throw db::Error(db::ErrorKind::NoSuchColumn,
                            QStringLiteral("項目 '%1' がこのコレクションにありません。").arg(name));
        out.push_back(found);
    }
    return out;
}

// The hourglass on the window for the lifetime of the object.
class WindowBusy {
public:
    explicit WindowBusy(QWidget* w) : w_(w) {
        if (w_) w_->setCursor(Qt::WaitCursor);
    }
    ~WindowBusy() {
        if (w_) w_->unsetCursor();
    }

private:
    QWidget* w_;
};

// Sets the flag for the lifetime of the object.
class BusyFlag {
public:
    explicit BusyFlag(bool* flag) : flag_(flag) {
        if (flag_) *flag_ = true;
    }
    // Ends at false whatever the flag was before, so two of these on one flag must not be nested:
    // the inner one would clear it too early.
    ~BusyFlag() {
        if (flag_) *flag_ = false;
    }

private:
    bool* flag_;
};

}  // namespace

PagedList::PagedList(PagedListControls controls, PagedListConfig config)
    : c_(controls), cfg_(std::move(config)) {
    // The handlers capture this object, which must therefore stay at the same address and outlive
    // the controls' signals; the list as context ends the connections only when the list goes. A
    // switch of mode toggles both buttons, and testing for on makes it count once.
    QObject::connect(c_.whole, &QRadioButton::toggled, c_.list, [this](bool on) {
        if (on) optionClick(0);
    });
    QObject::connect(c_.paged, &QRadioButton::toggled, c_.list, [this](bool on) {
        if (on) optionClick(1);
    });
    QObject::connect(c_.scroll, &ui::ScrollBar::change, c_.list, [this] { scrollChange(); });
    QObject::connect(c_.scroll, &QScrollBar::sliderMoved, c_.list, [this](int pos) { scrollScroll(pos); });
    QObject::connect(c_.list, &ui::ListView::keyDown, c_.list, [this](ui::KeyArgs& k) { keyDown(k); });
}

bool PagedList::pagedMode() const { return c_.paged->isChecked(); }

long long PagedList::query(const QString& sql) {
    WindowBusy hourglass(c_.window);
    // Rows still waiting from an earlier whole-mode fill belong to the old result; the new number
    // makes their callbacks return without reading this one.
    ++generation_;
    try {
        std::unique_ptr<db::Recordset>& listRs = slot();
        if (!listRs) listRs = std::make_unique<db::Recordset>();
        if (!cfg_.file->cn) throw db::Error(db::ErrorKind::Closed, QStringLiteral("データが開かれていません。"));
        db::Recordset& rs = *listRs;
        if (rs.isOpen()) rs.close();
        // A search over a large file never keeps another user's save waiting for all
        // of it.
        rs.setSearchKeysInPieces(true);
        rs.open(sql, *cfg_.file->cn);
        // At one row per page the page count is the row count. It is kept in total before the real
        // page size is set: 40 rows give 40 here, and 2 pages once the size is 20.
        rs.setPageSize(1);
        const long long total = rs.pageCount();
        if (pagedMode()) {
            // An empty result leaves the page size as it was, which does no harm: fill meets the
            // end of the recordset in either mode.
            if (total > 0) {
                *cfg_.pageSize = pageSizeForHeight(cfg_.listHeightTwips ? cfg_.listHeightTwips()
                                                                         : ui::pxToTwips(c_.list->height()));
                rs.setPageSize(*cfg_.pageSize);
                rs.setAbsolutePage(1);
            }
            const long long pages = rs.pageCount();
            {
                // Without the flag, a change signal raised by these settings would reach
                // scrollChange and fill the list in the middle of the query.
                BusyFlag busy(cfg_.busy);
                // The range stays at 1 to 1 for an empty result, although the labels then show 0
                // pages.
                c_.scroll->setMax(pages > 0 ? static_cast<int>(pages) : 1);
                c_.scroll->setMin(1);
                c_.scroll->setValue(1);
                c_.current->setText(pages > 0 ? QStringLiteral("現在:1") : QStringLiteral("現在:0"));
            }
            c_.pages->setText(QStringLiteral("最大:") + QString::number(pages));
        } else {
            // There are no pages in whole mode, and the page size of 0 set here is what makes fill
            // take every row.
            c_.current->setText(QStringLiteral("現在:0"));
            c_.pages->setText(QStringLiteral("最大:0"));
            *cfg_.pageSize = 0;
        }
        c_.total->setText(QStringLiteral("合計:") + QString::number(total));
        return total;
    } catch (const std::exception& e) {
        // Left closed so that a following page or fill returns early instead of working on a
        // broken result.
        if (db::Recordset* rs = recordset(); rs && rs->isOpen()) rs->close();
        reportError(e);
        return -1;
    }
}

void PagedList::close() {
    // Deferred rows of the closed result are called off as well. The recordset object itself stays
    // and is reused by the next query.
    ++generation_;
    if (db::Recordset* rs = recordset(); rs && rs->isOpen()) rs->close();
}

void PagedList::page() {
    db::Recordset* rs = recordset();
    // After a failed query there is nothing to page through; the list stays as it is.
    if (!rs || !rs->isOpen()) return;
    rs->setAbsolutePage(c_.scroll->value());
}

namespace {
// Adds the recordset's current row as the list's next row; `index` (0-based in
// the fill) picks its colour: black and blue alternating, black first.
void addRow(ui::ListView& list, const ListRowSpec& rowDef, const RowReader& row, long index) {
    // Reader positions follow ListRowSpec::fields(). With two keys and three sub-items, the keys
    // are 0 and 1, the text 2, the sub-items 3 to 5 and the check field 6.
    const int nKeys = static_cast<int>(rowDef.keyFields.size());
    const int nSubs = static_cast<int>(rowDef.subItemFields.size());
    QString key;
    for (int i = 0; i < nKeys; ++i) {
        if (i) key += QLatin1Char('-');
        key += i == nKeys - 1 ? row.stampText(i) : row.text(i);  // the stamp's text is the update check's
    }
    ui::ListItem item = list.add(key, row.text(nKeys));
    for (int s = 0; s < nSubs; ++s) item.setSubItem(s + 1, row.text(nKeys + 1 + s));
    if (!rowDef.checkField.isEmpty()) {
        const db::Value mark = row.value(nKeys + 1 + nSubs);
        // Null, a text or any other number leaves the box unticked.
        if (mark.isNumber() && mark.toInt() == 1) item.setChecked(true);
    }
    const int alternating = index % 2 == 0 ? kColorBlack : kColorBlue;
    const int color = rowDef.color ? rowDef.color(row, alternating) : alternating;
    item.setRowForeColor(ui::qbColor(color));
}
}  // namespace

void PagedList::fill() {
    WindowBusy hourglass(c_.window);
    ui::ListView& list = *c_.list;
    list.clear();
    const unsigned generation = ++generation_;
    db::Recordset* rs = recordset();
    if (!rs || !rs->isOpen()) return;
    // With no pages the label keeps the 0 that query wrote, as the scroll bar would give 1.
    if (cfg_.fillWritesCurrentLabel && pagedMode() && rs->pageCount() != 0) setCurrentLabel(c_.scroll->value());
    const ListRowSpec& rowDef = cfg_.row;
    const QString textField = rowDef.textField();
    const long limit = *cfg_.pageSize;
    try {
        // Shared because the whole-mode callback needs the positions after this call has returned.
        auto columns = std::make_shared<const std::vector<int>>(resolveColumns(*rs, rowDef.fields(textField)));
        if (limit == 0) {
            // The whole result: its rows are made as the list shows them.
            if (rs->eof()) return;
            // Positions count from 1, so a recordset at the first of 500 rows gives 500 - 1 + 1 =
            // 500 deferred rows.
            const long long start = rs->absolutePosition();
            const long long n = rs->recordCount() - start + 1;
            list.addDeferredRows(static_cast<int>(n), [this, generation, start, columns](int first, int last) {
                fillDeferred(generation, start, *columns, first, last);
            });
            return;
        }
        rs->readAhead(limit);
        RowReader row(*rs, *columns);
        long added = 0;
        while (!rs->eof()) {
            addRow(list, rowDef, row, added);
            // Moving on before the limit test leaves the recordset on the first row of the next
            // page. Filling the same page again therefore needs page() first.
            rs->moveNext();
            ++added;
            if (added == limit) break;
        }
    } catch (const std::exception& e) {
        // Later calls of page and fill now return early until a new query succeeds.
        rs->close();
        reportError(e);
    }
}

void PagedList::fillDeferred(unsigned generation, long long start, const std::vector<int>& columns, int first,
                             int last) {
    db::Recordset* rs = recordset();
    // The list was queried or filled again since: the rows stay empty until the next fill.
    if (generation != generation_ || !rs || !rs->isOpen()) return;
    try {
        // List rows also count from 1: with start at 1, a request for rows 21 to 40 moves to
        // position 21 and reads ahead 20.
        rs->setAbsolutePosition(start + first - 1);
        rs->readAhead(last - first + 1);
        RowReader row(*rs, columns);
        for (int i = first; i <= last && !rs->eof(); ++i) {
            // The colour index comes from the row's place in the list, not from this batch, so row
            // 21 is black whichever part is drawn first.
            addRow(*c_.list, cfg_.row, row, i - 1);
            rs->moveNext();
        }
    } catch (const std::exception& e) {
        // Reported once the view has finished drawing; the rest of the rows stay empty.
        ++generation_;
        // The text is copied now because the exception is gone by the time the queued call runs.
        // The raised generation makes further callbacks of this fill return at once, so one
        // failure gives one message.
        const QString what = errorDescription(e);
        QMetaObject::invokeMethod(
            c_.list, [what] { reportError(db::Error(db::ErrorKind::Other, what)); }, Qt::QueuedConnection);
    }
}

void PagedList::setCurrentLabel(long long page) {
    c_.current->setText(QStringLiteral("現在:") + QString::number(page));
}

void PagedList::optionClick(int index) {
    // Set before the busy test, so the scroll bar matches the mode even when code changes the
    // option.
    c_.scroll->setEnabled(index == 1);
    if (*cfg_.busy) return;
    {
        BusyFlag busy(cfg_.busy);
        c_.scroll->setMax(1);
        c_.scroll->setMin(1);
        c_.scroll->setValue(1);
        c_.current->setText(QStringLiteral("現在:0"));
        c_.pages->setText(QStringLiteral("最大:0"));
    }
    // Run after the block above, when the flag is down again, since query raises and clears the
    // same flag.
    if (cfg_.requery) cfg_.requery();
}

void PagedList::scrollChange() {
    if (*cfg_.busy) return;
    setCurrentLabel(c_.scroll->value());
    page();
    fill();
}

// Dragging only updates the label; rows are fetched when the change signal arrives.
void PagedList::scrollScroll(int position) { setCurrentLabel(position); }

void PagedList::turnPage(int delta) {
    {
        // The flag silences scrollChange, so the page is loaded once, by the calls below. Callers
        // check the range beforehand and must fetch their items again afterwards, because fill
        // empties the list.
        BusyFlag busy(cfg_.busy);
        c_.scroll->setValue(c_.scroll->value() + delta);
    }
    setCurrentLabel(c_.scroll->value());
    page();
    fill();
}

void PagedList::keyDown(ui::KeyArgs& k) {
    if (c_.list->count() == 0) return;
    // While the list has rows, every key but Up and Down is kept from the control.
    if (k.key != Qt::Key_Up && k.key != Qt::Key_Down) {
        k.key = 0;
        return;
    }
    if (!stepSelection(k)) return;  // left to the list control
    k.key = 0;
    // Also runs when the selection was already at the edge and did not move.
    if (cfg_.afterArrow) cfg_.afterArrow();
}

bool PagedList::stepSelection(const ui::KeyArgs& k) {
    ui::ListView& list = *c_.list;
    const int count = list.count();
    if (count == 0) return false;
    const bool up = k.key == Qt::Key_Up;
    const bool down = k.key == Qt::Key_Down;
    if (!up && !down) return false;
    // Other modifier flags, such as the keypad's, are masked out. Ctrl+Shift does not count as
    // Shift alone and steps by one row.
    const bool shiftAlone = (k.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
                            Qt::ShiftModifier;
    const bool paged = pagedMode();
    const ui::ListItem sel = list.selectedItem();
    // Without a selection the step starts from row 1, so Down selects row 2.
    const int n = sel ? sel.index() : 1;
    ui::ScrollBar& sb = *c_.scroll;
    if (shiftAlone && !paged) return false;
    if (shiftAlone) {
        if (up && sb.value() >= 2) {
            turnPage(-1);
            // Keeps the row number across the turn where it can: from row 8 to a page of 3 rows it
            // selects row 3. A failed fill may leave no rows, hence the test on the item.
            if (ui::ListItem it = list.item(std::min(n, list.count()))) it.setSelected();
        } else if (down && sb.value() < sb.max()) {
            turnPage(+1);
            if (ui::ListItem it = list.item(std::min(n, list.count()))) it.setSelected();
        }
    } else if (up) {
        if (n > 1) {
            ui::ListItem it = list.item(n - 1);
            it.setSelected();
            it.ensureVisible();
        } else if (paged && sb.value() >= 2) {
            turnPage(-1);
            // Going up past the first row lands on the last row of the previous page, so the
            // selection runs on in result order.
            if (ui::ListItem it = list.item(list.count())) it.setSelected();
        }
    } else {
        if (n < count) {
            ui::ListItem it = list.item(n + 1);
            it.setSelected();
            it.ensureVisible();
        } else if (paged && sb.value() < sb.max()) {
            turnPage(+1);
            if (ui::ListItem it = list.item(1)) it.setSelected();
        }
    }
    return true;
}

QString PagedList::selectedKey() const {
    const ui::ListItem it = c_.list->selectedItem();
    return it ? it.key() : QString();
}

}  // namespace common
