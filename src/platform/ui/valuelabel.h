#pragma once
// A label that shows a value of a record (a name, a telephone number, an address).
// A value too long for the label is never cut without a sign: on one line it ends in
// "…", wrapped it stops at the last whole line, and either way the label's tool tip
// then holds the whole text. text() is always the whole value.
//
//   auto* name = new ui::ValueLabel(page);
//   name->setWidest(QStringLiteral("山田商事株式会社"));  // the width it asks the layout for
//   name->setText(rs.field("会社名").toString());
#include <QLabel>

namespace ui {

class ValueLabel : public QLabel {
    Q_OBJECT
public:
    explicit ValueLabel(QWidget* parent = nullptr);

    // The widest value the label is expected to show: its preferred width, so a window
    // keeps its layout from record to record. A one-line text on show that is wider asks
    // for its own width instead: a window made wider gives that label its width first.
    void setWidest(const QString& widest) {
        widest_ = widest;
        updateGeometry();
    }
    // True when the text on show is cut (the tool tip then holds it whole).
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    QString widest_;
};

}  // namespace ui
