/*
 * Turns drawing calls into a list of value-only operations and replays them, in the same order, on
 * a QPainter. Operations refer by index to side tables of transforms, texts and fonts, so repeated
 * values are shared. A changed transform records nothing by itself: the next clip, fill, stroke or
 * text takes it up. Clips are not tracked while recording; replay leaves them to the painter's own
 * save and restore.
 */
#include "platform/report/drawing.h"

#include <QPainter>
#include <QPen>

#include "platform/report/document_p.h"

namespace report {

// Compares with the last entry only: transforms A, A, B, A give the indices 0, 0, 1, 2.
int PageDrawing::transformIndex() {
    if (transforms_.empty() || transforms_.back() != transform_) transforms_.push_back(transform_);
    return static_cast<int>(transforms_.size()) - 1;
}

// The reference holds only until the next add, which may move the operations; callers fill it in
// at once.
PageDrawing::Op& PageDrawing::add(Kind kind, int transform) {
    Op& op = ops_.emplace_back();
    op.kind = kind;
    op.transform = transform;
    return op;
}

void PageDrawing::save() {
    saved_.push_back(transform_);
    add(Kind::Save, -1);
}

void PageDrawing::restore() {
    // A restore without a save is dropped whole, so replay never restores more often than it has
    // saved.
    if (saved_.empty()) return;
    transform_ = saved_.back();
    saved_.pop_back();
    add(Kind::Restore, -1);
}

void PageDrawing::clipRect(const QRectF& r) { add(Kind::Clip, transformIndex()).rect = r; }

void PageDrawing::fillRect(const QRectF& r, const QColor& colour) {
    Op& op = add(Kind::Fill, transformIndex());
    op.rect = r;
    op.colour = colour;
}

void PageDrawing::strokeRect(const QRectF& r, const QColor& colour, double width) {
    Op& op = add(Kind::Stroke, transformIndex());
    op.rect = r;
    op.colour = colour;
    op.width = width;
}

void PageDrawing::text(const FontSpec& font, const QRectF& box, const QString& text, Align align, const QColor& colour,
                       double visibleTop, double visibleBottom) {
    if (text.isEmpty()) return;
    Op& op = add(Kind::Text, transformIndex());
    // The index the text will have once it is pushed at the end.
    op.text = static_cast<int>(texts_.size());
    op.rect = box;
    op.align = align;
    op.colour = colour;
    op.visibleTop = visibleTop;
    op.visibleBottom = visibleBottom;
    // A page uses few fonts: each is looked up once when painted, not once per text.
    auto same = [&](const FontSpec& f) { return f.size == font.size && f.bold == font.bold && f.family == font.family; };
    // The font of the text before is tried first; the search through the others runs only when it
    // differs.
    int index = !texts_.empty() && same(fonts_[static_cast<std::size_t>(texts_.back().font)]) ? texts_.back().font : -1;
    for (std::size_t i = 0; index < 0 && i < fonts_.size(); ++i)
        if (same(fonts_[i])) index = static_cast<int>(i);
    if (index < 0) {
        index = static_cast<int>(fonts_.size());
        fonts_.push_back(font);
    }
    texts_.push_back(Text{index, text});
}

void PageDrawing::paint(QPainter& p, detail::Fonts& fonts) const {
    const QTransform base = p.transform();
    int current = -1;  // the transform the painter holds, -1 when not known
    detail::PaintState state;
    std::vector<const detail::FontEntry*> entries(fonts_.size(), nullptr);
    auto use = [&](int t) {
        if (t == current) return;
        // The recorded transform applies first, then the painter's own from before the replay.
        p.setTransform(transforms_[static_cast<std::size_t>(t)] * base);
        current = t;
    };
    for (const Op& op : ops_) {
        switch (op.kind) {
        case Kind::Save:
            p.save();
            break;
        case Kind::Restore:
            p.restore();
            // The painter is back at the transform, font and pen it had at the save, so what was
            // noted since no longer holds.
            current = -1;
            state = {};
            break;
        case Kind::Clip:
            use(op.transform);
            p.setClipRect(op.rect, Qt::IntersectClip);
            state = {};
            break;
        case Kind::Fill:
            use(op.transform);
            p.fillRect(op.rect, op.colour);
            break;
        case Kind::Stroke:
            use(op.transform);
            p.setPen(QPen(op.colour, op.width));
            p.setBrush(Qt::NoBrush);
            p.drawRect(op.rect);
            // The stroke replaced the pen but not the font, so only the pen is forgotten.
            state.penSet = false;
            break;
        case Kind::Text: {
            use(op.transform);
            const Text& t = texts_[static_cast<std::size_t>(op.text)];
            // A reference to the slot, so that the lookup below is kept for the font's later
            // texts.
            const detail::FontEntry*& font = entries[static_cast<std::size_t>(t.font)];
            if (!font) font = &fonts.get(fonts_[static_cast<std::size_t>(t.font)]);
            detail::drawText(p, *font, op.rect, t.text, op.align, op.colour, op.visibleTop,
                             op.visibleBottom, state, fonts.glyphTexts);
            break;
        }
        }
    }
    p.setTransform(base);
}

}  // namespace report
