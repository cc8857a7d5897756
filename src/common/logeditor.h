#pragma once
// The log entry dialog "ログ情報編集" of both sides: a date, who wrote the entry
// (any typed name, or one of the data names offered), and the note. A side
// brings its procedures through the record protocol, its table's column names
// where the fields are written, and the names its writer box offers.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QStringList>

#include "common/recordeditor.h"
#include "platform/ui/controls.h"

namespace common {

class LogEditor : public RecordEditor {
    Q_OBJECT
public:
    ui::DatePicker* DTPicker2;  // the entry's date
    QComboBox* Combo2;          // who wrote it
    QPlainTextEdit* rogu;       // the note

    // The fields for a new entry: today, `writer`, no note.
    void clearEntry(const QString& writer);
    // A stored entry into the fields: its date by the first 10 characters. A date
    // text that is no date is a type mismatch, thrown before any field changes.
    void loadEntry(const QString& date, const QString& writer, const QString& log);
    // The fields into the row being written: the date as "yyyy/mm/dd(aaa)", the
    // writer, the note, and 更新日時 := now.
    void writeEntry(db::Recordset& rs, const QString& dateColumn, const QString& logColumn) const;

protected:
    LogEditor();
    // The names the writer box offers, in order; read at every load.
    virtual QStringList writerNames() const = 0;
    void Form_Load() override;
};

}  // namespace common
