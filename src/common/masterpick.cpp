/*
 * Searches master rows by text and hands a chosen row over as strings, and guards the boxes where
 * numbers are typed. In the pane, search fills the list through the configured function, and a
 * double click or Enter ends in pickSelected, which emits picked. For number boxes, makePriceBox
 * filters single key presses, while checkNumberOnLeave judges the whole text with isNumberText
 * when the focus moves to another field. The two are installed separately, so a box that needs
 * both gets both calls.
 */
#include "common/masterpick.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "common/treeindex.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"

namespace common {

MasterSearchPane::MasterSearchPane(MasterSearchConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    if (!config_.searchLabel.isEmpty()) row->addWidget(new QLabel(config_.searchLabel, this));
    searchText = new QLineEdit(this);
    ui::setImeMode(searchText, ui::ImeMode::Hiragana);
    searchButton = new QPushButton(QStringLiteral("検索"), this);
    // Inside a dialog, Enter in another field could otherwise press this button.
    searchButton->setAutoDefault(false);
    row->addWidget(searchText, 1);
    row->addWidget(searchButton);
    outer->addLayout(row);
    outer->addWidget(new QLabel(QStringLiteral("ダブルクリックで編集欄に入力"), this));
    list = new ui::ListView(this);
    for (int i = 0; i < config_.columns.size(); ++i) {
        list->addColumn(config_.columns[i], config_.widths.value(i, 1200),
                        i >= config_.firstPrice ? Qt::AlignRight : Qt::AlignLeft);
        // Prices as wide as an eight-digit amount needs; names and numbers share the rest.
        if (i >= config_.firstPrice) list->fitColumn(i + 1, QStringLiteral("99999999"));
    }
    outer->addWidget(list, 1);

    connect(searchButton, &QPushButton::clicked, this, [this] { search(); });
    // The double click signal carries no point, so the last release is kept for pickAtLastPoint.
    connect(list, &ui::ListView::mouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { lastUp_ = QPoint(x, y); });
    connect(list, &ui::ListView::dblClick, this, [this] { pickAtLastPoint(); });
    // Enter on the list takes its selected row as a double click does.
    connect(list, &ui::ListView::keyDown, this, [this](ui::KeyArgs& k) {
        if (!k.isEnter() || k.anyModifier()) return;
        k.key = 0;
        k.text.clear();
        pickSelected();
    });
}

void MasterSearchPane::search() {
    const QString t = searchText->text();
    if (t.isEmpty() && !config_.searchWhenEmpty) return;
    if (!searchTextAccepted(searchText)) return;
    if (config_.search) config_.search(t, *list);
    if (config_.focusListAfterSearch) list->setFocus();
}

void MasterSearchPane::pickAtLastPoint() {
    // A double click on the empty space below the rows must pick nothing, though a row can still
    // be selected.
    if (!list->hitTest(lastUp_.x(), lastUp_.y())) return;
    pickSelected();
}

void MasterSearchPane::pickSelected() {
    const ui::ListItem row = list->selectedItem();
    if (!row) return;
    QStringList values{row.text()};
    // Five strings go out whatever the number of columns, so receivers can read them by fixed
    // place.
    for (int i = 1; i <= 4; ++i) values << row.subItem(i);
    Q_EMIT picked(values);
}

// ------------------------------------------------------------------ price boxes

namespace {
class SelectAllOnEntry : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        // Selects once control is back in the event loop: a mouse press that gave the focus sets
        // the cursor after this event and would undo an immediate selection.
        if (e->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(o)) QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        return false;
    }
};

class NumberOnLeave : public QObject {
public:
    NumberOnLeave(QLineEdit* box, bool minusAllowed) : QObject(box), box_(box), minusAllowed_(minusAllowed) {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        // The message box and setFocus below move the focus themselves; busy_ keeps those events
        // from asking again.
        if (e->type() != QEvent::FocusOut || busy_) return false;
        // Only a move to another field counts: not another window or a menu taking
        // the focus, and not the window going away.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason || r == Qt::MenuBarFocusReason) return false;
        if (!box_->isVisible() || !box_->window()->isVisible()) return false;
        if (isNumberText(box_->text(), minusAllowed_)) return false;
        busy_ = true;
        message(QStringLiteral("数字のみ入力して下さい。"), ui::Exclamation);
        box_->setText(QStringLiteral("0"));
        box_->setFocus();
        busy_ = false;
        return false;
    }

private:
    QLineEdit* box_;
    bool minusAllowed_;
    bool busy_ = false;
};
}  // namespace

void makePriceBox(QLineEdit* box, bool minusAllowed) {
    box->setAlignment(Qt::AlignRight);
    ui::setImeMode(box, ui::ImeMode::Off);
    box->installEventFilter(new SelectAllOnEntry(box));
    ui::onKeyPress(box, [minusAllowed](ui::KeyArgs& k) {
        const QString& c = k.text;
        // Digits, Enter and backspace pass. A minus passes at any place in the text, because only
        // isNumberText looks at where it stands.
        const bool keep = k.isEnter() || c == QLatin1String("\b") ||
                          (c.size() == 1 && c[0] >= QLatin1Char('0') && c[0] <= QLatin1Char('9')) ||
                          (minusAllowed && c == QLatin1String("-"));
        if (!keep) k.text.clear();
    });
}

void checkNumberOnLeave(QLineEdit* box, bool minusAllowed) { new NumberOnLeave(box, minusAllowed); }

bool isNumberText(const QString& text, bool minusAllowed) {
    // Not toDouble: "1.5" and "1e3" read as numbers there, but a number column keeps
    // whole numbers only.
    const QString t = text.trimmed();
    // Steps over one leading minus. What is left must not be empty, so "" and "-" fail, while "-5"
    // passes only when minusAllowed is set.
    qsizetype i = minusAllowed && t.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i == t.size()) return false;
    // Compares with 0 to 9 directly, so full-width digits such as １２ are refused; QChar::isDigit
    // would accept them.
    for (; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9')) return false;
    return true;
}

}  // namespace common
