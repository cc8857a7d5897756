#pragma once
// The repair side's data core: the connection to the open repair file, the
// record guards every repair-side editor relies on, the settings row with its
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

namespace Module3 {

// ---- the open repair file ---------------------------------------------------------
// The object the repair window shows; the shell's side registry hands it to
// whoever needs the repair file (printing, conversion).
common::SideFile& CareFile();

// ---- connection --------------------------------------------------------------
extern std::unique_ptr<db::Connection>& CareCn;
extern std::unique_ptr<db::Recordset> &CareRs, &CareListRs, &MisyuListRs, &CareRogListRs;

// Full path of the open repair file; empty when none is open.
extern QString& CareDbPath;
// Data name of the open repair file (the repair window's caption).
extern QString& CareDataName;

// Opens the file at CareDbPath, shared or exclusive (the open dialog's
// 他接続不可 box). False after the message "''" + data name + description.
bool OpenCareDb(const QString& dataName, bool exclusive = false);
void CloseCareDb();

// Runs one statement that changes rows. Database errors are thrown to the caller.
void OpenEditRs(const QString& sql);
// 1 go on, 2 declined, 3 the row is gone. Database errors are thrown to the caller.
int UpdateCheck(const QString& sql, const QString& stamp);
bool ParentCheck(const QString& sql);
// Numbers the row just inserted into the table of `code` (1 修理 .. 9 修理先).
qint64 HatsubanSet(int code);

// The selected repair of the visible list: `listKey` is its key (修理更新ID -
// 修理識別ID - 修理ID - 更新日時), split into `keyParts`; the result names the
// repair: its 会社名, or its お客様名 when that is empty. The repair window
// passes the selected row of the list whose frame is visible.
QString CareSelKeyGet(const QString& listKey, const QString& companyName, const QString& customerName,
                      QStringList& keyParts);

// ---- settings row ------------------------------------------------------------
// The row 設定ID = 1 in memory: indexes 1-6 and 11-39.
extern std::vector<qint32>& CareSettei;
extern QString& CareSetteiTime;

void SetteiLoad();
// What CareSetteiApply applies to the repair window (the unpaid list first when
// initialTab is not 0); nullopt when 前回表示 is 1.
std::optional<common::WindowState> CareSetteiState();

// unpaidShown: the unpaid list's frame is the visible one. displayModes: 0 when
// "全体" is chosen, else 1.
bool HyouziSetteiSave(bool unpaidShown, const std::array<int, 3>& displayModes,
                      const std::array<int, 3>& detailBoxes);
bool SetteiSave(const std::map<int, int>& comboListIndex);
bool PrintMarginSave(const QString& top, const QString& left, const QString& right, const QString& bottom);
bool CareJohoPosSave(double left, double top);
bool LogPreviewPosSave(double left, double top, double width, double height);
bool LogPreviewTemaeSave();

// ---- sort orders of the three lists --------------------------------------------
extern QString &CareSqlOrder, &CareSqlOrder2;
extern QString &MisyuSqlOrder, &MisyuSqlOrder2;
extern QString &CareRogSqlOrder, &CareRogSqlOrder2;
void SortOrderSet();

// ---- version -------------------------------------------------------------------
bool VersionCheck();

// ---- notice counts ---------------------------------------------------------------
qint32 ZokkoCareCount();
qint32 ZokkoMotikomiCount();
qint32 ZokkoSyuttyoCount();
qint32 MisyuCount();
qint32 YoteiTodayCount();

}  // namespace Module3
