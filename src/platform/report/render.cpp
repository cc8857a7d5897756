// The second pass: a band of a page recorded (drawing.h), each value fitted to its
// box, and the recorded texts painted, measured the same way as the first pass
// measured them.
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <string>

#include "platform/core/utf8.h"
#include "platform/report/document_p.h"
#include "platform/report/pdftext.h"

namespace report::detail {

QString displayText(const QString& t) {
    if (!t.contains(QLatin1Char('\n')) && !t.contains(QLatin1Char('\r'))) return t;
    QString s = t;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return s;
}

double FontEntry::charAdvance(QChar ch) const {
    return charAdvances_.get(ch.unicode(), [&] {
        // A character of a pair or one that joins others is measured only by shaping.
        const auto c = ch.category();
        return ch.isSurrogate() || c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining ||
                       c == QChar::Other_Format
                   ? -1.0
                   : metrics.horizontalAdvance(ch);
    });
}

bool FontEntry::surelyFits(QStringView text, double width) const {
    // Short texts need no measuring.
    if (anyFits(text.size(), width)) return true;
    double sum = 0;
    for (QChar ch : text) {
        const double a = charAdvance(ch);
        if (a < 0) return false;
        sum += a;
        if (sum > width * 0.95) return false;
    }
    return true;
}

bool FontEntry::surelyFitsUtf8(std::string_view text, double width) const {
    thread_local std::u16string chars;
    chars.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        char32_t cp = 0;
        const int n = core::decodeBmpUtf8(p, end, cp);
        if (n == 0) return false;  // left to the text itself
        p += n;
        const auto ch = static_cast<char16_t>(cp);
        if (ch == u'\n' || ch == u'\r' || ch == QChar::LineSeparator) return false;
        chars.push_back(ch);
    }
    return surelyFits(QStringView(chars.data(), static_cast<qsizetype>(chars.size())), width);
}

namespace {

// Scripts whose characters the report fonts set one after the other, each its own
// glyph at its own advance.
bool setsPlainly(QChar ch) {
    if (ch.isSurrogate()) return false;
    switch (ch.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
        return false;
    default:
        break;
    }
    switch (ch.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        return false;
    }
}

}  // namespace

const FontEntry::Glyph& FontEntry::glyphOf(QChar ch) const {
    // Each character's glyph and advance are looked up once.
    return charGlyphs_.get(ch.unicode(), [&] {
        Glyph g;
        if (!raw_) raw_ = QRawFont::fromFont(font);
        if (raw_->isValid() && setsPlainly(ch)) {
            const QList<quint32> one = raw_->glyphIndexesForString(QString(ch));
            if (one.size() == 1 && one[0] != 0) {
                g.index = one[0];
                g.advance = raw_->advancesForGlyphIndexes(one).value(0).x();
            }
        }
        return g;
    });
}

bool FontEntry::placeGlyphs(const QString& text, QGlyphRun& run, double& width) const {
    if (!raw_) raw_ = QRawFont::fromFont(font);
    if (!raw_->isValid()) return false;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    double x = 0;
    for (QChar ch : text) {
        const Glyph& g = glyphOf(ch);
        if (g.index == 0) return false;
        glyphs.append(g.index);
        positions.append(QPointF(x, 0));
        x += g.advance;
    }
    run.setRawFont(*raw_);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    width = x;
    return true;
}

double FontEntry::advance(const QString& text) const {
    // The glyphs' advances added up, as placeGlyphs sets them, without placing them.
    double x = 0;
    for (QChar ch : text) {
        const Glyph& g = glyphOf(ch);
        if (g.index == 0) return advances.of(font, text);
        x += g.advance;
    }
    return x;
}

namespace {

bool fitsOnOneLine(const FontEntry& f, double width, const QString& t) {
    if (t.contains(QChar::LineSeparator)) return false;
    if (f.surelyFits(t, width)) return true;
    return f.advance(t) <= width;
}

// Lays the text out in lines no wider than width; stops after maxLines.
int layoutLines(QTextLayout& tl, double width, int maxLines) {
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    tl.setTextOption(opt);
    tl.beginLayout();
    int n = 0;
    double y = 0;
    while (n < maxLines) {
        QTextLine line = tl.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++n;
    }
    tl.endLayout();
    return n;
}

}  // namespace

