#pragma once
// Column types as the data files keep them, shared by the Jet DDL translation
// (CREATE TABLE / ALTER TABLE ADD COLUMN) and the connection (SELECT ... INTO),
// so that every table the program makes declares its columns the same way.
//
// For the SQL translator: build column definitions with columnDefinition() and
// map Jet type names with kindOfJetType(); the connection maps the declared
// types of a SELECT's columns back with kindOfDeclared(). Declared type names
// are chosen so that SQLite's type affinity does the conversion the program
// relies on ("0012" written to a number column becomes 12) and the CHECK
// refuses the rest ("", "abc", beyond the Long range); the connection reports
// a failed CHECK as a type mismatch.
#include <optional>
#include <string>
#include <string_view>

namespace db::coltypes {

enum class Kind {
    AutoNumber,  // INTEGER PRIMARY KEY AUTOINCREMENT (numbers never reused)
    Long,        // whole number, -2147483648 .. 2147483647
    Short,       // Jet "Integer": -32768 .. 32767
    Byte,        // 0 .. 255
    Boolean,     // Yes/No: -1 or 0
    Double,      // Double, Single, Float
    Currency,    // Currency, Money (stored as a real)
    Text,        // Text(n) / String(n) / Char / VarChar: folded comparison (COLLATE JETTEXT)
    Memo,        // Memo / LongText: folded comparison too
    DateTime,    // 'yyyy-mm-dd hh:mm:ss' text, declared DATETIME
    Untyped      // an expression column without a declared type (kept as it comes, folded comparison)
};

// The SQLite definition of one column without its name, e.g. for Long
//   INTEGER CHECK(typeof("c") IN ('integer','null') AND "c" BETWEEN -2147483648 AND 2147483647)
// quotedName is the column name already quoted as it appears in the statement ("c").
// textLength is kept in the declared type of Text columns (TEXT(50)); 0 = none given.
std::string columnDefinition(Kind kind, std::string_view quotedName, int textLength = 0);

// The kind a Jet type name stands for (case-insensitive): Long, Integer, Short,
// SmallInt, Byte, Counter, AutoIncrement, Bit, YesNo, Logical, Boolean, Double,
// Single, Float, Real, Currency, Money, Text, String, Char, VarChar, Memo,
// LongText, Date, DateTime, Time. Unknown names give nullopt.
std::optional<Kind> kindOfJetType(std::string_view jetTypeName);

// The kind of a column from the type it was declared with (as columnDefinition
// writes it; sqlite3_column_decltype / PRAGMA table_info give it back). An empty
// or unknown declared type gives Untyped.
Kind kindOfDeclared(std::string_view declaredType);

// True for kinds whose values are whole numbers (writing text converts digit text).
bool isWholeNumber(Kind kind);

// Quotes a name for SQLite: "name" with inner double quotes doubled.
std::string quoteName(std::string_view name);

}  // namespace db::coltypes
