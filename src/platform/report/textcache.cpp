#include "platform/report/textcache.h"

#include <QTextOption>
#include <algorithm>
#include <functional>

namespace report::detail {

namespace {
// Enough for the captions and the repeated values of many pages, small beside the
// report's rows.
constexpr std::size_t kMaxKept = 1024;
}  // namespace

std::size_t ShapedTexts::Hash::operator()(const Key& k) const noexcept {
    return qHash(k.text) ^ (std::hash<double>()(k.width) * 31) ^ (static_cast<std::size_t>(k.maxLines) << 8) ^
           static_cast<std::size_t>(k.align);
}

const QTextLayout& ShapedTexts::layout(const QFont& font, const QString& text, double width, int maxLines,
                                       Qt::Alignment align) {
    Key key{text, width, maxLines, static_cast<int>(align)};
    if (auto it = kept_.find(key); it != kept_.end()) return *it->second;
    if (kept_.size() >= kMaxKept) kept_.clear();
    auto tl = std::make_unique<QTextLayout>(text, font);
    // Keep the shaped glyphs: drawing the layout again then shapes nothing.
    tl->setCacheEnabled(true);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setAlignment(align);
    tl->setTextOption(opt);
    tl->beginLayout();
    double y = 0;
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = tl->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    tl->endLayout();
    return *kept_.emplace(std::move(key), std::move(tl)).first->second;
}

}  // namespace report::detail
