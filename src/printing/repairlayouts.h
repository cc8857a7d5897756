#pragma once
// The layouts of the six repair reports, each bound to its command of the repair
// reports' data environment (repairenv.h). The print form hides sections by their
// 1-based index:
//   DataReport4  (修理レポート)      4 free items
//   DataReport5  (修理レポート自社)  4 free items
//   DataReport6  (修理リスト), DataReport7 (修理先), DataReport8 (担当者), DataReport11 (予定)
#include "platform/report/layout.h"

namespace printing {

report::Layout dataReport4();
report::Layout dataReport5();
report::Layout dataReport6();
report::Layout dataReport7();
report::Layout dataReport8();
report::Layout dataReport11();

}  // namespace printing
