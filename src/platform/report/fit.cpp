// Fitting a text into a box that cannot grow: the largest size, not below the least that
// still reads well on paper, at which the text is whole in the box, on one line or
// wrapped over the lines the box holds; only a text that is not whole even at the least
// size is cut there, on every line the box holds. A code is never cut: past the least
// size it continues on more lines than its box holds. An amount stays on one line,
// smaller as far as it needs.
//
// A fit is found without laying the text out at every size: the width of a line grows
// with the size almost in proportion, so a one-line fit is found from one measure; the
// box's area bounds the sizes at which a wrapped text can hold, and a search by halves
// finds the largest of them, each try laying out no more lines than the box holds. A
// fit is kept by text, font, box and kind: a report repeats many of its texts, and a
// page is fitted again when it is painted again.
#include <QTextLayout>
#include <cmath>
#include <limits>

#include "platform/report/document_p.h"

namespace report::detail {

namespace {

// Texts shrink at most to this size (points); a longer one is wrapped, and cut only
// where even that is too little.
constexpr double kLeastPoints = 7;
// A one-line text a little too wide for its box stays on one line down to this share of
// its size rather than break in the middle of a word.
constexpr double kLeastOneLineScale = 0.8;
// Fits kept at most; the cache starts afresh when full.
constexpr int kMaxFits = 8192;

thread_local int layoutsMade = 0;

bool endsLine(QChar ch) { return ch == QChar::LineSeparator || ch.isSpace(); }

// Begins laying the text out, wrapping at word boundaries (or, where a word is longer
// than a line, anywhere) or not at all.
void beginLayout(QTextLayout& tl, QTextOption::WrapMode mode = QTextOption::WrapAtWordBoundaryOrAnywhere) {
    ++layoutsMade;
    QTextOption opt;
    opt.setWrapMode(mode);
    tl.setTextOption(opt);
    tl.beginLayout();
}

// The first `most` lines of the text wrapped at the width, each without the spaces or the
// line break that end it; `end` is where the text after them starts.
QStringList firstLines(const FontEntry& f, double width, const QString& t, int most, int& end) {
    QTextLayout tl(t, f.font);
    beginLayout(tl);
    QStringList lines;
    end = 0;
    while (lines.size() < most) {
        QTextLine line = tl.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        QString part = t.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && endsLine(part.back())) part.chop(1);
        lines << part;
        end = line.textStart() + line.textLength();
    }
    tl.endLayout();
    return lines;
}

// The text cut to `lines` lines of the box's width, its last line ending in an ellipsis.
QString elided(const FontEntry& f, double width, const QString& t, int lines) {
    int restStart = 0;
    QStringList kept = lines > 1 ? firstLines(f, width, t, lines - 1, restStart) : QStringList();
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

// How well a code reads broken between two of its characters, best first: 0 after a
// separator (a space, a hyphen, a slash, a dot, ...; after the last of several), 1
// between a letter and a digit or before a hyphen, a slash or an opening bracket, 2
// between two letters (or other characters, such as Japanese ones), 3 inside a run of
// digits or before a space.
int breakRank(QChar before, QChar after) {
    const auto separator = [](QChar c) { return c.isSpace() || c.isPunct() || c.isSymbol(); };
    const auto opening = [](QChar c) {
        return c.category() == QChar::Punctuation_Open || c.category() == QChar::Punctuation_InitialQuote;
    };
    if (after.isSpace()) return 3;
    if (separator(before) && !opening(before)) return separator(after) ? 2 : 0;
    if (opening(after) || after.category() == QChar::Punctuation_Dash || after == u'/' || after == u'／' ||
        after == u'\\')
        return 1;
    if (before.isDigit() && after.isDigit()) return 3;
    if ((before.isDigit() && after.isLetter()) || (before.isLetter() && after.isDigit())) return 1;
    return 2;
}

// A code's lines at the width, each [first, end) of the text without the spaces that end
// it; at most `most` of them. Each line goes as far as the best break (breakRank) at
// which it fits, the furthest of equal ones, and never between a character and a mark
// that combines with it; where no break fits, as far as its first character. The text's
// own line breaks end lines too. One layout gives where each character stands.
std::vector<std::pair<int, int>> codeLines(const FontEntry& f, double width, const QString& t, int most) {
    QTextLayout tl(t, f.font);
    beginLayout(tl, QTextOption::NoWrap);
    for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) line.setLineWidth(1e9);
    tl.endLayout();
    const int n = static_cast<int>(t.size());
    thread_local std::vector<double> x;
    x.resize(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) x[static_cast<std::size_t>(i)] = tl.lineForTextPosition(i).cursorToX(i);
    const auto at = [](int i) { return x[static_cast<std::size_t>(i)]; };
    std::vector<std::pair<int, int>> lines;
    for (int start = 0; start <= n && static_cast<int>(lines.size()) < most;) {
        int end = static_cast<int>(t.indexOf(QChar::LineSeparator, start));
        if (end < 0) end = n;
        int best = -1, bestRank = 4;
        for (int p = start + 1; p <= end; ++p) {
            if (!tl.isValidCursorPosition(p)) continue;
            int shown = p;
            while (shown > start && t[shown - 1].isSpace()) --shown;
            if (at(shown) - at(start) > width) break;
            const int rank = p == end ? -1 : breakRank(t[p - 1], t[p]);
            if (rank <= bestRank) best = p, bestRank = rank;
        }
        if (best < 0) {
            // Not even its first character fits: it stands alone on its line.
            best = std::min(start + 1, end);
            while (best < end && !tl.isValidCursorPosition(best)) ++best;
        }
        int shown = best;
        while (shown > start && t[shown - 1].isSpace()) --shown;
        lines.emplace_back(start, shown);
        start = best < end ? best : end + 1;
    }
    return lines;
}

// The code with a line separator wherever a line of the width ends (codeLines): drawn,
// each line then fits as it is.
QString brokenCode(const FontEntry& f, double width, const QString& t) {
    QString out;
    bool firstLine = true;
    for (const auto& [first, end] : codeLines(f, width, t, std::numeric_limits<int>::max())) {
        if (!firstLine) out += QChar::LineSeparator;
        out += QStringView(t).mid(first, end - first);
        firstLine = false;
    }
    return out;
}

int linesOf(const QString& t) { return static_cast<int>(t.count(QChar::LineSeparator)) + 1; }

// Lines the box holds in the font (at least one).
int roomOf(const FontEntry& f, double height) {
    return std::max(1, static_cast<int>(std::floor((height + 0.5) / f.lineHeight)));
}

const FontEntry& sized(Fonts& fonts, const FontSpec& wanted, int pixels) {
    FontSpec s = wanted;
    s.size = pixels / 20.0;
    return fonts.get(s);
}

bool fitsOneLine(const FontEntry& f, double width, const QString& t) {
    return f.surelyFits(t, width) || f.advance(t) <= width;
}

// The largest size (twips) from `least` up to below `f`'s at which the one-line text
// fits the width; 0 when none does. The line's width grows with the size almost in
// proportion: the first guess is nearly always the answer, and a step either way
// settles the rounding.
int largestOneLine(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width, const QString& t,
                   double advance, int least) {
    const int size = f.font.pixelSize();
    least = std::max(1, least);
    if (least > size - 1) return 0;
    auto fits = [&](int px) { return sized(fonts, wanted, px).advance(t) <= width; };
    const double guess = size * width / advance;
    // Far below the least size by proportion: no rounding brings it back.
    if (guess < least - 1) return 0;
    int px = std::clamp(static_cast<int>(std::floor(guess)), least, size - 1);
    if (fits(px)) {
        while (px + 1 <= size - 1 && fits(px + 1)) ++px;
        return px;
    }
    while (--px >= least)
        if (fits(px)) return px;
    return 0;
}

// Whether the text wrapped at the width (a code broken as codeLines breaks it) holds in
// the box's lines in this font. The text's own lines are counted first: more of them than
// the box holds need no layout, and a layout stops at the first line past the box.
bool holdsWrapped(const FontEntry& f, double width, double height, const QString& t, bool code) {
    const int room = roomOf(f, height);
    if (linesOf(t) > room) return false;
    if (room == 1) return fitsOneLine(f, width, t);
    if (code) return static_cast<int>(codeLines(f, width, t, room + 1).size()) <= room;
    QTextLayout tl(t, f.font);
    beginLayout(tl);
    int n = 0;
    for (;;) {
        QTextLine line = tl.createLine();
        if (!line.isValid() || ++n > room) break;
        line.setLineWidth(std::max(1.0, width));
    }
    tl.endLayout();
    return n <= room;
}

// The largest size (twips) from `least` up to below `f`'s at which the text, wrapped at
// the width, holds in the box; 0 when none does. A text can hold only where the width of
// its printed characters times its line height is at most the box's area, both growing
// with the size: that bounds the search from above (the spaces are left out of the
// width, since wrapping drops those that end a line), and a search by halves finds the
// size in a few layouts. Where the size found is the bound itself, the sizes above it
// are tried too: the bound takes the characters' widths as growing exactly with the size.
int largestWrapped(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width, double height,
                   const QString& t, bool code, int least) {
    const int size = f.font.pixelSize();
    least = std::max(1, least);
    if (least > size - 1) return 0;
    // A box of one line even at the least size holds only a text of one line: the
    // one-line fit covers it.
    if (roomOf(sized(fonts, wanted, least), height) < 2) return 0;
    QString printed;
    printed.reserve(t.size());
    for (QChar ch : t)
        if (!ch.isSpace()) printed += ch;
    const double advance = printed.isEmpty() ? 0 : f.advance(printed);
    int hi = size - 1;
    if (advance > 0) {
        const double scale = std::sqrt(width * height / (advance * f.lineHeight));
        hi = std::min(hi, static_cast<int>(std::floor(size * scale)) + 1);
    }
    int lo = least;
    if (hi < lo) hi = lo;
    auto holds = [&](int px) { return holdsWrapped(sized(fonts, wanted, px), width, height, t, code); };
    // The largest size from `from`, which holds, up to `top`.
    auto search = [&](int from, int top) {
        while (from < top) {
            const int mid = (from + top + 1) / 2;
            if (holds(mid)) from = mid;
            else top = mid - 1;
        }
        return from;
    };
    if (!holds(lo)) return 0;
    const int bound = hi;
    lo = search(lo, hi);
    if (lo < bound) return lo;
    for (int step = 1; lo < size - 1; step *= 2) {
        const int next = std::min(size - 1, lo + step);
        if (!holds(next)) return search(lo, next - 1);
        lo = next;
    }
    return lo;
}

int leastReadable(int size) { return std::min(size, static_cast<int>(std::lround(kLeastPoints * 20))); }

KeptFit fitAnew(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width, double height, const QString& t,
                ValueKind kind) {
    const int size = f.font.pixelSize();
    const bool oneLine = !t.contains(QChar::LineSeparator);
    KeptFit out{size, {}, false, 0, height};
    const double advance = oneLine ? f.advance(t) : 0;
    if (oneLine && advance <= width) return out;
    // One line smaller, its baseline where the box's own font has it.
    auto onOneLine = [&](int px) {
        out.pixels = px;
        out.below = f.ascent - sized(fonts, wanted, px).ascent;
        return out;
    };
    // Wrapped over the box's lines from its top; a code broken where it reads best.
    auto wrapped = [&](int px) {
        out.pixels = px;
        if (kind == ValueKind::Code) {
            const FontEntry& s = sized(fonts, wanted, px);
            out.text = brokenCode(s, width, t);
            out.changed = true;
            out.height = std::max(height, linesOf(out.text) * s.lineHeight);
        }
        return out;
    };
    if (kind == ValueKind::Amount) {
        // On one line whatever it takes.
        if (!oneLine) return out;
        const int px = largestOneLine(fonts, wanted, f, width, t, advance, 1);
        return px > 0 ? onOneLine(px) : onOneLine(1);
    }
    const int least = leastReadable(size);
    const bool code = kind == ValueKind::Code;
    const int single = oneLine ? largestOneLine(fonts, wanted, f, width, t, advance, least) : 0;
    if (single > 0 && single >= std::ceil(size * kLeastOneLineScale)) return onOneLine(single);
    if (holdsWrapped(f, width, height, t, code)) return wrapped(size);
    const int several = largestWrapped(fonts, wanted, f, width, height, t, code, least);
    if (several > single) return wrapped(several);
    if (single > 0) return onOneLine(single);
    // Not whole even at the least size.
    const FontEntry& s = sized(fonts, wanted, least);
    if (kind == ValueKind::Code) return wrapped(least);
    const int room = roomOf(s, height);
    out.pixels = least;
    out.text = elided(s, width, t, room);
    out.changed = true;
    if (room == 1) out.below = f.ascent - s.ascent;
    return out;
}

}  // namespace

