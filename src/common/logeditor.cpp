/*
 * Builds the log entry form and carries its three values between the widgets and a table row.
 * Form_Load has to run before clearEntry or loadEntry, since it refills the writer box and blanks
 * its text. writeEntry reads the widgets directly, so the class keeps no second copy of the entry.
 */
#include "common/logeditor.h"

#include <QGridLayout>
#include <QLabel>

#include "platform/db/error.h"
#include "platform/db/value.h"
#include "platform/ui/keys.h"

namespace common {

LogEditor::LogEditor() : RecordEditor(QStringLiteral("ログ情報編集"), true) {
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    DTPicker2 = new ui::DatePicker(body);
    DTPicker2->setObjectName(QStringLiteral("DTPicker2"));
    Combo2 = new QComboBox(body);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setEditable(true);
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    ui::setImeMode(Combo2, ui::ImeMode::Hiragana);
    dropDownOnFocus(Combo2);
    rogu = new QPlainTextEdit(body);
    rogu->setObjectName(QStringLiteral("rogu"));
    rogu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes on to the next control and puts no tab character in the note.
    rogu->setTabChangesFocus(true);
    ui::setImeMode(rogu, ui::ImeMode::Hiragana);
    grid->addWidget(new QLabel(QStringLiteral("記録日"), body), 0, 0);
    grid->addWidget(DTPicker2, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("記録者"), body), 1, 0);
    grid->addWidget(Combo2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("ログ"), body), 2, 0);
    grid->addWidget(rogu, 2, 1);
    finishFields(body, {DTPicker2, Combo2, rogu});
}

void LogEditor::Form_Load() {
    Combo2->clear();
    Combo2->addItems(writerNames());
    // Adding items to an empty combo box selects the first one, so its name is taken out of the
    // edit field again.
    Combo2->setEditText(QString());
}

void LogEditor::clearEntry(const QString& writer) {
    DTPicker2->setValue(QDate::currentDate());
    Combo2->setEditText(writer);
    rogu->clear();
}

void LogEditor::loadEntry(const QString& date, const QString& writer, const QString& log) {
    if (!DTPicker2->setStoredText(date))
        throw db::Error(db::ErrorKind::TypeMismatch, QStringLiteral("型が一致しません。"));
    Combo2->setEditText(writer);
    rogu->setPlainText(log);
}

// Sets four fields and makes no call to add or save the row; that stays with the caller.
void LogEditor::writeEntry(db::Recordset& rs, const QString& dateColumn, const QString& logColumn) const {
    rs.setField(dateColumn, db::Value(DTPicker2->storedText()));
    rs.setField(QStringLiteral("記録者"), db::Value(Combo2->currentText()));
    rs.setField(logColumn, db::Value(rogu->toPlainText()));
    rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
}

}  // namespace common
