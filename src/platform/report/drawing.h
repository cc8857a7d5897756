#pragma once
// A page's drawing, recorded: the texts each in its box with its font, alignment and
// colour, filled and outlined rectangles, clips and transforms, in painting order. A
// page is recorded where the report's rows live (reading them, fitting each value to
// its box) and painted later on any painter, also in another thread: the recording
// holds values only, no row, font or layout of the document; the painting thread
// shapes the texts with fonts of its own.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <vector>

#include "platform/report/layout.h"

class QPainter;

namespace report {

namespace detail {
class Fonts;
}

class PageDrawing {
public:
    // Recording. Coordinates are in the units of the transform set last (identity at
    // first); save and restore keep and bring back the clip and the transform.
    void save();
    void restore();
    void setTransform(const QTransform& t) { transform_ = t; }
    const QTransform& transform() const { return transform_; }
    void clipRect(const QRectF& r);
    void fillRect(const QRectF& r, const QColor& colour);
    void strokeRect(const QRectF& r, const QColor& colour, double width);
    // A text as detail::drawText draws it: from the top of its box, wrapped in its
    // width, only the lines within visibleTop..visibleBottom.
    void text(const FontSpec& font, const QRectF& box, const QString& text, Align align, const QColor& colour,
              double visibleTop, double visibleBottom);

    bool isEmpty() const { return ops_.empty(); }

    // Paints the recording with the painter's present transform as its origin, with
    // fonts (and their shaped texts) of the painting thread.
    void paint(QPainter& p, detail::Fonts& fonts) const;

private:
    enum class Kind : unsigned char { Save, Restore, Clip, Fill, Stroke, Text };
    struct Op {
        Kind kind = Kind::Save;
        Align align = Align::Left;
        int transform = -1;  // index into transforms_
        int text = -1;       // Text: index into texts_
        QRectF rect;
        QColor colour;
        double width = 0;        // Stroke: the pen's width
        double visibleTop = 0;   // Text
        double visibleBottom = 0;
    };
    struct Text {
        int font;  // index into fonts_
        QString text;
    };
    int transformIndex();
    Op& add(Kind kind, int transform);

    QTransform transform_;
    std::vector<QTransform> saved_;
    std::vector<QTransform> transforms_;
    std::vector<Op> ops_;
    std::vector<Text> texts_;
    std::vector<FontSpec> fonts_;  // the fonts the page's texts use, each once
};

}  // namespace report
