/*
 * Turns a list view into tab-separated text, headers first and then row by row, and hands it to
 * the clipboard; columns, rows and sub-items are all counted from 1.
 */
#include "common/clipboardcopy.h"

#include "platform/ui/controls.h"
#include "platform/ui/shell.h"

namespace common {

QString listText(const ui::ListView& list) {
    const QChar tab = u'\t';
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (int c = 1; c <= list.columnCount(); ++c) {
        if (c > 1) text += tab;
        text += list.columnText(c);
    }
    // A row's first column is its own text, so 4 columns leave sub-items 1 to 3.
    const int subItems = list.columnCount() - 1;
    for (int r = 1; r <= list.count(); ++r) {
        const ui::ListItem row = list.item(r);
        text += crlf;
        text += row.text();
        for (int s = 1; s <= subItems; ++s) {
            text += tab;
            text += row.subItem(s);
        }
    }
    return text;
}

void sendListToClipboard(const ui::ListView& list) { ui::setClipboardText(listText(list)); }

}  // namespace common
