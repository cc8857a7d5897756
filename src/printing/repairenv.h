#pragma once
// The data environment of the repair reports (DataEnvironment2) over the open repair
// file's own connection, and the display procedures of the six repair reports.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/db/connection.h"
#include "platform/report/dataenv.h"

namespace printing {

// Commands "修理レポート" and "修理レポート自社" (修理ID, 修理識別ID), "修理リスト" (its text
// rebuilt by each list print), "修理先", "担当者" and "予定" (開始日, 終了日).
std::unique_ptr<report::DataEnvironment> makeDataEnvironment2(db::Connection& careCn);

// The text of "修理リスト" for the repairs `where` selects (a condition over 修理 with
// S印字 = 1), in the order `order` (the list's ORDER BY with its tie-break), each with
// its free items from ２印刷自由項目内容.
QString repairListCommand(const QString& where, const QString& order);

}  // namespace printing

namespace Module3 {

// One repair-side print as the print form hands it to a display procedure: the
// repair file's connection (settings row, work tables, rows), the data environment
// made for this print, the work tables the report reads and their preparation, and
// the sections switched off.
struct ReportRun {
    db::Connection& cn;
    report::DataEnvironment& env;
    QStringList workTables = {};
    std::function<void()> prepare = {};
    QList<int> hiddenSections = {};
};

// The display procedures: the report laid out with the margins of the repair file's
// settings row and the title, its work tables prepared, read and emptied in one print
// run (printing::runPrint), then the modal preview; they return when it is closed. A
// failure is shown with its description, no report appears and false is returned.
bool Report4Show(const ReportRun& run, const QString& title);   // DataReport4, 修理レポート
bool Report5Show(const ReportRun& run, const QString& title);   // DataReport5, 修理レポート自社
bool Report6Show(const ReportRun& run, const QString& title);   // DataReport6, 修理リスト
bool Report7Show(const ReportRun& run, const QString& title);   // DataReport7, 修理先
bool Report8Show(const ReportRun& run, const QString& title);   // DataReport8, 担当者
bool Report11Show(const ReportRun& run, const QString& title);  // DataReport11, 予定

}  // namespace Module3
