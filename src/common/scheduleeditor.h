#pragma once
// The schedule entry dialog "予定編集" of both sides: a date, a time and what is
// planned. It adds, changes and deletes one row of 予定; while changing, the row's
// key (予定更新ID-予定識別ID-予定ID-更新日時) is in Tag. A side brings its connection,
// its procedures and how its week pane is refreshed.
#include <QLineEdit>
#include <QTimeEdit>
#include <functional>

#include "common/recordeditor.h"
#include "platform/ui/controls.h"

namespace common {

// The row of 予定 a list key names.
QString scheduleRowSql(const QStringList& keyParts);

struct ScheduleSide {
    SideFile* file = nullptr;  // the side's open file
    std::function<bool()> add;     // the side's YoteiAdd
    // The side's YoteiUpdate on the row `sql` selects, and the row's SQL text for a key
    // (the side keeps both in its shared scratch state).
    std::function<bool(const QString& sql)> update;
    std::function<QString(const QStringList& keyParts)> rowSql;
    std::function<void()> clear;   // the side's YoteiEditClear
    std::function<int(const QString& sql, const QString& stamp)> updateCheck;
    std::function<qint64(int code)> numberRow;  // the side's HatsubanSet
    int numberingCode = 0;
    std::function<void()> refreshWeekPane;
};

class ScheduleEditor : public RecordEditor {
    Q_OBJECT
public:
    ui::DatePicker* DTPicker6;  // 予定日
    QTimeEdit* DTPicker7;       // 時間, "HH:mm"
    QLineEdit* yotei1;          // 予定内容
    QString Tag;

    // The fields for a new entry: today, 00:00, nothing planned.
    void clearEntry();
    // The fields as a new row of 予定 (its own origin 0), or into the row `rowSql`
    // selects; false after a failure that was reported.
    bool addEntry(db::Connection& cn) const;
    bool updateEntry(db::Connection& cn, const QString& rowSql) const;

protected:
    explicit ScheduleEditor(const ScheduleSide& side);

private:
    void writeFields(db::Recordset& rs) const;
};

}  // namespace common
