/*
 * Lays out the date, time and text fields of a 予定 entry and hands the base RecordEditor a protocol
 * of callbacks through which it checks, adds, changes, deletes and refreshes. The side's functions
 * are copied into that protocol at construction. addEntry() and updateEntry() both go through
 * writeFields(), so a new row and a changed row get the same entry columns.
 */
#include "common/scheduleeditor.h"

#include <QGridLayout>
#include <QLabel>

#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "platform/ui/keys.h"

namespace common {

// Only the first key part is used: {"12", "0", "7", stamp} gives "... Where 予定更新ID =12".
QString scheduleRowSql(const QStringList& keyParts) {
    return QStringLiteral("Select * From 予定 Where 予定更新ID =") + keyParts.value(0);
}

ScheduleEditor::ScheduleEditor(const ScheduleSide& side) : RecordEditor(QStringLiteral("予定編集"), true) {
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    DTPicker6 = new ui::DatePicker(body);
    DTPicker6->setObjectName(QStringLiteral("DTPicker6"));
    DTPicker7 = new ui::TimePicker(body);
    DTPicker7->setObjectName(QStringLiteral("DTPicker7"));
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

    RecordProtocol& p = protocol();
    p.file = side.file;
    p.table = QStringLiteral("予定");
    p.textColumns = {{yotei1, QStringLiteral("予定")}};
    p.requiredEmpty = [this] { return yotei1->text().isEmpty(); };
    p.requiredMessage = QStringLiteral("予定は空白禁止です。");
    // Captured by copy, because `side` is only a reference and the lambda outlives the constructor
    // call.
    p.add = [add = side.add](const QStringList&) { return add(); };
    p.numberingCode = side.numberingCode;
    // A row number of 0 counts as failure; any other value reports success.
    p.number = [numberRow = side.numberRow](int code) { return numberRow(code) != 0; };
    // Reads Tag at call time, so the key of whichever row is being changed is used.
    p.recordKey = [this] { return Tag; };
    // Counted from 0: the fourth key part, 更新日時.
    p.stampPart = 3;
    p.rowSql = side.rowSql;
    p.updateCheck = side.updateCheck;
    p.update = [update = side.update](const QStringList&, const QString& sql) { return update(sql); };
    p.deleteStatements = [](const QStringList& parts) {
        return QStringList{QStringLiteral("DELETE FROM 予定 Where 予定更新ID =") + parts.value(0)};
    };
    p.refresh = [refresh = side.refreshWeekPane](EditorAction) {
        // The week pane is optional; add, update and numberRow are called untested, so a side has
        // to supply them.
        if (refresh) refresh();
    };
    p.clear = side.clear;
    p.clearFocus = [this] { return static_cast<QWidget*>(DTPicker6); };
}

void ScheduleEditor::clearEntry() {
    DTPicker6->setValue(QDate::currentDate());
    DTPicker7->setTime(QTime(0, 0));
    yotei1->clear();
}

void ScheduleEditor::writeFields(db::Recordset& rs) const {
    rs.setField(QStringLiteral("日付"), db::Value(DTPicker6->storedText()));
    // Stored without seconds, zero-padded: five past nine becomes "09:05".
    rs.setField(QStringLiteral("時刻"), db::Value(DTPicker7->time().toString(QStringLiteral("HH:mm"))));
    rs.setField(QStringLiteral("予定"), db::Value(yotei1->text()));
    rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
}

bool ScheduleEditor::addEntry(db::Connection& cn) const {
    return writeNewRow(cn, QStringLiteral("予定"), false, [this](db::Recordset& rs) {
        // Set only for a new row; an update leaves the origin as it is.
        rs.setField(QStringLiteral("予定識別ID"), db::Value(0));
        writeFields(rs);
    });
}

bool ScheduleEditor::updateEntry(db::Connection& cn, const QString& rowSql) const {
    return writeRow(cn, rowSql, false, [this](db::Recordset& rs) { writeFields(rs); });
}

}  // namespace common
