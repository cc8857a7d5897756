#pragma once
// Positions and sizes of the windows are kept in twips, as the layout rules give them;
// they are converted to pixels once, where a widget is placed. 15 twips are one pixel at
// 96 dpi; Qt scales logical pixels for other screens, so the ratio is fixed.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

namespace ui {

inline constexpr int kTwipsPerPixel = 15;
// The height of one list row (and of a list's header), in twips.
inline constexpr int kListRowTwips = 255;

inline int twipsToPx(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline int pxToTwips(int px) { return px * kTwipsPerPixel; }

inline QPoint pointFromTwips(double left, double top) { return {twipsToPx(left), twipsToPx(top)}; }
inline QSize sizeFromTwips(double width, double height) { return {twipsToPx(width), twipsToPx(height)}; }
inline QRect rectFromTwips(double left, double top, double width, double height) {
    return {pointFromTwips(left, top), sizeFromTwips(width, height)};
}
inline QRect rectToTwips(const QRect& px) {
    return {pxToTwips(px.x()), pxToTwips(px.y()), pxToTwips(px.width()), pxToTwips(px.height())};
}

}  // namespace ui
