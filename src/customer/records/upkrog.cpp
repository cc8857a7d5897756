/*
 * Connects the shared log editor to the customer file's log table. A new entry takes its parent
 * from the subject list, while changes and deletes take their key from the log list. Each write
 * then touches the subject, using SQL left in Module1's globals, and the log list is requeried
 * through a hook.
 */
#include "customer/records/upkrog.h"

#include "customer/records/editorparts.h"
#include "customer/window/kokyakulink.h"
#include "customer/records/module2_edit.h"
#include "customer/window/module2_core.h"
#include "shell/module1.h"

namespace {
// The SELECT of the subject a log entry belongs to, from the entry's key.
void selectSubjectOfLog(const QStringList& logParts) {
    // Log key parts 70, 1, 9, 31 give 件名識別ID = 1 AND 件名ID = 31.
    Module1::SqlText = QStringLiteral("Select * From 件名 Where 件名識別ID =") + logParts.value(1) +
                       QStringLiteral(" AND 件名ID = ") + logParts.value(3);
}
}  // namespace

// Combo2, rogu and DTPicker2 come from LogEditor, whose constructor has already run when their
// pointers are used here.
upkrog::upkrog() {
    common::RecordProtocol& p = protocol();
    p.file = &Module2::KyakuFile();
    p.table = QStringLiteral("ログ");
    p.textColumns = {{Combo2, QStringLiteral("記録者")}, {rogu, QStringLiteral("Rログ")}};
    p.parentKey = [] { return Module2::selectedListKey(Module2::kokyakuLink().subjectList); };
    p.parentSql = [](const QStringList& parts) {
        Module1::KeyParts = parts;
        Module1::SqlText = QStringLiteral("SELECT * From 件名 WHERE 件名ID = ") + parts.value(3) +
                           QStringLiteral(" AND 件名識別ID = ") + parts.value(1);
        return Module1::SqlText;
    };
    p.parentCheck = [](const QString& sql) { return Module2::ParentCheck(sql); };
    p.add = [](const QStringList& subject) { return Module2::RogAdd(subject); };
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
        return Module2::RogUpdate(sql);
    };
    p.deleteStatements = [](const QStringList& parts) {
        return QStringList{QStringLiteral("DELETE FROM ログ Where ログ更新ID =") + parts.value(0)};
    };
    // Every write marks the subject as changed; its 更新日時 (its list key) stays.
    p.touch = [](common::EditorAction action, const QStringList& parts) {
        // On an add the parts are the subject's own key, so part 0 finds its row directly.
        // Otherwise they are the log entry's key, where part 0 is the entry's ログ更新ID, and the
        // subject must be found by parts 1 and 3.
        if (action == common::EditorAction::Add)
            Module1::SqlText = QStringLiteral("Select * From 件名 Where 件名更新ID =") + parts.value(0);
        else
            selectSubjectOfLog(parts);
        Module2::KenTouch();
    };
    p.refresh = [](common::EditorAction) {
        if (Module2::kokyakuLink().logListRequery) Module2::kokyakuLink().logListRequery();
    };
    // The touch works from the key parts it is given, not from the list's selection, so the list
    // can be refilled first.
    p.deleteRefreshesBeforeTouch = true;
    p.clear = [] { Module2::RogEditClear(); };
    p.clearFocus = [this] { return static_cast<QWidget*>(DTPicker2); };
}

// Without a hook the list of writers is empty.
QStringList upkrog::writerNames() const {
    return Module2::kokyakuLink().userNames ? Module2::kokyakuLink().userNames() : QStringList();
}
