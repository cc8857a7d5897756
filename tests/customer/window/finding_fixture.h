#pragma once
// A customer file for the index trees, the search dialog and the keys: readings in
// half-width katakana, hiragana and letters (full-width too), a digit, an empty and
// a missing reading, a customer without any text; subjects of two customers on the
// last days, logs, free items, deliveries and saved searches.
#include <QDate>

#include "customer/window/kokyaku_fixture.h"
#include "platform/db/value.h"

namespace finding {

inline QString day(int offset) { return db::dateText(QDate::currentDate().addDays(offset)); }
inline QString stamp(int offset, const QString& time) {
    return "#" + QDate::currentDate().addDays(offset).toString("yyyy/MM/dd") + " " + time + "#";
}
inline QString quoted(const QString& s) { return s.isNull() ? QString("NULL") : "'" + QString(s).replace("'", "''") + "'"; }

// A customer: ID, reading, name, a touch stamp ("" for none) and a company name.
inline QString customer(int id, const QString& reading, const QString& name, const QString& touched = {},
                        const QString& company = {}, int ident = 0) {
    return QString("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, 会社名, [E-MAIL], 更新日時, 最近更新日時) "
                   "VALUES (%1, %2, %3, %4, %5, 'c%1@x', #2024/01/02 03:04:05#, %6)")
        .arg(id)
        .arg(ident)
        .arg(quoted(reading), quoted(name), quoted(company), touched.isEmpty() ? QString("NULL") : touched);
}

inline QString subject(int id, int user, const QString& entered, const QString& due, const QString& title,
                       const QString& state, const QString& touched = "NULL") {
    return QString("INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 登録日, 予定日, 件名, 判定, 更新日時, 最近更新日時) "
                   "VALUES (%1, 0, %2, %3, %4, '%5', '%6', #2024/01/02 03:04:05#, %7)")
        .arg(id)
        .arg(user)
        .arg(quoted(entered), quoted(due), title, state, touched);
}

inline QStringList shopRows() {
    return {
        customer(1, "ｱｵｷ", "青木", stamp(0, "08:00:00"), "青木商店"),
        customer(2, "いとう", "伊藤", stamp(-3, "00:00:01")),
        customer(3, "ｶﾞｯｺｳ", "学校", stamp(-4, "23:59:59")),
        customer(4, "こばやし", "小林", {}, "小林工業"),
        customer(5, "Brown", "ブラウン"),
        customer(6, "ＤＥＬＴＡ", "デルタ"),
        customer(7, "ｵﾆｰﾙ", "O'Neil"),
        customer(8, "123", "数字"),
        customer(9, "", "空"),
        customer(10, QString(), "無"),
        customer(11, "ｦﾀﾞ", "を田"),
        customer(12, "zeta", "ゼータ"),
        "INSERT INTO ユーザー (ユーザーID, ユーザー識別ID) VALUES (13, 0)",  // no text at all
        // Subjects: two of 青木, one of 伊藤, one of a merged 青木 (識別ID 5).
        subject(1, 1, day(0), QString(), "点検", "続行", stamp(0, "09:00:00")),
        subject(2, 1, "2024/01/01(月)", day(-1), "修理", "完了"),
        subject(3, 2, "2024/01/02(火)", QString(), "見積", "続行", stamp(-8, "10:00:00")),
        "INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 登録日, 件名, 判定, 更新日時) "
        "VALUES (4, 5, 1, '2024/01/03(水)', '他所', '続行', #2024/01/02 03:04:05#)",
        "INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, 更新日時) "
        "VALUES (1, 5, 'ｱｵｷ', '青木(旧)', #2024/01/02 03:04:05#)",
        "INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID, 登録日, 記録者, Rログ, 更新日時) "
        "VALUES (1, 0, 1, 1, '2024/02/01(木)', '山田', '部品交換', #2024/01/02 03:04:05#)",
        "INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID, 登録日, 記録者, Rログ, 更新日時) "
        "VALUES (2, 0, 3, 2, '2024/02/02(金)', '佐藤', '電話連絡', #2024/01/02 03:04:05#)",
        // Free items: two matching contents of 伊藤, one of 小林.
        "INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (2, 0, 1, 0, '赤い車')",
        "INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (2, 0, 2, 0, '赤い屋根')",
        "INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (4, 0, 1, 0, '青い車')",
        // ... and one of the merged 青木 (its owner's origin 5; the item's own origin 0).
        "INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (1, 5, 1, 0, '緑の傘')",
        // Deliveries: a printer to 学校; a copier of another origin's customer 4.
        "INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, 納入日, メーカー, 品名, 定価, 更新日時) "
        "VALUES (1, 0, 3, '2024/03/01(金)', '北村', 'プリンタ', 50000, #2024/01/02 03:04:05#)",
        "INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, 納入日, メーカー, 品名, 定価, 更新日時) "
        "VALUES (2, 0, 3, '2024/03/02(土)', '北村', 'スキャナ', 1000, #2024/01/02 03:04:05#)",
        "INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, 納入日, メーカー, 品名, 定価, 更新日時) "
        "VALUES (3, 7, 4, '2024/03/03(日)', '南田', 'コピー機', 2000, #2024/01/02 03:04:05#)",
        // Saved searches out of order: by 識別ID, then 順位.
        "INSERT INTO カスタム検索 (カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位) VALUES (1, 1, '顧客', '工業', 0)",
        "INSERT INTO カスタム検索 (カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位) VALUES (2, 0, '顧客', 'O''Neil', 2)",
        "INSERT INTO カスタム検索 (カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位) VALUES (3, 0, '顧客', '商店', 1)",
        "INSERT INTO カスタム検索 (カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位) VALUES (4, 0, '件名', '見積', 1)",
        "INSERT INTO カスタム検索 (カスタム検索ID, カスタム検索識別ID, 種別, 文字列, 順位) VALUES (5, 0, 'X', NULL, 2)",
        "UPDATE 設定 SET 最近更新顧客表示日数 = 3, 最近更新件名ログ表示日数 = 7 WHERE 設定ID = 1",
    };
}

// Opens the shop file in the customer window.
inline kokyaku& openShop(kwin::Shop& shop) {
    const QString path = shop.add("店");
    kwin::Shop::exec(path, shopRows());
    kwin::Shop::openFromMenu("店");
    return kokyaku::instance();
}

inline QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

inline QStringList childTexts(const ui::TreeNode& n) {
    QStringList out;
    for (int i = 1; i <= n.childCount(); ++i) out << n.child(i).text();
    return out;
}

// The texts of a list's column (0: the row text, n: sub-item n).
inline QStringList column(ui::ListView* list, int n) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << (n == 0 ? list->item(i).text() : list->item(i).subItem(n));
    return out;
}

}  // namespace finding
