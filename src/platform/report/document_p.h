#pragma once
// Inside a Document: the plan of each section, the text measuring shared by both
// passes, and what the first pass placed on each page.
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <optional>
#include <string_view>
#include <deque>
#include <unordered_map>

#include "platform/report/document.h"
#include "platform/report/textcache.h"

namespace report::detail {

// A font as the report draws it: pixel size in twips, so that measuring and painting
// agree on every device (the painter's units are twips).
struct FontEntry {
    FontSpec spec;  // as asked for
    QFont font;
    QFontMetricsF metrics{QFont()};
    double lineHeight = 0;
    double ascent = 0;
    mutable ShapedTexts shaped;  // texts of this font as painted (textcache.h)
    mutable Advances advances;   // texts of this font measured lately (textcache.h)

    // The width of the text on one line.
    double advance(const QString& text) const;
    // The text as the font's own glyphs set one after the other, as shaping sets the
    // report fonts' Japanese and Latin texts, without shaping it: false (and the text
    // left to the text layout) when a character is missing from the font, joins or
    // combines with others, or runs right to left. The positions start at 0 on the
    // baseline; width is the line's advance.
    bool placeGlyphs(const QString& text, QGlyphRun& run, double& width) const;
    // Whether the text surely fits on one line of the width without shaping it: the
    // widths of its characters, each measured once, add up to well below it (shaping
    // joins and kerns glyphs, never widens a text by a twentieth).
    bool surelyFits(QStringView text, double width) const;
    // The same for a text as stored (UTF-8), without making a QString of it: what
    // surelyFits says of the text, and false for a text with a line break (one line
    // or not, it is laid out), a character beyond the first plane or bytes that are not
    // UTF-8 (left to the text itself).
    bool surelyFitsUtf8(std::string_view text, double width) const;
    // Whether any text of `chars` characters fits on one line of the width: no glyph of
    // the report fonts is wider than its em.
    bool anyFits(qsizetype chars, double width) const { return chars * font.pixelSize() * 1.1 <= width; }

private:
    // A character's advance as the font's metrics give it; -1 for one measured only by
    // shaping (a half of a pair, a mark that combines, a format character).
    mutable CharTable<double> charAdvances_;
    double charAdvance(QChar ch) const;
    struct Glyph {
        quint32 index = 0;  // 0: not set plainly by the font
        double advance = 0;
    };
    const Glyph& glyphOf(QChar ch) const;
    mutable std::optional<QRawFont> raw_;
    mutable CharTable<Glyph> charGlyphs_;
};

// A fit found once, by text, font, box and kind: the size (twips), the text as drawn when
// it differs from the text, how far its top lies below the box's, and the height its
// lines take (more than the box's for a code that needs more lines).
struct KeptFit {
    int pixels = 0;
    QString text;
    bool changed = false;
    double below = 0;
    double height = 0;
};
struct FitKey {
    QString text;
    const FontEntry* font = nullptr;
    int width = 0, height = 0;  // 1/16 twip
    ValueKind kind = ValueKind::Text;
    bool operator==(const FitKey&) const = default;
};
struct FitKeyHash {
    std::size_t operator()(const FitKey& k) const noexcept {
        return qHashMulti(0, k.text, k.font, k.width, k.height, static_cast<int>(k.kind));
    }
};

class GlyphTexts;

class Fonts {
public:
    const FontEntry& get(const FontSpec& wanted);
    // Fits found in these fonts (fit.cpp).
    std::unordered_map<FitKey, KeptFit, FitKeyHash> fits;
    // Where texts painted into a PDF with these fonts note the glyphs whose text Qt's
    // PDF writer does not tell (pdftext.h); none when painting elsewhere.
    GlyphTexts* glyphTexts = nullptr;

private:
    struct Key {
        QString family;
        int pixels = 0;
        bool bold = false;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept { return qHashMulti(0, k.family, k.pixels, k.bold); }
    };
    std::unordered_map<Key, std::unique_ptr<FontEntry>, KeyHash> cache_;
};

// How thick a rule is drawn (twips).
inline constexpr double kRuleThickness = 15;
// Horizontal room a text keeps from its box's sides.
inline constexpr double kTextPad = 15;
// Controls on one line this close side by side belong together and move together.
inline constexpr int kTouching = 30;
// The most of a gap below a control that a pushed control keeps (the rest is free room
// a grown text above it may fill).
inline constexpr int kKeptGap = 60;

// What the painter holds now, so that unchanged fonts and pens are not set again.
struct PaintState {
    const FontEntry* font = nullptr;
    QColor pen;
    bool penSet = false;
};

// A text with its line breaks (CR, LF or CR LF) turned into the line separator Qt's
// layout breaks at.
QString displayText(const QString& t);
// Lines a text in its displayed form (displayText) takes wrapped at the width (at least 1).
int wrappedLines(const FontEntry& f, double width, const QString& displayed);
// Draws a text from the top of its box, wrapping between any two characters of
// Japanese text and at spaces, drawing only the lines that fit in the box's height
// (at least the first), and of those only the ones within visibleTop..visibleBottom.
// Into a PDF: the glyphs whose text Qt's writer does not tell are noted in glyphTexts.
void drawText(QPainter& p, const FontEntry& f, const QRectF& box, const QString& text, Align align,
              const QColor& colour, double visibleTop, double visibleBottom, PaintState& state,
              GlyphTexts* glyphTexts = nullptr);

// A text as it is painted in a box that cannot grow: the whole text with its font when
// it fits; else, by its kind (ValueKind), a text or a code in the largest smaller font, down
// to the least size that still reads well, that holds it whole: on one line (its baseline
// kept) where that keeps at least 80 % of its size or is the largest, else wrapped over
// the lines the box holds at that size. Past the least size a text is cut there, on every
// line the box holds, its last line ending in an ellipsis; a code continues on more lines
// than the box holds (`height` says how high they are, and the band grows for them). An
// amount stays on one line in the largest font that fits it, however small.
struct FittedText {
    const FontEntry* font = nullptr;
    QString text;
    double top = 0;     // the top of the text in the box's coordinates
    double height = 0;  // the height its lines take, at least the box's
};
// How the control's text is fitted: a caption with %D %T %p %P is an amount, as a field
// with a number format and a total are.
ValueKind valueKind(const Control& c);
// The font a one-line text too wide for a box that grows with its content is printed
// in: a slightly smaller one of the same family when that keeps it on one line, else `f`
// itself, and the text continues on the next lines.
const FontEntry& oneLineFont(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width,
                             const QString& text);
// The lines a text takes in a box that grows, printed as oneLineFont gives.
int grownLines(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width, const QString& text);
FittedText fitText(Fonts& fonts, const FontSpec& spec, const FontEntry& f, const QRectF& box, const QString& text,
                   ValueKind kind);
// Text layouts fitting has made in this thread so far (a seam for tests: a fit costs a
// few, however far a text shrinks).
int fitLayouts();
// A text split between its box of one line and the box it continues in: the whole text
// in the first when it fits there on one line (a little smaller where it needs, as
// oneLineFont), else its first line at its own size there and the rest in the second.
struct ContinuedText {
    QString head, rest;
};
ContinuedText splitContinued(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width,
                             const QString& text);

struct Binding {
    const FontEntry* font = nullptr;
    const RowSet* set = nullptr;  // field: the level it reads; total: the level summed
    int pathIndex = -1;           // field: which current row of the chain
    int column = -1;
};

struct SectionPlan {
    const Section* section = nullptr;
    int depth = -1;         // group header/footer, detail: its level in the chain; else -1
    bool hasGrow = false;   // a visible control that can grow
    // The band's height when no text grows past its box: nothing moves then.
    int restingHeight = 0;
    std::vector<int> order;  // visible controls by top (then height)
    std::vector<Binding> bind;  // per control
};

// One control after growth: its top and height in the band.
struct Placed {
    double top = 0;
    double height = 0;
};

struct Placement {
    int section = 0;  // 0-based
    int path = 0;     // offset into the path pool
    int y = 0;        // on the paper, twips from its top edge
    int offset = 0;   // first twip of the band painted here (a split band goes on)
    int height = 0;   // twips painted here
};

// What a band draws, in band units: the lines of its texts that print something, each
// from its top to its bottom, and the foot of the lowest thing it draws (a text's box, a
// rule, a fill); below that the band is blank. Its body is what a page must hold for the
// band to end there: its texts' boxes with the rules and fills above and among them; the
// rules and fills that begin at or below the body's foot (a bar under a row of totals)
// close the band, each from its top to its foot, and are left out where the page has no
// room for them.
struct BandInk {
    std::vector<std::pair<double, double>> lines;
    double end = 0;
    double body = 0;
    std::vector<std::pair<double, double>> closing;  // by top
    std::vector<Placed> placed;  // per control, after growth

