#include "platform/ui/valuelabel.h"

#include <QEvent>
#include <algorithm>
#include <cmath>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QToolTip>

namespace ui {

namespace {
// The narrowest a label that may take further lines is made: a few characters a line.
int fewCharacters(const QFontMetrics& fm) { return fm.horizontalAdvance(QStringLiteral("東京都千代田")); }

// True when the character at `at` belongs to the one before it, so that no line may
// begin with it: inside a character (a cluster of marks, the second half of a surrogate
// pair), a combining mark, a half-width sound mark (ﾞ ﾟ, letters that follow their
// kana), a joiner.
bool clingsToPrevious(const QString& s, int at, QTextBoundaryFinder& graphemes) {
    if (at <= 0 || at >= s.size()) return false;
    graphemes.setPosition(at);
    if (!graphemes.isAtBoundary()) return true;
    const QChar ch = s.at(at);
    if (ch.isLowSurrogate()) return true;
    char32_t c = ch.unicode();
    if (ch.isHighSurrogate() && at + 1 < s.size() && s.at(at + 1).isLowSurrogate())
        c = QChar::surrogateToUcs4(ch, s.at(at + 1));
    if (c == 0xFF9E || c == 0xFF9F || c == 0x200D) return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// A line that would end at `end` ends where the next one begins with a character of its
// own: before the character whose marks would begin the next line, or, where the line
// holds nothing else, after the marks (a little over the width rather than apart).
int lineEnd(const QString& s, int start, int end, QTextBoundaryFinder& graphemes) {
    int at = end;
    while (at > start && clingsToPrevious(s, at, graphemes)) --at;
    if (at > start) return at;
    at = end;
    while (at < s.size() && clingsToPrevious(s, at, graphemes)) ++at;
    return at;
}

QString withoutTrailingSpaces(QString line) {
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    return line;
}

// A character after which a code or an address may go on on the next line.
bool isSeparator(QChar c) {
    static const QString separators = QStringLiteral("/.-_@:?&=#,;~+|\\／．－＿＠：");
    return c.isSpace() || separators.contains(c);
}

// One line of text (no line feed) broken where the line-breaking rules allow.
void wrapWords(const QString& text, const QFont& font, int width, QStringList& out) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int from = 0;
    while (from < text.size()) {
        // Laid out from `from`; again from a line end that had to move.
        QTextLayout layout(text.mid(from), font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int again = -1;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const int start = from + line.textStart();
            const int end = start + line.textLength();
            const int kept = end < text.size() ? lineEnd(text, start, end, graphemes) : end;
            out << withoutTrailingSpaces(text.mid(start, kept - start));
            if (kept != end) {
                again = kept;
                break;
            }
        }
        layout.endLayout();
        if (again < 0) break;
        from = again;
    }
}

// One line of text broken only after its separators; a part wider than the width
// between characters.
void wrapAtSeparators(const QString& text, const QFont& font, int width, QStringList& out) {
    const QFontMetricsF fm(font);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const int size = static_cast<int>(text.size());
    auto fits = [&](int from, int to) {
        return fm.horizontalAdvance(withoutTrailingSpaces(text.mid(from, to - from))) <= width;
    };
    int start = 0;
    while (start < size) {
        if (fits(start, size)) {
            out << withoutTrailingSpaces(text.mid(start));
            return;
        }
        int end = -1;
        for (int at = start + 1; at < size; ++at) {
            if (!isSeparator(text.at(at - 1)) || clingsToPrevious(text, at, graphemes)) continue;
            if (!fits(start, at)) break;
            end = at;
        }
        if (end < 0) {
            // No separator within the width: as many characters as fit, one at least.
            int at = start + 1;
            while (at < size && clingsToPrevious(text, at, graphemes)) ++at;
            end = at;
            for (++at; at < size; ++at) {
                if (clingsToPrevious(text, at, graphemes)) continue;
                if (!fits(start, at)) break;
                end = at;
            }
        }
        out << withoutTrailingSpaces(text.mid(start, end - start));
        start = end;
    }
}

QStringList paragraphs(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}
}  // namespace

QStringList wrappedLines(const QString& text, const QFont& font, int width, bool atSeparators) {
    QStringList out;
    width = std::max(1, width);
    for (const QString& line : paragraphs(text)) {
        if (line.isEmpty()) out << QString();
        else if (atSeparators) wrapAtSeparators(line, font, width, out);
        else wrapWords(line, font, width, out);
    }
    return out;
}

int widestSeparatedPart(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    qreal widest = 0;
    for (const QString& line : paragraphs(text)) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
        int from = 0;
        for (int at = 1; at <= line.size(); ++at) {
            if (at < line.size() && (!isSeparator(line.at(at - 1)) || clingsToPrevious(line, at, graphemes))) continue;
            widest = std::max(widest, fm.horizontalAdvance(withoutTrailingSpaces(line.mid(from, at - from))));
            from = at;
        }
    }
    return static_cast<int>(std::ceil(widest));
}

