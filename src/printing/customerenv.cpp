/*
 * Holds the query texts of the customer reports and registers them by name on one connection. The
 * SHAPE texts nest queries: APPEND adds child rows and RELATE ties them to their parent by a pair
 * of key columns. The layouts name these aliases as the data of their sections, so renaming one
 * means changing both places.
 */
#include "printing/customerenv.h"

namespace printing {

namespace {

// Five levels deep: ユーザー, free items, 納品, 件名 and ログ. The middle three read work tables, where 下部連結
// leads to the rows of the next level.
const char* const kCustomerSheet =
    "SHAPE {SELECT * FROM ユーザー WHERE ユーザーID = ? AND ユーザー識別ID = ?}  AS ユーザー APPEND (( SHAPE {SELECT * "
    "FROM `２印刷自由項目内容`}  AS 印刷自由項目内容 APPEND (( SHAPE {SELECT * FROM `３印刷納品`}  AS 印刷納品 APPEND (( "
    "SHAPE {SELECT * FROM `４印刷件名`}  AS 印刷件名 APPEND ({SELECT ログ.* FROM ログ ORDER BY ログ.登録日 DESC}  AS ログ "
    "RELATE '下部連結' TO '件名ID','下部連結識別' TO 'ログ識別ID') AS ログ) AS 印刷件名 RELATE '下部連結' TO "
    "'上部連結','下部連結識別' TO '上部連結識別') AS 印刷件名) AS 印刷納品 RELATE '下部連結' TO '上部連結','下部連結識別' "
    "TO '上部連結識別') AS 印刷納品) AS 印刷自由項目内容 RELATE 'ﾕｰｻﾞｰID' TO '上部連結','ﾕｰｻﾞｰ識別ID' TO "
    "'上部連結識別') AS 印刷自由項目内容";

const char* const kCustomerList =
    "SHAPE {SELECT * FROM ユーザー WHERE 表示名ﾌﾘｶﾞﾅ Like '[あ-おぁ-ぉｱ-ｵｧ-ｫ]%' ORDER BY 表示名ﾌﾘｶﾞﾅ}  AS "
    "ユーザーリスト APPEND ({SELECT * FROM `２印刷自由項目内容`}  AS 印刷自由項目内容リスト RELATE 'ﾕｰｻﾞｰID' TO "
    "'上部連結','ﾕｰｻﾞｰ識別ID' TO '上部連結識別') AS 印刷自由項目内容リスト";

// A subject without a matching user drops out despite the LEFT JOIN, because the WHERE comparison
// fails on a null ユーザーID.
const char* const kSubjectList =
    "SHAPE {SELECT ユーザー.表示名, 件名.登録日, 件名.件名, 件名.予定日,件名.備考, 件名.判定,件名.完了日, 件名.件名ID, "
    "件名.件名識別ID, ユーザー.会社ＴＥＬ, ユーザー.自宅ＴＥＬ FROM 件名 LEFT JOIN ユーザー ON (件名.件名識別ID = "
    "ユーザー.ﾕｰｻﾞｰ識別ID) AND (件名.ﾕｰｻﾞｰID = ユーザー.ﾕｰｻﾞｰID) WHERE ユーザー.ユーザーID = 件名.ユーザーID AND "
    "(件名.判定 = ?)  AND (K印字 = 1) ORDER BY 件名.登録日 DESC}  AS 件名一覧 APPEND ({SELECT Rログ, 登録日, 記録者, "
    "件名ID,ログ識別ID FROM ログ ORDER BY 登録日 DESC}  AS ログ一覧用 RELATE '件名ID' TO '件名ID','件名識別ID' TO "
    "'ログ識別ID') AS ログ一覧用";

// DISTINCT lists a customer with three leases once.
const char* const kEndingLeases =
    "SHAPE {SELECT DISTINCT ユーザー.ユーザーID, ユーザー.ユーザー識別ID, 表示名ﾌﾘｶﾞﾅ , 表示名 FROM リースリスト LEFT "
    "JOIN ユーザー ON (リースリスト.ﾘｰｽ識別ID = ユーザー.ﾕｰｻﾞｰ識別ID) AND (リースリスト.ﾕｰｻﾞｰID = ユーザー.ﾕｰｻﾞｰID) "
    "ORDER BY ユーザー.表示名ﾌﾘｶﾞﾅ}  AS 終了リース APPEND ({SELECT * FROM `３印刷納品`}  AS 終了品 RELATE 'ユーザーID' TO "
    "'上部連結','ユーザー識別ID' TO '上部連結識別') AS 終了品";

// BETWEEN includes both ends, so two equal dates select that one day.
const char* const kSchedule = "select * from 予定 WHERE (日付 BETWEEN ? AND ?) ORDER BY 日付";

}  // namespace

std::unique_ptr<report::DataEnvironment> makeDataEnvironment1(db::Connection& kyakuCn) {
    auto env = std::make_unique<report::DataEnvironment>(kyakuCn);
    const auto s = [](const char* t) { return QString::fromUtf8(t); };
    // Parameter names stand in the order of the ? marks, ユーザーID first.
    env->addCommand(s("ユーザー"), s(kCustomerSheet), {s("ユーザーID"), s("ユーザー識別ID")});
    env->addCommand(s("ユーザーリスト"), s(kCustomerList));
    env->addCommand(s("件名一覧"), s(kSubjectList), {s("判定")});
    env->addCommand(s("終了リース"), s(kEndingLeases));
    env->addCommand(s("予定"), s(kSchedule), {s("開始日"), s("終了日")});
    return env;
}

}  // namespace printing
