#pragma once
// How long a text is, as this program counts it wherever a length is limited: the
// text boxes (typed, pasted, dropped, committed by the input method), the import of
// the previous version's files, and the database layer's check of a Text(n) column.
// One rule for all of them, so that what a box takes the file takes too.
//
// A character is one Unicode code point: 𠮷 and 𩸽, which take two UTF-16 units (a
// surrogate pair), count once, as a person counts them. A column of n holds n such
// characters. The previous version's database (Jet) counted UTF-16 units, so its files
// hold at most n units in a column of n, which are at most n characters: every old
// value fits its new column. SQLite's length(), with which a data file checks its own
// Text(n) columns, counts the same characters, so the file agrees with the program.
// What a person sees as one character may be made of several code points (が written
// as か and its sound mark, a letter and its variation selector, an emoji of several
// joined, CR LF): these count as their parts, as the file's check counts them, but a
// cut never parts them. Half of a pair standing alone is no character: it cannot be
// shown or written to the file (its UTF-8 would be a "?"), so the database layer
// refuses a value holding one, and the places that receive outside text (a paste, a
// drop, an old file) replace it by U+FFFD, which the person can see and correct.
#include <QString>
#include <QStringView>

namespace core {

// The characters of `text`; a lone half of a pair counts as one.
qsizetype characterCount(QStringView text);

// The UTF-16 length of the longest start of `text` that holds at most `characters`
// characters and ends where a character as the person sees it ends (never inside a
// pair, never between a base and its marks). 0 when even the first does not fit.
qsizetype fittingLength(QStringView text, qsizetype characters);

// The start of `text` that fittingLength gives.
QString firstCharacters(const QString& text, qsizetype characters);

// Where the first lone half of a pair stands, counted in characters from 1; 0 when
// there is none. `index`, when given, receives its UTF-16 index.
qsizetype loneHalfAt(QStringView text, qsizetype* index = nullptr);

// `text` with every lone half of a pair replaced by U+FFFD.
QString withLoneHalvesReplaced(QString text);

}  // namespace core
