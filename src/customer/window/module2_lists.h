#pragma once
// The three linked lists of the customer window (customers, subjects, logs):
// their SQL text parts, the procedures that query, close, page and fill them,
// and the opening of a customer file into the window. The lists run on the
// shared paged list engine (common/listengine.h); what is theirs is the SQL,
// the columns, the keys and the subject list's date emphasis.
//
// Calling orders: a re-list is Close, Query, Hyouzi; a page move is setting the
// list's scroll bar value, then Page, Hyouzi.
#include <QString>
#include <QStringList>

#include "common/listengine.h"
#include "customer/window/module2_core.h"

namespace Module2 {

// ---- SQL text parts ------------------------------------------------------------
// A list's SQL is the plain concatenation of its parts; every part carries its own
// leading blank. The order parts (KyakuSqlOrder ...) are SortOrderSet's.
// They are the open file's (KyakuFile().lists), like the order parts.
extern QString &KyakuSqlSelect, &KyakuSqlWhere;
extern bool& KyakuCustomOn;      // the customer list runs KyakuCustomSql instead of the parts
extern QString& KyakuCustomSql;  // (the 最近更新 node of the kana tree)
extern QString &KenSqlSelect, &KenSqlWhere, &KenSqlJoin, &KenSqlHantei;
extern bool& KenCustomOn;
extern QString& KenCustomSql;
extern QString &RogSqlSelect, &RogSqlWhere;
// True while the log list shows a search result rather than one subject's logs.
extern bool& RogSearchOn;

// Rows per page of each list (0 while it shows the whole result).
extern long KyakuPageSize, KenPageSize, RogPageSize;
// True while code sets a list's scroll bar or option buttons: their handlers do nothing.
extern bool KyakuListBusy, KenListBusy, RogListBusy;

// The customer window's state when it was last left for the repair window
// (0 normal, 1 minimised, 2 maximised); the open dialog sets it to normal.
extern int KyakuWinState;

// Sets the parts to the values a freshly opened file starts with: no customers,
// the open subjects, no logs; the 最近更新 lists are left.
void ListSqlStart();

// ---- the customer list (ListView1) ---------------------------------------------
void KyakuListQuery();
void KyakuListClose();
void KyakuListPage();
void KyakuListHyouzi();
// ---- the subject list (ListView2) ------------------------------------------------
void KenListQuery();
void KenListClose();
void KenListPage();
void KenListHyouzi();
// ---- the log list (ListView3) ----------------------------------------------------
void RogListQuery();
void RogListClose();
void RogListPage();
void RogListHyouzi();

// What a row of each list shows (the window builds its lists on these).
common::ListRowSpec KyakuRowSpec();
common::ListRowSpec KenRowSpec();
common::ListRowSpec RogRowSpec();

// Loads the log list with the logs of the subject selected in the subject list and
// titles it; RogSearchOn is left as it is.
void RogListForSelectedSubject();

// Applies the window state kept in the settings row (tab, display modes, detail
// boxes) unless 前回表示 is 1; the subject list's first header follows 件名表示日.
void KokyakuSetteiApply();
// Saves the window's display state into the settings row (unless 前回表示 is 1).
void KokyakuHyouziSave();

// Opens the customer file `dataName` at `path` into the customer window: the file
// is opened (and upgraded) first, and only then is the file that was open given
// up; the window is set up and its lists filled. `customerNames` are every
// customer data name (the log editor's choice). False: nothing changed (the
// failure was reported).
bool OpenIntoKokyaku(const QString& dataName, const QString& path, bool exclusive,
                     const QStringList& customerNames);
// The notice shown after a customer file is opened, counts included.
QString KokyakuNotice();

// Registers the customer window with the open dialog (shell/dopen.h).
void registerKokyakuWindow();

}  // namespace Module2
