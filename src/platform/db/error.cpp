/*
 * Turns failures of the system (an errno) and of SQLite (a result code with its message) into
 * Error values: a kind the program can branch on and a Japanese text for the person. An errno goes
 * to fileError, which first looks for a folder on the path that blocks the way. An SQLite code
 * goes through throwSqlite and sqliteError to describe, which hands refusals by the system back to
 * fileError. The connection must not be used between the failing call and sqliteError, because
 * message and errno are read from its latest state. A failure that leaves the connection outside a
 * transaction is also noted per thread, for rollbackCause to give until it is forgotten or
 * replaced.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/error.h"
#include "platform/db/internal.h"

namespace db {

// The text is held twice: as UTF-8 for what(), and as the QString for display without converting
// back.
Error::Error(ErrorKind kind, const QString& description)
    : std::runtime_error(description.toStdString()), kind_(kind), description_(description) {}

QString readOnlyFileText(const QString& path) {
    return QStringLiteral("ファイル '%1' は読み取り専用のため、変更できません。").arg(QFileInfo(path).fileName());
}

QString readOnlyFolderText(const QString& folder) {
    return QStringLiteral("フォルダ '%1' は読み取り専用のため、ファイルを作成、変更、削除できません。")
        .arg(QDir::toNativeSeparators(folder));
}

QString unreadableFileText(const QString& path) {
    return QStringLiteral("ファイル '%1' は読み取りが許可されていないため、使用できません。").arg(QFileInfo(path).fileName());
}

QString unenterableFolderText(const QString& folder) {
    return QStringLiteral("フォルダ '%1' は開くことが許可されていないため、その中のファイルを使用できません。")
        .arg(QDir::toNativeSeparators(folder));
}

QString diskFullText() { return QStringLiteral("ディスクの空き容量が足りません。"); }

// The text reads "character number `at`", so `at` counts from 1. halfCharacterInParameter words
// its positions the same way.
Error halfCharacterInField(const QString& column, qsizetype at) {
    return Error(ErrorKind::HalfCharacter,
                 QStringLiteral("フィールド '%1' の値の %2 文字目は文字の半分だけのデータのため、格納できません。"
                                "その文字を入力し直してください。")
                     .arg(column)
                     .arg(at));
}

Error halfCharacterInParameter(int number, qsizetype at) {
    return Error(ErrorKind::HalfCharacter,
                 QStringLiteral("%1 番目のパラメーターの値の %2 文字目は文字の半分だけのデータのため、使えません。"
                                "その文字を入力し直してください。")
                     .arg(number)
                     .arg(at));
}

Error halfCharacterInSql(qsizetype at, const QString& column, qsizetype valueAt) {
    // Without a column there is no field value to point into, so `valueAt` goes unused and just
    // the position in the whole statement is told.
    if (column.isEmpty())
        return Error(ErrorKind::HalfCharacter,
                     QStringLiteral("SQL 文の %1 文字目は文字の半分だけのデータのため、実行できません。").arg(at));
    return Error(ErrorKind::HalfCharacter,
                 QStringLiteral("SQL 文の %1 文字目（フィールド '%2' の値の %3 文字目）は文字の半分だけのデータのため、"
                                "実行できません。その文字を入力し直してください。")
                     .arg(at)
                     .arg(column)
                     .arg(valueAt));
}

namespace {
// The first folder on the way to `path`, from the root down, that this account may
// not enter (search): every look at a name below it is refused, whatever the
// file's own permissions. Empty when each may be entered.
QString unenterableFolder(const QString& path) {
    // For /data/shop/a.db the parts are data, shop and a.db; the loop tries /data and then
    // /data/shop. The last part is left out, so a caller that cares about it must check it itself.
    const QStringList parts = QFileInfo(path).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += QLatin1Char('/') + parts[i];
        // AT_EACCESS asks for the effective user, whose rights opening a file goes by. Other
        // errors, such as a folder that does not exist, do not count as a refusal, so the caller's
        // own error still stands.
        if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), X_OK, AT_EACCESS) != 0 &&
            (errno == EACCES || errno == EPERM))
            return folder;
    }
    return {};
}
}  // namespace

int lookUpError(const QString& path) {
    struct stat st {};
    // Returns the errno itself, 0 for found. stat follows symbolic links, so a link whose target
    // is gone gives ENOENT.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? 0 : errno;
}

bool isThere(const QString& path) {
    const int err = lookUpError(path);
    if (err == 0) return true;
    // Just ENOENT means "not there". Other failures throw, so that a file behind a closed folder
    // is not taken for an absent one.
    if (err == ENOENT) return false;
    throw fileError(err, path, FileStep::Read);
}

void refuseClosedFolder(const QString& folder) {
    // The folders above come first, so the one named is the outermost that blocks;
    // unenterableFolder leaves out `folder` itself, which the next check covers. That one asks for
    // reading (listing the names) as well as entering. A folder that does not exist passes without
    // an error.
    if (const QString above = unenterableFolder(folder); !above.isEmpty())
        throw Error(ErrorKind::Unreadable, unenterableFolderText(above));
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), R_OK | X_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM))
        throw Error(ErrorKind::Unreadable, unenterableFolderText(folder));
}

// `step` tells what was being tried and so picks the wording for the same errno: EACCES gives an
// unreadable file for Read, a read-only folder for Folder and a read-only file otherwise.
// `otherwise` replaces the general text at the end, and just for errors that no case answered.
Error fileError(int errnum, const QString& path, FileStep step, const QString& otherwise) {
    switch (errnum) {
    case EACCES:
    case EPERM:
        // A closed folder gives the same EACCES for every name below it, so it is ruled out before
        // the file's own permissions are blamed.
        if (const QString folder = unenterableFolder(path); !folder.isEmpty())
            return Error(ErrorKind::Unreadable, unenterableFolderText(folder));
        if (step == FileStep::Read) return Error(ErrorKind::Unreadable, unreadableFileText(path));
        [[fallthrough]];
    case EROFS:
        if (step == FileStep::Folder) return Error(ErrorKind::ReadOnly, readOnlyFolderText(QFileInfo(path).absolutePath()));
        return Error(ErrorKind::ReadOnly, readOnlyFileText(path));
    case ENOSPC: return Error(ErrorKind::DiskFull, diskFullText());
    case EDQUOT: return Error(ErrorKind::DiskFull, QStringLiteral("ディスクの使用量が上限（クォータ）に達しています。"));
    case EAGAIN:
    case EBUSY:
    case ETXTBSY: return internal::fileInUseError(path);
    case ENOENT:
        // In a Folder step a missing name is not reported as a missing file; it goes on to
        // `otherwise` or the general text.
        if (step != FileStep::Folder) return internal::missingFileError(path);
        break;
    default: break;
    }
    if (!otherwise.isEmpty()) return Error(ErrorKind::Other, otherwise);
    const QString text = step == FileStep::Read ? QStringLiteral("ファイル '%1' を開けませんでした (%2)。")
                                                : QStringLiteral("ファイル '%1' を変更できませんでした (%2)。");
    // The two-argument arg() fills both places in one pass, so a file name containing "%2" stays
    // as it is. The message comes from `errnum`, since errno may have changed during the folder
    // checks.
    return Error(ErrorKind::Other, text.arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(errnum))));
}

namespace internal {
namespace {

// The name after a "prefix: " in an SQLite message, e.g. "no such table: 顧客" -> 顧客.
QString after(const QString& msg, const QString& prefix) {
    // Gives an empty text when the prefix is absent. The name ends at the first space: "table 顧客
    // already exists" with the prefix "table " gives 顧客.
    const int i = msg.indexOf(prefix);
    if (i < 0) return {};
    QString rest = msg.mid(i + prefix.size()).trimmed();
    const int sp = rest.indexOf(QLatin1Char(' '));
    if (sp >= 0) rest = rest.left(sp);
    return rest;
}

// See rollbackCause.
struct RollbackCause {
    // Compared as an address here, not used to reach the connection.
    sqlite3* db = nullptr;
    std::optional<Error> error;
};
// One slot for each thread: a later noted failure replaces it, even one of another connection,
// which is why readers compare `db` first.
thread_local RollbackCause lastRollbackCause;

// A failure after which SQLite may have rolled back the whole transaction.
bool mayRollBack(int primary) {
    // Takes the primary code, without the extended bits. These codes make a rollback possible;
    // sqliteError asks the connection whether a transaction is still open.
    return primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_NOMEM || primary == SQLITE_BUSY ||
           primary == SQLITE_INTERRUPT || primary == SQLITE_CORRUPT || primary == SQLITE_ABORT;
}

Error describe(sqlite3* db, int rc);

}  // namespace

std::optional<Error> rollbackCause(sqlite3* db) {
    if (lastRollbackCause.db != db) return std::nullopt;
    return lastRollbackCause.error;
}

void forgetRollbackCause(sqlite3* db) {
    // A cause noted for another connection is left in place.
    if (lastRollbackCause.db == db) lastRollbackCause = {};
}

Error sqliteError(sqlite3* db, int rc) {
    Error e = describe(db, rc);
    // Autocommit is on when no transaction is open, so a failure outside any transaction is noted
    // as well. The mask drops the extended part: SQLITE_IOERR_WRITE, 778, gives 10, SQLITE_IOERR.
    if (db && mayRollBack(rc & 0xff) && sqlite3_get_autocommit(db)) lastRollbackCause = {db, e};
    return e;
}

QString damagedText(const QString& fileName) {
    const QString which = fileName.isEmpty() ? QStringLiteral("データベースファイル")
                                             : QStringLiteral("ファイル '%1'").arg(fileName);
    return which + QStringLiteral("は破損しています。バックアップから元に戻してください。");
}

QString malformedLikeText() {
    return QStringLiteral("検索する文字の [ ] の使い方が正しくありません。"
                          "[ ] を取り除くか、[ と ] を組にしてから検索して下さい。");
}

namespace {
Error describe(sqlite3* db, int rc) {
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    // The low byte is the primary code: SQLITE_CONSTRAINT_UNIQUE, 2067, gives 19,
    // SQLITE_CONSTRAINT. `rc` is kept whole for the cases below that need the exact reason.
    const int primary = rc & 0xff;
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error(ErrorKind::FileInUse,
                     QStringLiteral("ファイルは他のユーザーが使用中です。しばらく待ってからやり直すか、"
                                    "他のユーザーが閉じるまでお待ちください。"));
    case SQLITE_NOTADB:
        return Error(ErrorKind::NotDatabase,
                     QStringLiteral("このファイルはデータベースではありません。"));
    case SQLITE_CORRUPT:
        return Error(ErrorKind::Damaged, damagedText());
    // What the system refused, named by its cause (fileError) where SQLite kept its
    // error number; the database file's name where SQLite knows it.
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_IOERR: {
        const int sys = db ? sqlite3_system_errno(db) : 0;
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        const QString path = file ? QString::fromUtf8(file) : QString();
        // Decided without looking at `sys`, so the quota text can come just from the other codes
        // here.
        if (primary == SQLITE_FULL) return fileError(ENOSPC, path, FileStep::File);
        // SQLite could not make its journal beside the file, so the folder is named and not the
        // file.
        if (rc == SQLITE_READONLY_DIRECTORY && !path.isEmpty()) return fileError(EACCES, path, FileStep::Folder);
        // SQLite looked the file's name up and did not find the file it has open: why,
        // as the system says (a folder on the way that may not be entered, or gone).
        if (rc == SQLITE_READONLY_DBMOVED && !path.isEmpty())
            if (const int err = lookUpError(path)) return fileError(err, path, FileStep::Read);
        // A lack of space can be told without a file name, but a refused permission needs the path
        // to name what refused.
        if (sys == ENOSPC || sys == EDQUOT || ((sys == EACCES || sys == EPERM || sys == EROFS) && !path.isEmpty()))
            return fileError(sys, path, primary == SQLITE_CANTOPEN ? FileStep::Folder : FileStep::File);
        // (A file attached read-only refuses writes too: which file refused is not told.)
        if (primary == SQLITE_READONLY)
            return Error(ErrorKind::ReadOnly, QStringLiteral("データベースが読み取り専用のため、書き込めません。"));
        if (primary == SQLITE_CANTOPEN)
            return Error(ErrorKind::FileMissing,
                         QStringLiteral("ファイルを開けません。ファイルが存在し、読み書きできることを確認してください。"));
        return Error(ErrorKind::Other, QStringLiteral("ファイルの読み書き中にエラーが発生しました。"));
    }
    case SQLITE_MISMATCH:
        return Error(ErrorKind::TypeMismatch, QStringLiteral("型が一致しません。"));
    case SQLITE_TOOBIG:
        return Error(ErrorKind::Other, QStringLiteral("値が大きすぎます。"));
    case SQLITE_CONSTRAINT:
        // The message is tested too, so a bare SQLITE_CONSTRAINT without its extended code is
        // still recognised. "CHECK constraint failed: jet_length" leaves jet_length after the
        // colon.
        if (rc == SQLITE_CONSTRAINT_CHECK || msg.startsWith(QLatin1String("CHECK constraint failed"))) {
            // The column checks are named by the rule they keep (see coltypes.cpp).
            const QString failed = msg.mid(msg.indexOf(QLatin1Char(':')) + 1).trimmed();
            if (failed == QLatin1String("jet_length"))
                return Error(ErrorKind::TooLong,
                             QStringLiteral("フィールドが小さすぎて、追加しようとしたデータをすべて格納できません。"
                                            "挿入または貼り付けるデータを少なくしてください。"));
            if (failed == QLatin1String("jet_overflow"))
                return Error(ErrorKind::Overflow, QStringLiteral("オーバーフローしました。"));
            // Any check with another name is reported as a wrong type, so a new rule with its own
            // meaning needs a branch above.
            return Error(ErrorKind::TypeMismatch, QStringLiteral("型が一致しません。"));
        }
        if (rc == SQLITE_CONSTRAINT_NOTNULL) {
            // "NOT NULL constraint failed: 顧客.氏名" gives 顧客.氏名, and the cut after the last dot
            // leaves 氏名.
            QString col = after(msg, QStringLiteral("failed: "));
            const int dot = col.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0) col = col.mid(dot + 1);
            return Error(ErrorKind::Constraint,
                         QStringLiteral("フィールド '%1' には値を入力してください。").arg(col));
        }
        // A trigger that refuses a change says why in its own words.
        if (rc == SQLITE_CONSTRAINT_TRIGGER && !msg.isEmpty())
            return Error(ErrorKind::Constraint,
                         QStringLiteral("値が制約に違反しているため、変更できませんでした。（%1）").arg(msg));
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return Error(ErrorKind::Constraint,
                         QStringLiteral("値が重複しているため、変更できませんでした。"
                                        "重複する値を含むフィールドを変更してください。"));
        // Takes what the tests above did not, including a bare code, as those for empty values,
        // triggers and duplicates compare the extended one.
        return Error(ErrorKind::Constraint,
                     QStringLiteral("値が制約に違反しているため、変更できませんでした。"));
    default:
        break;
    }
    // From here SQLite's code says too little, so the cause is read from the English message; a
    // change in that wording ends in the general text at the bottom.
    if (msg.startsWith(QLatin1String(kLikePatternError))) return Error(ErrorKind::Syntax, malformedLikeText());
    if (msg.startsWith(QLatin1String(kDateMismatchError)))
        return Error(ErrorKind::TypeMismatch, QStringLiteral("型が一致しません。"));
    if (msg.startsWith(QLatin1String("no such table")))
        return Error(ErrorKind::NoSuchTable,
                     QStringLiteral("テーブル '%1' が見つかりません。").arg(after(msg, QStringLiteral("table: "))));
    if (msg.startsWith(QLatin1String("no such column")))
        return Error(ErrorKind::NoSuchColumn,
                     QStringLiteral("フィールド '%1' が見つかりません。").arg(after(msg, QStringLiteral("column: "))));
    if (msg.contains(QLatin1String("has no column named")))
        return Error(ErrorKind::NoSuchColumn,
                     QStringLiteral("フィールド '%1' が見つかりません。").arg(after(msg, QStringLiteral("column named "))));
    // Both tests are needed: "table 顧客 has no column named 住所" begins the same way.
    if (msg.startsWith(QLatin1String("table ")) && msg.contains(QLatin1String("already exists")))
        return Error(ErrorKind::Other,
                     QStringLiteral("テーブル '%1' は既に存在します。").arg(after(msg, QStringLiteral("table "))));
    if (msg.startsWith(QLatin1String("duplicate column name")))
        return Error(ErrorKind::Other,
                     QStringLiteral("フィールド '%1' は既に存在します。").arg(after(msg, QStringLiteral("name: "))));
    if (msg.contains(QLatin1String("syntax error")) || msg.startsWith(QLatin1String("near ")) ||
        msg.startsWith(QLatin1String("unrecognized token")) || msg.startsWith(QLatin1String("incomplete input")))
        return Error(ErrorKind::Syntax, QStringLiteral("SQL ステートメントの構文エラーです。"));
    if (msg.contains(QLatin1String("wrong number of arguments")) || msg.startsWith(QLatin1String("no such function")))
        return Error(ErrorKind::Syntax, QStringLiteral("SQL ステートメントの関数の使い方が正しくありません。"));
    if (msg.contains(QLatin1String("within a transaction")))
        return Error(ErrorKind::Other, QStringLiteral("トランザクションの処理中はこの操作を実行できません。"));
    // SQLite's own message is shown, as nothing above recognised it.
    return Error(ErrorKind::Other,
                 QStringLiteral("データベースの操作でエラーが発生しました。(%1)").arg(msg));
}
}  // namespace

void throwSqlite(sqlite3* db, int rc) { throw sqliteError(db, rc); }

}  // namespace internal
}  // namespace db
