#include "customer/records/upkrog.h"

#include <QGridLayout>
#include <QLabel>

#include "customer/records/editorparts.h"
#include "customer/records/kokyakulink.h"
#include "customer/records/module2_edit.h"
#include "customer/window/module2_core.h"
#include "platform/ui/keys.h"
#include "shell/module1.h"

namespace {
// The SELECT of the subject a log entry belongs to, from the entry's key.
void selectSubjectOfLog(const QStringList& logParts) {
    Module1::SqlText = QStringLiteral("Select * From 件名 Where 件名識別ID =") + logParts.value(1) +
                       QStringLiteral(" AND 件名ID = ") + logParts.value(3);
}
}  // namespace

upkrog::upkrog() : RecordEditorOf(QStringLiteral("ログ情報編集"), true) {
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    DTPicker2 = new ui::DatePicker(body);
    DTPicker2->setObjectName(QStringLiteral("DTPicker2"));
    Combo2 = new QComboBox(body);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setEditable(true);
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    ui::setImeMode(Combo2, ui::ImeMode::Hiragana);
    common::dropDownOnFocus(Combo2);
    rogu = new QPlainTextEdit(body);
    rogu->setObjectName(QStringLiteral("rogu"));
    rogu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rogu->setTabChangesFocus(true);
    ui::setImeMode(rogu, ui::ImeMode::Hiragana);
    grid->addWidget(new QLabel(QStringLiteral("記録日"), body), 0, 0);
    grid->addWidget(DTPicker2, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("記録者"), body), 1, 0);
    grid->addWidget(Combo2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("ログ"), body), 2, 0);
    grid->addWidget(rogu, 2, 1);
    finishFields(body, {DTPicker2, Combo2, rogu});

    common::RecordProtocol& p = protocol();
    p.connection = []() -> db::Connection& { return Module2::editorConnection(); };
    p.parentKey = [] { return Module2::selectedListKey(Module2::kokyakuLink().subjectList); };
    p.parentSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("SELECT * From 件名 WHERE 件名ID = ") + parts.value(3) +
                           QStringLiteral(" AND 件名識別ID = ") + parts.value(1);
        return Module1::SqlText;
    };
    p.parentCheck = [](const QString& sql) { return Module2::ParentCheck(sql); };
    p.add = [](const QStringList&) { return Module2::RogAdd(); };
    p.numberingCode = 3;
    p.number = [](int code) { return Module2::HatsubanSet(code) != 0; };
    p.recordKey = [] { return Module2::selectedListKey(Module2::kokyakuLink().logList); };
    p.stampPart = 5;
    p.rowSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("Select * From ログ Where ログ更新ID =") + parts.value(0);
        return Module1::SqlText;
    };
    p.updateCheck = [](const QString& sql, const QString& stamp) { return Module2::UpdateCheck(sql, stamp); };
    p.update = [](const QStringList&, const QString& sql) {
        Module1::SqlText = sql;
        return Module2::RogUpdate();
    };
    p.deleteStatements = [](const QStringList& parts) {
        return QStringList{QStringLiteral("DELETE FROM ログ Where ログ更新ID =") + parts.value(0)};
    };
    // Every write marks the subject as changed; its 更新日時 (its list key) stays.
    p.touch = [](common::EditorAction action, const QStringList& parts) {
        if (action == common::EditorAction::Add)
            Module1::SqlText = QStringLiteral("Select * From 件名 Where 件名更新ID =") + parts.value(0);
        else
            selectSubjectOfLog(parts);
        Module2::KenTouch();
    };
    p.refresh = [](common::EditorAction) {
        if (Module2::kokyakuLink().logListRequery) Module2::kokyakuLink().logListRequery();
    };
    p.deleteRefreshesBeforeTouch = true;
    p.clear = [] { Module2::RogEditClear(); };
    p.clearFocus = [this] { return static_cast<QWidget*>(DTPicker2); };
}

void upkrog::Form_Load() {
    Combo2->clear();
    if (Module2::kokyakuLink().userNames) Combo2->addItems(Module2::kokyakuLink().userNames());
    Combo2->setEditText(QString());
}