ValueLabel::ValueLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A window made wider gives the width to its values.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ValueLabel::setFit(Fit fit) {
    fit_ = fit;
    setWordWrap(fit == Lines || fit == Wrap || fit == Separators);
    updateGeometry();
}

int ValueLabel::textWidth(int width) const {
    return width - contentsMargins().left() - contentsMargins().right() - 2 * margin();
}

const QStringList& ValueLabel::linesAt(int textWidth) const {
    const QString t = text();
    const bool wraps = wordWrap();
    if (laid_.width != (wraps ? textWidth : 0) || laid_.fit != fit_ || laid_.text != t || laid_.font != font()) {
        laid_.text = t;
        laid_.font = font();
        laid_.fit = fit_;
        laid_.width = wraps ? textWidth : 0;
        laid_.height = -1;
        if (wraps) {
            laid_.lines = wrappedLines(t, font(), textWidth, fit_ == Separators);
        } else {
            QString line = t;
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            laid_.lines = QStringList{line};
        }
    }
    return laid_.lines;
}

QStringList ValueLabel::lines() const { return linesAt(textWidth(width())); }

int ValueLabel::linesHeight(const QStringList& lines, int count) const {
    // As the painting lays them out, one under another.
    const QStringList shown = lines.mid(0, std::max(1, count));
    return QFontMetrics(font())
        .boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, shown.join(QLatin1Char('\n')))
        .height();
}

int ValueLabel::shownLines() const {
    const QStringList& all = lines();
    const int room = contentsRect().height() - 2 * margin();
    if (allLinesHeight() <= room) return static_cast<int>(all.size());
    // The most lines whose height the room holds (one at least).
    int fit = 1, over = static_cast<int>(all.size());
    while (over - fit > 1) {
        const int mid = (fit + over) / 2;
        (linesHeight(all, mid) <= room ? fit : over) = mid;
    }
    return fit;
}

int ValueLabel::allLinesHeight() const {
    if (laid_.height < 0) laid_.height = linesHeight(laid_.lines, static_cast<int>(laid_.lines.size()));
    return laid_.height;
}

int ValueLabel::heightForWidth(int width) const {
    if (!wordWrap()) return QLabel::heightForWidth(width);
    linesAt(textWidth(width));
    return allLinesHeight() + 2 * margin() + contentsMargins().top() + contentsMargins().bottom();
}

int ValueLabel::oneLineWidth() const {
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QFontMetrics(font()).horizontalAdvance(line) + 2 * margin() + 2 + contentsMargins().left() +
           contentsMargins().right();
}

bool ValueLabel::isElided() const {
    const QString t = text();
    if (t.isEmpty()) return false;
    const QRect r = contentsRect();
    const QFontMetrics fm(font());
    if (!wordWrap()) return t.contains(QLatin1Char('\n')) || fm.horizontalAdvance(t) > r.width();
    return lines().size() > shownLines();
}

QSize ValueLabel::sizeHint() const {
    const QFontMetrics fm(font());
    const int m = 2 * margin() + 2 + contentsMargins().left() + contentsMargins().right();
    QSize s = QLabel::sizeHint();
    if (!widest_.isEmpty()) s.setWidth(fm.horizontalAdvance(widest_) + m);
    // A one-line value wider than that asks for its own width, so that a window made
    // wider gives its width first to the values it cuts; one that may take further
    // lines asks for one.
    if (fit_ != Wrap && !text().isEmpty()) s.setWidth(std::max(s.width(), oneLineWidth()));
    if (!wordWrap()) s.setHeight(fm.height() + m);
    else s.setHeight(heightForWidth(s.width()));
    return s;
}

QSize ValueLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    switch (fit_) {
    case Whole:
        if (!text().isEmpty()) return {oneLineWidth(), fm.height()};
        break;
    case Lines:
    case Wrap:
        return {std::min(fewCharacters(fm), sizeHint().width()), fm.height()};
    case Separators:
        if (!text().isEmpty())
            return {widestSeparatedPart(text(), font()) + 2 * margin() + 2 + contentsMargins().left() +
                        contentsMargins().right(),
                    fm.height()};
        break;
    case Cut:
        break;
    }
    return {fm.horizontalAdvance(QStringLiteral("…")) * 2, fm.height()};
}

