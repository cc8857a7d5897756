#pragma once
// The data environment of the repair reports (DataEnvironment2) over the open repair
// file's own connection, and the display procedures of the six repair reports.
#include <QString>
#include <memory>

#include "platform/db/connection.h"
#include "platform/report/dataenv.h"
#include "printing/printrun.h"

namespace printing {

// Commands "修理レポート" and "修理レポート自社" (修理ID, 修理識別ID), "修理リスト" (its text
// rebuilt by each list print), "修理先", "担当者" and "予定" (開始日, 終了日).
std::unique_ptr<report::DataEnvironment> makeDataEnvironment2(db::Connection& careCn);

// The text of "修理リスト" for the repairs `where` selects (a condition over 修理 with
// S印字 = 1), in the order `order` (the list's ORDER BY with its tie-break), each with
// its free items from ２印刷自由項目内容.
QString repairListCommand(const QString& where, const QString& order);

}  // namespace printing

// The repair reports' display procedures: each lays out its report, builds it from
// the print (work tables prepared, read and emptied in one transaction), unloads the
// print form (before the preview, or after it when the print asks so) and shows the
// modal preview; they return when it is closed. A failure is shown with its
// description, no report appears, the print form stays open and false is returned.
namespace Module3 {
bool Report4Show(const printing::FormPrint& print, const QString& title);   // DataReport4, 修理レポート
bool Report5Show(const printing::FormPrint& print, const QString& title);   // DataReport5, 修理レポート自社
bool Report6Show(const printing::FormPrint& print, const QString& title);   // DataReport6, 修理リスト
bool Report7Show(const printing::FormPrint& print, const QString& title);   // DataReport7, 修理先
bool Report8Show(const printing::FormPrint& print, const QString& title);   // DataReport8, 担当者
bool Report11Show(const printing::FormPrint& print, const QString& title);  // DataReport11, 予定
}  // namespace Module3
