#include "platform/report/pdftext.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <set>

#include "platform/report/pdfread.h"

namespace report::detail {

namespace {

using namespace pdf;

// A font of a PDF as Qt's writer writes it (a Type0 font over one CID font whose
// program is a TrueType subset): its name, the objects of its text map and program.
struct FontInFile {
    QByteArray name;
    int toUnicode = -1;
    int program = -1;
};

std::vector<FontInFile> fontsOf(const File& pdf) {
    std::vector<FontInFile> out;
    for (const File::Span& s : pdf.spans) {
        // A font's dictionary is short; a page's content is not read for nothing.
        const QByteArray head = pdf.object(s.number, 1024);
        const QByteArray dict = head.left(textEnd(head));
        if (!dict.contains("/Type0")) continue;
        FontInFile f;
        f.name = nameAfter(dict, "/BaseFont");
        f.toUnicode = referenceAfter(dict, "/ToUnicode");
        const qsizetype list = dict.indexOf("/DescendantFonts");
        int descendant = -1;
        if (list >= 0)
            forEachReference(dict.mid(list, dict.indexOf(']', list) - list), [&](qsizetype, qsizetype, int n) {
                if (descendant < 0) descendant = n;
            });
        if (f.name.isEmpty() || f.toUnicode < 0 || descendant < 0) continue;
        const int descriptor = referenceAfter(pdf.object(descendant), "/FontDescriptor");
        if (descriptor < 0) continue;
        f.program = referenceAfter(pdf.object(descriptor), "/FontFile2");
        if (f.program >= 0) out.push_back(std::move(f));
    }
    return out;
}

quint32 bigEndian(const QByteArray& b, qsizetype at, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<quint8>(b[at + i]);
    return v;
}

// The glyphs of a TrueType font program: each one's outline (its 'glyf' data) and advance.
class TrueType {
public:
    explicit TrueType(const QByteArray& font) : font_(font) {
        if (font.size() < 12) return;
        const int tables = static_cast<int>(bigEndian(font, 4, 2));
        if (12 + 16LL * tables > font.size()) return;
        for (int i = 0; i < tables; ++i) {
            const qsizetype at = 12 + 16 * i;
            const QByteArray tag = font.mid(at, 4);
            const qint64 offset = bigEndian(font, at + 8, 4), length = bigEndian(font, at + 12, 4);
            if (offset + length > font.size()) return;
            const std::pair<qsizetype, qsizetype> table{offset, length};
            if (tag == "head") head_ = table;
            else if (tag == "hhea") hhea_ = table;
            else if (tag == "hmtx") hmtx_ = table;
            else if (tag == "loca") loca_ = table;
            else if (tag == "glyf") glyf_ = table;
            else if (tag == "maxp") maxp_ = table;
        }
        if (head_.second < 54 || hhea_.second < 36 || maxp_.second < 6) return;
        longOffsets_ = bigEndian(font, head_.first + 50, 2) == 1;
        metrics_ = static_cast<int>(bigEndian(font, hhea_.first + 34, 2));
        glyphs_ = static_cast<int>(bigEndian(font, maxp_.first + 4, 2));
        const qsizetype entry = longOffsets_ ? 4 : 2;
        valid_ = metrics_ > 0 && 4LL * metrics_ <= hmtx_.second && (glyphs_ + 1) * entry <= loca_.second;
    }
    int glyphCount() const { return valid_ ? glyphs_ : 0; }
    // The glyph's outline and advance; an empty outline when it has none or is out of form.
    PdfGlyph glyph(int index) const {
        PdfGlyph g;
        if (!valid_ || index < 0 || index >= glyphs_) return g;
        const qsizetype entry = longOffsets_ ? 4 : 2;
        const int scale = longOffsets_ ? 1 : 2;
        const qint64 from = qint64(bigEndian(font_, loca_.first + index * entry, int(entry))) * scale;
        const qint64 to = qint64(bigEndian(font_, loca_.first + (index + 1) * entry, int(entry))) * scale;
        if (from > to || to > glyf_.second) return g;
        g.outline = font_.mid(glyf_.first + from, to - from);
        g.advance = static_cast<int>(bigEndian(font_, hmtx_.first + 4 * std::min(index, metrics_ - 1), 2));
        return g;
    }

private:
    const QByteArray& font_;
    std::pair<qsizetype, qsizetype> head_{0, 0}, hhea_{0, 0}, hmtx_{0, 0}, loca_{0, 0}, glyf_{0, 0}, maxp_{0, 0};
    bool longOffsets_ = false;
    int metrics_ = 0, glyphs_ = 0;
    bool valid_ = false;
};

// The codes a text map gives a text to: those of its ranges and single entries.
std::set<int> mappedCodes(const QByteArray& cmap) {
    std::set<int> out;
    auto hexAt = [&](qsizetype& pos) -> int {
        while (pos < cmap.size() && isSpace(cmap[pos])) ++pos;
        if (pos >= cmap.size() || cmap[pos] != '<') return -1;
        const qsizetype close = cmap.indexOf('>', pos);
        if (close < 0) return -1;
        bool ok = false;
        const int v = cmap.mid(pos + 1, close - pos - 1).toInt(&ok, 16);
        pos = close + 1;
        return ok ? v : -1;
    };
    // Skips a destination: <hex>, or an array of them.
    auto skipValue = [&](qsizetype& pos) {
        while (pos < cmap.size() && isSpace(cmap[pos])) ++pos;
        if (pos < cmap.size() && cmap[pos] == '[') {
            const qsizetype close = cmap.indexOf(']', pos);
            pos = close < 0 ? cmap.size() : close + 1;
        } else {
            const qsizetype close = cmap.indexOf('>', pos);
            pos = close < 0 ? cmap.size() : close + 1;
        }
    };
    for (const bool ranges : {true, false}) {
        const char* begin = ranges ? "beginbfrange" : "beginbfchar";
        const char* end = ranges ? "endbfrange" : "endbfchar";
        for (qsizetype at = cmap.indexOf(begin); at >= 0; at = cmap.indexOf(begin, at)) {
            qsizetype pos = at + qstrlen(begin);
            const qsizetype stop = cmap.indexOf(end, pos);
            if (stop < 0) break;
            while (pos < stop) {
                const int low = hexAt(pos);
                if (low < 0) break;
                const int high = ranges ? hexAt(pos) : low;
                if (high < low || high > 0xFFFF) break;
                for (int c = low; c <= high; ++c) out.insert(c);
                skipValue(pos);
            }
            at = stop;
        }
    }
    return out;
}

QByteArray hex16(const QString& text) {
    QByteArray out;
    for (QChar c : text) out += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    return out;
}

// The glyph as Qt's writer writes it, read from a PDF of that glyph alone.
PdfGlyph glyphAlone(const QRawFont& font, quint32 glyph) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QPdfWriter writer(&buffer);
        QPainter p;
        if (!p.begin(&writer)) return {};
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(0, 0)});
        p.drawGlyphRun(QPointF(100, 100), run);
        p.end();
    }
    File pdf;
    if (!pdf.read(buffer, QString(), nullptr)) return {};
    const std::vector<FontInFile> fonts = fontsOf(pdf);
    QByteArray program;
    // The font's subset: .notdef, then the glyph.
    if (fonts.size() != 1 || !pdf.stream(fonts.front().program, program)) return {};
    PdfGlyph g = TrueType(program).glyph(1);
    g.font = fonts.front().name;
    return g;
}

}  // namespace