const FontEntry& Fonts::get(const FontSpec& wanted) {
    Key key{wanted.family, static_cast<int>(std::lround(wanted.size * 20)), wanted.bold};
    auto it = cache_.find(key);
    if (it != cache_.end()) return *it->second;
    auto e = std::make_unique<FontEntry>();
    e->spec = wanted;
    e->font = QFont(wanted.family);
    e->font.setPixelSize(std::max(1, static_cast<int>(std::lround(wanted.size * 20))));
    e->font.setBold(wanted.bold);
    e->font.setHintingPreference(QFont::PreferNoHinting);
    e->font.setStyleStrategy(QFont::PreferOutline);
    e->metrics = QFontMetricsF(e->font);
    // The line advance as the text layout gives it (its rounding, not the metrics'), so
    // that the cuts between lines fall where the lines are drawn.
    QTextLayout sample(QStringLiteral("あ"), e->font);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLineWidth(1e6);
    sample.endLayout();
    e->lineHeight = line.height() > 0 ? line.height() : e->metrics.height();
    e->ascent = line.ascent() > 0 ? line.ascent() : e->metrics.ascent();
    if (glyphTexts) glyphTexts->drawsWith(e->font);
    return *cache_.emplace(std::move(key), std::move(e)).first->second;
}

int wrappedLines(const FontEntry& f, double width, const QString& t) {
    QTextLayout tl(t, f.font);
    return std::max(1, layoutLines(tl, width, 100000));
}


void drawText(QPainter& p, const FontEntry& f, const QRectF& box, const QString& text, Align align,
              const QColor& colour, double visibleTop, double visibleBottom, PaintState& state,
              GlyphTexts* glyphTexts) {
    if (text.isEmpty()) return;
    const QString t = displayText(text);
    // A line is drawn where any of it is visible (a band split between pages shows each
    // line on one page only, since it is cut between lines).
    auto shows = [&](double top, double height) { return top + height > visibleTop + 0.5 && top < visibleBottom - 0.5; };
    const bool clip = f.lineHeight > box.height() + 0.5;
    // Font and pen change only when they differ: every change is written into a PDF.
    if (state.font != &f) {
        p.setFont(f.font);
        state.font = &f;
    }
    if (state.pen != colour || !state.penSet) {
        p.setPen(colour);
        state.pen = colour;
        state.penSet = true;
    }
    // A text on one line `width` wide, placed in its box by its alignment (a left-aligned
    // one needs no width) and drawn by `draw` from its left end on the baseline.
    auto oneLine = [&](double width, const auto& draw) {
        if (!shows(box.top(), f.lineHeight)) return;
        const double x = align == Align::Left    ? box.left()
                         : align == Align::Right ? box.right() - width
                                                 : box.left() + (box.width() - width) / 2;
        if (clip) {
            p.save();
            p.setClipRect(box, Qt::IntersectClip);
        }
        draw(QPointF(x, box.top() + f.ascent));
        if (clip) p.restore();
    };
    auto drawLine = [&](const QTextLine& line) {
        return [&p, line](QPointF at) { line.draw(&p, QPointF(at.x(), at.y() - line.ascent())); };
    };
    auto fits = [&](double width) { return t.size() * f.font.pixelSize() * 1.1 <= box.width() || width <= box.width(); };
    const bool oneLineText = !t.contains(QChar::LineSeparator);
    if (oneLineText) {
        // A one-line text of characters the font sets plainly is drawn as its glyphs, not
        // shaped: shaping is most of the cost of drawing a text, and each value is drawn
        // once.
        QGlyphRun run;
        double w = 0;
        if (f.placeGlyphs(t, run, w) && fits(w)) {
            oneLine(w, [&](QPointF at) { p.drawGlyphRun(at, run); });
            return;
        }
    }
    // Those are characters of the first plane, whose text the PDF writer tells itself.
    if (glyphTexts) glyphTexts->note(f.font, t);
    if (oneLineText) {
        // Any other one-line text drawn or measured before is drawn from its kept
        // layout, shaped once (textcache.h).
        const QTextLayout* kept = f.shaped.line(f.font, t);
        if (!kept) kept = f.advances.measured(t);
        if (kept && kept->lineCount() == 1 && fits(kept->lineAt(0).horizontalAdvance())) {
            const QTextLine line = kept->lineAt(0);
            oneLine(line.horizontalAdvance(), drawLine(line));
            return;
        }
    }
    if (fitsOnOneLine(f, box.width(), t)) {
        const double w = align == Align::Left ? 0 : f.advance(t);
        // A text measured just now (to fit or place it) is drawn from the layout that
        // measured it rather than shaped once more.
        const QTextLayout* measured = f.advances.measured(t);
        if (measured && measured->lineCount() == 1) oneLine(w, drawLine(measured->lineAt(0)));
        else oneLine(w, [&](QPointF at) { p.drawText(at, t); });
        return;
    }
    const int fit = std::max(1, static_cast<int>(std::floor((box.height() + 0.5) / f.lineHeight)));
    QTextLayout tl(t, f.font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setAlignment(align == Align::Right ? Qt::AlignRight : align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft);
    tl.setTextOption(opt);
    tl.beginLayout();
    double y = 0;
    for (int n = 0; n < fit; ++n) {
        QTextLine line = tl.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, box.width()));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    tl.endLayout();
    if (clip) {
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
    }
    for (int i = 0; i < tl.lineCount(); ++i) {
        const QTextLine line = tl.lineAt(i);
        if (shows(box.top() + line.y(), line.height())) line.draw(&p, box.topLeft());
    }
    if (clip) p.restore();
}

}  // namespace report::detail

