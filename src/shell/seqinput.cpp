/*
 * Decodes the bytes to text and walks it once with the index i. Each round skips blanks, reads one
 * quoted or bare item and steps over one separator.
 */
#include "shell/seqinput.h"

#include "platform/core/codepage.h"

namespace shell {

QStringList sequentialItems(const QByteArray& bytes) {
    const QString text = core::fromCp932(bytes);
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isLineEnd = [&](qsizetype k) { return text[k] == u'\r' || text[k] == u'\n'; };
    auto skipSeparator = [&]() {
        // One separator ends the item: a comma, or a line end (CR LF counts once).
        if (i < n && text[i] == u',') {
            ++i;
        } else if (i < n && text[i] == u'\r') {
            ++i;
            if (i < n && text[i] == u'\n') ++i;
        } else if (i < n && text[i] == u'\n') {
            ++i;
        }
    };
    // An empty field counts but a final separator adds nothing: "a,,b" gives three items, "a,"
    // gives one, and an empty line gives an empty item.
    while (i < n) {
        while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
        if (i >= n) break;
        QString item;
        if (text[i] == u'"') {
            // An unclosed quote ends at the line end, and blanks inside quotes are kept.
            ++i;
            while (i < n && text[i] != u'"' && !isLineEnd(i)) item += text[i++];
            if (i < n && text[i] == u'"') ++i;
            while (i < n && text[i] != u',' && !isLineEnd(i)) ++i;
        } else {
            while (i < n && text[i] != u',' && !isLineEnd(i)) item += text[i++];
            while (!item.isEmpty() && (item.back() == u' ' || item.back() == u'\t')) item.chop(1);
        }
        items << item;
        skipSeparator();
    }
    return items;
}

}  // namespace shell
