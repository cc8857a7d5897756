#include "repair/records/upcyotei.h"

#include <QGridLayout>
#include <QLabel>

#include "common/datacore.h"
#include "common/weekpane.h"
#include "platform/ui/keys.h"
#include "platform/db/error.h"
#include "repair/records/module3_masters.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "shell/module1.h"

upcyotei::upcyotei() : RecordEditorOf(QStringLiteral("予定編集"), true) {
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
    chkrenzo->setStyleSheet(QStringLiteral("color: red;"));

    common::RecordProtocol& p = protocol();
    p.connection = []() -> db::Connection& {
        if (!Module3::CareCn) throw db::Error(db::ErrorKind::Closed, QStringLiteral("修理データが開かれていません。"));
        return *Module3::CareCn;
    };
    p.requiredEmpty = [this] { return yotei1->text().isEmpty(); };
    p.requiredMessage = QStringLiteral("予定は空白禁止です。");
    p.add = [](const QStringList&) { return Module3::YoteiAdd(); };
    p.numberingCode = 6;
    p.number = [](int code) { return Module3::HatsubanSet(code) != 0; };
    p.recordKey = [this] { return Tag; };
    p.stampPart = 3;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("Select * From 予定 Where 予定更新ID =") + parts.value(0);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module3::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module3::YoteiUpdate();
    };
    p.deleteStatements = [](const QStringList& parts) {
        return QStringList{QStringLiteral("DELETE FROM 予定 Where 予定更新ID =") + parts.value(0)};
    };
    p.refresh = [](common::EditorAction) {
        if (care::loaded() && care::instance().weekPane()) care::instance().weekPane()->YoteiListHyouzi();
    };
    p.clear = [] { Module3::YoteiEditClear(); };
    p.clearFocus = [this] { return static_cast<QWidget*>(DTPicker6); };
}
