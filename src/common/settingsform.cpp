/*
 * Builds the widgets shared by the settings pages and holds the ordering logic behind their
 * two-list tabs. buildOrderPage and buildMarginPage create the controls and return plain pointers
 * to them, while an OrderTab drives one pair of lists. An OrderTabSpec tells the tab what to read:
 * list() turns the rows into items whose key carries the IDs, moveToOrder() and moveBack()
 * renumber on screen only, and saveOrder() splits the keys again to find the rows to write. The
 * apply button is enabled when the editable list runs empty and disabled by any move back, so an
 * order is applied from a complete list.
 */
#include "common/settingsform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"

namespace common {

// The label has to fill its own background, since a QLabel otherwise lets the page show through
// and the blue Window colour would not be seen.
QLabel* settingsHeading(QWidget* page, const QString& caption) {
    auto* l = new QLabel(caption, page);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, ui::qbColor(9));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    l->setContentsMargins(6, 3, 6, 3);
    return l;
}

// Gives 32 entries, so an entry's list position equals the day count it shows: position 7 is "7".
QStringList dayCountItems() {
    QStringList out;
    for (int i = 0; i <= 31; ++i) out << QString::number(i);
    return out;
}

void settingsCombo(QComboBox* combo, const QStringList& items) {
    combo->setEditable(false);
    combo->addItems(items);
    ui::setImeMode(combo, ui::ImeMode::Off);
}