void ValueLabel::paintEvent(QPaintEvent* e) {
    // The tool tip follows what the label can show at its present size.
    const bool cut = isElided();
    const QString tip = cut ? text() : QString();
    if (toolTip() != tip) setToolTip(tip);
    if (wordWrap()) {
        // The lines laid out here, as many as show whole, one under another.
        QPainter p(this);
        drawFrame(&p);
        const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const QStringList shown = lines().mid(0, shownLines());
        style()->drawItemText(&p, r, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                              shown.join(QLatin1Char('\n')), foregroundRole());
        return;
    }
    if (!cut) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString shown = QFontMetrics(font()).elidedText(line, Qt::ElideRight, r.width());
    style()->drawItemText(&p, r, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

bool ValueLabel::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        // Asked before the label was painted at its present size: decide now.
        const QString tip = isElided() ? text() : QString();
        if (toolTip() != tip) setToolTip(tip);
    }
    return QLabel::event(e);
}

// ------------------------------------------------------------------ WholeScroll

WholeScroll::WholeScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setWidget(content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The widget lies on the background of the box's parent, unless it was given a
    // palette of its own (a page of its own colour).
    setBackgroundRole(QPalette::NoRole);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(content->testAttribute(Qt::WA_SetPalette));
    // The widget's new size (a new text in it) asks the layout again: the widget asks
    // its parent, the viewport.
    viewport()->installEventFilter(this);
}

int WholeScroll::heightForWidth(int width) const {
    const QWidget* content = widget();
    const QMargins m = contentsMargins();
    if (!content) return m.top() + m.bottom();
    const int least = content->minimumSizeHint().width();
    int inner = std::max(1, width - m.left() - m.right());
    int extra = m.top() + m.bottom();
    if (inner < least && horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        // Laid out at its least width, reached with the scroll bar below it.
        inner = least;
        extra += horizontalScrollBar()->sizeHint().height();
    }
    const int h = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    return std::max(h, content->minimumSizeHint().height()) + extra;
}

QSize WholeScroll::sizeHint() const {
    const QMargins m = contentsMargins();
    const QWidget* content = widget();
    if (!content) return {m.left() + m.right(), m.top() + m.bottom()};
    // Room for the scroll bar beside the widget's width: given less height than it asks
    // for, the box keeps the widget's width.
    const int w = std::max(content->sizeHint().width(), content->minimumSizeHint().width()) + m.left() + m.right();
    return {w + verticalScrollBar()->sizeHint().width(), heightForWidth(w)};
}

QSize WholeScroll::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const int line = fontMetrics().lineSpacing();
    const int bar = verticalScrollBar()->sizeHint().width();
    return {std::max(line * 4, bar * 3) + bar + m.left() + m.right(),
            std::max(line * 2, verticalScrollBar()->minimumSizeHint().height()) + m.top() + m.bottom()};
}

bool WholeScroll::eventFilter(QObject* watched, QEvent* e) {
    if (watched == viewport() && e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        QEvent again(QEvent::LayoutRequest);
        QScrollArea::event(&again);  // the widget's width and height anew
    }
    return QScrollArea::eventFilter(watched, e);
}

// ------------------------------------------------------------------ ValueScroll

ValueScroll::ValueScroll(QWidget* parent) : WholeScroll(new ValueLabel, parent) {
    label_ = static_cast<ValueLabel*>(widget());
    label_->setFit(ValueLabel::Wrap);
    // A note never scrolls sideways: its lines wrap at the box's width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label_->setAutoFillBackground(false);
}

int ValueScroll::heightForWidth(int width) const {
    // The height the label takes for that many lines.
    const QString lines = QString(kMostLines - 1, QLatin1Char('\n')) + QLatin1Char('X');
    const QRect r = label_->fontMetrics().boundingRect(0, 0, 1 << 20, 1 << 20, Qt::AlignLeft | Qt::AlignTop, lines);
    const QMargins m = contentsMargins(), lm = label_->contentsMargins();
    const int most = r.height() + 2 * label_->margin() + lm.top() + lm.bottom() + m.top() + m.bottom();
    return std::min(WholeScroll::heightForWidth(width), most);
}

QSize ValueScroll::minimumSizeHint() const {
    // A line and the scroll bar's arrows.
    const QMargins m = contentsMargins();
    const int line = label_->fontMetrics().lineSpacing();
    return {label_->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + m.left() + m.right(),
            std::max(line, verticalScrollBar()->minimumSizeHint().height()) + m.top() + m.bottom()};
}

}  // namespace ui
