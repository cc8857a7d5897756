#pragma once
// Search texts: the columns a search joins with & and matches with Like, kept
// folded beside the table, so that a search reads folded texts and folds nothing.
// They are kept in blocks of 64 rows (searchblocks.h): one row of the text table
// holds the texts of 64 rows of the table, so that a search reads one row (and runs
// one byte search) for 64. Triggers mark a row's block stale whenever the row is
// written (in the same statement), whoever writes it; a search reads a stale
// block's rows from the table and folds them, until the blocks are made again (on
// open). A query whose Like is on exactly those columns reads the blocks (jetsql.h),
// every other query reads the columns.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {

class Connection;

struct SearchTextPart {
    QString column;  // a column of the table, or of `from`
    // A column of another row (the customer's name on a subject): the one row of
    // `from` whose fromKeys equal this row's keys; a row with none or several such
    // rows gets no text (a search reads its columns). Searches use the text only
    // where they join the two tables on those keys.
    QString from;
    QStringList keys, fromKeys;
};

struct SearchTextDef {
    QString table;
    std::vector<SearchTextPart> parts;  // in the order the search joins them
    // Columns of the table copied beside the texts: a search of the table alone that
    // sorts by them reads them there, not the table's rows (see jetsql.cpp). Only for
    // a text of the table's own columns.
    QStringList kept = {};
};

// Whether the file holds the search text as defined, with its triggers.
bool hasSearchText(Connection& cn, const SearchTextDef& def);
// The triggers that keep a search text with `others` columns from other tables.
inline long long searchTextTriggers(long long others) { return 3 + 3 * others; }
// Whether the table can keep one (its rowid is a column of its own, an
// AutoNumber key, so that compacting the file keeps it).
bool searchTextPossible(Connection& cn, const SearchTextDef& def);
// Makes (or makes again) the search text: its tables, the triggers that keep it and
// the blocks of every row. Inside the caller's transaction, else in one of its own.
// Throws db::Error (a column missing, a write failing).
void makeSearchText(Connection& cn, const SearchTextDef& def);

// The stale blocks of a search text (0 when the file keeps none).
long long staleSearchBlocks(Connection& cn, const SearchTextDef& def);
// Marks stale the blocks that rows have lost (their numbers missing from the blocks
// where the table has rows) and the blocks beyond the table's first and last rows, so
// that refreshSearchBlocks makes them again: what changing the hidden tables outside
// the program, or a damaged file, leaves. (A block that is not as it was made is
// marked by the first search that reads it.) Reads the blocks' numbers and looks into
// the table once for each gap between them; writes only what it marks (inside the
// caller's transaction, else in one of its own). Returns how many it marked.
long long checkSearchBlocks(Connection& cn, const SearchTextDef& def);
// Makes the blocks stale now again. Inside the caller's transaction all at once;
// else in short writes of their own, each holding the write lock about as long as a
// piece of a read in pieces (keysort.h), with the lock left free between them while
// another user has the file open, so that their saves go on meanwhile. Each block is
// taken off the stale list in the write that makes it. Throws db::Error: a write that
// fails, or FileInUse when the lock cannot be had within the busy timeout; the blocks
// made before stay made, the rest stale.
void refreshSearchBlocks(Connection& cn, const SearchTextDef& def);

namespace testing {
// Runs for each stale block refreshSearchBlocks makes again, and for each block of a
// search text makeSearchText makes, while its write holds the lock (tests: a remake
// or a preparation slower than another user's lock wait). An empty function removes
// it.
void setSearchBlockHook(std::function<void()> hook);
}  // namespace testing

}  // namespace db