    // The furthest cut at or above `limit` that cuts through none of the closing rules
    // and fills: each is printed whole or left out.
    int closingCut(int limit) const;
};

struct PageRange {
    int first = 0;
    int count = 0;
};

}  // namespace report::detail

namespace report {

struct Document::Impl {
    Layout layout;
    std::unique_ptr<RowSet> data;
    QDateTime printedAt;
    std::vector<const RowSet*> chain;  // top level first
    std::vector<detail::SectionPlan> plans;
    mutable detail::Fonts fonts;
    // The band's horizontal scale: below 1 when the margins leave less than the
    // layout's width between them.
    double xScale = 1;

    int reportHeader = -1, pageHeader = -1, pageFooter = -1, reportFooter = -1, detailSection = -1;
    std::vector<int> groupHeader, groupFooter;  // per chain depth, -1 when absent

    std::vector<int> pathPool;
    std::vector<detail::Placement> placements;
    std::vector<detail::PageRange> pages;

    Impl(const Layout& l) : layout(l) {}

    void plan();
    void paginate();
    // Text a control prints (labels with their codes when ctx is given).
    QString text(const detail::SectionPlan& sp, int control, const int* path, const CaptionContext* ctx) const;
    double sum(const detail::SectionPlan& sp, const detail::Binding& b, const int* path) const;
    // The band's height with its fields grown; fills `placed` (per control) when given.
    int bandHeight(int section, const int* path, std::vector<detail::Placed>* placed) const;
    bool surelyOneLine(const detail::SectionPlan& sp, int control, const int* path, double width) const;
    // What the band draws where, with its fields grown (band units).
    detail::BandInk ink(int section, const int* path) const;
    // The furthest cut at or above `limit` (band units) that splits no line of text.
    int splitPoint(int section, const detail::BandInk& drawn, int from, int limit) const;
    // The furthest cut from `from` down to `limit` (band units) that splits no line of
    // text and leaves a whole line of text on each side: the band's part from `from` to
    // the cut and the rest after it each print some text, so that no rule, bar or blank
    // of a band goes to a page without the band's text. -1 when there is none.
    int cutPoint(int section, const detail::BandInk& drawn, int from, int limit) const;
    void paintBand(PageDrawing& d, const detail::Placement& pl, const CaptionContext& ctx) const;
};

}  // namespace report
