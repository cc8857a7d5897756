#pragma once
// A label that shows a value of a record (a name, a telephone number, an address).
// A value too long for the label is never cut without a sign: on one line it ends in
// "…", wrapped it stops at the last whole line, and either way the label's tool tip
// then holds the whole text. text() is always the whole value.
//
// How a label gives way when its window is short of width is its fit:
//   Cut        one line, cut first (the default);
//   Whole      one line that the layout never makes narrower than its value (telephone
//              numbers, postal codes, dates, amounts);
//   Lines      one line while there is room, further lines when there is not (names,
//              addresses);
//   Wrap       as many lines as the width asks (addresses beside wider values, notes), in
//              the width of the widest value expected;
//   Separators one line while there is room, else lines that end only after one of its
//              separators (/ . @ - _ and the like): e-mail and web addresses, model and
//              serial numbers, which are read part by part. The layout never makes it
//              narrower than its widest part.
// The label lays its lines out itself: a line never begins with a mark that belongs to
// the character before it (a half-width sound mark ﾞ ﾟ, a combining mark), and a word
// wider than the label is broken between characters rather than cut.
//
//   auto* name = new ui::ValueLabel(page);
//   name->setWidest(QStringLiteral("山田商事株式会社"));  // the width it asks the layout for
//   name->setFit(ui::ValueLabel::Lines);
//   name->setText(rs.field("会社名").toString());
#include <QLabel>
#include <QScrollArea>

namespace ui {

class ValueLabel : public QLabel {
    Q_OBJECT
public:
    enum Fit { Cut, Whole, Lines, Wrap, Separators };

    explicit ValueLabel(QWidget* parent = nullptr);

    // The widest value the label is expected to show: its preferred width, so a window
    // keeps its layout from record to record. A one-line text on show that is wider asks
    // for its own width instead: a window made wider gives that label its width first.
    void setWidest(const QString& widest) {
        widest_ = widest;
        updateGeometry();
    }
    void setFit(Fit fit);
    Fit fit() const { return fit_; }
    // True when the text on show is cut (the tool tip then holds it whole).
    bool isElided() const;
    // The width the value takes on one line.
    int oneLineWidth() const;
    // The lines the label shows its text on at its present width, as it paints them, top
    // to bottom (those below its height included); one line unless its fit wraps.
    QStringList lines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    // The room the text has beside the label's margins, for a label `width` wide.
    int textWidth(int width) const;
    // The lines at a text width (the last answer kept: layouts ask again and again).
    const QStringList& linesAt(int textWidth) const;
    // The height of the first `count` of `lines` (one at least), one under another.
    int linesHeight(const QStringList& lines, int count) const;
    // The height of the lines last laid out (linesAt), all of them.
    int allLinesHeight() const;
    // The lines that show whole at the label's present height (at least one).
    int shownLines() const;

    QString widest_;
    Fit fit_ = Cut;
    mutable struct {
        QString text;
        QFont font;
        int width = -1;
        Fit fit = Cut;
        QStringList lines;
        int height = -1;
    } laid_;
};

// The lines `text` takes in `width` px of `font`: a line for each of its own lines, each
// broken where line-breaking allows (after a separator only, with `atSeparators`), a
// part wider than `width` broken between characters; never before a mark that belongs
// to the character before it. Trailing spaces are left off.
QStringList wrappedLines(const QString& text, const QFont& font, int width, bool atSeparators);
// The width of the widest part of `text` that wrappedLines(…, true) never breaks.
int widestSeparatedPart(const QString& text, const QFont& font);

// A box for a widget of any size (a page of values): it asks the layout for the whole
// widget, its width and its height at the width the box is given, and takes less with
// scroll bars, so that what does not fit is reached by scrolling rather than cut or
// squeezed. The widget is laid out at its full height, never below it.
class WholeScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit WholeScroll(QWidget* content, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // A few lines and the scroll bars: the box gives way before anything in it.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// A wrapping value (a note) of any length: the label in a box that scrolls when the
// window cannot give it the lines it needs. It asks the layout for the height of its
// lines at the width it is given, up to a few lines (a long note scrolls in its box,
// the values around it staying in view), and takes less with a scroll bar.
class ValueScroll : public WholeScroll {
    Q_OBJECT
public:
    static constexpr int kMostLines = 6;

    explicit ValueScroll(QWidget* parent = nullptr);
    ValueLabel* label() const { return label_; }

    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

private:
    ValueLabel* label_;
};

}  // namespace ui
