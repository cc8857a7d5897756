#pragma once
// Text shaped once and drawn many times. Shaping a text (Qt's text layout: fonts
// chosen per character, glyphs placed) costs far more than drawing it, and a report
// repeats much of its text: captions on every page and every band, and many values
// on many rows. A one-line text of a font drawn a second time is laid out then and
// kept, and drawn from the kept layout from then on; a text drawn once costs only
// its note. The cache is bounded: it starts afresh when full.
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace report::detail {

class ShapedTexts {
public:
    // The text laid out on one line (no wrapping), or nullptr the first time the text
    // is asked for. The layout stays valid until the next call.
    const QTextLayout* line(const QFont& font, const QString& text);

private:
    std::unordered_set<std::size_t> seen_;  // hashes of the texts asked for once
    std::unordered_map<QString, std::unique_ptr<QTextLayout>> kept_;
};

// Widths of the texts of one font measured lately. Every text is measured where its
// band's height is found, where it is fitted into its box and where it is placed in
// it, each time shaping it anew; the second and later measures of a text are read here.
class Advances {
public:
    double of(const QFontMetricsF& metrics, const QString& text);

private:
    struct Slot {
        QString text;
        double width = -1;
    };
    Slot slots_[256];
};

}  // namespace report::detail
