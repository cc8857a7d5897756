#pragma once
// The layouts of the five customer reports, each bound to its command of the customer
// reports' data environment (customerenv.h). The print form hides sections by their
// 1-based index:
//   DataReport1  (ユーザー)       4 free items, 5 deliveries, 6 and 7 subjects and logs
//   DataReport2  (ユーザーリスト) 4 free items
//   DataReport3  (件名一覧)       4 logs
//   DataReport9  (終了リース), DataReport10 (予定)
#include "platform/report/layout.h"

namespace printing {

report::Layout dataReport1();
report::Layout dataReport2();
report::Layout dataReport3();
report::Layout dataReport9();
report::Layout dataReport10();

}  // namespace printing
