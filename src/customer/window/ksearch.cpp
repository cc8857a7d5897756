/*
 * Turns one or two search texts into a Like condition for one of five areas and refills the
 * matching list of the customer window. Each branch rewrites the shared SQL parts of its list,
 * sets the heading, then closes, queries and fills the list and brings the tab holding it to the
 * front. The parts have to be complete before the query runs, because the query procedures join
 * them just as they stand.
 */
#include "customer/window/ksearch.h"

#include "common/treeindex.h"
#include "customer/window/kokyaku.h"
#include "customer/window/kokyaku_trees.h"
#include "customer/window/module2_lists.h"

using namespace Module2;

namespace {

void setHeading(QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
}

// The sixteen text columns of a customer joined into one text, up to its Like.
const QString kCustomerMiddle = QStringLiteral("ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ & ﾕｰｻﾞｰ名 & 自宅ＴＥＬ & 自宅ＦＡＸ & 自宅住所 & ") +
                                QStringLiteral("会社名ﾌﾘｶﾞﾅ & 会社名 & 部署 & 会社ＴＥＬ & 会社ＦＡＸ & 会社住所 & ");
// 備考 carries its table name because ユーザー, joined in the same statement, has a 備考 column too.
const QString kDeliveryText =
    QStringLiteral("(納入日 & ﾒｰｶｰ & 品名 & 型番 & ｼﾘｱﾙ & 定価 & 売値 & 仕切 & 納品リスト.備考) ");
// Ends right after the table name so that an INNER JOIN can follow. Without DISTINCT a customer
// with three matching deliveries would be listed three times.
const QString kDistinctCustomers = QStringLiteral("SELECT DISTINCT ユーザー.* ") + QStringLiteral("FROM ユーザー ");

// KyakuListQuery reads the shared parts at this moment, so KyakuSqlSelect, KyakuSqlWhere and
// KyakuCustomOn must be set before this is called.
void requeryCustomers() {
    KyakuListClose();
    KyakuListQuery();
    KyakuListHyouzi();
}

}  // namespace

// The order of these names has to agree with the case numbers in search().
ksearch::ksearch()
    : SearchFrame({QStringLiteral("1：ユーザー"), QStringLiteral("2：自由項目"), QStringLiteral("3：納品"),
                   QStringLiteral("4：件名"), QStringLiteral("5：ログ")},
                  KyakuFile()) {}

bool ksearch::search() {
    // A text the database cannot search for (an unclosed "[") changes nothing.
    if (!KyakuCn || !textsSearchable(*KyakuCn)) return false;

    const QString a = t1(), b = t2(), word = joinWord();
    kokyaku& k = kokyaku::instance();
    switch (area()) {
    case 1: {
        // While this flag is on, KyakuListQuery runs KyakuCustomSql and ignores the other parts,
        // so the new condition would have no effect.
        KyakuCustomOn = false;
        // The columns are joined without a separator, so a text can also match across a border:
        // one column ending in "ab" and the next starting with "cd" are found by "bc".
        QString where = QStringLiteral(" WHERE (表示名ﾌﾘｶﾞﾅ & 表示名 & ") + kCustomerMiddle +
                        QStringLiteral("[E-MAIL] & [URL] & 備考 ) Like '%") + a + QStringLiteral("%' ");
        if (joined())
            where += word + QStringLiteral(" (表示名ﾌﾘｶﾞﾅ & 表示名 & ") + kCustomerMiddle +
                     QStringLiteral("[E-MAIL] & [URL] & 備考) Like '%") + b + QStringLiteral("%'");
        // Goes through the setter because an earlier search of area 2 or 3 may have left the
        // DISTINCT select behind, which would not fit this condition.
        KyakuSqlWhereSet(where);
        setHeading(k.lblKohyozi, heading(QString(), true));
        requeryCustomers();
        k.SSTab1->setTab(0);
        break;
    }
    case 2: {
        // The customers stay DISTINCT as long as the condition joins their free items.
        // A value names its owner by ﾕｰｻﾞｰID and ﾕｰｻﾞｰ識別ID (its 内容識別ID is the item's origin).
        KyakuCustomOn = false;
        KyakuSqlSelect = kDistinctCustomers;
        KyakuSqlWhere = QStringLiteral("INNER JOIN 項目内容 ON ") +
                        QStringLiteral("(ユーザー.ユーザーID = 項目内容.ﾕｰｻﾞｰID AND ユーザー.ﾕｰｻﾞｰ識別ID = 項目内容.ﾕｰｻﾞｰ識別ID) ") +
                        QStringLiteral("WHERE 項目内容.項目内容 Like '%") + a + QStringLiteral("%' ");
        if (joined()) KyakuSqlWhere += word + QStringLiteral(" 項目内容.項目内容 Like '%") + b + QStringLiteral("%' ");
        setHeading(k.lblKohyozi, heading(QStringLiteral("自由項目 "), true));
        requeryCustomers();
        k.SSTab1->setTab(0);
        break;
    }
    case 3: {
        // Deliveries belong to their customer by ID and 識別ID together.
        KyakuCustomOn = false;
        // Select and condition are set as a pair: the condition starts with INNER JOIN and needs
        // the select part that ends at the table name.
        KyakuSqlSelect = kDistinctCustomers;
        KyakuSqlWhere = QStringLiteral("INNER JOIN 納品リスト ON ") +
                        QStringLiteral("(ユーザー.ユーザーID = 納品リスト.ﾕｰｻﾞｰID AND ユーザー.ﾕｰｻﾞｰ識別ID = 納品リスト.納品識別ID) ") +
                        QStringLiteral("WHERE ") + kDeliveryText + QStringLiteral("Like '%") + a + QStringLiteral("%' ");
        if (joined()) KyakuSqlWhere += word + QStringLiteral(" ") + kDeliveryText + QStringLiteral("Like '%") + b + QStringLiteral("%' ");
        setHeading(k.lblKohyozi, heading(QStringLiteral("納品情報 "), true));
        requeryCustomers();
        k.SSTab1->setTab(0);
        break;
    }
    case 4: {
        KenCustomOn = false;
        KenSqlWhere = QStringLiteral("WHERE (件名.登録日 & ユーザー.表示名 & 件名.件名 & 件名.備考 & ") +
                      QStringLiteral("件名.判定) Like '%") + a + QStringLiteral("%' ");
        if (joined())
            KenSqlWhere += word + QStringLiteral(" (件名.登録日 & ユーザー.表示名 & 件名.件名 & 件名.備考 & ") +
                           QStringLiteral("件名.判定) Like '%") + b + QStringLiteral("%' ");
        // The condition above already holds its own WHERE. The " WHERE" and the 判定 condition that
        // ListSqlStart puts in these two parts would follow it and break the statement.
        KenSqlJoin.clear();
        KenSqlHantei.clear();
        setHeading(k.lblKehyozi, heading(QString(), true));
        KenListClose();
        KenListQuery();
        KenListHyouzi();
        k.SSTab1->setTab(1);
        break;
    }
    case 5: {
        RogSqlWhere = QStringLiteral(" WHERE (登録日 & 記録者 & Rログ) Like '%") + a + QStringLiteral("%' ");
        if (joined()) RogSqlWhere += word + QStringLiteral(" (登録日 & 記録者 & Rログ) Like '%") + b + QStringLiteral("%' ");
        setHeading(k.lblRohyozi, heading(QString(), false));
        RogListClose();
        RogListQuery();
        RogListHyouzi();
        // The log list shares tab 1 with the subject list.
        k.SSTab1->setTab(1);
        RogSearchOn = true;
        break;
    }
    default:
        break;
    }
    return true;
}