void GlyphTexts::note(const QFont& font, const QString& text) {
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isHighSurrogate(); })) return;
    // The characters beyond the first plane not noted before in this font. (A font draws
    // a character with the same glyph wherever it stands.)
    const QString key = font.key() + QChar();
    QStringList characters;
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (!text[i].isHighSurrogate() || !text[i + 1].isLowSurrogate()) continue;
        const QString character = text.mid(i++, 2);
        if (seen_.insert(key + character).second) characters << character;
    }
    if (characters.isEmpty()) return;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    // A glyph's text is the character the font draws with it, as Qt finds it for the
    // characters of the first plane: through the font's own map of characters to glyphs.
    // (Which characters shaping set a glyph for is not told of a cluster of several, an
    // emoji of people joined.)
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> drawn = run.glyphIndexes();
        const QString face = raw.familyName() + QChar() + raw.styleName();
        for (const QString& character : characters) {
            const QList<quint32> glyph = raw.glyphIndexesForString(character);
            if (glyph.size() == 1 && glyph[0] != 0 && drawn.contains(glyph[0]))
                glyphs_.try_emplace({face, glyph[0]}, Noted{raw, glyph[0], character});
        }
    }
}

std::vector<GlyphText> GlyphTexts::inPdf() const {
    std::vector<GlyphText> out;
    for (const auto& [key, noted] : glyphs_) {
        PdfGlyph g = glyphAlone(noted.font, noted.glyph);
        if (!g.outline.isEmpty()) out.push_back({std::move(g), noted.text});
    }
    return out;
}

