#pragma once
// What the list and the tree share beyond controls.h: their focus mark's repainting and
// their menu keys.
class QAbstractItemView;
class QEvent;

namespace ui::detail {

// A scrolled viewport moves its painted rows, the focus ring with them: while the view
// has the focus its viewport is painted anew as it scrolls.
void repaintWholeOnScroll(QAbstractItemView* view);

// True (the event accepted) for the shortcut check of a menu key: the focused list or
// tree takes its menu keys before any shortcut of its window.
bool takesMenuKey(QEvent* e);

}  // namespace ui::detail
