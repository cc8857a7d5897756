#pragma once
#include <QString>
#include <QStringView>
#include <string_view>

namespace db {

// The one fold that defines text equality and order in the whole program:
// NFKC (so half-width katakana and full-width letters meet their ordinary forms,
// ｶﾞ = ガ), then lower case, then hiragana to katakana. Small kana stay small.
QString fold(QStringView text);
std::string foldUtf8(std::string_view utf8);

// Compares two UTF-8 texts by their folded forms only (this is the collation
// "JETTEXT" on every text column: =, <, DISTINCT, UNION, GROUP BY).
// The ASCII fast path allocates nothing. Returns <0, 0, >0.
int compareText(std::string_view a, std::string_view b);
// Folded order, then byte-wise as a tie-break, so that ORDER BY is stable
// between texts that fold alike (the translator adds "x COLLATE BINARY" after
// each ORDER BY term for the same effect inside SQLite).
int compareTextOrdered(std::string_view a, std::string_view b);

}  // namespace db
