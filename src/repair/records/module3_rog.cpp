/*
 * Moves log entries between the table 修理ログ and the fields of the single upcrog dialog. The openers
 * set heading and captions, then clear or load the fields, and show the dialog modally; the
 * writers later take the same fields back into a row. Adding and changing share one field writer,
 * so both store the same columns from the dialog. The repair a new log belongs to arrives as key
 * parts, while a change arrives as ready SQL.
 */
#include "repair/records/module3_rog.h"

#include "common/datacore.h"
#include "common/listengine.h"
#include "common/listrows.h"
#include "common/recordeditor.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "repair/records/upcrog.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "shell/dopen.h"
#include "shell/module1.h"

namespace Module3 {

namespace {
db::Connection* connectionReported() { return CareFile().connectionReported(); }

// A NULL column becomes an empty string, so an entry without a writer or note loads as a blank
// field.
QString text(const db::Recordset& rs, const QString& column) {
    const db::Value v = rs.field(column);
    return v.isNull() ? QString() : v.toString();
}

void writeLogFields(db::Recordset& rs) {
    upcrog::instance().writeEntry(rs, QStringLiteral("記録日"), QStringLiteral("ログ"));
}
}  // namespace

void RogEditClear() {
    // The writer is the open customer file's data name, as the customer side's logs have it.
    const shell::SideWindow* customer = shell::sideWindow(common::Side::Customer);
    // The customer side may be unregistered or have no file; both are tested before the data name
    // is read.
    upcrog::instance().clearEntry(customer && customer->file ? customer->file->dataName : QString());
}

bool RogEditLoad() {
    try {
        // Thrown here so that a closed file is reported through the same catch as a failed read,
        // before the window's instance is used.
        if (!care::loaded()) throw db::Error(db::ErrorKind::Closed, QStringLiteral("修理データが開かれていません。"));
        const db::Recordset& rs = common::selectedListRow(&care::instance().list(2));
        upcrog::instance().loadEntry(text(rs, QStringLiteral("記録日")), text(rs, QStringLiteral("記録者")),
                                     text(rs, QStringLiteral("ログ")));
        return true;
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

bool RogAdd(const QStringList& repair) {
    db::Connection* cn = connectionReported();
    if (!cn) return false;
    // Set after the connection check, so a call that fails there leaves the shared key parts as
    // they were.
    Module1::KeyParts = repair;
    return common::writeNewRow(*cn, QStringLiteral("修理ログ"), false, [&](db::Recordset& rs) {
        // Parts 1 and 2 tie the log to its repair; part 0 is not stored in it. value() gives an
        // empty string for a missing part instead of reading past the list.
        rs.setField(QStringLiteral("修理ログ識別ID"), db::Value(repair.value(1)));
        rs.setField(QStringLiteral("修理ID"), db::Value(repair.value(2)));
        writeLogFields(rs);
    });
}

bool RogUpdate(const QString& sql) {
    db::Connection* cn = connectionReported();
    if (!cn) return false;
    return common::writeRow(*cn, sql, false, writeLogFields);
}

// Parts {"7", "1", "42"} give "修理ID = 42 AND 修理識別ID = 1". They are inserted without quotes, so
// both must be numbers.
QString RepairOfKeySql(const QStringList& keyParts) {
    return QStringLiteral("SELECT * From 修理 WHERE 修理ID = ") + keyParts.value(2) +
           QStringLiteral(" AND 修理識別ID = ") + keyParts.value(1);
}

void openLogAdd(const QString& title) {
    // A new log belongs to the repair selected in the visible list; without one
    // there is nothing to add to.
    if (!care::loaded() || !care::instance().visibleList()->selectedItem()) return;
    upcrog& f = upcrog::instance();
    f.Label->setText(title);
    f.setAddCaptions();
    RogEditClear();
    f.showAs(common::EditorShow::Modal);
}

bool openLogChange(const QString& title) {
    upcrog& f = upcrog::instance();
    f.Label->setText(title);
    f.setChangeCaptions();
    // Loading comes before showing. On failure the dialog, already given its heading and captions,
    // is unloaded so that the next opener starts afresh.
    if (!RogEditLoad()) {
        f.unload();
        return false;
    }
    f.showAs(common::EditorShow::Modal);
    return true;
}

}  // namespace Module3
