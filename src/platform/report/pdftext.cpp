#include "platform/report/pdftext.h"

#include <QBuffer>
#include <QFileDevice>
#include <QGlyphRun>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <optional>

#include "platform/report/pdfread.h"

namespace report::detail {

namespace {

using namespace pdf;

// A font of a PDF as Qt's writer writes it (a Type0 font over one CID font whose
// program is a TrueType subset): its name, the objects of its text map and program.
struct FontInFile {
    QByteArray name;
    int toUnicode = -1;
    int descendant = -1;  // the CID font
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
        // The first of the list; none when it names no object of the file.
        bool first = true;
        if (list >= 0)
            forEachReference(dict.mid(list, dict.indexOf(']', list) - list), [&](qsizetype, qsizetype, qint64 n) {
                if (first && pdf.holds(n)) f.descendant = static_cast<int>(n);
                first = false;
            });
        if (f.name.isEmpty() || f.toUnicode < 0 || f.descendant < 0) continue;
        const int descriptor = referenceAfter(pdf.object(f.descendant), "/FontDescriptor");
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
    // The glyph's outline (empty for a glyph that draws nothing) and advance; none when
    // it is out of form.
    std::optional<PdfGlyph> glyph(int index) const {
        if (!valid_ || index < 0 || index >= glyphs_) return std::nullopt;
        PdfGlyph g;
        const qsizetype entry = longOffsets_ ? 4 : 2;
        const int scale = longOffsets_ ? 1 : 2;
        const qint64 from = qint64(bigEndian(font_, loca_.first + index * entry, int(entry))) * scale;
        const qint64 to = qint64(bigEndian(font_, loca_.first + (index + 1) * entry, int(entry))) * scale;
        if (from > to || to > glyf_.second) return std::nullopt;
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

// A code's entry in a text map: the first UTF-16 unit of its text, and where that text
// stands in the map (its "<...>") when it is the code's alone: an entry of one code, or a
// place in a range's array; -1 in a range of codes whose texts follow from its first.
struct MapEntry {
    int first = 0;
    qsizetype at = -1, size = 0;
};

// The codes a text map gives a text to: those of its ranges and single entries.
std::map<int, MapEntry> mappedCodes(const QByteArray& cmap) {
    std::map<int, MapEntry> out;
    // <hex> at pos (after blanks): its span, and its first four digits' value; false when none.
    auto hexAt = [&](qsizetype& pos, MapEntry& e) {
        while (pos < cmap.size() && isSpace(cmap[pos])) ++pos;
        if (pos >= cmap.size() || cmap[pos] != '<') return false;
        const qsizetype close = cmap.indexOf('>', pos);
        if (close < 0) return false;
        bool ok = false;
        e.first = cmap.mid(pos + 1, std::min<qsizetype>(4, close - pos - 1)).toInt(&ok, 16);
        e.at = pos;
        e.size = close + 1 - pos;
        pos = close + 1;
        return ok;
    };
    for (const bool ranges : {true, false}) {
        const char* begin = ranges ? "beginbfrange" : "beginbfchar";
        const char* end = ranges ? "endbfrange" : "endbfchar";
        for (qsizetype at = cmap.indexOf(begin); at >= 0; at = cmap.indexOf(begin, at)) {
            qsizetype pos = at + qstrlen(begin);
            const qsizetype stop = cmap.indexOf(end, pos);
            if (stop < 0) break;
            while (pos < stop) {
                MapEntry low, high, text;
                if (!hexAt(pos, low)) break;
                if (ranges && !hexAt(pos, high)) break;
                if (!ranges) high = low;
                if (high.first < low.first || low.size > 6 || high.size > 6) break;
                while (pos < cmap.size() && isSpace(cmap[pos])) ++pos;
                if (pos < cmap.size() && cmap[pos] == '[') {  // a text for each code
                    ++pos;
                    for (int c = low.first; c <= high.first && hexAt(pos, text); ++c) out[c] = text;
                    const qsizetype close = cmap.indexOf(']', pos);
                    pos = close < 0 ? cmap.size() : close + 1;
                } else {
                    if (!hexAt(pos, text)) break;
                    for (int c = low.first; c <= high.first; ++c)
                        out[c] = c == low.first && c == high.first ? text : MapEntry{text.first + c - low.first};
                }
            }
            at = stop;
        }
    }
    return out;
}

// A character that draws nothing: a joiner, a mark of direction, a variation selector, a
// tag (of a flag).
bool drawsNothing(char32_t c) {
    return QChar::category(c) == QChar::Other_Format || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}
bool drawsNothing(const QString& character) { return !character.isEmpty() && drawsNothing(character.toUcs4().front()); }

QString faceOf(const QRawFont& font) { return font.familyName() + QChar() + font.styleName(); }

// The CID font object `obj` (from "N 0 obj" on) with no width for the glyphs `codes`:
// its widths (/W, /DW) written anew as one /W array for its `count` glyphs. Empty when
// they are not as Qt writes them.
QByteArray withNoWidth(const QByteArray& obj, const std::vector<int>& codes, int count) {
    const qsizetype end = obj.lastIndexOf("endobj");
    if (end < 0 || count <= 0) return {};
    QByteArray dict = obj.left(end);
    auto skipSpace = [&](qsizetype& pos) {
        while (pos < dict.size() && isSpace(dict[pos])) ++pos;
    };
    qint64 standard = 1000;  // the width of glyphs /W does not give
    if (qsizetype pos = valueOf(dict, "/DW"); pos >= 0 && (standard = numberAt(dict, pos)) < 0) return {};
    std::vector<qint64> widths(static_cast<std::size_t>(count), standard);
    qsizetype from = dict.lastIndexOf(">>"), to = from;  // where the new /W goes
    if (from < 0) return {};
    if (qsizetype pos = valueOf(dict, "/W"); pos >= 0) {
        // Groups "first [w w ...]" and "first last w".
        from = pos - 2;
        skipSpace(pos);
        if (pos >= dict.size() || dict[pos] != '[') return {};
        for (++pos;;) {
            skipSpace(pos);
            if (pos < dict.size() && dict[pos] == ']') break;
            const qint64 first = numberAt(dict, pos);
            if (first < 0) return {};
            skipSpace(pos);
            if (pos < dict.size() && dict[pos] == '[') {
                ++pos;
                for (qint64 c = first;; ++c) {
                    skipSpace(pos);
                    if (pos < dict.size() && dict[pos] == ']') break;
                    const qint64 w = numberAt(dict, pos);
                    if (w < 0) return {};
                    if (c < count) widths[static_cast<std::size_t>(c)] = w;
                }
                ++pos;
            } else {
                const qint64 last = numberAt(dict, pos), w = numberAt(dict, pos);
                if (last < first || w < 0) return {};
                for (qint64 c = first; c <= std::min<qint64>(last, count - 1); ++c) widths[static_cast<std::size_t>(c)] = w;
            }
        }
        to = pos + 1;
    }
    for (const int c : codes)
        if (c >= 0 && c < count) widths[static_cast<std::size_t>(c)] = 0;
    QByteArray w = "/W [0 [";
    for (const qint64 width : widths) w += QByteArray::number(width) + ' ';
    w += "]]\n";
    return dict.left(from) + w + dict.mid(to) + "endobj\n";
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
    std::optional<PdfGlyph> g = TrueType(program).glyph(1);
    if (!g) return {};
    g->font = fonts.front().name;
    return *g;
}

}  // namespace

void GlyphTexts::note(const QFont& font, const QString& text) {
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isHighSurrogate() || drawsNothing(c.unicode()); }))
        return;
    // The characters beyond the first plane not noted before in this font (a font draws
    // a character with the same glyph wherever it stands), and the characters that draw
    // nothing not noted before after the same character (the face shaping draws them in
    // follows what stands before them).
    const QString key = font.key() + QChar();
    QStringList characters, invisible;
    QString before;
    for (int i = 0; i < text.size(); ++i) {
        const int size = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, size);
        if (drawsNothing(character)) {
            if (seen_.insert(key + before + QChar(1) + character).second && !invisible.contains(character))
                invisible << character;
        } else if (size == 2 && seen_.insert(key + character).second) {
            characters << character;
        }
        before = character;
        i += size - 1;
    }
    if (characters.isEmpty() && invisible.isEmpty()) return;
    drawsWith(font);
    auto glyphRuns = [&](const QString& laid) {
        QTextLayout layout(laid, font);
        layout.beginLayout();
        while (layout.createLine().isValid()) {
        }
        layout.endLayout();
        return layout.glyphRuns();
    };
    // A glyph drawn for texts that disagree on its text has none.
    auto add = [&](const QRawFont& raw, quint32 glyph, const QString& character) {
        const auto [it, added] = glyphs_.try_emplace({faceOf(raw), glyph}, Noted{raw, glyph, character});
        if (!added && it->second.text != character) it->second.text.clear();
    };
    const QList<QGlyphRun> runs = glyphRuns(text);
    // A glyph's text is the character the font draws with it, as Qt finds it for the
    // characters of the first plane: through the font's own map of characters to glyphs.
    // (Which characters shaping set a glyph for is not told of a cluster of several, an
    // emoji of people joined.)
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> drawn = run.glyphIndexes();
        for (const QString& character : characters) {
            const QList<quint32> glyph = raw.glyphIndexesForString(character);
            if (glyph.size() == 1 && glyph[0] != 0 && drawn.contains(glyph[0])) add(raw, glyph[0], character);
        }
    }
    // A character that draws nothing, laid out without the others of its kind (a variation
    // selector is dropped, a joiner kept), is drawn with the glyph of a space of each face
    // that draws it.
    for (const QString& character : invisible) {
        QString alone;
        for (int i = 0; i < text.size(); ++i) {
            const int size = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            const QString c = text.mid(i, size);
            if (c == character || !drawsNothing(c)) alone += c;
            i += size - 1;
        }
        for (const QGlyphRun& run : alone == text ? runs : glyphRuns(alone)) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> space = raw.glyphIndexesForString(QStringLiteral(" "));
            if (space.size() == 1 && space[0] != 0 && run.glyphIndexes().contains(space[0]))
                add(raw, space[0], character);
        }
    }
}

