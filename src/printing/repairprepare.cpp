/*
 * Fills the print work tables for one repair's report and for the free items of a repair list. A
 * report is a chain of rows that carry the repair's key in an upper and a lower link pair: free
 * items, then the first label row, and on the shop's copy the logs and the second label row. The
 * steps run in that order on the connection handed in, and errors pass up to the caller.
 */
#include "printing/repairprepare.h"

#include "common/worktables.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace printing {

namespace {

using V = db::Value;

QString s(const char* t) { return QString::fromUtf8(t); }

V number(qint64 n) { return V(static_cast<long long>(n)); }
// A null column becomes an empty string, so the work row holds text either way.
V text(const V& v) { return V(v.isNull() ? QString() : v.toString()); }

const char* const kPartsHeading = "修　　理　　明　　細";

// Overwrites the fixed row [No] = 1 of a label table: the repair's key in both link
// pairs, and the captions given (項目0, 項目1, ...); captions not given keep theirs.
void setLabelRow(db::Connection& cn, const QString& table, qint64 repairId, qint64 originId,
                 const QStringList& captions) {
    db::Recordset rs;
    rs.open(s("Select * From ") + table + s(" Where [No] = 1"), cn);
    // The row is edited, not inserted, so the label table must already hold it; without it the
    // print stops here.
    if (rs.eof())
        throw db::Error(db::ErrorKind::NoCurrentRow,
                        table + s(" の見出しの行がありません。データファイルを修理してください。"));
    rs.setField(s("上部連結"), number(repairId));
    rs.setField(s("上部連結識別"), number(originId));
    for (int i = 0; i < captions.size(); ++i) rs.setField(s("項目%1").arg(i), V(captions[i]));
    rs.setField(s("下部連結"), number(repairId));
    rs.setField(s("下部連結識別"), number(originId));
    rs.update();
    rs.close();
}

void logs(db::Connection& cn, qint64 repairId, qint64 originId) {
    const QString table = s("４印刷ログ");
    db::Recordset rs;
    rs.open(s("SELECT * From 修理ログ Where 修理ID = ? AND 修理ログ識別ID = ? ORDER BY 記録日,修理ログ更新ID"), cn,
            {number(repairId), number(originId)});
    // 順位 counts from 1 in the order of the query: logs of the same 記録日 follow their 修理ログ更新ID.
    int rank = 0;
    for (; !rs.eof(); rs.moveNext())
        common::addWorkRow(cn, table,
                           {{s("上部連結"), rs.field(s("修理ID"))}, {s("上部連結識別"), rs.field(s("修理ログ識別ID"))},
                            {s("順位"), V(++rank)}, {s("記録日"), text(rs.field(s("記録日")))},
                            {s("記録者"), text(rs.field(s("記録者")))}, {s("ログ"), text(rs.field(s("ログ")))}});
    rs.close();
    // Without logs a placeholder takes 順位 1, so that linkLastRow below still has a row to carry
    // the link to the second label row.
    if (rank == 0)
        common::addWorkRow(cn, table,
                           {{s("上部連結"), number(repairId)}, {s("上部連結識別"), number(originId)},
                            {s("順位"), V(1)}, {s("記録日"), V(s("ログ情報なし"))},
                            {s("記録者"), V(QString())}, {s("ログ"), V(QString())}});
    common::linkLastRow(cn, table, repairId, originId);
}

}  // namespace

void prepareRepairReport(db::Connection& cn, qint64 repairId, qint64 originId, bool shopCopy) {
    common::addRecordFreeItems(cn, common::Side::Repair, repairId, originId);
    if (!shopCopy) {
        setLabelRow(cn, s("３印刷ラベル１"), repairId, originId, {s(kPartsHeading), s("名称"), s("部番"), s("価格")});
        return;
    }
    setLabelRow(cn, s("３印刷ラベル１"), repairId, originId, {s("修　　理　　ロ　　グ")});
    logs(cn, repairId, originId);
    setLabelRow(cn, s("５印刷ラベル２"), repairId, originId,
                {s(kPartsHeading), s("名称"), s("部番"), s("定価"), s("売値"), s("仕切")});
}

void prepareRepairFreeItems(db::Connection& cn, const QString& condition) {
    // The condition comes without its WHERE, which is put in front here.
    common::addListFreeItems(cn, common::Side::Repair, s("WHERE ") + condition + s(" "));
}

}  // namespace printing