namespace report {

void Document::Impl::paintBand(PageDrawing& p, const detail::Placement& pl, const CaptionContext& ctx) const {
    const detail::SectionPlan& sp = plans[static_cast<std::size_t>(pl.section)];
    const Section& s = *sp.section;
    const int* path = pathPool.data() + pl.path;
    thread_local std::vector<detail::Placed> placed;
    const int h = bandHeight(pl.section, path, &placed);
    const bool split = pl.offset > 0 || pl.height < h;

    if (split) {
        p.save();
        p.clipRect(QRectF(0, pl.y, kPageWidth, pl.height));
    }
    const QTransform before = p.transform();
    QTransform band = before;
    band.translate(layout.margins.left, pl.y - pl.offset);
    if (xScale != 1) band.scale(xScale, 1);
    p.setTransform(band);
    const double thin = detail::kRuleThickness;
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const Control& c = s.controls[i];
        if (!c.visible) continue;
        const QRectF r(c.left, placed[i].top, c.width, placed[i].height);
        // Of a band split between pages, what ends above this part or begins where it
        // ends is not drawn here: a bar beginning at the part's end, clipped to nothing,
        // still shows as a hairline in a PDF viewer.
        if (split && (r.bottom() < pl.offset || r.top() >= pl.offset + pl.height)) continue;
        if (c.shownWith >= 0 && text(sp, c.shownWith, path, nullptr).isEmpty()) continue;
        switch (c.kind) {
        case ControlKind::Rule:
            p.fillRect(QRectF(r.left(), r.top(), r.width(), thin), c.foreColor);
            break;
        case ControlKind::Band:
            if (c.backColor) p.fillRect(r, *c.backColor);
            if (c.border) p.strokeRect(r, c.foreColor, thin);
            break;
        default: {
            if (c.backColor) p.fillRect(r, *c.backColor);
            const QString t = text(sp, static_cast<int>(i), path, &ctx);
            QRectF box = r.adjusted(detail::kTextPad, 0, -detail::kTextPad, 0);
            const detail::FontEntry* font = sp.bind[i].font;
            if (!c.grows) {
                // Fitted to the box as laid out; a code's band grew for the lines it needs.
                box.setHeight(c.height);
                const detail::FittedText fit = detail::fitText(fonts, c.font, *font, box, t, detail::valueKind(c));
                box.moveTop(fit.top);
                box.setHeight(fit.height);
                p.text(fit.font->spec, box, fit.text, c.alignment, c.foreColor, pl.offset, pl.offset + pl.height);
                break;
            }
            // A text a little too wide stays on one line in a slightly smaller font, its
            // baseline kept; a longer one wraps at its own size, as the band grew for it.
            const detail::FontEntry& grown = detail::oneLineFont(fonts, c.font, *font, box.width(), t);
            if (&grown != font) box.moveTop(box.top() + font->ascent - grown.ascent);
            p.text(grown.spec, box, t, c.alignment, c.foreColor, pl.offset, pl.offset + pl.height);
            break;
        }
        }
    }
    p.setTransform(before);
    if (split) p.restore();
}

}  // namespace report
