#pragma once
// The customer look-up of the repair editor: customers found by the reading of
// their display name, and the deliveries of one of them, read from the customer
// file open in the customer window (`cn`, which the dialog takes from the side
// registry: the repair side never reaches into the customer side's code). The
// procedures keep the customer side's names. The lists are the caller's; each
// procedure reports its own failure (the description, OK only) and keeps the rows
// added so far.
#include <QString>

namespace db {
class Connection;
}
namespace ui {
class ListView;
}

namespace Module2 {

// Every customer whose 表示名ﾌﾘｶﾞﾅ contains `text` (single quotes doubled, Like
// wildcards kept), by reading, into `customers`: text ユーザー識別ID-ユーザーID,
// sub-items 自宅TEL, 自宅住所, 会社TEL, 会社住所, ユーザー名, 会社名, 表示名ﾌﾘｶﾞﾅ, 表示名.
void KyakuFuriganaSearch(db::Connection& cn, const QString& text, ui::ListView& customers);
// The deliveries of the customer whose item text is `customerText` (識別ID-ID) into
// `deliveries`: text ﾒｰｶｰ, sub-items 品名, 型番, ｼﾘｱﾙ.
void KyakuNohinSearch(db::Connection& cn, const QString& customerText, ui::ListView& deliveries);

}  // namespace Module2
