#pragma once
// One PDF from several, written apart at the same time: the report's pages are dealt
// out in turn to writers in separate threads (page i to part i % n), and their files
// are joined here into one file with the pages in the report's order. Joins files as
// Qt's PDF writer makes them (a single cross-reference table, a catalog, one page
// tree); each part keeps its own objects, renumbered, its own fonts among them.
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace report::detail {

// Joins the parts into `out`: page i of the `pages` pages of the result is page i / n of
// part i % n, where n is the number of parts. False, with a reason in `error` that names
// the part, when a part cannot be read as such a PDF, is not whole (each object of its
// table where the table says it begins and ending where its syntax says, one after the
// other up to the table; its catalog, information and page tree of their kinds; every
// object referred to its own), does not hold its share of the pages, or the result cannot
// be written.
bool joinPdfParts(const QStringList& parts, int pages, QIODevice& out, QString* error);

}  // namespace report::detail
