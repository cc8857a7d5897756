// Fitting a text into its box: a one-line text too wide for its box is printed whole in
// a smaller font, or, past the least size that still reads well, continues on the lines
// its box holds; a sentence (a text of several lines, or one in a box of several lines)
// wraps in its box and is cut with an ellipsis where the box ends.
#include <QTextLayout>
#include <cmath>

#include "platform/report/document_p.h"

namespace report::detail {

namespace {

// A value shrinks at most to this share of its size; a box narrower than that cuts it
// with an ellipsis like any text.
constexpr double kLeastScale = 0.4;
// Any other text shrinks at most to this size (points), the least that still reads
// well on paper; past it the text continues on a second line where its box holds one,
// and is cut only where even that is too little.
constexpr double kLeastPoints = 7;
// A one-line text a little too wide for a box of several lines, or for one that grows
// with its content, shrinks at most to this share of its size rather than break in the
// middle of a word; a longer one continues on the next line at its own size.
constexpr double kLeastOneLineScale = 0.8;
// Longer texts are not values but sentences.
constexpr int kLongestValue = 40;

bool endsLine(QChar ch) { return ch == QChar::LineSeparator || ch.isSpace(); }

// The text cut to `lines` lines of the box's width, its last line ending in an ellipsis.
QString elided(const FontEntry& f, double width, const QString& t, int lines) {
    QTextLayout tl(t, f.font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    tl.setTextOption(opt);
    tl.beginLayout();
    QStringList kept;
    int restStart = 0;
    for (int n = 0; n < lines - 1; ++n) {
        QTextLine line = tl.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        QString part = t.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && endsLine(part.back())) part.chop(1);
        kept << part;
        restStart = line.textStart() + line.textLength();
    }
    tl.endLayout();
    QString rest = t.mid(restStart);
    const int stop = rest.indexOf(QChar::LineSeparator);
    const bool cutHere = stop >= 0;
    if (cutHere) rest = rest.left(stop);
    const QChar ellipsis(0x2026);
    QString last = f.metrics.elidedText(rest, Qt::ElideRight, width);
    if (cutHere && !last.endsWith(ellipsis)) {
        // The line fits but more lines follow: the ellipsis goes after it, or in place
        // of its end.
        const double mark = f.metrics.horizontalAdvance(ellipsis);
        if (f.metrics.horizontalAdvance(rest) + mark <= width) {
            last = rest + ellipsis;
        } else {
            last = f.metrics.elidedText(rest, Qt::ElideRight, std::max(1.0, width - mark));
            if (!last.endsWith(ellipsis)) last += ellipsis;
        }
    }
    kept << last;
    return kept.join(QChar::LineSeparator);
}

}  // namespace

bool isWholeValue(const Control& c, const QString& text) {
    if (c.kind == ControlKind::Total || !c.formatText.isEmpty()) return true;
    if (c.kind == ControlKind::Label) {
        for (const char* code : {"%D", "%T", "%p", "%P"})
            if (c.caption.contains(QLatin1String(code))) return true;
        return false;
    }
    if (text.size() > kLongestValue) return false;
    bool digit = false;
    for (QChar ch : text) {
        if (ch.isSpace()) return false;
        if (ch.isDigit()) digit = true;
    }
    return digit;
}

namespace {

// The largest font of the wanted font's family between `least` and `f`'s size (pixels, which are
// twips) in which the one-line text fits the width; null when none does.
const FontEntry* largestFitting(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width, const QString& t,
                                double advance, int least) {
    // The advance grows with the size almost in proportion: the first guess is the size
    // or one above it.
    const int size = f.font.pixelSize();
    int pixels = std::min(size - 1, static_cast<int>(std::ceil(size * width / advance)));
    for (; pixels >= least && pixels >= 1; --pixels) {
        FontSpec smaller = wanted;
        smaller.size = pixels / 20.0;
        const FontEntry& s = fonts.get(smaller);
        if (s.advance(t) <= width) return &s;
    }
    return nullptr;
}

// The largest font of the wanted family between `least` and `f`'s size (twips) in which
// the text, wrapped at the box's width, fits the box's height whole; null when none does.
const FontEntry* largestWrapping(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, const QRectF& box,
                                 const QString& t, int least) {
    for (int pixels = f.font.pixelSize() - 1; pixels >= least && pixels >= 1; --pixels) {
        FontSpec smaller = wanted;
        smaller.size = pixels / 20.0;
        const FontEntry& s = fonts.get(smaller);
        if (lineCount(s, box.width(), t) * s.lineHeight <= box.height() + 0.5) return &s;
    }
    return nullptr;
}

int leastReadable(int size) { return std::min(size, static_cast<int>(std::lround(kLeastPoints * 20))); }

}  // namespace

const FontEntry& oneLineFont(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width,
                             const QString& text) {
    if (text.isEmpty()) return f;
    const QString t = displayText(text);
    if (t.contains(QChar::LineSeparator) || f.surelyFits(t, width)) return f;
    const double advance = f.advance(t);
    if (advance <= width) return f;
    const int size = f.font.pixelSize();
    const int least = std::max(leastReadable(size), static_cast<int>(std::ceil(size * kLeastOneLineScale)));
    const FontEntry* s = largestFitting(fonts, wanted, f, width, t, advance, least);
    return s ? *s : f;
}

FittedText fitText(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, const QRectF& box, const QString& text,
                   bool wholeValue) {
    FittedText out{&f, text, box.top()};
    if (text.isEmpty()) return out;
    const QString t = displayText(text);
    const double width = std::max(1.0, box.width());
    const bool oneLine = !t.contains(QChar::LineSeparator);
    if (oneLine && f.surelyFits(t, width)) return out;
    const double advance = oneLine ? f.advance(t) : 0;
    if (oneLine && advance <= width) return out;
    const int room = std::max(1, static_cast<int>(std::floor((box.height() + 0.5) / f.lineHeight)));

    // A value anywhere, and any one-line text in a box of one line (a name, an address,
    // a code), is printed whole in the largest smaller font that holds it, its baseline
    // kept; a text down to the least readable size only. A one-line text a little too
    // wide for a box of several lines stays on one line in a slightly smaller font rather
    // than break in the middle of a word.
    const int size = f.font.pixelSize();
    if (oneLine && (wholeValue || room == 1)) {
        const int least = wholeValue ? static_cast<int>(std::ceil(size * kLeastScale)) : leastReadable(size);
        if (const FontEntry* s = largestFitting(fonts, wanted, f, width, t, advance, least)) {
            out.font = s;
            out.top = box.top() + f.ascent - s->ascent;
            return out;
        }
    } else if (oneLine) {
        const FontEntry& s = oneLineFont(fonts, wanted, f, width, t);
        if (&s != &f) {
            out.font = &s;
            out.top = box.top() + f.ascent - s.ascent;
            return out;
        }
    }
    if (oneLine && !wholeValue && lineCount(f, width, t) > room) {
        // A text too long for that continues on the lines its box holds, in the largest
        // size that holds it whole; only what does not fit even at the least readable
        // size is cut, a box of one line at that size.
        const int least = leastReadable(size);
        if (const FontEntry* w = largestWrapping(fonts, wanted, f, QRectF(box.topLeft(), QSizeF(width, box.height())), t,
                                                 least)) {
            out.font = w;
            return out;
        }
        if (room == 1 && least < size) {
            FontSpec smallest = wanted;
            smallest.size = least / 20.0;
            const FontEntry& s = fonts.get(smallest);
            out.font = &s;
            out.top = box.top() + f.ascent - s.ascent;
            out.text = elided(s, width, t, 1);
            return out;
        }
    }
    // A sentence wraps in its box; the last line that fits ends in an ellipsis.
    if (lineCount(f, width, t) <= room) return out;
    out.text = elided(f, width, t, room);
    return out;
}

}  // namespace report::detail