void GlyphTexts::drawsWith(const QFont& font) {
    if (fontKeys_.insert(font.key()).second) ownFaces_.insert(faceOf(QRawFont::fromFont(font)));
}

std::vector<GlyphText> GlyphTexts::inPdf() const {
    std::vector<GlyphText> out;
    for (const auto& [key, noted] : glyphs_) {
        if (noted.text.isEmpty()) continue;
        // The glyph of a space of a face that is a text's own is drawn for spaces too.
        const bool invisible = drawsNothing(noted.text);
        if (invisible && ownFaces_.count(key.first)) continue;
        PdfGlyph g = glyphAlone(noted.font, noted.glyph);
        if (!g.font.isEmpty() && (invisible || !g.outline.isEmpty())) out.push_back({std::move(g), noted.text});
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
        if (!cmap.contains("endcmap")) continue;
        const std::map<int, MapEntry> mapped = mappedCodes(cmap);
        const TrueType subset(program);
        QList<QByteArray> entries;
        std::map<qsizetype, std::pair<qsizetype, QByteArray>> replaced;  // where in the map: size, new text
        std::vector<int> noWidth;  // the glyphs of characters that draw nothing
        for (int code = 1; code < std::min(subset.glyphCount(), 0x10000); ++code) {
            const auto m = mapped.find(code);
            // Qt's text of the glyph a character that draws nothing is drawn with: a
            // tab, or a space (pdftext.h).
            const bool wrong = m != mapped.end() && m->second.at >= 0 && m->second.first <= 0x20;
            if (m != mapped.end() && !wrong) continue;
            const std::optional<PdfGlyph> g = subset.glyph(code);
            if (!g) continue;
            // The glyph's text when the glyphs noted with its outline and advance agree on one.
            QString text;
            bool agreed = true;
            for (const GlyphText* n : ofFont) {
                if (n->glyph.advance != g->advance || n->glyph.outline != g->outline) continue;
                agreed = agreed && (text.isNull() || text == n->text);
                text = n->text;
            }
            if (text.isEmpty() || !agreed || (m != mapped.end() && !drawsNothing(text))) continue;
            if (m == mapped.end())
                entries << "<" + QByteArray::number(code, 16).toUpper().rightJustified(4, '0') + "> <" + hex16(text) + ">";
            else
                replaced[m->second.at] = {m->second.size, "<" + hex16(text) + ">"};
            if (drawsNothing(text)) noWidth.push_back(code);
        }
        if (entries.isEmpty() && replaced.empty()) continue;
        for (auto r = replaced.rbegin(); r != replaced.rend(); ++r) cmap.replace(r->first, r->second.first, r->second.second);
        const qsizetype endAt = cmap.lastIndexOf("endcmap");
        QByteArray added;
        for (qsizetype i = 0; i < entries.size(); i += 100) {  // at most 100 entries a block
            const QList<QByteArray> block = entries.mid(i, 100);
            added += QByteArray::number(block.size()) + " beginbfchar\n" + block.join('\n') + "\nendbfchar\n";
        }
        cmap.insert(endAt, added);
        written.emplace_back(font.toUnicode, update.size());
        update += QByteArray::number(font.toUnicode) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size()) +
                  " >>\nstream\n" + cmap + "\nendstream\nendobj\n";
        // Such a glyph is drawn with no advance, and its width in the font says so: a
        // reader of the text takes what follows it for the same word, not for a new line.
        if (noWidth.empty()) continue;
        if (const QByteArray cid = withNoWidth(pdf.object(font.descendant), noWidth, subset.glyphCount()); !cid.isEmpty()) {
            written.emplace_back(font.descendant, update.size());
            update += cid;
        }
    }
    if (written.empty()) return true;
    // The update: the maps' new versions, their cross-reference table, and a trailer
    // naming the table before it.
    const qint64 start = pdf.size;
    std::sort(written.begin(), written.end());
    QByteArray xref = "xref\n0 1\n0000000000 65535 f \n";
    for (const auto& [object, at] : written)
        xref += QByteArray::number(object) + " 1\n" + QByteArray::number(start + at).rightJustified(10, '0') +
                " 00000 n \n";
    xref += "trailer\n<<\n/Size " + QByteArray::number(static_cast<qulonglong>(pdf.offsets.size())) + "\n";
    if (pdf.info > 0) xref += "/Info " + QByteArray::number(pdf.info) + " 0 R\n";
    xref += "/Root " + QByteArray::number(pdf.root) + " 0 R\n/Prev " + QByteArray::number(pdf.xrefAt) +
            "\n>>\nstartxref\n" + QByteArray::number(start + update.size()) + "\n%%EOF\n";
    update += xref;
    // A write the disk takes only part of is followed by one more, which tells why.
    qint64 done = 0;
    if (file.seek(start))
        for (qint64 n = 0; done < update.size(); done += n)
            if ((n = file.write(update.constData() + done, update.size() - done)) <= 0) break;
    if (done != update.size()) {
        if (error) *error = QStringLiteral("%1: %2").arg(name, file.errorString());
        // What was written of the update is taken back: the file is whole, as it was.
        if (auto* f = qobject_cast<QFileDevice*>(&file)) f->resize(start);
        return false;
    }
    return true;
}

}  // namespace report::detail
