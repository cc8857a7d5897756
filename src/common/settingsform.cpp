#include "common/settingsform.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "common/datacore.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/keys.h"

namespace common {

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

void marginBox(QLineEdit* box, ui::ScrollBar* spin) {
    spin->setMin(0);
    spin->setMax(2000);
    spin->setSmallChange(10);
    spin->setLargeChange(10);
    ui::setImeMode(box, ui::ImeMode::Off);
    // Pasted text obeys the same rule as typed text.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    ui::onKeyPress(box, [](ui::KeyArgs& k) {
        if (k.text.isEmpty()) return;
        const QChar c = k.text.at(0);
        if (k.text.size() == 1 && (c == QLatin1Char('\b') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return;
        k.key = 0;
        k.text.clear();
    });
    QObject::connect(spin, &ui::ScrollBar::change, box, [box, spin] { box->setText(QString::number(spin->value())); });
}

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
    toOrder_->setEnabled(false);
    back_->setEnabled(false);
    apply_->setEnabled(false);
}

void OrderTab::list(db::Connection& cn) {
    db::Recordset rs;
    try {
        rs.open(tabDef_.listSql, cn);
        editable_->clear();
        order_->clear();
        const int nKeys = static_cast<int>(tabDef_.keyFields.size());
        while (!rs.eof()) {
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

void OrderTab::moveToOrder() {
    const ui::ListItem from = editable_->selectedItem();
    if (!from) return;
    const QString key = from.key(), text = from.text();
    QStringList subs;
    for (int s = 1; s <= tabDef_.subFields.size(); ++s) subs << from.subItem(s);
    editable_->remove(from);
    subs.insert(tabDef_.positionSubItem - 1, QString::number(order_->count() + 1));
    ui::ListItem to = order_->add(key, text);
    for (int s = 0; s < subs.size(); ++s) to.setSubItem(s + 1, subs[s]);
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
    const int removed = from.subItem(p).toInt();
    const QString key = from.key(), text = from.text();
    QStringList subs;
    for (int s = 1; s <= tabDef_.subFields.size() + 1; ++s)
        if (s != p) subs << from.subItem(s);
    order_->remove(from);
    ui::ListItem to = editable_->add(key, text);
    for (int s = 0; s < subs.size(); ++s) to.setSubItem(s + 1, subs[s]);
    if (order_->count() == 0) back_->setEnabled(false);
    else order_->item(1).setSelected();
    apply_->setEnabled(false);
    toOrder_->setEnabled(true);
    for (int i = 1; i <= order_->count(); ++i) {
        ui::ListItem it = order_->item(i);
        const int n = it.subItem(p).toInt();
        if (n > removed) it.setSubItem(p, QString::number(n - 1));
    }
}

bool OrderTab::saveOrder(db::Connection& cn) {
    for (int i = 1; i <= order_->count(); ++i) {
        const ui::ListItem it = order_->item(i);
        const QStringList parts = it.key().split(QLatin1Char('-'));
        db::Recordset rs;
        try {
            rs.open(tabDef_.rowSql(parts), cn);
            if (rs.eof())
                throw db::Error(db::ErrorKind::NoCurrentRow,
                                QStringLiteral("データが削除されている為、更新できません。"));
            rs.setField(QStringLiteral("順位"), db::Value(it.subItem(tabDef_.positionSubItem).toLongLong()));
            rs.update();
            rs.close();
        } catch (const std::exception& e) {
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

int OrderTab::itemCount() const { return editable_->count() + order_->count(); }

}  // namespace common
