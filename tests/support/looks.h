#pragma once
// What a person sees of a control, read from the window's own painting.
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QStyle>
#include <QStyleOptionButton>

namespace testsupport {

// The pixels of a check box's caption that are drawn light (white text), as painted by
// its window over whatever lies beneath it (a dark bar, say).
inline int lightCaptionPixels(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect caption = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    QWidget* window = box->window();
    const QRect inWindow(box->mapTo(window, caption.topLeft()), caption.size());
    const QImage image = window->grab(inWindow).toImage();
    int light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() > 200) ++light;
    return light;
}

}  // namespace testsupport
