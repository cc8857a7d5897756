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
    Syntax,          // SQL outside the supported dialect or malformed
    NoSuchTable,
    NoSuchColumn,
    NoCurrentRow,    // a field read or written with EOF or BOF true
    Constraint,      // a key or NOT NULL rule refused the write
    Closed,          // the connection or recordset is not open
    FileExists,      // a file (or a new file's name) is there already
    BeingChanged,    // the file is away from its name while another user renames or deletes it
    ReadOnly,        // the file, its folder or its drive may not be written by this account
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
// writing, a write, a lock), or in its folder (a file made, named, renamed or removed
// there).
enum class FileStep { File, Folder };

// The one place that decides what a refusal of the system means to the person, from
// its error number (errno, or SQLite's sqlite3_system_errno): read-only (EACCES,
// EPERM, EROFS), a full disk (ENOSPC, EDQUOT), another user's lock (EAGAIN, EBUSY),
// a missing file (ENOENT: FileMissing, or BeingChanged while another user's change
// holds it aside), anything else in the system's words. `path` is the file
// concerned (for a step in its folder: the file made, renamed or removed there);
// `otherwise`, when given, is the text for an error number no cause fits.
Error fileError(int errnum, const QString& path, FileStep step, const QString& otherwise = QString());

// The texts of those causes, for callers that find the cause without an error number.
QString readOnlyFileText(const QString& path);
QString readOnlyFolderText(const QString& folder);
QString diskFullText();

}  // namespace db
