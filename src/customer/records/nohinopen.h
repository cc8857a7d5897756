#pragma once
// How the customer information window's deliveries page opens the delivery
// editor (upknohin) and the lease editor (upkrisu), and what the two editors use
// of that page. The page fills nohinPageLink() when it is built; until then each
// hook gives nothing and does nothing, so the editors also work on their own.
#include <QList>
#include <QString>
#include <functional>

#include <QStringList>

class QWidget;

namespace Module2 {

struct NohinPageLink {
    // The key of the selected row of the delivery list (ListView5):
    // 納品更新ID-納品識別ID-ﾕｰｻﾞｰID-納品ID-更新日時; empty when none is selected.
    std::function<QString()> deliveryKey;
    // The key of the lease on show, kept in the tag of the "編集" button (Command11):
    // ﾘｰｽ更新ID-ﾘｰｽ識別ID-ﾘｰｽID-更新日時.
    std::function<QString()> leaseKey;
    // NohinListHyouzi: the delivery list filled again with the deliveries of the
    // customer that Module1::KeyParts names (part 2 ﾕｰｻﾞｰID, part 1 ﾕｰｻﾞｰ識別ID); the
    // editor sets KeyParts first. Its first row ends up selected.
    std::function<void()> nohinListHyouzi;
    // RisuHyouzi: the lease display and the two lease buttons for the selected delivery.
    std::function<void()> risuHyouzi;
};

// The one link of the program.
NohinPageLink& nohinPageLink();

// The openers the information window's deliveries page calls (their headings
// are made by the page).
//
// "追加": upknohin adds a delivery to the customer of the row selected in the
// customer window; heading e.g. caption & " の納品情報追加"; cleared, shown
// modeless with `owners` (the customer window and the information window)
// disabled until it unloads.
void openDeliveryAdd(const QString& heading, const QList<QWidget*>& owners);
// A double click on a delivery row: upknohin changes or deletes it; `row` holds
// 納入日, ﾒｰｶｰ, 品名, 型番, ｼﾘｱﾙ, 定価, 売値, 仕切, 備考 as listed; shown modal.
void openDeliveryChange(const QString& heading, const QStringList& row);
// "ﾘｰｽ情報": upkrisu adds a lease to the selected delivery; cleared; modeless with
// `owners` disabled.
void openLeaseAdd(const QString& heading, const QList<QWidget*>& owners);
// "編集": upkrisu changes or deletes the lease on show; `lease` holds the display's
// ﾘｰｽ名, 開始日, 終了日, 月々支払, 備考; shown modal.
void openLeaseChange(const QString& heading, const QStringList& lease);

// Connects the editors to the information window: its deliveries page opens
// them, and they read its selected delivery and lease and refill the page.
void connectNohinEditors();

}  // namespace Module2
