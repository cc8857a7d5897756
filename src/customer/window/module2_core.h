#pragma once
// The customer side's data core: the connection to the open customer file, the
// record checks every customer-side editor relies on, the settings row with its
// writers, the sort orders of the three lists, the schema upgrade and the notice
// counts. A thin layer over the mechanism both sides share (src/common): the
// open file is one common::SideFile, and the names below are references into it.
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/settingsrow.h"
#include "common/sidefile.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace Module2 {

// ---- the open customer file -------------------------------------------------------
// The object the customer window shows; the shell's side registry hands it to
// whoever needs the customer file (printing, conversion).
common::SideFile& KyakuFile();

// ---- connection --------------------------------------------------------------
// Made new by OpenKyakuDb, released by CloseKyakuDb. KyakuRs is the work
// recordset of single operations; the list recordsets stay open for paging.
// KyakuCn2..4 are made and released here but opened only by the conversion.
extern std::unique_ptr<db::Connection> &KyakuCn, &KyakuCn2, &KyakuCn3, &KyakuCn4;
extern std::unique_ptr<db::Recordset> &KyakuRs, &KyakuListRs, &KenListRs, &RogListRs;

// Full path of the customer file to open; empty when none is open.
extern QString& KyakuDbPath;
// Data name of the open customer file.
extern QString& DataName;

// Opens the file at KyakuDbPath, shared or exclusive (the open dialog's
// 他接続不可 box). False after the message "''" + data name + description.
bool OpenKyakuDb(const QString& dataName, bool exclusive = false);
void CloseKyakuDb();

// Runs one statement that changes rows (the editors' DELETE statements).
// Database errors are thrown to the caller.
void OpenEditRs(const QString& sql);
// 1 go on, 2 the user declined to overwrite a changed row, 3 the row is gone.
// Database errors are thrown to the caller.
int UpdateCheck(const QString& sql, const QString& stamp);
// True when the parent row `sql` selects still exists.
bool ParentCheck(const QString& sql);
// Gives the row just inserted into the table of `code` (1 ユーザー .. 10
// カスタム検索) its business ID and records it in 最新発番. Returns the number
// (0 after a reported failure).
qint64 HatsubanSet(int code);

// ---- settings row ------------------------------------------------------------
// The row 設定ID = 1 in memory: indexes 1-6 and 11-40 (7-10 unused).
extern std::vector<qint32>& SetteiValues;
// The row's 更新日時 text as last loaded; the settings form's update check uses it.
extern QString& SetteiTime;

void SetteiLoad();
// The window state to apply at open (tab, display modes, detail boxes); nullopt
// when 前回表示 is 1. The customer window's KokyakuSetteiApply applies it.
std::optional<common::WindowState> KokyakuSetteiState();
// Header of the subject list's first column, following 件名表示日.
QString KenListFirstHeader();

// The window state at close (unless 前回表示 is 1). tab: the customer window's
// tab; tab 2 is never stored. displayModes: 0 when "全体" is chosen, else 1.
bool HyouziSetteiSave(int tab, const std::array<int, 3>& displayModes, const std::array<int, 3>& detailBoxes);
// The settings form's combo boxes: list position by combo number (Combo1 → 1).
bool SetteiSave(const std::map<int, int>& comboListIndex);
// The settings form's margin boxes (Text2 top, Text3 left, Text5 right, Text4 bottom);
// an empty box keeps its margin.
bool PrintMarginSave(const QString& top, const QString& left, const QString& right, const QString& bottom);
bool KyakuJohoPosSave(double left, double top);
bool LogPreviewPosSave(double left, double top, double width, double height);
bool LogPreviewTemaeSave();

// ---- sort orders of the three lists --------------------------------------------
extern QString &KyakuSqlOrder, &KyakuSqlOrder2;
extern QString &KenSqlOrder, &KenSqlOrder2;
extern QString &RogSqlOrder, &RogSqlOrder2;
void SortOrderSet();

// ---- version -------------------------------------------------------------------
// Upgrades a "3.0.0" file. False: the file could not be upgraded (reported) and
// must not be opened.
bool VersionCheck();

// ---- notice counts ---------------------------------------------------------------
qint32 ZokkoKenCount();
qint32 RisuEndCount();
qint32 YoteiTodayCount();

}  // namespace Module2
