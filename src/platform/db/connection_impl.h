#pragma once
// The connection's inside, shared with the recordset.
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/coltypes.h"
#include "platform/db/connection.h"
#include "platform/db/jetsql.h"
#include "platform/db/openfiles.h"

struct sqlite3_stmt;

namespace db {
namespace internal {
class SearchParts;
}

// A prepared statement, finalized when it goes out of scope.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(Statement&& o) noexcept : db_(o.db_), st_(o.st_) { o.st_ = nullptr; }
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    sqlite3_stmt* get() const { return st_; }
    // The statement, no longer finalized here.
    sqlite3_stmt* release() {
        sqlite3_stmt* st = st_;
        st_ = nullptr;
        return st;
    }
    // Binds ?1..?n; `columns`, where given, names the column each value is written to
    // (empty for one that goes into none), for the refusal of a value that cannot be.
    void bind(const std::vector<Value>& params, const std::vector<QString>* columns = nullptr);
    // Steps once; true while there is a row. Throws db::Error on failure.
    bool step();

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

// A statement a connection keeps prepared (Connection::Impl::statements) while it is
// used once more with other values: reset, its values cleared, when this ends.
class KeptStatement {
public:
    KeptStatement(Connection::Impl& cn, const std::string& sql);
    ~KeptStatement();
    KeptStatement(const KeptStatement&) = delete;
    KeptStatement& operator=(const KeptStatement&) = delete;
    sqlite3_stmt* get() const { return st_; }
    // Steps once; true while there is a row. Throws db::Error on failure.
    bool step();

private:
    Connection::Impl& cn_;
    sqlite3_stmt* st_ = nullptr;
    bool kept_ = false;  // the connection's; else prepared for this use alone
};

struct Connection::Impl : jet::SchemaLookup {
    struct TableInfo {
        QString name;
        QStringList columns;                  // schema spellings, table order
        QHash<QString, int> byFolded;         // folded name -> index
        std::vector<coltypes::Kind> kinds;
        std::vector<int> lengths;             // n of a Text(n) column, else 0
        QStringList indexed;                  // folded names of columns an index leads with
    };

    sqlite3* db = nullptr;
    // The file, held (openfiles.h) with its use lock (see connection.cpp) while open;
    // and the files attached to it, held while attached.
    internal::HeldFile file;
    std::vector<std::pair<QString, internal::HeldFile>> attached;
    QString path;
    Connection::Mode mode = Connection::Mode::Shared;
    int transDepth = 0;
    // The failure that ended the transaction while levels of the caller's were still
    // open (an inner end that failed, or SQLite's own rollback after a full disk or an
    // I/O error): every statement and commit is refused with it until the outermost
    // level is ended. With no level open: a rollback that failed, tried again before
    // the next statement.
    std::optional<Error> failure;
    // The private copies (privatetables.h) in use, by name.
    QStringList liveCopies;
    // Copies no longer in use that may still be there: put aside under a hidden name
    // (`name`) while a statement stepped, or dropped inside a transaction, which a
    // rollback undoes (the copy back under `name`, or under its own name `own` when
    // the rename is undone). Listed until dropped outside any transaction.
    struct LeftCopy {
        QString name, own;
    };
    std::vector<LeftCopy> leftCopies;
    // The connections that search parts of the file (keysort.h), kept while it is open.
    std::shared_ptr<internal::SearchParts> searchParts;

    // Statements run again and again with other values (the blocks of rows a recordset
    // reads by key), each prepared once (KeptStatement), the least recently used
    // finalized past a few; all of them when the connection closes.
    struct Kept {
        std::string sql;
        sqlite3_stmt* st = nullptr;
        bool inUse = false;
        unsigned long long lastUse = 0;
    };
    std::vector<std::unique_ptr<Kept>> statements;
    unsigned long long statementUses = 0;
    void finalizeStatements() noexcept;

    QHash<QString, std::shared_ptr<const jet::Translation>> translations;
    QHash<QString, std::shared_ptr<const jet::Translation>> fileTranslations;  // of the file's own tables
    int translationsSearchGeneration = 0;  // see setSearchTextsUsed
    mutable bool schemaLoaded = false;
    mutable QHash<QString, QString> tableByFolded;       // folded -> schema name
    mutable QHash<QString, std::shared_ptr<TableInfo>> tableInfo;  // schema name -> columns
    mutable long long schemaVersion = -1;
    mutable QHash<QString, SearchBlocks> searchBlockDefs;          // schema table name -> texts in blocks

    // SchemaLookup
    std::optional<QString> table(const QString& anySpelling) const override;
    std::optional<QString> column(const QString& table, const QString& anySpelling) const override;
    QStringList columns(const QString& table) const override;
    bool isTextColumn(const QString& table, const QString& column) const override;
    bool isIndexed(const QString& table, const QString& column) const override;
    bool isDateColumn(const QString& table, const QString& column) const override;
    const SearchBlocks* searchBlocks(const QString& table) const override;

    const TableInfo* info(const QString& schemaName) const;
    void loadSchema() const;
    void checkSchemaVersion();
    void invalidateSchema();
    // The statement's translation, kept while the schema stays as it is; fileTables:
    // reading the file's own tables (see jet::translate).
    std::shared_ptr<const jet::Translation> translation(const QString& jetSql, bool fileTables = false);
    int selectInto(const jet::Translation& tr, const std::vector<Value>& params);
    void ensureOpen() const;
    // Drops the copies left (see leftCopies) that are there, when no statement of the
    // connection is stepping any more (while one steps, a copy back under its own name
    // is put aside again); a copy stays listed until dropped outside a transaction.
    // Run before the connection's statements, so a copy a rollback brought back never
    // stands in for the file's table.
    void dropLeftCopies() noexcept;
    // After an end of the transaction failed (`cause`): rolls the whole transaction
    // back; `open` of the caller's levels are still open, and refused (see failure).
    void abandonTransaction(const Error& cause, int open) noexcept;
    // Takes a transaction SQLite rolled back on its own for a failure (see failure).
    void noticeLostTransaction() noexcept;
    // Throws the failure that ended the transaction, while the caller's levels are open.
    void refuseIfFailed();
    // Ends a savepoint of the layer's own (`began`: it began the transaction): released,
    // or undone. When it cannot be released it is undone and the failure thrown; when
    // it cannot even be undone inside a transaction of beginTrans, that transaction is
    // rolled back whole.
    void keepSavepoint(const char* name, bool began);
    void undoSavepoint(const char* name, bool began) noexcept;
};

// Binds one value as the data files store it (date/time as 'yyyy-MM-dd HH:mm:ss').
// A text holding half of a character is refused, naming `column` (the column the
// value is written to), or where none is given the parameter by its number.
void bindValue(sqlite3_stmt* st, int index, const Value& v, const QString& column = QString());
// Hidden tables of the layer itself never show in the schema.
bool isHiddenTable(const QString& name);

}  // namespace db
