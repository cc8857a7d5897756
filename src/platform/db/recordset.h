#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/value.h"

namespace db {

// A query's rows with a current row, paging and an edit buffer. It stays valid
// while its connection is open.
//
// Cursor and lock types of the original program are not needed: every
// recordset is scrollable, and addNew/update write through to the table of a
// table recordset or of a one-table SELECT.
//
// Which rows, in which order, is fixed when it opens. A query over plain tables
// reads only the rows' keys then (the rowids of its tables, in the result's
// order) and each row's values when it is first visited, a block at a time, so
// a list of a million rows opens without reading them; a row deleted meanwhile
// reads as Null. A row of a join is the row of its own table (the first one in
// every row): read by that key, it is joined to the rows its join finds then. What it keeps of the rows read is bounded (setRowBudget): a row
// dropped reads again, as the table then holds it, when visited (setRowsMeetCondition:
// a row that no longer meets the query's condition then reads as gone). Other queries
// (DISTINCT, UNION, aggregates, and parameters outside a report's levels) are read
// whole when they open. A bare table name reads nothing until a row is visited,
// so adding a row to a table reads none of its rows.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // sqlOrTable: Jet SQL text, or a bare table name (all its rows).
    void open(const QString& sqlOrTable, Connection& cn, const std::vector<Value>& params = {});
    // As open, but every row is read now, in one pass over the query, and kept as read:
    // for rows that must outlive the tables they come from.
    void openWhole(const QString& sqlOrTable, Connection& cn, const std::vector<Value>& params = {});
    void close();
    bool isOpen() const;

    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void move(long long n);          // relative to the current row

    long long recordCount() const;   // rows of the snapshot

    // Paging as the lists use it. PageCount with PageSize 1 is the row count.
    void setPageSize(long long n);   // n >= 1
    long long pageSize() const;
    long long pageCount() const;
    void setAbsolutePage(long long page);    // 1-based; moves to the page's first row
    long long absolutePage() const;          // page of the current row
    long long absolutePosition() const;      // 1-based row number of the current row
    void setAbsolutePosition(long long pos);
    // The caller is about to visit the next `rows` rows from the current one: they
    // are read together, rather than in blocks that grow from small ones and may
    // read rows past them.
    void readAhead(long long rows);
    // The caller visits these rows (0-based positions) next, in any order: the first
    // of them visited reads the others with it, not the rows after it (a group of
    // rows scattered through the order).
    void willVisit(std::span<const int> rows);

    int fieldCount() const;
    QString fieldName(int i) const;
    // Look-up by name folds width and case; an alias is a name; of two equal names
    // the first wins. An unknown name throws NoSuchColumn; no current row throws NoCurrentRow.
    Value field(const QString& name) const;
    Value field(int index) const;
    Value operator[](const QString& name) const { return field(name); }
    // The field of the row at `position` (1-based, as setAbsolutePosition takes it),
    // the current row left as it is: a report reads its rows' values by position.
    Value fieldAt(long long position, int index);
    // The same field's stored text as UTF-8, when it holds text (not Null, a number or a
    // date), without making a value of it: a quick look at many rows' lengths. Nothing
    // where fieldAt would not read a stored row. Good until the recordset next reads.
    std::optional<std::string_view> textBytesAt(long long position, int index);
    // The value's text as Value::toString gives it, without building the value
    // (a date/time is written from its stored form, with no time-zone work).
    QString fieldText(int index) const;
    // The same, but a change stamp keeps its milliseconds (".zzz") as the update
    // check's text does.
    QString stampText(int index) const;
    bool hasField(const QString& name) const;
    // Whether the current row was not found when read by key: deleted from its table
    // since the keys were read (its values read as Null). Reads the row when it has not
    // been. Such a row stays gone, also when its rowid is given to a new row.
    bool rowGone() const;

    // Editing. setField on the current row (or the row being added) fills the edit
    // buffer; update() writes it (text to a number column converts digit text and
    // refuses anything else with TypeMismatch); cancelUpdate() drops it.
    void addNew();
    void setField(const QString& name, const Value& v);
    void update();
    void cancelUpdate();
    // Deletes the current row from its table.
    void deleteCurrent();
    bool editing() const;

    // Rows every recordset of this thread has read from the database so far (keys
    // and rows); tests check with it what an operation reads.
    static long long rowsRead();

    // A recordset read by key keeps the values of the rows it has read up to this
    // many bytes (16 MB unless set); past it, the rows farthest from the one being
    // read are dropped and read again by key when visited. Rows edited or added
    // through the recordset are kept. Set before or after opening.
    void setRowBudget(long long bytes);
    // Bytes of row values the recordset holds now.
    long long heldBytes() const;
    // A pass over many rows that needs few of their values: rows read by key from now
    // on hold only these columns (by position), the others reading as Null, until set
    // to none (every column again). Changing it drops the rows held (not those edited
    // here). Rows read whole when the recordset opened keep every column.
    void setColumnsRead(const std::vector<int>& columns);
    // Keys read in pieces (set before opening; a report's levels): a query read by key
    // finds its keys in short reads of the file, each holding its lock a short while,
    // so that another user's save never waits for the whole list, and sorts them here.
    // Each row is found once, with its values of the moment its piece was read; a row
    // saved meanwhile is found once (in its new place when its piece came after the
    // save). Outside a transaction only (in one, the transaction holds the lock), and
    // only a query whose first table is in every row, never the Null side of an
    // outer join (otherwise one read as before). A query with parameters is read by
    // key too.
    void setKeysInPieces(bool on);
    // The same for a search split in parts only (a window's lists): such a search
    // reads the whole table anyway, and its parts take turns with other users' saves,
    // while a list read in an index's order (or narrowed by one) keeps its one quick
    // read.
    void setSearchKeysInPieces(bool on);
    // Rows read by key meet the query's WHERE as that read finds them (set before
    // opening; a report's levels): a row another user changed since the keys were read
    // so that it no longer meets it reads as gone (rowGone), as a deleted row does, and
    // stays so; a row whose join now finds another row meets it or not with that row.
    // Off, such a row reads with its new values, as a window's list shows it until the
    // list is queried again.
    void setRowsMeetCondition(bool on);

    struct Impl;

private:
    void open(const QString& sqlOrTable, Connection& cn, const std::vector<Value>& params, bool whole);
    QString fieldText(int index, bool keepMs) const;
    bool keysInPieces_ = false;
    bool searchKeysInPieces_ = false;
    bool rowsMeetCondition_ = false;
    long long rowBudget_;
    std::unique_ptr<Impl> d_;
};

namespace testing {
// Runs for each key a recordset's key read reads, while that read holds the file's
// read lock (tests: a read made slower than another user's lock wait). An empty
// function removes it.
void setKeyRowHook(std::function<void()> hook);
// Runs for each row a recordset reads by key, while that read holds the lock.
void setBlockRowHook(std::function<void()> hook);
}  // namespace testing

}  // namespace db
