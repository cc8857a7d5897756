#pragma once
// Pieces of the database layer shared between its own source files.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/error.h"

struct sqlite3;

namespace db::internal {

// The error SQLite reported on db for result code rc, as users see it.
Error sqliteError(sqlite3* db, int rc);
[[noreturn]] void throwSqlite(sqlite3* db, int rc);
// "… は破損しています。…": the description of a damaged file (or of the database in hand).
QString damagedText(const QString& fileName = QString());

// Registers the collation JETTEXT and the functions jet_like and jet_concat.
void registerJetFunctions(sqlite3* db);

// The folded text as code points (the form Like matches on). Reuses out's storage.
void foldCodePoints(std::string_view utf8, std::vector<char32_t>& out);
// Appends one code point to a UTF-8 string.
void appendUtf8(std::string& out, char32_t c);
// The unvoiced kana of a voiced or semi-voiced one (ガ -> カ, パ -> ハ); else 0.
char32_t kanaBase(char32_t folded);
// True for a character that only itself folds to (most CJK ideographs): a folded
// text holds it exactly where the text itself does, so a plain byte search finds it.
bool foldsOnlyFromItself(char32_t c);
// True when folding never drops a character, so characters next to each other in a
// folded text came from characters next to each other.
bool foldKeepsEveryCharacter();

// Whether translations read the tables' search texts (searchtext.h); on by
// default. Off, every Like joins and folds its columns (tests and benchmarks
// compare the two).
void setSearchTextsUsed(bool used);

// How long one piece of a read or write in pieces holds the file's lock before it
// ends at its next chance (the next change of the split value, the next block):
// another user's save waits no longer than about that. Every such read and write
// goes by pieceTime(): the keys of a search or report level read in pieces, the
// rows of a packed insert, a block of rows read by key, the writes that make search
// blocks again.
inline constexpr std::chrono::microseconds kPieceTime{20000};
// Sets pieceTime() (kPieceTime unless set). Tests: 0 ends a piece at every chance
// (a piece for each value; a block of rows read by key reads only the row asked for),
// a time longer than the test makes every read one piece, so that what is counted
// does not depend on the machine's speed.
void setPieceTime(std::chrono::microseconds time);
std::chrono::microseconds pieceTime();
// Called after each piece of a read or write in pieces has ended and given back the
// file's lock (unless a transaction around it holds it); see
// db::testing::setPieceEndHook.
void pieceEnded();

// The prefix of messages raised by jet_like for a malformed pattern.
inline constexpr const char* kLikePatternError = "jet_like: malformed pattern";
// What a malformed Like pattern means to the person: the only patterns that can be
// malformed are a person's search texts ("[" without its "]"), so they are named so.
QString malformedLikeText();

// The prefix of the message raised by jet_datetime for text that is no date/time.
inline constexpr const char* kDateMismatchError = "jet_datetime: not a date";

// The stored form of a date/time: 'yyyy-MM-dd HH:mm:ss', with '.zzz' when it has milliseconds.
QByteArray storedDateTimeText(const QDateTime& t);

// 'yyyy-MM-dd HH:mm:ss' or 'yyyy-MM-dd HH:mm:ss.zzz', the forms date/time columns store.
bool looksLikeStoredDateTime(const char* text, int len);

// True when the Like pattern compiles (brackets closed, ranges running upwards).
bool likePatternValid(std::string_view pattern);

// The use lock every connection holds on its file (see connection.cpp), taken by
// path for a holder that is not a connection (openfiles.h: counted with this
// process's connections to the file): a read lock for shared use, a write lock for
// exclusive use. Returns the descriptor holding it (this process's one descriptor of
// the file: never closed by the caller), -1 when a lock conflicts, -2 when the file
// system has no such locks, -3 when this account may not write the file, -4 when the
// file cannot be opened at all (not there, or not readable); `refusal`, when given, is
// set to the system's error number of those two.
int takeUseLock(const QString& path, bool exclusive, int* refusal = nullptr);
Error fileInUseError(const QString& path);
// The error for a database file that is not at `path`: FileMissing, or BeingChanged
// while a running program holds it set aside from that name (SetAsideFile, files.h),
// or NamesBusy when the list of entries that would tell is being changed just now.
Error missingFileError(const QString& path);
// Gives back a use lock takeUseLock() took (fd becomes -1).
void releaseUseLock(int& fd);

// For as long as it lives, `db` waits for no lock (a busy time-out of 0); then it has
// the busy time-out it had before again.
class NoBusyWait {
public:
    explicit NoBusyWait(sqlite3* db);
    ~NoBusyWait();
    NoBusyWait(const NoBusyWait&) = delete;
    NoBusyWait& operator=(const NoBusyWait&) = delete;

private:
    sqlite3* db_;
    int wait_ = 0;
};

// The ends of transactions and savepoints. SQLite leaves a transaction open when its
// COMMIT (or the RELEASE that commits) fails, typically because another user still
// reads and the wait for the lock ran out; the connection would then go on inside
// it, its later writes never reaching the file. So every end is checked, and one
// that fails is undone.
//
// Runs `sql` (COMMIT, RELEASE, ROLLBACK, ROLLBACK TO ...): SQLITE_OK, or the
// extended error code, the connection left in whatever transaction SQLite kept.
int endTransaction(sqlite3* db, const std::string& sql);
// Rolls back whatever transaction db is in; true when db is in autocommit after.
bool rollBackAll(sqlite3* db) noexcept;
// Undoes the savepoint `name`: the whole transaction when the savepoint began it
// (`began`: db was in autocommit before it), else back to the savepoint and released.
// True when db is as it was before the savepoint.
bool undoSavepoint(sqlite3* db, const std::string& name, bool began) noexcept;
// Releases the savepoint `name` (`began` as above). When that fails the savepoint is
// undone as undoSavepoint does (`undone` tells whether that worked) and the failure
// is returned.
std::optional<Error> releaseSavepoint(sqlite3* db, const std::string& name, bool began, bool& undone);

// The failure SQLite reported last on `db` (on this thread) after which it had rolled
// back the transaction db was in (a full disk, an I/O error, no memory): what a
// connection that finds its transaction gone names as the cause. Forgotten when db
// begins a transaction.
std::optional<Error> rollbackCause(sqlite3* db);
void forgetRollbackCause(sqlite3* db);

// Takes SQLite's exclusive lock on the freshly opened `db` of `path` and keeps
// it (exclusive locking mode) until the connection closes. A dead writer's
// journal is played back and removed first, and one it left with nothing to
// restore is removed too, so no journal is left beside the file while it is
// held. Returns SQLITE_OK or the extended error code (SQLITE_BUSY when another
// program holds a lock), db then back in autocommit; after an error the caller
// closes db.
int holdExclusively(sqlite3* db, const QString& path);

// What the first 100 bytes of a file say about it.
enum class FileShape {
    Empty,        // 0 bytes: nothing has been written to it yet
    NotSqlite,    // not an SQLite database at all
    Truncated,    // an SQLite header, but the file is shorter than the header says
    Sqlite        // an SQLite database as far as the header tells
};
// Read through this process's one descriptor of the file (openfiles.h).
FileShape fileShape(const QString& path);

}  // namespace db::internal
