#pragma once
// Pieces of the database layer shared between its own source files.
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/error.h"

struct sqlite3;

namespace db::internal {

// The error SQLite reported on db for result code rc, as users see it.
Error sqliteError(sqlite3* db, int rc);
[[noreturn]] void throwSqlite(sqlite3* db, int rc);

// Registers the collation JETTEXT and the functions jet_like and jet_concat.
void registerJetFunctions(sqlite3* db);

// The folded text as code points (the form Like matches on). Reuses out's storage.
void foldCodePoints(std::string_view utf8, std::vector<char32_t>& out);
// Appends one code point to a UTF-8 string.
void appendUtf8(std::string& out, char32_t c);
// The unvoiced kana of a voiced or semi-voiced one (ガ -> カ, パ -> ハ); else 0.
char32_t kanaBase(char32_t folded);

// The prefix of messages raised by jet_like for a malformed pattern.
inline constexpr const char* kLikePatternError = "jet_like: malformed pattern";

// 'yyyy-MM-dd HH:mm:ss', the form date/time columns store.
bool looksLikeStoredDateTime(const char* text, int len);

}  // namespace db::internal
