/*
 * Carries schedule entries, destinations, staff and the shop's own row between the repair file and
 * their single-instance dialogs, and prepares and shows those dialogs. The load and save
 * procedures ask connectionReported() first and give up when it returns null; the pick-list filler
 * tests CareCn itself. The selected SQL passes through the shared Module1::SqlText.
 * registerCareRecordWindows ties the parts together: it sets the repair window's hooks and wraps
 * the repair side's openFile, so that cboMeka and cboTanto are refilled after a successful open.
 * It therefore needs the repair side registered beforehand.
 */
#include "repair/records/module3_masters.h"

#include <QTime>

#include "common/datacore.h"
#include "common/recordeditor.h"
#include "platform/db/recordset.h"
#include "platform/db/error.h"
#include "platform/db/value.h"
#include "repair/records/johocare.h"
#include "repair/records/module3_care.h"
#include "repair/records/module3_rog.h"
#include "repair/records/module3_settings.h"
#include "repair/records/upcmeka.h"
#include "repair/records/upctanto.h"
#include "repair/records/upcyotei.h"
#include "repair/records/upczisya.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "shell/dopen.h"
#include "shell/module1.h"

namespace Module3 {

// upcare::Form_Load copies both lists into its combos, so a refill reaches an editor that is
// already loaded only when it loads again.
QStringList cboMeka;
QStringList cboTanto;

namespace {
const QString kStamp = QStringLiteral("更新日時");
const QString kOwnRow = QStringLiteral("Select * From 自社 Where 自社ID =1");
// Paired by index with upczisya's zisya fields in both load and save: 自社TEL at index 2 belongs to
// zisya[2]. A change of order here must be made there too, or values land in the wrong column.
const QStringList kOwnColumns = {QStringLiteral("自社名"), QStringLiteral("自社住所"), QStringLiteral("自社TEL"),
                                 QStringLiteral("自社FAX"), QStringLiteral("自社MAIL"), QStringLiteral("自社URL")};

// Null comes back after the reason has been shown, so callers return false without a message of
// their own.
db::Connection* connectionReported() { return CareFile().connectionReported(); }

}  // namespace

// ---------------------------------------------------------------- schedule entries

void YoteiEditClear() { upcyotei::instance().clearEntry(); }

bool YoteiAdd() {
    db::Connection* cn = connectionReported();
    // The && keeps a null connection from being dereferenced; the dialog's own result is passed on
    // otherwise.
    return cn && upcyotei::instance().addEntry(*cn);
}

bool YoteiUpdate(const QString& sql) {
    db::Connection* cn = connectionReported();
    return cn && upcyotei::instance().updateEntry(*cn, sql);
}

// ---------------------------------------------------------------- masters

void MekaListHyouzi() { upcmeka::instance().listFill(); }
void TantoListHyouzi() { upctanto::instance().listFill(); }
bool MekaEditLoad() { return upcmeka::instance().editLoad(); }
bool TantoEditLoad() { return upctanto::instance().editLoad(); }

namespace {
// The names of a master, by name, into a pick list; the list changes only once
// the query has run.
void fillPickList(const QString& table, const QString& column, QStringList& pick) {
    // Without an open connection the old names stay and nothing is shown, unlike the procedures
    // that go through connectionReported.
    if (!CareCn || !CareCn->isOpen()) return;
    db::Recordset rs;
    try {
        // Both names go into the SQL as they stand; the two callers below pass literals.
        Module1::SqlText = QStringLiteral("Select * From ") + table + QStringLiteral(" ORDER BY ") + column;
        rs.open(Module1::SqlText, *CareCn);
        // Emptied after open has succeeded, so a query that fails to open leaves the previous
        // names in place.
        pick.clear();
        for (; !rs.eof(); rs.moveNext()) pick << rs.field(column).toString();
        rs.close();
    } catch (const std::exception& e) {
        // The failure may come from open itself, so the recordset is closed only when it did open.
        if (rs.isOpen()) rs.close();
        common::reportError(e);
    }
}
}  // namespace

void MekaComboHyouzi() { fillPickList(QStringLiteral("修理先"), QStringLiteral("メーカー名"), cboMeka); }
void TantoComboHyouzi() { fillPickList(QStringLiteral("担当者"), QStringLiteral("担当者"), cboTanto); }

// ---------------------------------------------------------------- own company

bool ZisyaEditLoad() {
    upczisya& f = upczisya::instance();
    // Emptied before the connection is asked for, so that a missing connection does not leave the
    // values of an earlier showing in the dialog.
    for (QWidget* w : f.zisya) common::setFieldText(w, QString());
    f.Tag.clear();
    db::Connection* cn = connectionReported();
    if (!cn) return false;
    db::Recordset rs;
    try {
        Module1::SqlText = kOwnRow;
        rs.open(Module1::SqlText, *cn);
        for (int i = 0; i < kOwnColumns.size(); ++i) common::setFieldText(f.zisya[i], rs.field(kOwnColumns[i]).toString());
        // Set after the fields, in the same text form ZisyaUpdate uses, so that the stamps compare
        // alike.
        f.Tag = common::stampText(rs.field(kStamp));
        rs.close();
        return true;
    } catch (const std::exception& e) {
        if (rs.isOpen()) rs.close();
        common::reportError(e);
        return false;
    }
}

bool ZisyaUpdate() {
    upczisya& f = upczisya::instance();
    db::Connection* cn = connectionReported();
    if (!cn) return false;
    Module1::SqlText = kOwnRow;
    // One reading of the clock serves both the row and Tag. Two readings could differ, and the
    // next save would then take this one for a change by someone else.
    const QDateTime now = db::nowStamp();
    const bool ok = common::writeRow(*cn, Module1::SqlText, true, [&](db::Recordset& rs) {
        for (int i = 0; i < kOwnColumns.size(); ++i)
            rs.setField(kOwnColumns[i], db::Value(common::fieldText(f.zisya[i])));
        rs.setField(kStamp, db::Value(now));
    });
    // The dialog's own save is no change by someone else: the next save checks
    // against the stamp just written.
    if (ok) f.Tag = common::stampText(db::Value(now));
    return ok;
}

// ---------------------------------------------------------------- openers

void openScheduleAdd(const QDate& day) {
    upcyotei& f = upcyotei::instance();
    f.Label->setText(QStringLiteral("新しい予定を追加する"));
    f.setAddCaptions();
    YoteiEditClear();
    // An invalid day, the default argument, keeps the date YoteiEditClear has just set. The
    // clearing has to come first, or it would overwrite the day passed in.
    if (day.isValid()) f.DTPicker6->setValue(day);
    f.showAs(common::EditorShow::Modal);
}

void openScheduleChange(const QString& key, const QString& dayLabel, const QString& time, const QString& text) {
    upcyotei& f = upcyotei::instance();
    f.Label->setText(QStringLiteral("予定情報を編集"));
    f.setChangeCaptions();
    f.Tag = key;
    // The date is the first ten characters of the label: "yyyy/mm/dd(aaa)" is cut to "yyyy/mm/dd",
    // dropping the weekday.
    f.DTPicker6->setStoredText(dayLabel.left(10));
    f.DTPicker7->setTime(QTime::fromString(time, QStringLiteral("HH:mm")));
    f.yotei1->setText(text);
    f.showAs(common::EditorShow::Modal);
}

void openDestinations() {
    upcmeka& f = upcmeka::instance();
    f.setAddCaptions();
    MekaListHyouzi();
    f.showAs(common::EditorShow::Modal);
}

void openStaff() {
    upctanto& f = upctanto::instance();
    f.setAddCaptions();
    TantoListHyouzi();
    f.showAs(common::EditorShow::Modal);
}

void openOwnCompany() {
    ZisyaEditLoad();
    upczisya::instance().showAs(common::EditorShow::Modal);
}

void registerCareRecordWindows() {
    // This wraps openFile as well. The wrapper made below goes around that one, so on opening a
    // file the free items are counted before the pick lists are read.
    registerCareSettings();
    registerCareEditor();
    registerJohoCare();
    care::Hooks& h = care::hooks();
    // This hook brings no day, so the default argument applies and the entry starts at today.
    h.newSchedule = [] { openScheduleAdd(); };
    h.scheduleAdd = [](const QDate& day) { openScheduleAdd(day); };
    h.scheduleChange = &openScheduleChange;
    h.ownCompany = &openOwnCompany;
    h.staff = &openStaff;
    h.destinations = &openDestinations;
    h.newLog = &openLogAdd;
    h.logChange = &openLogChange;

    // The pick lists belong to the file the window shows.
    const shell::SideWindow* registered = shell::sideWindow(common::Side::Repair);
    // With no openFile to wrap, the hooks stay set but opening a file does not fill the pick
    // lists.
    if (!registered || !registered->openFile) return;
    shell::SideWindow w = *registered;
    // The earlier openFile is captured by value, because the registration it comes from is
    // replaced below.
    w.openFile = [open = registered->openFile](const QString& dataName, const QString& path, bool exclusive,
                                                const QStringList& customerNames) {
        // A failed open returns before the lists are touched. A failure while filling them is
        // reported there but does not turn a successful open into a failed one.
        if (!open(dataName, path, exclusive, customerNames)) return false;
        MekaComboHyouzi();
        TantoComboHyouzi();
        return true;
    };
    shell::registerSideWindow(common::Side::Repair, std::move(w));
}

}  // namespace Module3
