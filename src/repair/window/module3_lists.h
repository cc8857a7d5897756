#pragma once
// The three lists of the repair window (repairs, unpaid repairs, repair logs):
// their SQL text parts, the procedures that query, close, page and fill them,
// the print mark, the window's kept display state, and the opening of a repair
// file into the window. The lists run on the shared paged list engine
// (common/listengine.h); what is theirs is the SQL, the columns, the keys and
// the repair list's overdue emphasis.
//
// Calling orders: a re-list is Close, Query, Hyouzi; a page move is setting the
// list's scroll bar value, then Page, Hyouzi.
#include <QString>
#include <QStringList>

#include "common/listengine.h"
#include "repair/window/module3_core.h"

namespace Module3 {

// ---- SQL text parts ------------------------------------------------------------
// A list's SQL is the plain concatenation of its parts; every part carries its own
// leading blank. The order parts (CareSqlOrder ...) are SortOrderSet's.
extern QString &CareSqlSelect, &CareSqlWhere, &CareSqlWhere2, &CareSqlWhere3;
extern bool& CareSpecialOn;      // the repair list runs CareSpecialSql instead of the parts
extern QString& CareSpecialSql;  // (the 最近更新 node of the index tree)
extern QString &MisyuSqlSelect, &MisyuSqlWhere;
extern QString &CareRogSqlSelect, &CareRogSqlWhere;
// True while the log list shows a search result rather than one repair's logs.
extern bool& CareRogSearchOn;

// Rows per page of each list (0 while it shows the whole result).
extern long CarePageSize, MisyuPageSize, CareRogPageSize;
// True while code sets a list's scroll bar or option buttons: their handlers do nothing.
extern bool CareListBusy, MisyuListBusy, CareRogListBusy;

// The repair window's state when it was last left for the customer window
// (0 normal, 1 minimised, 2 maximised); a freshly opened file shows it normal.
extern int CareWinState;

// Sets the parts to the values a freshly opened file starts with: the repairs in
// progress, every unpaid repair, no logs.
void ListSqlStart();
// Sets the unpaid list's parts to every unpaid repair, under its heading.
void MisyuAllSet();

// ---- the repair list (ListView1) -------------------------------------------------
void CareListQuery();
void CareListClose();
void CareListPage();
void CareListHyouzi();
// ---- the unpaid list (ListView2) -------------------------------------------------
void MisyuListQuery();
void MisyuListClose();
void MisyuListPage();
void MisyuListHyouzi();
// ---- the repair-log list (ListView3) ---------------------------------------------
void RogListQuery();
void RogListClose();
void RogListPage();
void RogListHyouzi();

// What a row of each list shows (the window builds its lists on these).
common::ListRowSpec CareRowSpec();
common::ListRowSpec MisyuRowSpec();
common::ListRowSpec RogRowSpec();

// The text a repair received before which it counts as overdue: now less
// 超過日数 days, as dates are stored ("yyyy/mm/dd(aaa)").
QString OverdueCutOff();

// The selected repair of the visible list (the repair list while its frame shows,
// else the unpaid list): Module1::KeyParts := its key's parts; the result is its
// 会社名, or its お客様名 when that is empty. Empty with no selected row.
QString CareSelKeyGet();
// Loads the log list with the logs of the selected repair of the visible list and
// titles it; CareRogSearchOn is left as it is.
void RogListForSelectedRepair();

// Writes the print mark `mark` (1 or 0) of the repair whose row SELECT is in
// Module1::SqlText and restamps it; the item `index` (1-based) of the visible list
// gets the new key from Module1::KeyParts and the new stamp.
void InjiFlagUpdate(qint32& mark, qint32& index);

// Applies the window state kept in the settings row (frame shown first, display
// modes, detail boxes) unless 前回表示 is 1.
void CareSetteiApply();
// Saves the window's display state into the settings row (unless 前回表示 is 1).
void CareHyouziSave();

// Opens the repair file `dataName` at `path` into the repair window: the new file
// is opened (and upgraded) first, and only then is the file that was open given
// up; the window is set up and its lists queried, the repair list filled.
// `customerNames` are every customer data name. False: nothing changed (the
// failure was reported).
bool OpenIntoCare(const QString& dataName, const QString& path, bool exclusive, const QStringList& customerNames);
// The notice shown after a repair file is opened, counts included.
QString CareNotice();

// Registers the repair window with the open dialog (shell/dopen.h), so that the
// menu's 修理管理 button and the customer window's F1 reach it.
void registerCareWindow();

}  // namespace Module3
