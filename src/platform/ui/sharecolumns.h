#pragma once
// Columns side by side (of a page of values) that share the width they are given.
// Short of the width they ask for, each gives way in proportion to what it can give
// (its preferred width less its least), so that a column of long names and a column of
// long addresses both take a further line or two, rather than one of them going down
// to its least while the other keeps its own; given more, the columns that grow share
// it alike. Each column keeps its own rows: it is laid out at the height of the page.
// Codes and addresses that go on after a separator (ValueLabel's Separators fit: e-mail
// and web addresses, model numbers) are read best on one line: while the width holds
// every column with those on one line, the columns give way only down to that; short
// of it, all give way in proportion, those too.
//
//   auto* columns = new ui::ShareColumns(16);  // 16 px between the columns
//   columns->addLayout(names);
//   columns->addLayout(contacts);
//   page->addLayout(columns, 1);
#include <QLayout>
#include <QList>

namespace ui {

class ShareColumns : public QLayout {
public:
    explicit ShareColumns(int gap, QWidget* parent = nullptr);
    ~ShareColumns() override;

    void addLayout(QLayout* layout);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& r) override;

private:
    // The width of each column within `width` (the room inside the margins).
    QList<int> widths(int width) const;
    // The least width of column `item` that keeps its codes and addresses on one line.
    int wholeLeast(QLayoutItem* item) const;

    QList<QLayoutItem*> items_;
    // Not the layout's spacing, which the columns' own layouts would take for the
    // spacing of their rows.
    int gap_;
};

}  // namespace ui
