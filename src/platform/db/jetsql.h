#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace db::jet {

// What the translator needs to know of the schema. Names given to it may be
// spelt in any width or case; the answers are the schema's own spellings.
class SchemaLookup {
public:
    virtual ~SchemaLookup() = default;
    virtual std::optional<QString> table(const QString& anySpelling) const = 0;
    virtual std::optional<QString> column(const QString& table, const QString& anySpelling) const = 0;
    virtual QStringList columns(const QString& table) const = 0;  // in table order
    // Whether a column (schema spellings) holds text. ORDER BY gives text terms a
    // binary tie-break; other terms need none. When unsure, answer true.
    virtual bool isTextColumn(const QString& table, const QString& column) const { return true; }
    // Whether an index (or the rowid) leads with the column, so that a filter on it
    // can narrow the rows before they are sorted. When unsure, answer true.
    virtual bool isIndexed(const QString& table, const QString& column) const { return true; }
    // Whether a column holds date/time values: text written to it goes through
    // jet_datetime (converted as Jet converts it, or refused).
    virtual bool isDateColumn(const QString& table, const QString& column) const { return false; }
    // The table's search text (searchtext.h), kept in blocks (searchblocks.h), when
    // the file keeps one: its columns in order, each a column of the table itself,
    // or (`other`) of the one row of another table whose fromKeys equal the row's
    // keys (no text where there is not exactly one such row); and the values kept
    // beside the texts: the kept columns of the table itself, then the rowid of the
    // row of each other table (`others`, in the order the columns name them).
    struct SearchColumn {
        QString table, column;  // schema spellings
        bool other = false;
        QStringList keys, fromKeys;
    };
    struct SearchBlocks {
        std::vector<SearchColumn> columns;
        QStringList kept;
        QStringList others;
    };
    virtual const SearchBlocks* searchBlocks(const QString& table) const { return nullptr; }
};

enum class StatementKind {
    Select,
    Insert,
    Update,
    Delete,
    CreateTable,
    CreateIndex,
    AlterTable,
    DropTable,
    SelectInto,   // see intoTable / selectSql
};

