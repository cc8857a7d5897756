#include "platform/core/characters.h"

#include <QTextBoundaryFinder>

namespace core {

namespace {
// The UTF-16 length of the character at `i`: 2 for a whole pair, 1 otherwise.
qsizetype unitsAt(QStringView text, qsizetype i) {
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}
}  // namespace

qsizetype characterCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); i += unitsAt(text, i)) ++count;
    return count;
}

qsizetype fittingLength(QStringView text, qsizetype characters) {
    if (characters <= 0) return 0;
    // The place after the last whole character that fits.
    qsizetype end = 0;
    for (qsizetype n = 0; end < text.size() && n < characters; ++n) end += unitsAt(text, end);
    if (end >= text.size()) return text.size();
    // Back to where a character as the person sees it ends.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(end);
    if (finder.isAtBoundary()) return end;
    const qsizetype before = finder.toPreviousBoundary();
    return before < 0 ? 0 : before;
}

QString firstCharacters(const QString& text, qsizetype characters) {
    return text.left(fittingLength(text, characters));
}

qsizetype loneHalfAt(QStringView text, qsizetype* index) {
    qsizetype n = 1;
    for (qsizetype i = 0; i < text.size(); ++n) {
        const qsizetype units = unitsAt(text, i);
        if (units == 1 && text[i].isSurrogate()) {
            if (index) *index = i;
            return n;
        }
        i += units;
    }
    return 0;
}

QString withLoneHalvesReplaced(QString text) {
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = unitsAt(text, i);
        if (units == 1 && text[i].isSurrogate()) text[i] = QChar::ReplacementCharacter;
        i += units;
    }
    return text;
}

}  // namespace core
