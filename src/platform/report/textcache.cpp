#include "platform/report/textcache.h"

#include <QTextOption>

namespace report::detail {

namespace {
// Enough for the captions and the repeated values of many pages, small beside the
// report's rows.
constexpr std::size_t kMaxKept = 512;
constexpr std::size_t kMaxSeen = 16384;
}  // namespace

const QTextLayout* ShapedTexts::line(const QFont& font, const QString& text) {
    if (auto it = kept_.find(text); it != kept_.end()) return it->second.get();
    // A hash met before may belong to another text: that text is kept a little early.
    if (seen_.size() >= kMaxSeen) seen_.clear();
    if (seen_.insert(qHash(text)).second) return nullptr;
    if (kept_.size() >= kMaxKept) kept_.clear();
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
    return kept_.emplace(text, std::move(tl)).first->second.get();
}

double Advances::of(const QFontMetricsF& metrics, const QString& text) {
    Slot& s = slots_[qHash(text) & (std::size(slots_) - 1)];
    if (s.width < 0 || s.text != text) {
        s.text = text;
        s.width = metrics.horizontalAdvance(text);
    }
    return s.width;
}

}  // namespace report::detail
