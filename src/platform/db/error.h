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

}  // namespace db
