#pragma once
#include <QString>
#include <stdexcept>

namespace db {

// The failures users meet, each with a Japanese description that the windows show
// as "the error's description".
enum class ErrorKind {
    FileMissing,     // the data file does not exist
    FileInUse,       // opened exclusively elsewhere, or locked
    WrongPassword,   // the database password does not match the file
    NotDatabase,     // the file is not a database of this program
    Damaged,         // a database of this program that is truncated or corrupt
    TypeMismatch,    // a value that does not fit the column or the conversion
    Overflow,        // a number too large for its column
    TooLong,         // a text longer than its Text(n) column
    HalfCharacter,   // a text holding half of a character (a lone half of a UTF-16 pair)
    Syntax,          // SQL outside the supported dialect or malformed
    NoSuchTable,
    NoSuchColumn,
    NoCurrentRow,    // a field read or written with EOF or BOF true
    Constraint,      // a key or NOT NULL rule refused the write
    Closed,          // the connection or recordset is not open
    FileExists,      // a file (or a new file's name) is there already
    BeingChanged,    // the file is away from its name while another user renames or deletes it
    NamesBusy,       // not at its name, and the list of data names, which would tell whether another
                     // user's change has it on the way, is being changed by another user just now
    ReadOnly,        // the file, its folder or its drive may not be written by this account
    Unreadable,      // the file may not be read, or a folder above it entered, by this account
    DiskFull,        // no room left on the disk (or the account's quota is used up)
    Other
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const QString& description);
    ErrorKind kind() const { return kind_; }
    const QString& description() const { return description_; }

private:
    ErrorKind kind_;
    QString description_;
};

// Where a step refused by the system was made: on the file itself (an open for
// writing, a write, a lock), in its folder (a file made, named, renamed or removed
// there), or in reading it (an open for reading, or a look at its name: whether it
// is there at all).
enum class FileStep { File, Folder, Read };

// The one place that decides what a refusal of the system means to the person, from
// its error number (errno, or SQLite's sqlite3_system_errno): a folder on the way to
// the file that this account may not enter (EACCES, EPERM: Unreadable, naming the
// folder), else a file this account may not read (EACCES, EPERM in reading it:
// Unreadable) or read-only (EACCES, EPERM, EROFS), a full disk (ENOSPC, EDQUOT),
// another user's lock (EAGAIN, EBUSY), a missing file (ENOENT and nothing else:
// FileMissing, or BeingChanged while another user's change holds it aside),
// anything else in the system's words. `path` is the file concerned (for a step in
// its folder: the file made, renamed or removed there); `otherwise`, when given, is
// the text for an error number no cause fits.
Error fileError(int errnum, const QString& path, FileStep step, const QString& otherwise = QString());

// Whether something is at `path`, asked of the system: 0 when it is, else the error
// number of the look (ENOENT: nothing is there; EACCES: a folder on the way may not
// be entered, so nobody can tell). Every decision that a file is missing goes by it
// (fileError with FileStep::Read), never by a look that takes any failure for "not
// there".
int lookUpError(const QString& path);
// True when something is at `path`, false when the system says nothing is (ENOENT).
// Throws fileError (FileStep::Read) when it cannot be told.
bool isThere(const QString& path);
// For a file looked for by listing its folder (its name's letter case unknown): throws
// Unreadable naming `folder`, or a folder on the way to it, when this account may not
// enter it or list what it holds, which would hide the file; nothing otherwise.
void refuseClosedFolder(const QString& folder);

// The texts of those causes, for callers that find the cause without an error number.
QString readOnlyFileText(const QString& path);
QString readOnlyFolderText(const QString& folder);
QString unreadableFileText(const QString& path);
QString unenterableFolderText(const QString& folder);
QString diskFullText();

// A text holding half of a character (a lone half of a UTF-16 pair), refused before
// it reaches the file, where its UTF-8 would hold a "?" in its place. Each names
// where the half stands, counted in characters from 1 (core::loneHalfAt), and the
// column the value goes into where the statement says it:
//   a value for a column (a recordset's field, a parameter written to a column)
Error halfCharacterInField(const QString& column, qsizetype at);
//   a parameter that goes into no column (a condition's value), by its number from 1
Error halfCharacterInParameter(int number, qsizetype at);
//   the statement's text at character `at`; within a literal written to a column,
//   that column and the place in its value too (valueAt, from 1)
Error halfCharacterInSql(qsizetype at, const QString& column = QString(), qsizetype valueAt = 0);

}  // namespace db
