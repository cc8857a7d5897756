#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/value.h"

struct sqlite3;

namespace db {
namespace internal {
class NoBusyWait;
}

class Recordset;

// One open data file (the catalogue, a customer or repair file, a template, a
// print work file). SQL given to it is the Jet dialect the program is written
// in; it is translated once per distinct text (see jetsql.h).
class Connection {
public:
    enum class Mode {
        Shared,     // read and write, others may open the file too
        Exclusive   // 他接続不可: the lock is held until close; a second opener fails at open
    };

    // Runs `wait`, which blocks until another user lets the connection go on, so that
    // the person sees the program waiting (a progress window): see takeTurn.
    using WaitShown = std::function<void(const std::function<void()>& wait)>;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing file. Throws Error: FileMissing, FileInUse, WrongPassword,
    // NotDatabase. The password is checked against the salted hash the file records.
    // With `turn`, the open takes the file's turn (takeTurn) once it may use the file
    // and before its first read, and keeps it: nothing it reads waits for another
    // user's preparation of the file.
    void open(const QString& path, const QString& password, Mode mode = Mode::Shared, const WaitShown& turn = {});
    // Makes a new empty database file recording the password's salted hash, and
    // leaves it open. Refuses (Error Other) when the file exists.
    void create(const QString& path, const QString& password);
    bool isOpen() const;
    void close();
    const QString& path() const;

    // Runs a statement that returns no rows; returns the number of rows changed.
    int execute(const QString& jetSql, const std::vector<Value>& params = {});

    // SQLite's own SQL, not translated: for work across attached files (a merge)
    // whose statements this program builds from schema names. Errors, busy waits and
    // transactions are the connection's as for execute(). Returns the rows changed.
    int executeNative(const QString& sql, const std::vector<Value>& params = {});
    // Every row of a native query, each as its values (numbers, texts, Null).
    std::vector<std::vector<Value>> queryNative(const QString& sql, const std::vector<Value>& params = {});
    // The first column of the first row of a native query; Null when there is none.
    Value scalarNative(const QString& sql, const std::vector<Value>& params = {});

    // Attaches another data file, read-only, under the schema name `alias` (letters
    // and underscores only), and detaches it again. The file is only read: a
    // statement that would write to it fails.
    void attachReadOnly(const QString& path, const QString& alias);
    void detach(const QString& alias);

    // Adds the rows of a Jet SELECT to a table packed several to a row, in one pass
    // over the query and one prepared insert (all rows or, on a failure, none; writing
    // only a connection's private tables takes no write lock on the file). The SELECT gives, in order, the columns of `owner` and then one value
    // for each column of a slot; its rows come grouped by owner in the order wanted.
    // Each table row takes one owner's next slots.size() rows (slot k's values into the
    // columns slots[k]; slots left over hold empty texts, an absent value is an empty
    // text too) and numbers 1, 2, ... over all rows in `rank`. Returns the rows added.
    //
    // A long SELECT over the file is read in pieces (inPieces): its rows come ordered by
    // the owner's first column, a whole number, and its last two parameters bound that
    // column to a piece's range ("... AND column >= ? AND column < ? ORDER BY column,
    // ...": bound here). Each piece is one short read of the file, ended once it has read
    // for a few milliseconds at the next change of that column, so that another user's
    // save never waits longer than one piece, and each owner's rows come from one read.
    // Rows without that value (Null) are not read. A SELECT whose ORDER BY does not
    // begin with that column, ascending, is refused before anything is written; rows
    // found out of that order all the same are refused too, and the rows of the pieces
    // read so far are removed again, as on any failure. (Within a transaction the lock
    // is the transaction's.)
    struct Packing {
        QString table;
        QStringList owner;              // table columns of the owner, from the first SELECT columns
        QString rank;                   // table column numbering the rows
        std::vector<QStringList> slots;  // per slot, the table columns of its values
        bool inPieces = false;
    };
    int insertPacked(const Packing& packing, const QString& jetSelect, const std::vector<Value>& params = {});

    // Copies rows of the file into the connection's private tables (privatetables.h)
    // in pieces, as a packed insert in pieces reads them: each piece one short read of
    // the file, so that another user's save never waits longer than one piece. Each
    // copy's SELECT reads the file's own tables (never a private one of the same name)
    // and gives the columns of its table, in order, first (`table.*`). The first copy
    // leads: its rows come ordered by the first column, a whole number (the rows' own
    // numbers), and its last two parameters bound that column to a piece's range
    // ("... AND column >= ? AND column < ? ORDER BY column": bound here). Every other
    // copy gives, with the same parameters, the rows of its table that go with the lead's
    // rows of a range (joined to them). A piece reads the lead's rows of its range and
    // then the other copies' rows of that range, all in one read: the rows a piece
    // copies are of one moment of the file. A row whose primary key its private table
    // holds already (an earlier piece copied it too) is replaced: the table holds it as
    // the latest piece read it. Returns the lead's rows copied. A table that is not a
    // private one or a SELECT that does not give its columns is refused before anything
    // is copied; after a failure the tables hold what the pieces before it copied.
    struct PieceCopy {
        QString table;
        QString select;
    };
    int copyInPieces(const std::vector<PieceCopy>& copies, const std::vector<Value>& params = {});