struct Translation {
    StatementKind kind = StatementKind::Select;
    // SQLite text, UTF-8. Jet's positional "?" become ?1..?n in order of appearance
    // (a parameter repeated by a rewrite keeps its number).
    std::string sql;
    int parameterCount = 0;
    // For each parameter (?1..?n): the column its value is written to (an INSERT's
    // value, an UPDATE's SET), schema spelling; empty for one that goes into none.
    std::vector<QString> parameterColumns;
    // A SELECT over exactly one table, without join, grouping, DISTINCT or UNION:
    // that table (schema spelling). The translator then appends the table's rowid
    // as a last result column named "__rowid__" so that the row can be updated.
    QString baseTable;
    bool hasRowid = false;
    // The rows come in the order of the first result column, ascending: the first
    // ORDER BY term is that column (or its alias).
    bool orderedByFirstColumn = false;
    // Reading by key, for an ordered SELECT of one part over tables without
    // DISTINCT or aggregates (otherwise empty): keysSql gives, in the result's
    // order, the rowids of every table of the FROM (one column each, NULL for the
    // missing side of a LEFT JOIN); rowsSql + " WHERE " + a condition on keyRefs
    // gives the same columns as sql followed by those rowids, for the rows named.
    // The query's own parameters keep their numbers (?1..?n) in every statement
    // below but the block statements, which a query with parameters has none of.
    std::string keysSql;
    std::string rowsSql;
    std::vector<std::string> keyRefs;
    // Of keyRefs, the rowid of the row itself: of its first table that is in every row
    // (never the Null side of an outer join). The other tables' rows are joined to it:
    // a row read again by key is looked up by this key alone, and takes the rows its
    // join finds then, as the query's condition decides.
    int ownKey = 0;
    // The query's WHERE condition as SQLite text over rowsSql's sources (its parameters
    // numbered as in sql); empty without one. A read by key that adds it reads only the
    // rows that meet it at the moment of that read.
    std::string rowsCondition;
    // For a query with a filter: scanSql gives the same rows as keysSql, unsorted,
    // each with its rowids followed by the ORDER BY terms' values, so that the caller
    // can sort them itself: orderTerms in order, text terms compared folded, then the
    // `bytes` terms byte-wise (as keysSql's ORDER BY does). scanSorts: the filter cannot
    // narrow by an index, so SQLite would sort the rows too (otherwise keysSql walks
    // an index in order, and scanSql is worth it only split into parts).
    struct OrderTerm {
        bool desc = false;
        bool text = false;
        bool bytes = false;  // compared again byte-wise after every term
    };
    std::string scanSql;
    std::vector<OrderTerm> orderTerms;
    bool scanSorts = false;
    // Without a filter (and where the first table is in every row): scanSql's form for a read of the keys
    // in pieces only (see Recordset::setKeysInPieces), with orderTerms and the split
    // on the first table set; other reads walk keysSql.
    std::string piecesScanSql;
    // scanSql's rows can be found in parts: scanSql followed by " AND " + scanSplit +
    // " BETWEEN :lo AND :hi" gives the rows whose rowid of table scanSplitTable (the
    // table the filter's index narrows, if any) lies in that range; over outer joins
    // only where that table is in every row, never on the Null side (both empty
    // otherwise).
    std::string scanSplit;
    std::string scanSplitTable;
    // When an index narrows the rows: counts them, up to :many, on scanSplitTable alone
    // (a split is worth it only for many).
    std::string scanSplitCount;
    // When the filter is Likes on a search text kept in blocks (and And, Or, Not of
    // them): the rows are found in the blocks instead. blockSql gives, for the blocks
    // numbered ?1 to ?2, two kinds of rows (in one statement, so that both are read
    // at one moment of the file): for each block that is not stale, its b, m, k and
    // the bits of its rows the filter holds for; for each row of a stale block that
    // the filter holds for, four Nulls and then scanSql's row. The terms' values:
    // the kept values numbered blockKept (one for each term), or when a term is not
    // kept, termSql's rows (scanSql's) for the rows of the block from rowid ?1 to ?2
    // whose bits are set in ?3.
    // A block whose hits are Null did not read as a block (searchblocks.h): its rows
    // are found as a stale block's are, by scanSql for its rowids, and it is marked
    // stale with blockMarkSql (?1 its number). blockStaleSql gives the numbers of the
    // stale blocks from ?1 to ?2, blockRowsSql the blocks that the rows with rowids
    // from ?1 to ?2 lie in: the rows of a number that is neither a block nor stale are
    // found as a stale block's are too.
    // scanSplitTable is then the table.
    std::string blockSql, termSql, blockStaleSql, blockRowsSql, blockMarkSql;
    std::vector<int> blockKept;
    // With blockKept: for each source, -1 for the rowid of the row found, else the
    // number of the kept value that is the rowid of the row joined to it.
    std::vector<int> blockKeys;
    int blockKeptColumns = 0;  // the kept values a row of a block has
    // SELECT ... INTO: the new table's name and the SELECT alone (SQLite text). The
    // connection creates the table from the select's column types and fills it.
    QString intoTable;
    std::string selectSql;
    // The statement changes the schema (cached translations must be dropped).
    bool changesSchema = false;
};

// Translates one Jet SQL statement. Throws db::Error (Syntax, NoSuchTable,
// NoSuchColumn) for anything outside the supported dialect or not in the schema;
// nothing is passed through untranslated. fileTables: the tables it reads are the
// file's own ("main"), even where a connection's private table of the same name
// stands in for one (privatetables.h).
Translation translate(const QString& jetSql, const SchemaLookup& schema, bool fileTables = false);

// SQL functions and the collation the translated text relies on; registered on
// every connection by the database layer:
//   collation JETTEXT            folded compare (fold.h), declared on every text column
//   jet_like(value, pattern)     Jet Like: % _ [abc] [a-z] [!a-z]; Null -> Null; bad pattern -> error
//   jet_concat(a, b, ...)        Jet &: Null as "", Null only when all operands are Null,
//                                numbers as their text (no ".0")
//   jet_search_text(v...)        what a row's search text stores: the fold of v & ...
//   jet_block_like(t, k, b, m, pattern)  the rows of a block of search texts that Like finds
//                                (searchblocks.h); Null for a row that does not read as a block
//   jet_datetime(value)          what INSERT ... VALUES and UPDATE ... SET write to a date/time
//                                column: date text (yyyy/m/d [h:mm[:ss]]) in the stored form,
//                                other text an error (type mismatch), anything else as it is
// Date/time literals #yyyy/mm/dd hh:nn:ss# become 'yyyy-mm-dd hh:nn:ss' text, the
// form date/time columns (declared DATETIME) store.

}  // namespace db::jet
