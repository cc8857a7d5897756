#pragma once
// The customer side's procedures behind the settings form's free-item and
// saved-search pages and their dialogs (ZiyuListHyouzi, ZiyuAdd, ZiyuUpdate,
// ZiyuNaiyoAdd, ZiyuJuniSave, CustmListHyouzi, CustmAdd, CustmUpdate,
// CustmJuniSave): the procedures both sides share, bound to kset, upkziyu,
// upkcustm and the customer file.
#include "common/settingsformbase.h"

namespace Module2 {

const common::SettingsPageProcs& SettingsPages();

}  // namespace Module2
