#pragma once
// The paged list engine of the main windows. Every record list of both sides
// (customers, subjects and logs; repairs, unpaid repairs and repair logs) works
// the same way: one SQL text runs into a recordset that stays open until the
// next query, the row count is the page count at one row per page, and a page
// is shown by moving that recordset to an absolute page, never by querying again.
// The list shows either the whole result (全体) or one page at a time (ページ),
// with the labels 現在:/最大:/合計:, a scroll bar choosing the page and the arrow
// keys turning pages at the page's edges.
//
// A list is a configuration of PagedList: its controls, the side's open file and
// which of the file's three lists it is (the recordset is the file's), its page
// size and busy flag (public variables of the side's module), what a row shows (key fields ending with the change stamp, row text,
// sub-items, print-mark check box, colour rule) and what follows an arrow key.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "common/sidefile.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

class QLabel;
class QRadioButton;
class QWidget;

namespace common {

// Palette numbers of the record lists: rows alternate black and blue, starting black.
inline constexpr int kColorBlack = 0;
inline constexpr int kColorGreen = 2;
inline constexpr int kColorBlue = 9;
inline constexpr int kColorRed = 12;

// The height of one row when a list works out how many rows fit (4.5 mm).
inline constexpr double kPagedRowTwips = 255.1181;

// Rows per page for a list of the given height: one row fewer than fit, and never
// below one, so that a list too short for two rows still pages row by row.
long pageSizeForHeight(double heightTwips);

// The current row of a fill, by the fields the configuration named.
class RowReader {
public:
    RowReader(const db::Recordset& rs, const std::vector<int>& columns) : rs_(rs), columns_(columns) {}
    // The value of the i-th named field (0-based, in the order of ListRowSpec::fields()).
    db::Value value(int i) const { return rs_.field(columns_[static_cast<size_t>(i)]); }
    // Its text; Null gives an empty text.
    QString text(int i) const { return rs_.fieldText(columns_[static_cast<size_t>(i)]); }
    // Its text as the update check compares it (a stamp keeps its milliseconds).
    QString stampText(int i) const { return rs_.stampText(columns_[static_cast<size_t>(i)]); }

private:
    const db::Recordset& rs_;
    const std::vector<int>& columns_;
};

// What a row of a list shows, by field name.
struct ListRowSpec {
    // The key: these fields' texts joined by "-", the last being the change
    // stamp (its text as the update check writes it).
    QStringList keyFields;
    // The row text's field; chosen at each fill (the subject list follows a setting).
    std::function<QString()> textField;
    QStringList subItemFields;  // sub-items 1, 2, ...
    QString checkField;         // the print mark: ticked when it is 1; empty: no check box
    // Further fields the colour rule reads; extraIndex(i) is the reader index of the i-th.
    QStringList extraFields;
    // The colour of a row given its alternating colour; empty: the alternating colour.
    std::function<int(const RowReader& row, int alternating)> color;

    // Every field the fill reads, in reader order: keys, text, sub-items, check, extras.
    QStringList fields(const QString& text) const;
    int extraIndex(int i) const;
};

struct PagedListControls {
    ui::ListView* list = nullptr;
    ui::ScrollBar* scroll = nullptr;
    QRadioButton* whole = nullptr;  // 全体 (option index 0)
    QRadioButton* paged = nullptr;  // ページ (option index 1)
    QLabel* current = nullptr;      // 現在:
    QLabel* pages = nullptr;        // 最大:
    QLabel* total = nullptr;        // 合計:
    QWidget* window = nullptr;      // gets the hourglass pointer
};

struct PagedListConfig {
    SideFile* file = nullptr;  // the side's open file: its connection and the list's recordset
    int list = 0;              // which of the file's lists (0..2)
    long* pageSize = nullptr;   // rows per page; 0 while the whole result is shown
    bool* busy = nullptr;       // true while code sets the scroll bar or the options
    ListRowSpec row;
    // The repair side's fills write 現在: themselves; the customer side leaves it to
    // whoever moved the page.
    bool fillWritesCurrentLabel = false;
    // After an arrow key that the list handled itself (the key kept from the control):
    // loading the log list of the selected row, starting a detail timer...
    std::function<void()> afterArrow;
    // The side's re-list (close, query and fill with its SQL parts), run when the
    // display mode changes.
    std::function<void()> requery;
    // The list's height in twips as the window's layout set it; empty: the widget's height.
    std::function<double()> listHeightTwips;
};

class PagedList {
public:
    PagedList(PagedListControls controls, PagedListConfig config);

    const PagedListControls& controls() const { return c_; }
    PagedListConfig& config() { return cfg_; }
    bool pagedMode() const;
    db::Recordset* recordset() const { return cfg_.file ? slot().get() : nullptr; }

    // Runs `sql` into the list's recordset, works out the page size from the list's
    // height, sets the scroll bar's range and the three labels. Returns the row count
    // (the caller keeps it as the last list total); -1 after a reported failure, with
    // the recordset left closed.
    long long query(const QString& sql);
    // Closes the list's recordset (no message when it is not open).
    void close();
    // Moves the recordset to the page the scroll bar shows.
    void page();
    // Empties the list and fills it from the recordset's current row: one page, or
    // every row in whole mode. A failure is reported and keeps the rows added so far.
    void fill();

    // Handlers of the list's controls (connected by the constructor).
    void optionClick(int index);
    void scrollChange();
    void scrollScroll(int position);
    void keyDown(ui::KeyArgs& key);
    // Up or Down with modifiers as the list's arrow keys do it: the selection moves
    // by one row, or (Shift alone, paged) by one page, turning pages at the edges.
    // False when the key is no step here (an empty list, another key, Shift alone on
    // a list shown whole); true otherwise, also when nothing could move.
    bool stepSelection(const ui::KeyArgs& key);

    // The selected row's key, empty when none.
    QString selectedKey() const;

private:
    std::unique_ptr<db::Recordset>& slot() const { return cfg_.file->listRs[static_cast<size_t>(cfg_.list)]; }
    void setCurrentLabel(long long page);
    void turnPage(int delta);
    // Makes the list rows first..last of a whole-mode fill from the recordset.
    void fillDeferred(unsigned generation, long long start, const std::vector<int>& columns, int first, int last);
    unsigned generation_ = 0;  // of the list's query and fill; a deferred row of an older one stays empty

    PagedListControls c_;
    PagedListConfig cfg_;
};

}  // namespace common
