#include "platform/report/textcache.h"

#include <QTextOption>

namespace report::detail {

namespace {
// Enough for the captions and the repeated values of many pages, small beside the
// report's rows.
constexpr std::size_t kMaxKept = 512;
constexpr std::size_t kMaxSeen = 16384;
}  // namespace

namespace {

std::unique_ptr<QTextLayout> oneLine(const QFont& font, const QString& text) {
    auto tl = std::make_unique<QTextLayout>(text, font);
    // Keep the shaped glyphs: drawing the layout again then shapes nothing.
    tl->setCacheEnabled(true);
    QTextOption opt;
    opt.setWrapMode(QTextOption::NoWrap);
    tl->setTextOption(opt);
    tl->beginLayout();
    QTextLine line = tl->createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    tl->endLayout();
    return tl;
}

}  // namespace

const QTextLayout* ShapedTexts::line(const QFont& font, const QString& text) {
    if (auto it = kept_.find(text); it != kept_.end()) return it->second.get();
    // A hash met before may belong to another text: that text is kept a little early.
    if (seen_.size() >= kMaxSeen) seen_.clear();
    if (seen_.insert(qHash(text)).second) return nullptr;
    if (kept_.size() >= kMaxKept) kept_.clear();
    return kept_.emplace(text, oneLine(font, text)).first->second.get();
}

double Advances::of(const QFont& font, const QString& text) {
    Slot& s = const_cast<Slot&>(slotOf(text));
    if (!s.layout || s.text != text) {
        s.text = text;
        s.layout = oneLine(font, text);
    }
    return s.layout->lineCount() == 1 ? s.layout->lineAt(0).horizontalAdvance() : 0;
}

const QTextLayout* Advances::measured(const QString& text) const {
    const Slot& s = slotOf(text);
    return s.layout && s.text == text ? s.layout.get() : nullptr;
}

}  // namespace report::detail
