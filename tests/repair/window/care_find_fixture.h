#pragma once
// A repair file for the index tree and the search dialog: six repairs of two
// kinds and states, parts lines, free-item values and logs, some of them of
// another origin, and saved searches.
#include "repair/window/care_fixture.h"

namespace cfind {

inline QString stamp(int daysAgo) {
    return "#" + QDateTime::currentDateTime().addDays(-daysAgo).toString("yyyy/MM/dd hh:mm:ss") + "#";
}

inline QStringList sample() {
    return {
        cwin::insert({1, "続行", "持込", "2024/01/05(金)", "客A", "会社A", "未入"}),
        cwin::insert({2, "続行", "出張", "2024/01/03(水)", "客B", "", "済み"}),
        cwin::insert({3, "完了", "持込", "2024/01/01(月)", "客C", "会社C", "未入"}),
        cwin::insert({4, "続行", "持込", cwin::dayText(0), "客D", "会社D", "未入"}),
        cwin::insert({5, "完了", "出張", cwin::dayText(-1), "客E", "会社E", "済み"}),
        cwin::insert({6, "完了", "持込", "2024/01/02(火)", "O''Neil", "", "済み"}),
        "UPDATE 修理 SET 最近更新日時 = " + stamp(0) + " WHERE 修理ID = 1",
        "UPDATE 修理 SET 最近更新日時 = " + stamp(3) + " WHERE 修理ID = 2",
        "UPDATE 修理 SET 最近更新日時 = " + stamp(10) + " WHERE 修理ID = 3",
        // Parts lines: one of repair 1; one of another origin's repair 3.
        "INSERT INTO 修理詳細 (詳細ID, 詳細識別ID, 修理ID, 順位, 名称, 部番, 部品定価, 部品売値, 部品仕切) "
        "VALUES (1, 0, 1, 1, 'ベルト', 'B-1', 1000, 900, 500)",
        "INSERT INTO 修理詳細 (詳細ID, 詳細識別ID, 修理ID, 順位, 名称, 部番, 部品定価, 部品売値, 部品仕切) "
        "VALUES (2, 7, 3, 1, 'ローラー', 'R-1', 1000, 900, 500)",
        // Free items: repair 3's value of an item made elsewhere (内容識別ID 5); a value
        // of another origin's repair 4; the item's template row.
        "INSERT INTO 項目内容 (修理ID, 修理識別ID, 内容識別ID, 項目ID, 項目内容) VALUES (3, 0, 5, 1, '赤い')",
        "INSERT INTO 項目内容 (修理ID, 修理識別ID, 内容識別ID, 項目ID, 項目内容) VALUES (4, 9, 0, 1, '青い')",
        "INSERT INTO 項目内容 (修理ID, 修理識別ID, 内容識別ID, 項目ID, 項目内容) VALUES (0, 0, 5, 1, '')",
        cwin::log(1, 1, 0, "2024/02/01(木)", "山田", "部品を注文"),
        cwin::log(2, 3, 0, "2024/02/02(金)", "佐藤", "完了連絡"),
        // Saved searches, listed by 識別ID, then 順位, whatever their 種別.
        "INSERT INTO カスタム検索 (カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位) VALUES (1, 1, '修理', '続行持込', 1)",
        "INSERT INTO カスタム検索 (カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位) VALUES (2, 0, '修理', 'O''Neil', 2)",
        "INSERT INTO カスタム検索 (カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位) VALUES (3, 0, '他', NULL, 1)",
        "INSERT INTO カスタム検索 (カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位) VALUES (4, 1, '修理', '[', 2)",
    };
}

inline const QStringList kEveryone{"客A", "客B", "客C", "客D", "客E", "O'Neil"};

// The お客様名 of each row of the repair or the unpaid list, sorted.
inline QStringList customers(ui::ListView* list) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << list->item(i).subItem(3);
    out.sort();
    return out;
}

inline QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

inline QStringList messagesShown() {
    QStringList out;
    for (const auto& m : ui::testing::messages()) out << m.prompt;
    return out;
}

inline care& openSample(cwin::Shop& shop, const QStringList& extra = {}) {
    shop.addRepairFile("修理店", sample() + extra);
    return cwin::Shop::openRepair("修理店");
}

}  // namespace cfind
