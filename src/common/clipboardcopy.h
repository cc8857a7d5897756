#pragma once
// Copying a list of a main window to the clipboard as plain text, ready to paste
// into a spreadsheet: a line of column headers, then one line per row as shown
// (only the current page in page mode), fields separated by TAB and lines by
// CR LF with none after the last line. Values go as shown: no quoting, escaping
// or trimming. Check boxes and colours are not copied.
#include <QString>

namespace ui {
class ListView;
}

namespace common {

// The text the clipboard receives for `list`.
QString listText(const ui::ListView& list);
// Replaces the clipboard's contents with listText(list).
void sendListToClipboard(const ui::ListView& list);

}  // namespace common
