/*
 * Carries a repair between the tables and the editor window. CareEditLoad fills the editor from
 * the selected row of the repair window's list, CareAdd and CareUpdate write it back, and the
 * Meisai functions do the same for the parts lines, whose sums CareTotalUpdate or CareTotalStore
 * put into the repair row. Key parts are update ID (0), origin ID (1) and repair ID (2).
 * CareUpdate, CareTouch and MeisaiUpdate work on the row that Module1::SqlText selects, so it must
 * be set just before them. The openers at the end prepare and show the editor, and
 * registerCareEditor hands them to the repair window.
 */
#include "repair/records/module3_care.h"

#include <QDate>
#include <cstdint>
#include <tuple>

#include "common/datacore.h"
#include "common/listrows.h"
#include "common/recordeditor.h"
#include "common/treeindex.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/controls.h"
#include "repair/records/upcare.h"
#include "repair/records/upcsearch2.h"
#include "repair/window/care.h"
#include "repair/window/module3_core.h"
#include "repair/window/module3_lists.h"
#include "shell/module1.h"

namespace Module3 {

namespace {

// Turns a null or closed connection into an exception, so that callers can report it like any
// database error instead of dereferencing null.
db::Connection& cn() {
    if (!CareCn || !CareCn->isOpen())
        throw db::Error(db::ErrorKind::Closed, QStringLiteral("修理データが開かれていません。"));
    return *CareCn;
}

QString text(const QWidget* w) { return common::fieldText(w); }

QString dateOf(const ui::DatePicker* p) { return p->storedText(); }

// 完了日: the date shown only for a completed repair; "続行" clears it.
QString completionDate(const upcare& f) {
    return f.Combo11->currentText() == QStringLiteral("完了") ? dateOf(f.DTPicker1) : QString();
}

// The columns of page one, as both writers set them.
void writePageOne(db::Recordset& rs, const upcare& f) {
    rs.setField(QStringLiteral("状況"), f.Combo11->currentText());
    rs.setField(QStringLiteral("区分"), f.Combo5->currentText());
    rs.setField(QStringLiteral("受付日"), dateOf(f.DTPicker8));
    // These pair with CareText 0 to 5. Boxes 6 to 10 follow below; 11 to 13 belong to CareUpdate,
    // because a new repair stores their columns empty.
    static const char16_t* names[] = {u"お客様名", u"自宅TEL", u"自宅住所", u"会社名", u"会社TEL", u"会社住所"};
    for (int i = 0; i < 6; ++i) rs.setField(QString::fromUtf16(names[i]), text(f.CareText[static_cast<size_t>(i)]));
    rs.setField(QStringLiteral("メーカー名"), f.Combo7->currentText());
    rs.setField(QStringLiteral("品名"), text(f.CareText[6]));
    rs.setField(QStringLiteral("型番"), text(f.CareText[7]));
    // Files may name the column ｼﾘｱﾙ: names compare without regard to width.
    rs.setField(QStringLiteral("シリアル"), text(f.CareText[8]));
    rs.setField(QStringLiteral("付属品"), text(f.CareText[9]));
    // Two combo boxes share this one column; CareEditLoad takes the text apart again with
    // MitumoriNoukiParse.
    rs.setField(QStringLiteral("見積納期"), MitumoriNoukiText(f.Combo8->currentIndex(), f.Combo9->currentIndex()));
    rs.setField(QStringLiteral("故障内容"), text(f.CareText[10]));
    rs.setField(QStringLiteral("受付者"), f.Combo6->currentText());
}

// CareEditLoad ticks the box for exactly 1, so the two must agree on the value.
db::Value printMark(const upcare& f) { return db::Value(f.chkcare->isChecked() ? 1 : 0); }

// A stored value the editor cannot show: named, so the person knows which.
db::Error unreadable(const QString& field, const QString& value) {
    return db::Error(db::ErrorKind::TypeMismatch, QStringLiteral("保存されている") + field + QStringLiteral(" 『 ") +
                                                      value + QStringLiteral(" 』 は読み込めません。"));
}

// Gives the index of the stored text, or throws when the combo does not list it. An empty value is
// refused too unless the combo has an empty entry.
int choice(const QComboBox* combo, const QString& field, const QString& value) {
    const int i = combo->findText(value);
    if (i < 0) throw unreadable(field, value);
    return i;
}

// Uses the first ten characters, so a time behind the date is ignored: "2024/03/05 10:20:00" is
// read as "2024/03/05". An empty text is no valid date and throws, so a caller that allows one
// must test for it first.
QDate storedDate(const QString& field, const QString& value) {
    const QDate d = QDate::fromString(value.left(10), QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid()) throw unreadable(field, value);
    return d;
}

// A stored amount; a missing one counts as 0.
qint64 amount(const db::Value& v) { return v.isNull() ? 0 : static_cast<qint64>(v.toInt()); }

}  // namespace

// ------------------------------------------------------------------ the repair

QString MitumoriNoukiText(int estimate, int delivery) {
    // Each flag as a number text with the blank of its sign: " 0" or " 1".
    return QStringLiteral(" %1 %2").arg(estimate).arg(delivery);
}

// Reverses MitumoriNoukiText: " 1 0" splits into " 1" and " 0" and gives estimate 1, delivery 0.
// Any other length or digit is refused. The first output may already be set when the second half
// fails, so use the outputs only after true.
bool MitumoriNoukiParse(const QString& t, int& estimate, int& delivery) {
    auto flag = [](const QString& half, int& out) {
        if (half == QLatin1String(" 0")) out = 0;
        else if (half == QLatin1String(" 1")) out = 1;
        else return false;
        return true;
    };
    return t.size() == 4 && flag(t.left(2), estimate) && flag(t.mid(2), delivery);
}

// Resets the fields that writePageOne reads, and the completion date. CareText 11 to 13 and
// Combo12 to Combo14 keep their contents, which does no harm to an added row because CareAdd does
// not read them.
void CareEditClear() {
    upcare& f = upcare::instance();
    f.Combo11->setCurrentIndex(0);
    f.Combo5->setCurrentIndex(0);
    f.DTPicker8->setValue(QDate::currentDate());
    f.DTPicker1->setValue(QDate::currentDate());
    for (int i = 0; i <= 10; ++i) common::setFieldText(f.CareText[static_cast<size_t>(i)], QString());
    f.Combo7->setEditText(QString());
    f.Combo6->setEditText(QString());
    f.Combo8->setCurrentIndex(0);
    f.Combo9->setCurrentIndex(0);
}

bool CareAdd() {
    const upcare& f = upcare::instance();
    try {
        db::Connection& c = cn();
        // Taken once, so that both stamp columns of the new row hold the same moment.
        const QDateTime now = db::nowStamp();
        return common::writeNewRow(c, QStringLiteral("修理"), true, [&](db::Recordset& rs) {
            rs.setField(QStringLiteral("修理識別ID"), db::Value(0));
            writePageOne(rs, f);
            // Written empty whatever the editor holds: when an existing repair served as the
            // pattern, CareEditLoad has filled these fields too, and its receipt number, payment
            // or treatment must not pass to the new repair.
            for (const char16_t* empty : {u"受付番号", u"担当者", u"入金", u"有無償", u"処置内容", u"備考"})
                rs.setField(QString::fromUtf16(empty), QString());
            // A new repair has no parts lines yet, so both totals start at 0; CareTotalUpdate or
            // CareTotalStore set them later.
            rs.setField(QStringLiteral("仕切"), db::Value(0));
            rs.setField(QStringLiteral("売値"), db::Value(0));
            rs.setField(QStringLiteral("S印字"), printMark(f));
            rs.setField(QStringLiteral("更新日時"), db::Value(now));
            rs.setField(QStringLiteral("完了日"), completionDate(f));
            rs.setField(QStringLiteral("最近更新日時"), db::Value(now));
        });
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

// Module1::SqlText must select this repair at the time of the call. MeisaiListFill and
// CareTotalUpdate overwrite it, so set it again after either of them. The two totals are left out
// here because they follow from the parts lines.
bool CareUpdate() {
    const upcare& f = upcare::instance();
    try {
        db::Connection& c = cn();
        const QDateTime now = db::nowStamp();
        return common::writeRow(c, Module1::SqlText, true, [&](db::Recordset& rs) {
            writePageOne(rs, f);
            rs.setField(QStringLiteral("受付番号"), text(f.CareText[11]));
            rs.setField(QStringLiteral("有無償"), f.Combo12->currentText());
            rs.setField(QStringLiteral("入金"), f.Combo13->currentText());
            rs.setField(QStringLiteral("担当者"), f.Combo14->currentText());
            rs.setField(QStringLiteral("処置内容"), text(f.CareText[12]));
            rs.setField(QStringLiteral("備考"), text(f.CareText[13]));
            rs.setField(QStringLiteral("S印字"), printMark(f));
            rs.setField(QStringLiteral("完了日"), completionDate(f));
            rs.setField(QStringLiteral("更新日時"), db::Value(now));
            rs.setField(QStringLiteral("最近更新日時"), db::Value(now));
        });
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

bool CareEditLoad() {
    upcare& f = upcare::instance();
    try {
        care& c = care::instance();
        // The row comes from the recordset behind the visible list, 1 being the unpaid list and 0
        // the repair list; no new query is made for it.
        db::Recordset& rs = common::selectedListRow(&c.list(c.unpaidShown() ? 1 : 0));
        auto value = [&rs](const char16_t* column) { return rs.field(QString::fromUtf16(column)).toString(); };
        // Every stored value is checked before the first field is filled, so a row
        // the editor cannot show never leaves it half-filled.
        const int state = choice(f.Combo11, QStringLiteral("状況"), value(u"状況"));
        const int kind = choice(f.Combo5, QStringLiteral("区分"), value(u"区分"));
        int estimate = 0, delivery = 0;
        const QString flags = value(u"見積納期");
        if (!MitumoriNoukiParse(flags, estimate, delivery)) throw unreadable(QStringLiteral("見積納期"), flags);
        const QDate received = storedDate(QStringLiteral("受付日"), value(u"受付日"));
        const QString done = value(u"完了日");
        // The picker needs some date, so an open repair shows today. That date is not stored by
        // accident, since completionDate returns it only for the state 完了.
        const QDate completed = done.isEmpty() ? QDate::currentDate() : storedDate(QStringLiteral("完了日"), done);

        f.Combo11->setCurrentIndex(state);
        f.Combo5->setCurrentIndex(kind);
        f.Combo6->setEditText(value(u"受付者"));
        f.DTPicker8->setValue(received);
        f.DTPicker1->setValue(completed);
        // The order is the index order of CareText and must match the indices used in writePageOne
        // and CareUpdate: 品名 is 6, 故障内容 is 10, 備考 is 13.
        static const char16_t* columns[14] = {u"お客様名", u"自宅TEL", u"自宅住所", u"会社名", u"会社TEL",
                                              u"会社住所", u"品名",     u"型番",     u"シリアル", u"付属品",
                                              u"故障内容", u"受付番号", u"処置内容", u"備考"};
        for (size_t i = 0; i < 14; ++i) common::setFieldText(f.CareText[i], value(columns[i]));
        f.Combo7->setEditText(value(u"メーカー名"));
        f.Combo8->setCurrentIndex(estimate);
        f.Combo9->setCurrentIndex(delivery);
        // Set as free text, unlike 状況 and 区分, so a value that the combo does not list still loads.
        f.Combo12->setEditText(value(u"有無償"));
        f.Combo13->setEditText(value(u"入金"));
        f.Combo14->setEditText(value(u"担当者"));
        f.chkcare->setChecked(rs.field(QStringLiteral("S印字")).toInt() == 1);
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
    // The parts lines come last, and their result counts: the openers treat a failure here like a
    // failed repair row.
    return MeisaiListHyouzi();
}

// The row touched is the one Module1::SqlText selects, so the caller sets that first. The try is
// needed because cn() throws when no file is open.
bool CareTouch() {
    try {
        return common::touchRow(cn(), Module1::SqlText);
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

// Finds the repair by its own ID and origin instead of the update ID: parts 15, 0, 8 give 修理ID = 8
// AND 修理識別ID = 0.
QString CareOfKeySql(const QStringList& parts) {
    return QStringLiteral("SELECT * From 修理 WHERE 修理ID = ") + parts.value(2) + QStringLiteral(" AND 修理識別ID = ") +
           parts.value(1);
}

// Builds the statements without running them. The repair goes by its update ID, its dependent rows
// by repair ID and origin, whose column is named differently in most of these tables. The caller
// has to run the whole set, or rows of a deleted repair stay behind.
QStringList CareDeleteStatements(const QStringList& parts) {
    const QString id = parts.value(2), origin = parts.value(1);
    return {
        QStringLiteral("DELETE FROM 修理 Where 修理更新ID =") + parts.value(0),
        QStringLiteral("DELETE FROM 修理詳細 Where 修理ID =") + id + QStringLiteral(" and 詳細識別ID = ") + origin,
        QStringLiteral("DELETE FROM 修理ログ Where 修理ID =") + id + QStringLiteral(" and 修理ログ識別ID = ") + origin,
        QStringLiteral("DELETE FROM 修理関連ファイル Where 修理ID =") + id + QStringLiteral(" and 修理関連識別ID = ") +
            origin,
        QStringLiteral("DELETE FROM 項目内容 Where 修理ID =") + id + QStringLiteral(" and 修理識別ID = ") + origin,
    };
}

// ------------------------------------------------------------------ parts lines

bool MeisaiListFill(ui::ListView& list, db::Connection& c, const QString& repairId, const QString& origin) {
    // Leaves its statement in Module1::SqlText, so a caller that needs its own statement there
    // must set it again afterwards.
    Module1::SqlText = QStringLiteral("SELECT * From 修理詳細 WHERE 修理ID = ") + repairId +
                       QStringLiteral(" and 詳細識別ID = ") + origin + QStringLiteral(" ORDER BY 順位");
    db::Recordset rs;
    try {
        rs.open(Module1::SqlText, c);
        // Comes after the open, so a query that cannot be opened leaves the shown lines alone.
        list.clear();
        qint64 list_ = 0, selling = 0, trade = 0;
        int colour = 0;
        for (; !rs.eof(); rs.moveNext()) {
            // Same layout as the other list keys: update ID, origin, line ID, stamp. It is never
            // empty because of the separators, which is what tells a line from the totals row.
            const QString key = rs.field(QStringLiteral("詳細更新ID")).toString() + QLatin1Char('-') +
                                rs.field(QStringLiteral("詳細識別ID")).toString() + QLatin1Char('-') +
                                rs.field(QStringLiteral("詳細ID")).toString() + QLatin1Char('-') +
                                common::stampText(rs.field(QStringLiteral("更新日時")));
            ui::ListItem row = list.add(key, rs.field(QStringLiteral("順位")).toString());
            // List price, selling price and trade price go to sub-items 3, 4 and 5.
            // CareTotalUpdate reads 4 and 5 of the totals row by number, so this order must stay.
            const qint64 p[3] = {amount(rs.field(QStringLiteral("部品定価"))),
                                 amount(rs.field(QStringLiteral("部品売値"))),
                                 amount(rs.field(QStringLiteral("部品仕切")))};
            row.setSubItem(1, rs.field(QStringLiteral("名称")).toString());
            row.setSubItem(2, rs.field(QStringLiteral("部番")).toString());
            for (int i = 0; i < 3; ++i) row.setSubItem(3 + i, QString::number(p[i]));
            row.setRowForeColor(ui::qbColor(colour));
            colour = colour == 0 ? 9 : 0;
            list_ += p[0];
            selling += p[1];
            trade += p[2];
        }
        rs.close();
        // The empty key marks the totals row: MeisaiAdd skips it when counting and CareTotalUpdate
        // insists on it. It is added for a repair without lines as well, with three zeros.
        ui::ListItem total = list.add(QString(), QString());
        total.setSubItem(1, QString());
        total.setSubItem(2, QStringLiteral("合 計"));
        total.setSubItem(3, QString::number(list_));
        total.setSubItem(4, QString::number(selling));
        total.setSubItem(5, QString::number(trade));
        total.setRowForeColor(ui::qbColor(12));
        return true;
    } catch (const std::exception& e) {
        if (rs.isOpen()) rs.close();
        common::reportError(e);
        return false;
    }
}

// The key the editor was opened with wins over the list selection, so lines go to the repair being
// edited. Without such a key CareSelKeyGet is called and Module1::KeyParts is returned, so the
// shared parts change in that case.
QStringList EditorRepairParts() {
    const QString opened = upcare::instance().openedKey();
    if (!opened.isEmpty()) return common::splitKey(opened);
    CareSelKeyGet();
    return Module1::KeyParts;
}

bool MeisaiListHyouzi() {
    const QStringList parts = EditorRepairParts();
    try {
        return MeisaiListFill(*upcare::instance().ListView1, cn(), parts.value(2), parts.value(1));
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

// Here parts is the key of the repair, not of a line: part 1 becomes the line's origin and part 2
// its repair ID.
bool MeisaiAdd(const QStringList& parts) {
    const upcsearch2& d = upcsearch2::instance();
    // The next position: after the lines the editor's list shows (its totals row has no key).
    const ui::ListView* lines = upcare::instance().ListView1;
    // Rows count from 1. With three lines and the totals row the list has four rows, three of them
    // with a key, so the new line gets position 4.
    qint64 position = 1;
    for (int i = 1; i <= lines->count(); ++i)
        if (!lines->item(i).key().isEmpty()) ++position;
    try {
        return common::writeNewRow(cn(), QStringLiteral("修理詳細"), true, [&](db::Recordset& rs) {
            rs.setField(QStringLiteral("詳細識別ID"), parts.value(1));
            rs.setField(QStringLiteral("修理ID"), parts.value(2));
            rs.setField(QStringLiteral("順位"), db::Value(static_cast<long long>(position)));
            rs.setField(QStringLiteral("名称"), d.Meisai[0]->text());
            rs.setField(QStringLiteral("部番"), d.Meisai[1]->text());
            rs.setField(QStringLiteral("部品定価"), d.Meisai[2]->text().trimmed());
            rs.setField(QStringLiteral("部品売値"), d.Meisai[3]->text().trimmed());
            rs.setField(QStringLiteral("部品仕切"), d.Meisai[4]->text().trimmed());
            rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
        });
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

// Module1::SqlText must select the line to change. Its position and its link to the repair are not
// written, so the line keeps its place.
bool MeisaiUpdate() {
    const upcsearch2& d = upcsearch2::instance();
    try {
        return common::writeRow(cn(), Module1::SqlText, true, [&](db::Recordset& rs) {
            rs.setField(QStringLiteral("名称"), d.Meisai[0]->text());
            rs.setField(QStringLiteral("部番"), d.Meisai[1]->text());
            rs.setField(QStringLiteral("部品定価"), d.Meisai[2]->text().trimmed());
            rs.setField(QStringLiteral("部品売値"), d.Meisai[3]->text().trimmed());
            rs.setField(QStringLiteral("部品仕切"), d.Meisai[4]->text().trimmed());
            rs.setField(QStringLiteral("更新日時"), db::Value(db::nowStamp()));
        });
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

// Takes the sums from the totals row on screen, not from the table, so the list must be filled
// again after a line changed and before this call. It also replaces Module1::KeyParts and
// Module1::SqlText.
bool CareTotalUpdate() {
    Module1::KeyParts = EditorRepairParts();
    Module1::SqlText = QStringLiteral("Select * From 修理 Where 修理更新ID = ") + Module1::KeyParts.value(0);
    const ui::ListView* lines = upcare::instance().ListView1;
    const ui::ListItem total = lines->item(lines->count());
    try {
        // After a failed or missing fill the last row may be absent or be an ordinary line, whose
        // prices must not be stored as the repair's totals.
        if (!total || !total.key().isEmpty())
            throw db::Error(db::ErrorKind::Other, QStringLiteral("合計が表示されていません。"));
        const long long trade = total.subItem(5).toLongLong(), selling = total.subItem(4).toLongLong();
        // Only the totals: the repair's stamps, and so its list key, stay.
        return common::writeRow(cn(), Module1::SqlText, true, [&](db::Recordset& rs) {
            rs.setField(QStringLiteral("仕切"), db::Value(trade));
            rs.setField(QStringLiteral("売値"), db::Value(selling));
        });
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
}

// Sums the stored lines, independent of what the editor's list shows. A line whose update ID
// equals leftOut is skipped: selling prices 100, 250 and 40 without the second give 140. Errors
// are thrown to the caller, not reported here.
std::pair<qint64, qint64> CareLineTotals(const QStringList& repair, const QString& leftOut) {
    qint64 trade = 0, selling = 0;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * From 修理詳細 WHERE 修理ID = ") + repair.value(2) +
                QStringLiteral(" and 詳細識別ID = ") + repair.value(1),
            cn());
    for (; !rs.eof(); rs.moveNext()) {
        if (!leftOut.isEmpty() && rs.field(QStringLiteral("詳細更新ID")).toString() == leftOut) continue;
        trade += amount(rs.field(QStringLiteral("部品仕切")));
        selling += amount(rs.field(QStringLiteral("部品売値")));
    }
    rs.close();
    // The sums run in 64 bits so that going past the 32-bit range is noticed instead of wrapping:
    // 2,000,000,000 + 200,000,000 = 2,200,000,000 lies above 2,147,483,647 and throws.
    const auto outside = [](qint64 v) { return v < INT32_MIN || v > INT32_MAX; };
    if (outside(trade) || outside(selling))
        throw db::Error(db::ErrorKind::Overflow, QStringLiteral("オーバーフローしました。"));
    return {trade, selling};
}

// Like CareTotalUpdate, but sums the stored lines, so it needs no filled list, and it leaves
// Module1::SqlText alone. The sums are complete before the write begins, so an overflow leaves the
// old totals. The stamps are not written.
bool CareTotalStore(const QStringList& repair) {
    qint64 trade = 0, selling = 0;
    try {
        std::tie(trade, selling) = CareLineTotals(repair);
    } catch (const std::exception& e) {
        common::reportError(e);
        return false;
    }
    return common::writeRow(cn(), QStringLiteral("Select * From 修理 Where 修理更新ID = ") + repair.value(0), true,
                            [&](db::Recordset& w) {
                                w.setField(QStringLiteral("仕切"), db::Value(static_cast<long long>(trade)));
                                w.setField(QStringLiteral("売値"), db::Value(static_cast<long long>(selling)));
                            });
}

// ------------------------------------------------------------------ openers

namespace {
// Asks loaded() first, so that instance() is reached only with the repair window open.
bool repairSelected() { return care::loaded() && care::instance().visibleList()->selectedItem(); }
}  // namespace

void openRepairAdd() {
    if (!care::loaded()) return;
    upcare& f = upcare::instance();
    f.Label->setText(QStringLiteral("新しい修理を追加する"));
    f.setAddCaptions();
    CareEditClear();
    f.showAs(common::EditorShow::ModelessOwnersDisabled, {&care::instance()});
}

// Loads the selected repair as a pattern but keeps the add captions, so that saving is meant to
// create a new repair. The editor is shown after a complete load; on failure it is unloaded, so no
// partly filled window remains.
void openRepairReferenceAdd() {
    if (!repairSelected()) return;
    upcare& f = upcare::instance();
    f.Label->setText(QStringLiteral("新しい修理を追加する"));
    f.setAddCaptions();
    if (!CareEditLoad()) {
        f.unload();
        return;
    }
    f.showAs(common::EditorShow::Modal);
}

// True means that the editor was opened, not that a change was saved. False covers both no
// selected repair and a failed load, which has been reported by then.
bool openRepairChange(const QString& title) {
    if (!repairSelected()) return false;
    upcare& f = upcare::instance();
    f.Label->setText(title);
    f.setChangeCaptions();
    if (!CareEditLoad()) {
        f.unload();
        return false;
    }
    f.showAs(common::EditorShow::ModelessOwnersDisabled, {&care::instance()});
    return true;
}

// The repair window calls the openers through these pointers, so this has to run before a user can
// start an editor from it.
void registerCareEditor() {
    care::Hooks& h = care::hooks();
    h.newRepair = &openRepairAdd;
    h.repairReferenceAdd = &openRepairReferenceAdd;
    h.repairChange = &openRepairChange;
}

}  // namespace Module3
