#include "customer/records/upkyotei.h"

#include <QGridLayout>
#include <QLabel>

#include "customer/records/editorparts.h"
#include "customer/records/kokyakulink.h"
#include "customer/records/module2_edit.h"
#include "customer/window/module2_core.h"
#include "platform/ui/keys.h"
#include "shell/module1.h"

upkyotei::upkyotei() : RecordEditorOf(QStringLiteral("予定編集"), true) {
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    DTPicker6 = new ui::DatePicker(body);
    DTPicker6->setObjectName(QStringLiteral("DTPicker6"));
    DTPicker7 = new QTimeEdit(body);
    DTPicker7->setObjectName(QStringLiteral("DTPicker7"));
    DTPicker7->setDisplayFormat(QStringLiteral("HH:mm"));
    DTPicker7->setTime(QTime(0, 0));
    ui::setImeMode(DTPicker7, ui::ImeMode::Disabled);
    yotei1 = new QLineEdit(body);
    yotei1->setObjectName(QStringLiteral("yotei1"));
    ui::setImeMode(yotei1, ui::ImeMode::Hiragana);
    grid->addWidget(new QLabel(QStringLiteral("予定日"), body), 0, 0);
    grid->addWidget(DTPicker6, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("時間"), body), 1, 0);
    grid->addWidget(DTPicker7, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("予定内容"), body), 2, 0);
    grid->addWidget(yotei1, 2, 1);
    finishFields(body, {DTPicker6, DTPicker7, yotei1});

    common::RecordProtocol& p = protocol();
    p.connection = []() -> db::Connection& { return Module2::editorConnection(); };
    p.requiredEmpty = [this] { return yotei1->text().isEmpty(); };
    p.requiredMessage = QStringLiteral("予定は空白禁止です。");
    p.add = [](const QStringList&) { return Module2::YoteiAdd(); };
    p.numberingCode = 9;
    p.number = [](int code) { return Module2::HatsubanSet(code) != 0; };
    p.recordKey = [this] { return Tag; };
    p.stampPart = 3;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("Select * From 予定 Where 予定更新ID =") + parts.value(0);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module2::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module2::YoteiUpdate();
    };
    p.deleteStatements = [](const QStringList& parts) {
        return QStringList{QStringLiteral("DELETE FROM 予定 Where 予定更新ID =") + parts.value(0)};
    };
    p.refresh = [](common::EditorAction) {
        if (Module2::kokyakuLink().weekPaneRefresh) Module2::kokyakuLink().weekPaneRefresh();
    };
    p.clear = [] { Module2::YoteiEditClear(); };
    p.clearFocus = [this] { return static_cast<QWidget*>(DTPicker6); };
}