bool addGlyphTexts(QIODevice& file, const QString& name, const std::vector<GlyphText>& glyphs, QString* error) {
    if (glyphs.empty()) return true;
    File pdf;
    if (!pdf.read(file, name, error)) return false;
    QByteArray update;
    std::vector<std::pair<int, qint64>> written;  // object, where in the update
    for (const FontInFile& font : fontsOf(pdf)) {
        std::vector<const GlyphText*> ofFont;
        for (const GlyphText& g : glyphs)
            if (g.glyph.font == font.name) ofFont.push_back(&g);
        QByteArray cmap, program;
        // A font whose map or program is not as Qt writes them keeps its map.
        if (ofFont.empty() || !pdf.stream(font.toUnicode, cmap) || !pdf.stream(font.program, program)) continue;
        const qsizetype endAt = cmap.lastIndexOf("endcmap");
        if (endAt < 0) continue;
        const std::set<int> mapped = mappedCodes(cmap);
        const TrueType subset(program);
        QList<QByteArray> entries;
        for (int code = 1; code < std::min(subset.glyphCount(), 0x10000); ++code) {
            if (mapped.count(code)) continue;
            const PdfGlyph g = subset.glyph(code);
            if (g.outline.isEmpty()) continue;
            // The glyph's text when the glyphs noted with its outline and advance agree on one.
            QString text;
            bool agreed = true;
            for (const GlyphText* n : ofFont) {
                if (n->glyph.advance != g.advance || n->glyph.outline != g.outline) continue;
                agreed = agreed && (text.isNull() || text == n->text);
                text = n->text;
            }
            if (!text.isEmpty() && agreed)
                entries << "<" + QByteArray::number(code, 16).toUpper().rightJustified(4, '0') + "> <" + hex16(text) + ">";
        }
        if (entries.isEmpty()) continue;
        QByteArray added;
        for (qsizetype i = 0; i < entries.size(); i += 100) {  // at most 100 entries a block
            const QList<QByteArray> block = entries.mid(i, 100);
            added += QByteArray::number(block.size()) + " beginbfchar\n" + block.join('\n') + "\nendbfchar\n";
        }
        cmap.insert(endAt, added);
        written.emplace_back(font.toUnicode, update.size());
        update += QByteArray::number(font.toUnicode) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size()) +
                  " >>\nstream\n" + cmap + "\nendstream\nendobj\n";
    }
    if (written.empty()) return true;
    // The update: the maps' new versions, their cross-reference table, and a trailer
    // naming the table before it.
    const qint64 start = pdf.size;
    QByteArray xref = "xref\n0 1\n0000000000 65535 f \n";
    for (const auto& [object, at] : written)
        xref += QByteArray::number(object) + " 1\n" + QByteArray::number(start + at).rightJustified(10, '0') +
                " 00000 n \n";
    xref += "trailer\n<<\n/Size " + QByteArray::number(static_cast<qulonglong>(pdf.offsets.size())) + "\n";
    if (pdf.info > 0) xref += "/Info " + QByteArray::number(pdf.info) + " 0 R\n";
    xref += "/Root " + QByteArray::number(pdf.root) + " 0 R\n/Prev " + QByteArray::number(pdf.xrefAt) +
            "\n>>\nstartxref\n" + QByteArray::number(start + update.size()) + "\n%%EOF\n";
    update += xref;
    if (!file.seek(start) || file.write(update) != update.size()) {
        if (error) *error = QStringLiteral("%1: %2").arg(name, file.errorString());
        return false;
    }
    return true;
}

}  // namespace report::detail