int fitLayouts() { return layoutsMade; }

ValueKind valueKind(const Control& c) {
    if (c.kind == ControlKind::Total || !c.formatText.isEmpty()) return ValueKind::Amount;
    if (c.kind == ControlKind::Label) {
        for (const char* code : {"%D", "%T", "%p", "%P"})
            if (c.caption.contains(QLatin1String(code))) return ValueKind::Amount;
        return ValueKind::Text;
    }
    return c.value;
}

namespace {

// The size (twips) a text in a box that grows stays on one line at: its own when it fits,
// a smaller one down to 80 % of its own when that keeps it on one line; 0 when it
// continues on the next lines instead.
int grownOneLine(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width, const QString& t) {
    const int size = f.font.pixelSize();
    if (t.contains(QChar::LineSeparator)) return 0;
    if (f.surelyFits(t, width)) return size;
    const double advance = f.advance(t);
    if (advance <= width) return size;
    const int least = std::max(leastReadable(size), static_cast<int>(std::ceil(size * kLeastOneLineScale)));
    return largestOneLine(fonts, wanted, f, width, t, advance, least);
}

}  // namespace

const FontEntry& oneLineFont(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width,
                             const QString& text) {
    if (text.isEmpty()) return f;
    const int px = grownOneLine(fonts, wanted, f, width, displayText(text));
    return px > 0 && px != f.font.pixelSize() ? sized(fonts, wanted, px) : f;
}

