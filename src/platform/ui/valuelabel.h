#pragma once
// A label that shows a value of a record (a name, a telephone number, an address).
// A value too long for the label is never cut without a sign: on one line it ends in
// "…", wrapped it stops at the last whole line, and either way the label's tool tip
// then holds the whole text. text() is always the whole value.
//
// How a label gives way when its window is short of width is its fit:
//   Cut    one line, cut first (the default);
//   Whole  one line that the layout never makes narrower than its value (telephone
//          numbers, postal codes, e-mail and web addresses, dates, amounts);
//   Lines  one line while there is room, further lines when there is not (names,
//          addresses);
//   Wrap   as many lines as the width asks (addresses beside wider values, notes), in
//          the width of the widest value expected.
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
    enum Fit { Cut, Whole, Lines, Wrap };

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QString widest_;
    Fit fit_ = Cut;
};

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