    // Transactions; they nest by count like the program expects of BeginTrans. A commit
    // that fails rolls back the whole transaction; when a failure ends it under an inner
    // level (an end that failed, SQLite's own rollback after a full disk or an I/O error),
    // every statement, begin and commit is refused with that failure (each commit ending
    // its level) until the outermost level is rolled back or its commit refused.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const;

    // The file's turn: one user at a time looks at what an open of the file has to
    // prepare in it (the schema of this version, its indexes and search texts) and
    // prepares it; another user's open waits for the turn, however long that takes, and
    // then finds the file prepared. So no open waits for another's preparation through
    // the busy time-out, which would end the wait with a refusal. The turn goes with
    // dropTurn() or close(), or with the process that has it: a user who dies while
    // preparing leaves the next one the turn, and SQLite rolls back what was left half
    // done at that user's first read. This process's connections to the file share
    // the turn (one user). Waits, when another user has it, through `shown` (directly
    // without one); taken at once where the file system keeps no locks (nor do SQLite's
    // work there).
    void takeTurn(const WaitShown& shown = {});
    void dropTurn() noexcept;
    bool holdsTurn() const;

    // A count that changes whenever another connection (of this program or another)
    // commits a change to the file: two equal counts, and the file is as it was between
    // them.
    long long othersChangeCount() const;

    // The AutoNumber of the row this connection inserted last.
    std::int64_t lastInsertId() const;

    // The schema as it is now, with the names as the schema spells them.
    QStringList tableNames() const;
    QStringList columnNames(const QString& table) const;
    // The indexes the file holds, by name (SQLite's own indexes of keys and those of the
    // hidden tables excluded).
    QStringList indexNames() const;
    bool hasTable(const QString& name) const;
    bool hasColumn(const QString& table, const QString& column) const;
    // The n of a Text(n) column as this file declares it (characters); 0 for a column
    // without a length (Memo, numbers, dates) or one the file does not have.
    int textLength(const QString& table, const QString& column) const;

    // Copies the database into a new compact file (VACUUM INTO). The target must
    // not exist, or be an empty file.
    void compactInto(const QString& targetPath);

    sqlite3* handle() const;

    struct Impl;
    Impl* impl() const { return d_.get(); }

private:
    std::unique_ptr<Impl> d_;
};

// For as long as it lives, a statement of `cn` that would wait for another user's lock
// (up to the busy time-out) is refused at once instead (FileInUse): for a question whose
// answer "busy just now" serves the person better than a frozen window.
class NoLockWait {
public:
    explicit NoLockWait(Connection& cn);
    ~NoLockWait();
    NoLockWait(const NoLockWait&) = delete;
    NoLockWait& operator=(const NoLockWait&) = delete;

private:
    std::unique_ptr<internal::NoBusyWait> wait_;
};

namespace testing {
// Runs for each row a packed insert reads (a copy in pieces: each row its lead reads),
// while its read holds the file's read lock (tests: a read made slower than the busy
// timeout). An empty function removes it.
void setPackedRowHook(std::function<void()> hook);
// Runs after each piece of a read or write in pieces has ended and given back the
// file's lock: each piece of a packed insert or a copy in pieces, of a key read in
// pieces (in each part, before the parts' turn ends), each write that makes search
// blocks again (tests: number the pieces; wait there, holding no lock, for another
// user's save). Called from the threads that read the parts. An empty function
// removes it.
void setPieceEndHook(std::function<void()> hook);
// Runs when an open or takeTurn begins to wait for the file's turn, which another user
// has (tests: an open waits for another's preparation). An empty function removes it.
void setTurnWaitHook(std::function<void()> hook);
// Runs before each statement of the layer that ends a transaction or savepoint
// (COMMIT, RELEASE, ROLLBACK, ROLLBACK TO), with its text. A result other than 0
// (SQLITE_OK) is taken as that statement's result code and the statement is not run,
// the transaction staying open as it does when a commit cannot take its lock (tests:
// an end that fails). An empty function removes it.
void setTransactionEndHook(std::function<int(const std::string& sql)> hook);
}  // namespace testing

// Compacts a closed file: copies it compacted into a temporary file beside it,
// then replaces the original atomically, keeping its permissions and owner. Any
// failure leaves the original as it was. See files.h for the other file operations.
void compactFile(const QString& path, const QString& password);

}  // namespace db