int grownLines(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width, const QString& text) {
    if (text.isEmpty()) return 1;
    const QString t = displayText(text);
    return grownOneLine(fonts, wanted, f, width, t) > 0 ? 1 : wrappedLines(f, width, t);
}

ContinuedText splitContinued(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, double width,
                             const QString& text) {
    const QString t = displayText(text);
    if (t.isEmpty()) return {};
    if (grownOneLine(fonts, wanted, f, width, t) > 0) return {t, {}};
    int end = 0;
    ContinuedText out{firstLines(f, width, t, 1, end).value(0), t.mid(end)};
    while (!out.rest.isEmpty() && endsLine(out.rest.front())) out.rest.remove(0, 1);
    return out;
}

FittedText fitText(Fonts& fonts, const FontSpec& wanted, const FontEntry& f, const QRectF& box, const QString& text,
                   ValueKind kind) {
    FittedText out{&f, text, box.top(), box.height()};
    if (text.isEmpty()) return out;
    const QString t = displayText(text);
    const double width = std::max(1.0, box.width());
    if (!t.contains(QChar::LineSeparator) && f.surelyFits(t, width)) return out;
    FitKey key{t, &f, qRound(width * 16), qRound(box.height() * 16), kind};
    auto it = fonts.fits.find(key);
    if (it == fonts.fits.end()) {
        KeptFit fit = fitAnew(fonts, wanted, f, width, box.height(), t, kind);
        if (fonts.fits.size() >= kMaxFits) fonts.fits.clear();
        it = fonts.fits.emplace(std::move(key), std::move(fit)).first;
    }
    const KeptFit* kept = &it->second;
    out.font = kept->pixels == f.font.pixelSize() ? &f : &sized(fonts, wanted, kept->pixels);
    if (kept->changed) out.text = kept->text;
    out.top = box.top() + kept->below;
    out.height = kept->height;
    return out;
}

}  // namespace report::detail
