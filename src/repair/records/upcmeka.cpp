/*
 * Describes the 修理先 table to the generic master dialog: its texts, key columns, numbering code and
 * edit fields. The base class receives that description before the constructor body runs, so the
 * list and boxes can be given their object names there.
 */
#include "repair/records/upcmeka.h"

#include "common/widest.h"
#include "repair/records/module3_masters.h"

namespace {
Module3::MasterTable destinations() {
    using ui::ImeMode;
    Module3::MasterTable t;
    t.caption = QStringLiteral("修理先情報編集");
    t.heading = QStringLiteral("メーカー(修理先)を編集");
    t.listHeading = QStringLiteral("ﾒｰｶｰ(修理先)");
    t.hint = QStringLiteral("←をダブルクリックすると右の欄で編集できます");
    t.table = QStringLiteral("修理先");
    t.updateId = QStringLiteral("修理先更新ID");
    t.origin = QStringLiteral("修理先識別ID");
    t.businessId = QStringLiteral("修理先ID");
    t.numberingCode = 9;
    // The order counts: the header lists the boxes of meka in this sequence, so 住所 is meka[1] and
    // E-MAIL meka[4]. An entry put in between shifts the index and object name of those after it.
    t.fields = {
        {QStringLiteral("メーカー\n(修理先)"), QStringLiteral("メーカー名"), false, ImeMode::Hiragana},
        {QStringLiteral("住所"), QStringLiteral("住所"), true, ImeMode::Hiragana},
        {QStringLiteral("TEL"), QStringLiteral("TEL"), false, ImeMode::Off},
        {QStringLiteral("FAX"), QStringLiteral("FAX"), false, ImeMode::Off},
        {QStringLiteral("E-MAIL"), QStringLiteral("E-MAIL"), false, ImeMode::Off, common::widest::mail()},
        {QStringLiteral("担当者"), QStringLiteral("担当者"), false, ImeMode::Hiragana},
        {QStringLiteral("処理方法"), QStringLiteral("処理方法"), true, ImeMode::Hiragana},
        {QStringLiteral("決済方法"), QStringLiteral("決済方法"), true, ImeMode::Hiragana},
        {QStringLiteral("備考"), QStringLiteral("備考"), true, ImeMode::Hiragana},
    };
    t.requiredMessage = QStringLiteral("メーカー(修理先)は空白禁止です。");
    t.emptyNameOpens = false;
    t.pickList = &Module3::cboMeka;
    return t;
}
}  // namespace

upcmeka::upcmeka() : MasterDialogOf(destinations()) {
    // ListView6 and meka refer to the base's own widgets; no second set is created.
    ListView6 = list;
    ListView6->setObjectName(QStringLiteral("ListView6"));
    meka = boxes;
    for (int i = 0; i < meka.size(); ++i) meka[i]->setObjectName(QStringLiteral("meka%1").arg(i));
}
