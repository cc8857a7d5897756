/*
 * Translates between Jet type names, column kinds and SQLite column definitions. A Jet name
 * becomes a Kind, columnDefinition turns the Kind into a declared type with its checks, and
 * kindOfDeclared reads that declared type back into a Kind. The writing and reading sides must
 * stay in step: a type name changed in one has to be recognised by the other. There is no shared
 * state.
 */
#include "platform/db/coltypes.h"

#include <cctype>

namespace db::coltypes {
namespace {

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Two named checks, so that the error tells which rule the value broke: first
// its kind (a whole number; a real only when it is out of range anyway, so that
// it overflows rather than mismatches), then its range (an overflow).
std::string wholeCheck(std::string_view q, const char* low, const char* high) {
    const std::string n(q);
    const std::string range = n + " BETWEEN " + low + " AND " + high;
    // For a Short, 40000 is an integer and fails only jet_overflow, while 1.5 is a real within
    // range and fails jet_type. A real such as 1e20 passes jet_type and fails the range. Null
    // passes both, since a CHECK fails only on a false result.
    return "CONSTRAINT jet_type CHECK(typeof(" + n + ") IN ('integer','null') OR (typeof(" + n +
           ")='real' AND NOT " + range + ")) CONSTRAINT jet_overflow CHECK(" + range + ")";
}

}  // namespace

std::string quoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // The name a"b comes out as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string columnDefinition(Kind kind, std::string_view q, int textLength) {
    const std::string n(q);
    switch (kind) {
    case Kind::AutoNumber:
        // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY.
        return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case Kind::Long:
        return "INTEGER " + wholeCheck(q, "-2147483648", "2147483647");
    case Kind::Short:
        return "SMALLINT " + wholeCheck(q, "-32768", "32767");
    case Kind::Byte:
        return "TINYINT " + wholeCheck(q, "0", "255");
    case Kind::Boolean:
        // The check tests only the storage class, so integers other than -1 and 0 pass too.
        return "BIT CHECK(typeof(" + n + ") IN ('integer','null'))";
    case Kind::Double:
        return "DOUBLE CHECK(typeof(" + n + ") IN ('real','integer','null'))";
    case Kind::Currency:
        // CURRENCY gets numeric affinity, so 5 is held as an integer and 5.25 as a real; both have
        // to be allowed.
        return "CURRENCY CHECK(typeof(" + n + ") IN ('real','integer','null'))";
    case Kind::Text:
        if (textLength > 0)
            return "TEXT(" + std::to_string(textLength) + ") COLLATE JETTEXT CONSTRAINT jet_length CHECK(length(" + n +
                   ") <= " + std::to_string(textLength) + ")";
        return "TEXT COLLATE JETTEXT";
    case Kind::Memo:
        return "LONGTEXT COLLATE JETTEXT";
    case Kind::DateTime:
        // Only the stored form: text of another shape would sort after every date.
        return "DATETIME CONSTRAINT jet_type CHECK(" + n + " IS NULL OR (typeof(" + n + ")='text' AND " + n +
               " GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'))";
    case Kind::Untyped:
        // Without a type name SQLite applies no conversion, and values keep the storage class they
        // arrive with.
        return "COLLATE JETTEXT";
    }
    return "COLLATE JETTEXT";
}

std::optional<Kind> kindOfJetType(std::string_view jetTypeName) {
    // A length is not cut off here: "TEXT(50)" matches nothing and gives nullopt, so the bare name
    // must be passed.
    const std::string t = upper(trimmed(jetTypeName));
    if (t == "LONG" || t == "INT" || t == "INTEGER4" || t == "LONGINT") return Kind::Long;
    // INTEGER is the 16-bit kind in Jet, though INT above is Long; kindOfDeclared reads INTEGER as
    // Long, because columnDefinition writes it for that kind.
    if (t == "INTEGER" || t == "SHORT" || t == "SMALLINT" || t == "INTEGER2") return Kind::Short;
    if (t == "BYTE" || t == "TINYINT" || t == "INTEGER1") return Kind::Byte;
    if (t == "COUNTER" || t == "AUTOINCREMENT" || t == "AUTONUMBER") return Kind::AutoNumber;
    if (t == "BIT" || t == "YESNO" || t == "LOGICAL" || t == "LOGICAL1" || t == "BOOLEAN")
        return Kind::Boolean;
    if (t == "DOUBLE" || t == "SINGLE" || t == "FLOAT" || t == "FLOAT4" || t == "FLOAT8" ||
        t == "REAL" || t == "NUMBER" || t == "NUMERIC" || t == "IEEEDOUBLE" || t == "IEEESINGLE")
        return Kind::Double;
    if (t == "CURRENCY" || t == "MONEY") return Kind::Currency;
    if (t == "TEXT" || t == "STRING" || t == "CHAR" || t == "VARCHAR" || t == "ALPHANUMERIC" ||
        t == "CHARACTER" || t == "NCHAR" || t == "NVARCHAR")
        return Kind::Text;
    if (t == "MEMO" || t == "LONGTEXT" || t == "LONGCHAR" || t == "NOTE" || t == "NTEXT")
        return Kind::Memo;
    if (t == "DATE" || t == "DATETIME" || t == "TIME" || t == "TIMESTAMP") return Kind::DateTime;
    return std::nullopt;
}

Kind kindOfDeclared(std::string_view declaredType) {
    std::string t = upper(trimmed(declaredType));
    // "TEXT(50)" is compared as "TEXT"; the length is dropped.
    if (const auto p = t.find('('); p != std::string::npos) t = trimmed(t.substr(0, p));
    if (t.empty()) return Kind::Untyped;
    if (t == "SMALLINT") return Kind::Short;
    if (t == "TINYINT") return Kind::Byte;
    if (t == "BIT") return Kind::Boolean;
    if (t == "CURRENCY") return Kind::Currency;
    if (t == "LONGTEXT") return Kind::Memo;
    if (t == "DATETIME" || t == "DATE" || t == "TIME" || t == "TIMESTAMP") return Kind::DateTime;
    // The substring tests must follow the exact names: SMALLINT and TINYINT contain INT, and
    // LONGTEXT contains TEXT, so they would otherwise turn into Long and Text. An AutoNumber
    // column, declared INTEGER, comes back as Long.
    if (t.find("INT") != std::string::npos) return Kind::Long;
    if (t.find("CHAR") != std::string::npos || t.find("TEXT") != std::string::npos ||
        t.find("CLOB") != std::string::npos)
        return Kind::Text;
    if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
        t.find("DOUB") != std::string::npos)
        return Kind::Double;
    return Kind::Untyped;
}

bool isWholeNumber(Kind kind) {
    return kind == Kind::AutoNumber || kind == Kind::Long || kind == Kind::Short ||
           kind == Kind::Byte || kind == Kind::Boolean;
}

}  // namespace db::coltypes
