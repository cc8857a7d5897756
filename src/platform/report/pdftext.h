#pragma once
// The text of the glyphs that Qt's PDF writer leaves out of a PDF's text.
//
// A PDF tells the text each glyph of an embedded font stands for in the font's text
// map (ToUnicode), which a search of the file, a copy out of it and pdftotext read.
// Qt's writer finds a glyph's text by looking for a character of the first plane
// (U+0000 to U+FFFF) that the font draws with it: the glyphs of the characters beyond
// it (𠮷, 𩸽, the emoji) get none, and a search for a name holding one does not find
// it. So the writers note those glyphs as they draw them, and once the file is written
// the text maps of its fonts get the missing entries, in an update appended to it.
//
// The characters that draw nothing (the joiners between the people of an emoji, among
// others) are drawn, when shaping keeps them, with their font's glyph of a space, which
// Qt's writer gives the text of the first character the font draws with it: a tab (which
// is never drawn: Qt's text layout draws no glyph for it) or a space. In a font that is
// no text's own, that glyph is drawn for those characters alone, with no advance: its
// text is theirs, and its width in the font none.
//
// A glyph of the file is recognised by what Qt writes of it: its outline in the
// font's subset (Qt converts each glyph alone, from the font's own outline) and its
// advance, read from a PDF of that glyph alone that Qt's writer makes the same way.
#include <QByteArray>
#include <QFont>
#include <QIODevice>
#include <QRawFont>
#include <QString>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace report::detail {

// A glyph as a PDF holds it: its font's name (BaseFont), its outline in the font's
// subset, its advance.
struct PdfGlyph {
    QByteArray font;
    QByteArray outline;
    int advance = 0;
};

struct GlyphText {
    PdfGlyph glyph;
    QString text;
};

// Glyphs drawn into a PDF whose text Qt's writer does not tell, noted by one thread.
class GlyphTexts {
public:
    // Notes the glyphs that `font` draws the characters of `text` beyond the first
    // plane and the characters that draw nothing with. Little work for a text without
    // such characters, or whose characters were noted before in that font (the latter
    // after the same character).
    void note(const QFont& font, const QString& text);
    // Notes that texts are drawn in `font`: the glyph of a space of its own face is
    // drawn for spaces, and keeps the text Qt's writer gives it.
    void drawsWith(const QFont& font);
    // The glyphs noted, as a PDF holds them, each with its text. Made in the thread
    // that noted them, whose fonts they are.
    std::vector<GlyphText> inPdf() const;

private:
    std::unordered_set<QString> seen_;  // the characters noted, each after its font's key
    std::unordered_set<QString> fontKeys_, ownFaces_;  // of drawsWith
    struct Noted {
        QRawFont font;
        quint32 glyph = 0;
        QString text;  // none when the texts drawn with the glyph disagree
    };
    std::map<std::pair<QString, quint32>, Noted> glyphs_;  // by face and glyph
};

// Adds to the text maps of the fonts of the PDF in `file` (open for reading and writing,
// as Qt's writer or joinPdfParts left it) the text of these glyphs where a map has none
// (or, for the glyph of characters that draw nothing, a tab's or a space's), in an update
// appended to the file. False, with a reason in `error`, when the file
// cannot be read as such a PDF or the update cannot be written (a file on disk then
// keeps the bytes it had). `name` names the file in that reason.
bool addGlyphTexts(QIODevice& file, const QString& name, const std::vector<GlyphText>& glyphs, QString* error);

}  // namespace report::detail
