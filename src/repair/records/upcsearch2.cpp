#include "repair/records/upcsearch2.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/datacore.h"
#include "platform/db/error.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "repair/records/module3_care.h"
#include "repair/records/upcare.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "repair/window/module3_lists.h"
#include "shell/masters.h"
#include "shell/module1.h"

namespace {

QLabel* bar(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("background: #000080; color: white; font-weight: bold; padding: 2px;"));
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return l;
}

// The repair the repair editor works on.
QStringList repairParts() {
    Module1::KeyParts = Module3::EditorRepairParts();
    return Module1::KeyParts;
}

// The repair marked as recently changed (its 更新日時, its list key, stays).
void touchRepair() {
    Module1::SqlText = Module3::CareOfKeySql(repairParts());
    Module3::CareTouch();
}

}  // namespace

upcsearch2::upcsearch2() : RecordEditorOf(QStringLiteral("修理部品編集"), true) {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar(QStringLiteral("修理明細 編集欄"), body));
    auto* grid = new QGridLayout;
    column->addLayout(grid);
    const QStringList labels = {QStringLiteral("名称"), QStringLiteral("部番"), QStringLiteral("定価"),
                                QStringLiteral("売値"), QStringLiteral("仕切")};
    for (int i = 0; i < 5; ++i) {
        auto* e = new QLineEdit(body);
        e->setObjectName(QStringLiteral("Meisai%1").arg(i));
        Meisai[static_cast<size_t>(i)] = e;
        grid->addWidget(new QLabel(labels[i], body), i, 0);
        grid->addWidget(e, i, 1);
    }
    ui::setImeMode(Meisai[0], ui::ImeMode::Hiragana);
    ui::setImeMode(Meisai[1], ui::ImeMode::Off);
    for (int i = 2; i < 5; ++i) {
        // Prices may be negative (a discount line).
        common::makePriceBox(Meisai[static_cast<size_t>(i)], true);
        common::checkNumberOnLeave(Meisai[static_cast<size_t>(i)], true);
    }
    chkrenzo->setStyleSheet(QStringLiteral("color: red;"));
    clearFields();

    finishFields(body, {Meisai[0], Meisai[1], Meisai[2], Meisai[3], Meisai[4]});

    // The parts master search, below the buttons.
    auto* look = new QWidget(this);
    auto* lookColumn = new QVBoxLayout(look);
    lookColumn->setContentsMargins(0, 0, 0, 0);
    lookColumn->addWidget(bar(QStringLiteral("部品検索"), look));
    common::MasterSearchConfig config;
    config.searchLabel = QStringLiteral("名称・部番検索");
    config.columns = {QStringLiteral("名称"), QStringLiteral("部番"), QStringLiteral("定価"), QStringLiteral("売値"),
                      QStringLiteral("仕切")};
    config.widths = {2050, 2050, 1200, 1200, 1200};
    config.firstPrice = 2;
    config.searchWhenEmpty = false;
    config.focusListAfterSearch = false;
    config.search = [](const QString& t, ui::ListView& list) { Module1::BuhinSearchLoad(t, list); };
    search = new common::MasterSearchPane(std::move(config), look);
    lookColumn->addWidget(new QLabel(QStringLiteral("1：部品表示"), look));
    lookColumn->addWidget(search, 1);
    Text19 = search->searchText;
    Text19->setObjectName(QStringLiteral("Text19"));
    Command10 = search->searchButton;
    Command10->setObjectName(QStringLiteral("Command10"));
    ListView5 = search->list;
    ListView5->setObjectName(QStringLiteral("ListView5"));
    // The found parts take the height the dialog has beyond what the fields need.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(body, 0);
    static_cast<QVBoxLayout*>(layout())->addWidget(look, 1);
    QWidget::setTabOrder(Command3, Text19);
    QWidget::setTabOrder(Text19, Command10);
    QWidget::setTabOrder(Command10, ListView5);
    // The search box is made after the editor's fields: Enter there moves on to 検索 too.
    ui::enterMovesFocus(look);
    connect(search, &common::MasterSearchPane::picked, this, &upcsearch2::takePart);
    resize(560, 560);

    common::RecordProtocol& p = protocol();
    p.file = &Module3::CareFile();
    p.requiredEmpty = [this] { return Meisai[0]->text().isEmpty(); };
    p.requiredMessage = QStringLiteral("名称を入力して下さい。");
    p.table = QStringLiteral("修理詳細");
    p.textColumns = {{Meisai[0], QStringLiteral("名称")}, {Meisai[1], QStringLiteral("部番")}};
    p.requiredStyle = ui::Exclamation;
    // A new line belongs to the repair the repair editor shows.
    p.parentKey = [] { return repairParts().join(QLatin1Char('-')); };
    p.parentSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = Module3::CareOfKeySql(parts);
        return Module1::SqlText;
    };
    p.parentCheck = [](const QString& sql) { return Module3::ParentCheck(sql); };
    // The line and the repair's totals are written together: a line whose sums
    // overflow is not kept, and the dialog stays open with what was typed.
    p.add = [](const QStringList& parts) { return Module3::MeisaiAdd(parts) && Module3::CareTotalStore(parts); };
    p.numberingCode = 3;
    p.number = [](int code) { return Module3::HatsubanSet(code) != 0; };

    // A changed or deleted line is the row selected in the repair editor's parts list:
    // 詳細更新ID - 詳細識別ID - 詳細ID - 更新日時.
    p.recordKey = [] { return upcare::loaded() ? upcare::instance().ListView1->selectedItem().key() : QString(); };
    p.stampPart = 3;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("Select * From 修理詳細 Where 詳細更新ID = ") + parts.value(0);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module3::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module3::MeisaiUpdate() && Module3::CareTotalStore(repairParts());
    };
    // The line, and every later line of the list one position up: one transaction.
    p.deleteStatements = [](const QStringList& parts) {
        QStringList statements{QStringLiteral("DELETE FROM 修理詳細 Where 詳細更新ID = ") + parts.value(0)};
        const ui::ListView* lines = upcare::instance().ListView1;
        const ui::ListItem deleted = lines->findItem(parts.join(QLatin1Char('-')));
        for (int i = deleted ? deleted.index() + 1 : lines->count() + 1; i <= lines->count(); ++i) {
            const QString key = lines->item(i).key();
            if (key.isEmpty()) continue;  // the totals row
            statements << QStringLiteral("UPDATE 修理詳細 SET 順位 = 順位 - 1 WHERE 詳細更新ID = ") +
                              key.section(QLatin1Char('-'), 0, 0);
        }
        // The repair's totals without the line, in the same transaction; sums that
        // overflow (a discount line taken away) keep the line.
        const QStringList repair = repairParts();
        const auto [trade, selling] = Module3::CareLineTotals(repair, parts.value(0));
        statements << QStringLiteral("UPDATE 修理 SET 仕切 = %1, 売値 = %2 WHERE 修理更新ID = %3")
                          .arg(trade)
                          .arg(selling)
                          .arg(repair.value(0));
        return statements;
    };
    p.deleteRefreshesBeforeTouch = true;
    // The repair is stamped; a new line offers its part to the master.
    p.touch = [this](common::EditorAction action, const QStringList&) {
        touchRepair();
        if (action == common::EditorAction::Add)
            Module1::BuhinCheckAdd({Meisai[0]->text(), Meisai[1]->text(), Meisai[2]->text(), Meisai[3]->text(),
                                    Meisai[4]->text()});
    };
    p.refresh = [this](common::EditorAction) { refilled_ = Module3::MeisaiListHyouzi(); };
    // After the refill: the totals into the repair, then continuous entry or close.
    // A failed refill keeps the dialog as it is.
    p.stayOpen = [this](common::EditorAction action) {
        if (!refilled_ || !Module3::CareTotalUpdate()) return;
        if (action == common::EditorAction::Add && chkrenzo->isChecked()) {
            clearFields();
            Meisai[0]->setFocus();
            return;
        }
        unload();
    };
    p.clear = [this] { clearFields(); };
}

void upcsearch2::clearFields() {
    Meisai[0]->clear();
    Meisai[1]->clear();
    for (int i = 2; i < 5; ++i) Meisai[static_cast<size_t>(i)]->setText(QStringLiteral("0"));
}

void upcsearch2::takePart(const QStringList& values) {
    for (int i = 0; i < 5; ++i) {
        QString v = values.value(i);
        if (i >= 2 && v.isEmpty()) v = QStringLiteral("0");  // a price the master lacks
        Meisai[static_cast<size_t>(i)]->setText(v);
    }
}
