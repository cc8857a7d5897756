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
//   Lines  one line while there is room, further lines when there is not (names);
//   Wrap   as many lines as the width asks (addresses, notes), in the width of the
//          widest value expected.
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

// A wrapping value (a note) of any length: the label in a box that scrolls when the
// window cannot give it the lines it needs. It asks the layout for the height of all
// its lines at the width it is given, and takes less with a scroll bar.
class ValueScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit ValueScroll(QWidget* parent = nullptr);
    ValueLabel* label() const { return label_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    ValueLabel* label_;
};

}  // namespace ui
