#pragma once
// The customer side's look-up for the repair editor: customers found by the
// reading of their display name, and the deliveries of one of them, read from the
// open customer file over KyakuCn. The lists are the caller's; each procedure
// reports its own failure (the description, OK only) and keeps the rows added so far.
#include <QString>

namespace ui {
class ListView;
}

namespace Module2 {

// Every customer whose 表示名ﾌﾘｶﾞﾅ contains `text` (single quotes doubled, Like
// wildcards kept), by reading, into `customers`: text ユーザー識別ID-ユーザーID,
// sub-items 自宅TEL, 自宅住所, 会社TEL, 会社住所, ユーザー名, 会社名, 表示名ﾌﾘｶﾞﾅ, 表示名.
void KyakuFuriganaSearch(const QString& text, ui::ListView& customers);
// The deliveries of the customer whose item text is `customerText` (識別ID-ID) into
// `deliveries`: text ﾒｰｶｰ, sub-items 品名, 型番, ｼﾘｱﾙ.
void KyakuNohinSearch(const QString& customerText, ui::ListView& deliveries);

}  // namespace Module2
