#pragma once
// The repair side's procedures behind the settings form's free-item and
// saved-search pages and their dialogs (ZiyuListHyouzi, ZiyuAdd, ZiyuUpdate,
// ZiyuNaiyoAdd, ZiyuJuniSave, CustmListHyouzi, CustmAdd, CustmUpdate,
// CustmJuniSave): the procedures both sides share, bound to cset, upcziyu,
// upccustm and the repair file; and the count of the file's free items.
#include <QtGlobal>

#include "common/settingsformbase.h"

namespace Module3 {

const common::SettingsPageProcs& SettingsPages();

// ---- free-item names (cset page "自由項目", upcziyu)
// The number of free items of the open repair file: set when the file is opened,
// kept up to date by the free-item dialog; the information window lists as many
// template rows.
extern qint32 CareZiyuCount;
// Counts every row of 自由項目名 into CareZiyuCount; false after a reported failure.
bool ZiyuCountLoad();
// Fills the repair window's settings hook (F5, toolbar button 6) and has the free
// items counted each time a repair file is opened into the window. Run after the
// repair window registered with the open dialog.
void registerCareSettings();

}  // namespace Module3
