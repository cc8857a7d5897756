#pragma once
// Text shaped once and drawn many times. Shaping a text (Qt's text layout: fonts
// chosen per character, glyphs placed) costs far more than drawing it, and a report
// repeats much of its text: captions on every page and every band, and many values
// on many rows. A one-line text of a font drawn a second time is laid out then and
// kept, and drawn from the kept layout from then on; a text drawn once costs only
// its note. The cache is bounded: it starts afresh when full.
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <array>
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

// Texts of one font measured lately, kept shaped on one line. Every text is measured
// where its band's height is found, where it is fitted into its box and where it is
// placed in it, and then drawn, each time shaping it anew; the later measures and the
// drawing of a text measured lately use the layout kept here.
class Advances {
public:
    double of(const QFont& font, const QString& text);
    // The text's kept layout when it was measured lately, else nullptr.
    const QTextLayout* measured(const QString& text) const;

private:
    struct Slot {
        QString text;
        std::unique_ptr<QTextLayout> layout;
    };
    const Slot& slotOf(const QString& text) const { return slots_[qHash(text) & (std::size(slots_) - 1)]; }
    Slot slots_[256];
};

// Something of each character of a font, worked out the first time the character is
// asked for: looked up by the character's high byte and then its low one, each page of
// 256 characters made when one of them is first asked for. A report measures every
// character of many texts; a look here costs two steps.
template <typename T>
class CharTable {
public:
    template <typename Make>
    const T& get(char16_t ch, Make&& make) {
        std::unique_ptr<Page>& page = pages_[ch >> 8];
        if (!page) page = std::make_unique<Page>();
        Slot& s = (*page)[ch & 0xFF];
        if (!s.known) {
            s.value = make();
            s.known = true;
        }
        return s.value;
    }

private:
    struct Slot {
        T value{};
        bool known = false;
    };
    using Page = std::array<Slot, 256>;
    std::array<std::unique_ptr<Page>, 256> pages_;
};

}  // namespace report::detail
