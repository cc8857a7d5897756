#pragma once
// How the customer information window opens the delivery and lease editors
// (upknohin, upkrisu). The editors fill these in when they are built; until then
// each is empty and the window's buttons do nothing.
//
// The window has set everything the editors read before it calls one: its Tag
// (the shown customer), the selected row of ListView5 (the delivery) and, for a
// lease change, Command11Tag (the lease's key). After each save or delete the
// editors refill the page with Module2::NohinListHyouzi (having set
// Module1::KeyParts to a key that carries the customer in parts 1 and 2) or
// Module2::RisuHyouzi.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace Module2 {

struct JohoEditors {
    // "追加": upknohin in add mode with the heading `heading` (the window's caption &
    // " の納品情報追加"), cleared, shown modeless with johoOwners() disabled until it
    // unloads.
    std::function<void(const QString& heading)> deliveryAdd;
    // A double click on a delivery: upknohin in change mode with the heading
    // (caption & " の納品情報編集"); `row` holds the row's texts: 納入日, then
    // ﾒｰｶｰ, 品名, 型番, ｼﾘｱﾙ, 定価, 売値, 仕切, 備考 (nohin1 to nohin8). Shown modal.
    std::function<void(const QString& heading, const QStringList& row)> deliveryChange;
    // "ﾘｰｽ情報": upkrisu in add mode with the heading (品名 & " のリース情報"), cleared,
    // shown modeless with johoOwners() disabled.
    std::function<void(const QString& heading)> leaseAdd;
    // "編集": upkrisu in change mode with the heading (品名 & " のリース情報編集");
    // `lease` holds the shown lease: ﾘｰｽ名, 開始日, 終了日, 月々支払, 備考. Shown modal.
    std::function<void(const QString& heading, const QStringList& lease)> leaseChange;
};

// The one set of the program.
JohoEditors& johoEditors();

// The windows an editor opened from the information window disables while it is
// open: the customer window and the information window (those loaded).
QList<QWidget*> johoOwners();

}  // namespace Module2