// Each handler holds its successor, so a list of one control, or an empty one, installs nothing.
// Key and text are both cleared before the focus moves, so that the Enter does not act on the old
// control as well. The second loop gives Tab the same path as Enter.
void enterChain(const QList<QWidget*>& chain) {
    for (int i = 0; i + 1 < chain.size(); ++i) {
        QWidget* next = chain[i + 1];
        ui::onKeyPress(chain[i], [next](ui::KeyArgs& k) {
            if (!k.isEnter()) return;
            k.key = 0;
            k.text.clear();
            next->setFocus();
        });
    }
    for (int i = 0; i + 1 < chain.size(); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
}

// Two filters guard the box: the validator covers text that arrives without a key press, and the
// key handler covers typing. The pattern also accepts an empty box, so code that reads it must
// expect empty text. The validator belongs to the box and goes with it.
void marginBox(QLineEdit* box, ui::ScrollBar* spin) {
    spin->setMin(0);
    spin->setMax(2000);
    spin->setSmallChange(10);
    spin->setLargeChange(10);
    ui::setImeMode(box, ui::ImeMode::Off);
    // Pasted text obeys the same rule as typed text.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    ui::onKeyPress(box, [](ui::KeyArgs& k) {
        // Escape closes 設定 from here as from any other control.
        if (k.text.isEmpty() || k.key == Qt::Key_Escape) return;
        // Keys without text, such as the arrows, have already left above. Text of more than one
        // character is swallowed here even when it is all digits.
        const QChar c = k.text.at(0);
        if (k.text.size() == 1 && (c == QLatin1Char('\b') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return;
        k.key = 0;
        k.text.clear();
    });
    // The link runs one way, from bar to box. The box is the context object, so the connection
    // ends with it.
    QObject::connect(spin, &ui::ScrollBar::change, box, [box, spin] { box->setText(QString::number(spin->value())); });
}

// The box is written twice because moving the bar fires the change handler of marginBox, which
// puts the bar's own value into the box. With a stored 2500 and a bar that ends at 2000, the last
// line makes sure the box shows 2500 again.
void showMargin(QLineEdit* box, ui::ScrollBar* spin, qint32 value) {
    box->setText(QString::number(value));
    const int n = box->text().toInt();
    spin->setValue(n);
    // A margin beyond the spin bar's reach stays as stored in its box.
    box->setText(QString::number(value));
}

// ---------------------------------------------------------------- order tabs

OrderTab::OrderTab(ui::ListView* editable, ui::ListView* order, QPushButton* toOrder, QPushButton* back,
                   QPushButton* apply, OrderTabSpec tabDef)
    : editable_(editable), order_(order), toOrder_(toOrder), back_(back), apply_(apply), tabDef_(std::move(tabDef)) {
    // Nothing is selected or placed yet, so all three buttons start disabled. list() does not
    // touch them; itemClick(), the two moves and the owning form change them later.
    toOrder_->setEnabled(false);
    back_->setEnabled(false);
    apply_->setEnabled(false);
}

// The recordset is declared outside the try so that the handler can still close it. Both lists are
// cleared only after the query has opened, so a query that fails to open leaves them as they were.
void OrderTab::list(db::Connection& cn) {
    db::Recordset rs;
    try {
        rs.open(tabDef_.listSql, cn);
        editable_->clear();
        order_->clear();
        const int nKeys = static_cast<int>(tabDef_.keyFields.size());
        while (!rs.eof()) {
            // The key is the key fields joined by "-", the last one formatted by stampText: IDs 5,
            // 0 and 12 give "5-0-12-" followed by the stamp. rowSql later receives these parts in
            // the same order, so reordering keyFields changes what each part means.
            QString key;
            for (int i = 0; i < nKeys; ++i) {
                if (i) key += QLatin1Char('-');
                const db::Value v = rs.field(tabDef_.keyFields[i]);
                key += i == nKeys - 1 ? stampText(v) : v.toString();
            }
            ui::ListItem item = editable_->add(key, rs.field(tabDef_.textField).toString());
            for (int s = 0; s < tabDef_.subFields.size(); ++s)
                item.setSubItem(s + 1, rs.field(tabDef_.subFields[s]).toString());
            rs.moveNext();
        }
        rs.close();
    } catch (const std::exception& e) {
        if (rs.isOpen()) rs.close();
        reportError(e);
    }
}

void OrderTab::itemClick() { toOrder_->setEnabled(true); }

// Moves the selected row to the end of the order list and gives it the next number. Nothing is
// written to the database until saveOrder().
void OrderTab::moveToOrder() {
    const ui::ListItem from = editable_->selectedItem();
    if (!from) return;
    // Key, text and sub-items are copied before the removal, because the item handle refers to the
    // row about to go.
    const QString key = from.key(), text = from.text();
    QStringList subs;
    for (int s = 1; s <= tabDef_.subFields.size(); ++s) subs << from.subItem(s);
    editable_->remove(from);
    // Sub-items count from 1 and the string list from 0, hence the minus 1. A free item with "する",
    // "しない" placed third becomes "3", "する", "しない" (position 1); a saved search placed third
    // becomes its 種別, then "3" (position 2).
    subs.insert(tabDef_.positionSubItem - 1, QString::number(order_->count() + 1));
    ui::ListItem to = order_->add(key, text);
    for (int s = 0; s < subs.size(); ++s) to.setSubItem(s + 1, subs[s]);
    // Only an emptied editable list enables the apply button, so that the numbers cover every
    // listed row. Otherwise the first remaining row is selected, and repeated clicks on "→" place
    // the rows one after another.
    if (editable_->count() == 0) {
        toOrder_->setEnabled(false);
        apply_->setEnabled(true);
    } else {
        editable_->item(1).setSelected();
    }
    back_->setEnabled(true);
}

void OrderTab::moveBack() {
    const ui::ListItem from = order_->selectedItem();
    if (!from) return;
    const int p = tabDef_.positionSubItem;
    // The number is read before the row is removed, as the renumbering at the end depends on it.
    const int removed = from.subItem(p).toInt();
    const QString key = from.key(), text = from.text();
    QStringList subs;
    // The order list has one sub-item more than the editable list, the position. It is left out
    // here so that the rest line up again with the editable columns.
    for (int s = 1; s <= tabDef_.subFields.size() + 1; ++s)
        if (s != p) subs << from.subItem(s);
    order_->remove(from);
    ui::ListItem to = editable_->add(key, text);
    for (int s = 0; s < subs.size(); ++s) to.setSubItem(s + 1, subs[s]);
    if (order_->count() == 0) back_->setEnabled(false);
    else order_->item(1).setSelected();
    // One row is now without a place, so the order is incomplete and cannot be applied, while "→"
    // has something to move again.
    apply_->setEnabled(false);
    toOrder_->setEnabled(true);
    // Closes the gap so the numbers stay 1 to n. Taking number 2 out of 1, 2, 3, 4 leaves 1, 3, 4,
    // which become 1, 2, 3.
    for (int i = 1; i <= order_->count(); ++i) {
        ui::ListItem it = order_->item(i);
        const int n = it.subItem(p).toInt();
        if (n > removed) it.setSubItem(p, QString::number(n - 1));
    }
}

// Each row gets its own recordset and is written on its own, with no transaction around the loop.
// An empty order list writes nothing and returns true.
bool OrderTab::saveOrder(db::Connection& cn) {
    for (int i = 1; i <= order_->count(); ++i) {
        const ui::ListItem it = order_->item(i);
        const QStringList parts = it.key().split(QLatin1Char('-'));
        db::Recordset rs;
        try {
            rs.open(tabDef_.rowSql(parts), cn);
            // A row deleted in the meantime is raised as an error, so it takes the same path as a
            // database failure: closed, reported and ending the loop.
            if (rs.eof())
                throw db::Error(db::ErrorKind::NoCurrentRow,
                                QStringLiteral("データが削除されている為、更新できません。"));
            rs.setField(QStringLiteral("順位"), db::Value(it.subItem(tabDef_.positionSubItem).toLongLong()));
            rs.update();
            rs.close();
        } catch (const std::exception& e) {
            // An edit that was begun but not written is cancelled before the recordset is closed.
            if (rs.isOpen()) {
                if (rs.editing()) rs.cancelUpdate();
                rs.close();
            }
            reportError(e);
            return false;
        }
    }
    return true;
}

void OrderTab::editorWrote() {
    toOrder_->setEnabled(false);
    back_->setEnabled(false);
}

// Both lists have to be counted because a row placed in the order list has left the editable one.
int OrderTab::itemCount() const { return editable_->count() + order_->count(); }


// ---- the pages both settings forms lay out alike

QPushButton* settingsButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

namespace {
// The first column starts at 2000 and the others at 1000; the first is then fitted to a sample
// name. The minimum width is taken last because it depends on the final column widths.
ui::ListView* settingsList(QWidget* parent, const QString& name, const QStringList& columns) {
    auto* l = new ui::ListView(parent);
    l->setObjectName(name);
    for (const QString& c : columns) l->addColumn(c, c == columns.first() ? 2000 : 1000);
    // Wide enough for every header and a name of ten characters, with no sideways scrolling.
    l->fitColumn(1, QStringLiteral("保守契約の更新予定日"), ui::ListView::ColumnKind::Text);
    l->setMinimumWidth(l->columnsWidthPx());
    return l;
}
}  // namespace

// All widgets are children of the page, which owns them; the returned struct only points to them.
// The grid holds the editable list in column 0, the arrows in column 1 and the order list in
// column 2. Qt's default Tab order follows creation, so moving the lines that create the controls
// also changes how Tab travels.
OrderPageWidgets buildOrderPage(QWidget* page, const OrderPageLayout& layout) {
    OrderPageWidgets w{};
    auto* v = new QVBoxLayout(page);
    v->addWidget(settingsHeading(page, layout.caption));
    v->addWidget(new QLabel(layout.intro, page));
    w.editable = settingsList(page, layout.editableName, layout.editableColumns);
    w.order = settingsList(page, layout.orderName, layout.orderColumns);
    w.add = settingsButton(page, layout.addName, layout.addCaption);
    w.toOrder = settingsButton(page, layout.toOrderName, QStringLiteral("→"));
    w.back = settingsButton(page, layout.backName, QStringLiteral("←"));
    w.apply = settingsButton(page, layout.applyName, QStringLiteral("この順位に適用する"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("編集可能リスト"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("←ダブルクリックで編集"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("順位決定リスト"), page), 0, 2);
    grid->addWidget(w.editable, 1, 0);
    auto* mid = new QVBoxLayout;
    // Equal stretches above and below keep the two arrows centred beside the lists.
    mid->addStretch(1);
    mid->addWidget(w.toOrder);
    mid->addWidget(w.back);
    mid->addStretch(1);
    grid->addLayout(mid, 1, 1);
    grid->addWidget(w.order, 1, 2);
    grid->addWidget(w.add, 2, 0);
    grid->addWidget(w.apply, 2, 2);
    v->addLayout(grid, 1);
    return w;
}

// The stamp has to stay last in keyFields, since list() formats the last field as one. Position 1
// puts the number ahead of the two switches, and the order list's column headers must follow that.
OrderTabSpec freeItemOrderSpec(std::function<QString(const QStringList& parts)> rowSql) {
    OrderTabSpec tabDef;
    tabDef.listSql = QStringLiteral("Select * From 自由項目名 ORDER BY 順位");
    tabDef.keyFields = {QStringLiteral("項目更新ID"), QStringLiteral("項目識別ID"), QStringLiteral("項目ID"),
                        QStringLiteral("更新日時")};
    tabDef.textField = QStringLiteral("項目名");
    tabDef.subFields = {QStringLiteral("通常表示"), QStringLiteral("印字表示")};
    tabDef.positionSubItem = 1;
    tabDef.rowSql = std::move(rowSql);
    return tabDef;
}

// Position 2 puts the number after 種別, the only other sub-item, so the order list's headers must
// run name, 種別, number.
OrderTabSpec savedSearchOrderSpec(std::function<QString(const QStringList& parts)> rowSql) {
    OrderTabSpec tabDef;
    tabDef.listSql = QStringLiteral("Select * From カスタム検索 ORDER BY カスタム検索識別ID,順位");
    tabDef.keyFields = {QStringLiteral("カスタム検索更新ID"), QStringLiteral("カスタム検索識別ID"),
                        QStringLiteral("カスタム検索ID"), QStringLiteral("更新日時")};
    tabDef.textField = QStringLiteral("文字列");
    tabDef.subFields = {QStringLiteral("種別")};
    tabDef.positionSubItem = 2;
    tabDef.rowSql = std::move(rowSql);
    return tabDef;
}

// Creates the boxes in the order top, left, right, bottom, which is also the default Tab order,
// then ties each to its bar through marginBox. The caller fills them with showMargin.
MarginPageWidgets buildMarginPage(QWidget* page) {
    MarginPageWidgets w{};
    auto* v = new QVBoxLayout(page);
    v->addWidget(common::settingsHeading(page, QStringLiteral("印字余白")));
    // The boxes take the margins as the reports read them: in twips.
    auto* unit = new QLabel(QStringLiteral("余白の単位は twip です（1440 twip = 1 インチ、567 twip ≒ 1 cm）。"), page);
    unit->setObjectName(QStringLiteral("marginUnit"));
    unit->setWordWrap(true);
    v->addWidget(unit);
    auto box = [page](const QString& name) {
        auto* b = new QLineEdit(page);
        b->setObjectName(name);
        b->setFixedWidth(ui::twipsToPx(800));
        return b;
    };
    w.Text2 = box(QStringLiteral("Text2"));
    w.Text3 = box(QStringLiteral("Text3"));
    w.Text5 = box(QStringLiteral("Text5"));
    w.Text4 = box(QStringLiteral("Text4"));
    auto spin = [page](Qt::Orientation o, const QString& name) {
        auto* s = new ui::ScrollBar(o, page);
        s->setObjectName(name);
        if (o == Qt::Vertical) s->setFixedSize(ui::twipsToPx(255), ui::twipsToPx(400));
        else s->setFixedSize(ui::twipsToPx(400), ui::twipsToPx(255));
        return s;
    };
    w.VScroll1 = spin(Qt::Vertical, QStringLiteral("VScroll1"));
    w.HScroll1 = spin(Qt::Horizontal, QStringLiteral("HScroll1"));
    w.HScroll2 = spin(Qt::Horizontal, QStringLiteral("HScroll2"));
    w.VScroll2 = spin(Qt::Vertical, QStringLiteral("VScroll2"));
    // The bar's limits and its link to the box are set here, before any stored margin is shown;
    // showMargin relies on both.
    common::marginBox(w.Text2, w.VScroll1);
    common::marginBox(w.Text3, w.HScroll1);
    common::marginBox(w.Text5, w.HScroll2);
    common::marginBox(w.Text4, w.VScroll2);

    auto* sheet = new QLabel(QStringLiteral("プリンターによって余白がずれる場合があります、ご了承下さい。"), page);
    sheet->setWordWrap(true);
    sheet->setAlignment(Qt::AlignCenter);
    sheet->setAutoFillBackground(true);
    sheet->setStyleSheet(QStringLiteral("background: white; border: 1px solid gray"));
    sheet->setMinimumSize(ui::twipsToPx(3000), ui::twipsToPx(3000));

    // Three by three around the sheet, with one caption row more at the bottom: top box in row 1,
    // left and right beside the sheet in row 2, bottom box in row 3. The helper centres two or
    // three widgets between stretches.
    auto* grid = new QGridLayout;
    auto pair = [](QWidget* a, QWidget* b, QWidget* c = nullptr) {
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        h->addWidget(a);
        h->addWidget(b);
        if (c) h->addWidget(c);
        h->addStretch(1);
        return h;
    };
    auto* topCaption = new QLabel(QStringLiteral("上"), page);
    auto* bottomCaption = new QLabel(QStringLiteral("下"), page);
    grid->addWidget(topCaption, 0, 1, Qt::AlignHCenter);
    grid->addLayout(pair(w.Text2, w.VScroll1), 1, 1);
    grid->addLayout(pair(new QLabel(QStringLiteral("左"), page), w.HScroll1, w.Text3), 2, 0);
    grid->addWidget(sheet, 2, 1);
    grid->addLayout(pair(w.Text5, w.HScroll2, new QLabel(QStringLiteral("右"), page)), 2, 2);
    grid->addLayout(pair(w.Text4, w.VScroll2), 3, 1);
    grid->addWidget(bottomCaption, 4, 1, Qt::AlignHCenter);
    v->addLayout(grid, 1);
    w.Command6 = settingsButton(page, QStringLiteral("Command6"), QStringLiteral("適用する"));
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(w.Command6);
    v->addLayout(h);
    return w;
}

}  // namespace common
