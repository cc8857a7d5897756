/*
 * Describes the staff table as data, with its captions, key columns, text fields and numbering
 * code, and hands that to the shared master dialog. The constructor then only gives the base's
 * list and boxes their own names.
 */
#include "repair/records/upctanto.h"

#include "common/widest.h"
#include "repair/records/module3_masters.h"

namespace {
Module3::MasterTable staff() {
    using ui::ImeMode;
    Module3::MasterTable t;
    t.caption = QStringLiteral("担当者情報編集");
    t.heading = QStringLiteral("担当者を編集");
    t.listHeading = QStringLiteral("担当者");
    t.hint = QStringLiteral("←をダブルクリックで右の欄で編集");
    t.table = QStringLiteral("担当者");
    t.updateId = QStringLiteral("担当者更新ID");
    t.origin = QStringLiteral("担当識別ID");
    t.businessId = QStringLiteral("担当ID");
    t.numberingCode = 8;
    t.fields = {
        {QStringLiteral("担当者"), QStringLiteral("担当者"), false, ImeMode::Hiragana},
        {QStringLiteral("TEL"), QStringLiteral("TEL"), false, ImeMode::Off},
        {QStringLiteral("E-MAIL"), QStringLiteral("E-MAIL"), false, ImeMode::Off, common::widest::mail()},
    };
    t.requiredMessage = QStringLiteral("担当者は空白禁止です。");
    t.pickList = &Module3::cboTanto;
    return t;
}
}  // namespace

upctanto::upctanto() : MasterDialogOf(staff()) {
    ListView7 = list;
    ListView7->setObjectName(QStringLiteral("ListView7"));
    // The base's boxes follow the order of t.fields, so reordering the fields also moves what
    // tanto0, tanto1 and tanto2 stand for.
    tanto = boxes;
    for (int i = 0; i < tanto.size(); ++i) tanto[i]->setObjectName(QStringLiteral("tanto%1").arg(i));
}
