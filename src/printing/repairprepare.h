#pragma once
// The preparations of the repair reports: they fill the print work tables
// (common/worktables.h) straight from the data tables, in the caller's transaction.
// Every failure is thrown to the print's one handler (printrun.h).
#include <QString>

#include "platform/db/connection.h"

namespace printing {

// The repair report of the repair (修理ID, 修理識別ID): its free items marked for
// printing three to a row (or "項目なし"), linked on the last row to the first label row
// (３印刷ラベル１), whose captions head the parts lines. For the customer's copy the
// label row heads the parts table ("修　　理　　明　　細", 名称, 部番, 価格); for the shop's
// copy (shopCopy) it heads the logs ("修　　理　　ロ　　グ"), which follow by 記録日 (or
// "ログ情報なし"), linked on the last one to the second label row, which heads the parts
// table with its three prices.
void prepareRepairReport(db::Connection& cn, qint64 repairId, qint64 originId, bool shopCopy);

// The free items of every repair the list's condition over 修理 selects (for instance
// "修理.入金 = '未入' AND 修理.Ｓ印字 = 1 "), all items holding a content, three to a row;
// no row links on. With none, a placeholder no listed repair shows.
void prepareRepairFreeItems(db::Connection& cn, const QString& condition);

}  // namespace printing
