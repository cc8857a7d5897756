#pragma once
// Pieces the report layouts of both sides repeat.
#include <QString>

#include "platform/report/layout.h"

namespace printing::parts {

inline QString s(const char* t) { return QString::fromUtf8(t); }

// A field label and its field to its right.
inline report::Control& pair(report::Section& sec, int left, int top, int labelWidth, int fieldWidth, int height,
                             const char* caption, const char* column) {
    sec.label(left, top, labelWidth, height, s(caption)).styled(report::Style::FieldLabel);
    return sec.field(left + labelWidth, top, fieldWidth, height, s(column));
}

inline void emptySection(report::Layout& r, report::SectionKind kind, const char* name, const char* level = nullptr) {
    r.add(kind, s(name), 0, level ? s(level) : QString());
}

// One row of three free items (印刷項目n in the field-label style, then 印刷内容n) across
// `width` twips from `left`; points 0 keeps the layout's default size. With `grow`, a
// content too long for its box (an address kept as a free item) continues on the next
// lines and the row grows with it.
inline void freeItemRow(report::Section& sec, int left, int width, int height, double points = 0, bool grow = false) {
    const int third = width / 3;
    for (int i = 0; i < 3; ++i) {
        const int x = left + i * third;
        auto& name = sec.field(x, 0, third / 3, height, s("印刷項目%1").arg(i + 1)).styled(report::Style::FieldLabel);
        auto& content = sec.field(x + third / 3, 0, third - third / 3, height, s("印刷内容%1").arg(i + 1)).canGrow(grow);
        if (points > 0) name.size(points), content.size(points);
    }
}

}  // namespace printing::parts
