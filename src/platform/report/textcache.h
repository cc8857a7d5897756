#pragma once
// Text shaped once and drawn many times. Shaping a text (Qt's text layout: fonts
// chosen per character, glyphs placed) costs far more than drawing it, and a report
// repeats much of its text: captions on every page and every band, and many values
// on many rows. Each distinct text of a font is therefore laid out once and drawn
// from the kept layout. The cache is bounded: it starts afresh when full.
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <unordered_map>

namespace report::detail {

class ShapedTexts {
public:
    // The text laid out in lines no wider than `width` (wrapping between any two
    // characters of Japanese text and at spaces), at most `maxLines` of them, with
    // the alignment; with maxLines 1 and no wrapping wanted, give a width the text
    // cannot reach. The layout stays valid until the next call.
    const QTextLayout& layout(const QFont& font, const QString& text, double width, int maxLines, Qt::Alignment align);

private:
    struct Key {
        QString text;
        double width;
        int maxLines;
        int align;
        bool operator==(const Key& o) const {
            return width == o.width && maxLines == o.maxLines && align == o.align && text == o.text;
        }
    };
    struct Hash {
        std::size_t operator()(const Key& k) const noexcept;
    };
    std::unordered_map<Key, std::unique_ptr<QTextLayout>, Hash> kept_;
};

}  // namespace report::detail
