#pragma once
// A report laid out on pages: a layout filled from an executed command.
//
// The first pass reads nothing more from the database: it walks the hierarchy in
// memory (group headers, nested levels, details, group footers), measures the fields
// that can grow and places every section on A4 portrait pages within the margins, so
// the page count is known before anything is painted. The second pass paints a page on
// demand (preview, printer, PDF), filling "%p" and "%P".
//
//   auto rows = env.execute(layout.command);
//   report::Document doc(layout, std::move(rows));   // throws db::Error
//   report::writePdf(doc, path);                      // output.h
#include <QDateTime>
#include <QSize>
#include <memory>

#include "platform/report/dataenv.h"
#include "platform/report/drawing.h"
#include "platform/report/layout.h"

class QPainter;

namespace report {

// A4 portrait, in twips.
inline constexpr int kPageWidth = 11906;
inline constexpr int kPageHeight = 16838;
// The least body height (between page header and page footer) the margins must leave.
inline constexpr int kMinBodyHeight = 567;
// The least share of a layout's width the left and right margins must leave: a band is
// narrowed to fit between them down to this share, and a print is refused below it.
inline constexpr double kLeastWidthScale = 0.7;

class Document {
public:
    // Lays the report out. Throws db::Error (Other) with a message for the user when the
    // margins leave no room on the page (naming the left and right margins when they
    // leave too little of the layout's width), and for a layout that names a level or
    // column the command does not give.
    Document(const Layout& layout, std::unique_ptr<RowSet> rows,
             const QDateTime& printedAt = QDateTime::currentDateTime());
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const Layout& layout() const;
    const RowSet& rows() const;
    int pageCount() const;
    QSize pageSizeTwips() const { return {kPageWidth, kPageHeight}; }

    // Paints page `page` (0-based) with the painter's units in twips, the origin at the
    // paper's top left corner. The caller fills the paper white where it needs to.
    void paintPage(QPainter& painter, int page) const;
    // The same page recorded (units twips, origin the paper's top left corner), to be
    // painted later, also by another thread (drawing.h). Not itself thread-safe: pages
    // are recorded one at a time.
    PageDrawing recordPage(int page) const;

    // What the first pass placed on a page, for tests and the benchmark: section
    // indexes (1-based) in printing order.
    std::vector<int> sectionsOnPage(int page) const;
    // The same with where each band lies: its top on the paper and the twips of it
    // printed there (all of it, or its part on this page), in twips.
    struct PlacedBand {
        int section = 0;  // 1-based
        int top = 0;
        int height = 0;
    };
    std::vector<PlacedBand> bandsOnPage(int page) const;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

}  // namespace report
