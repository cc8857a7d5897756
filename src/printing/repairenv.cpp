/*
 * Holds the SQL of the repair side's reports and registers it under the names by which the layouts
 * ask for it. A print form gets the environment from makeDataEnvironment2, passes it in a
 * FormPrint to one of the Module3 functions, and showFormPrint then executes the command its
 * layout names. The AS names inside the SHAPE texts are the levels the layouts' sections are bound
 * to, so renaming one means changing both.
 */
#include "printing/repairenv.h"

#include "printing/printrun.h"
#include "printing/repairlayouts.h"

namespace printing {

namespace {

// 自社 is joined without a condition, so the shop's columns stand beside the repair's for the shop
// block. Below it, each level finds its rows by matching its parent's 下部連結 pair to its own 上部連結
// pair.
const char* const kRepairReport =
    "SHAPE {SELECT 修理.*, 自社.* FROM 修理, 自社 WHERE 修理.修理ID = ? AND 修理.修理識別ID = ? AND S印字 = 1}  AS "
    "修理レポート APPEND (( SHAPE {SELECT * FROM `２印刷自由項目内容`}  AS 自由項目 APPEND (( SHAPE {SELECT * FROM "
    "`３印刷ラベル１`}  AS ラベル１ APPEND ({SELECT 修理詳細.* FROM 修理詳細 Order By 順位}  AS 修理詳細 RELATE "
    "'下部連結' TO '修理ID','下部連結識別' TO '詳細識別ID') AS 修理詳細) AS ラベル１ RELATE '下部連結' TO "
    "'上部連結','下部連結識別' TO '上部連結識別') AS ラベル１) AS 自由項目 RELATE '修理ID' TO '上部連結','修理識別ID' "
    "TO '上部連結識別') AS 自由項目";

// Five levels hang in one chain, so the parts lines are reached only through a ４印刷ログ row and its
// ５印刷ラベル２ row; without a log row neither they nor their heading would appear.
const char* const kShopCopy =
    "SHAPE {SELECT 修理.*, 自社.* FROM 修理, 自社 WHERE 修理.修理ID = ? AND 修理.修理識別ID = ? AND S印字 = 1}  AS "
    "修理レポート自社 APPEND (( SHAPE {SELECT * FROM `２印刷自由項目内容`}  AS 自由項目自社 APPEND (( SHAPE {SELECT "
    "* FROM `３印刷ラベル１`}  AS ラベル１自社 APPEND (( SHAPE {SELECT * FROM `４印刷ログ`}  AS 修理ログ自社 APPEND "
    "(( SHAPE {SELECT * FROM `５印刷ラベル２`}  AS ラベル２自社 APPEND ({SELECT 修理詳細.* FROM 修理詳細 Order By "
    "順位}  AS 修理詳細自社 RELATE '下部連結' TO '修理ID','下部連結識別' TO '詳細識別ID') AS 修理詳細自社) AS "
    "ラベル２自社 RELATE '下部連結' TO '上部連結','下部連結識別' TO '上部連結識別') AS ラベル２自社) AS 修理ログ自社 "
    "RELATE '下部連結' TO '上部連結','下部連結識別' TO '上部連結識別') AS 修理ログ自社) AS ラベル１自社 RELATE "
    "'下部連結' TO '上部連結','下部連結識別' TO '上部連結識別') AS ラベル１自社) AS 自由項目自社 RELATE '修理ID' TO "
    "'上部連結','修理識別ID' TO '上部連結識別') AS 自由項目自社";

const char* const kRepairListCondition = " WHERE 区分 = '持込' AND 状況 = '続行' AND S印字 = 1";
const char* const kRepairListOrder = " ORDER BY 受付日 DESC";

const char* const kDestinations = "SELECT * FROM 修理先 ORDER BY メーカー名";
const char* const kStaff = "SELECT * FROM 担当者 ORDER BY 担当者";
// BETWEEN takes in both days.
const char* const kSchedule = "select * from 予定 WHERE (日付 BETWEEN ? AND ?) ORDER BY 日付";

QString s(const char* t) { return QString::fromUtf8(t); }

}  // namespace

QString repairListCommand(const QString& where, const QString& order) {
    // Both pieces are joined as they stand, so each needs its leading space: " WHERE …" follows 修理
    // directly.
    return s("SHAPE {SELECT * FROM 修理") + where + order +
           s(" }  AS 修理リスト APPEND ({SELECT * FROM ２印刷自由項目内容}  AS 修理リスト自由項目 RELATE '修理ID' TO "
             "'上部連結','修理識別ID' TO '上部連結識別') AS 修理リスト自由項目");
}

std::unique_ptr<report::DataEnvironment> makeDataEnvironment2(db::Connection& careCn) {
    auto env = std::make_unique<report::DataEnvironment>(careCn);
    // The parameter names follow the order of the ? marks in the text.
    env->addCommand(s("修理レポート"), s(kRepairReport), {s("修理ID"), s("修理識別ID")});
    env->addCommand(s("修理レポート自社"), s(kShopCopy), {s("修理ID"), s("修理識別ID")});
    env->addCommand(s("修理リスト"), repairListCommand(s(kRepairListCondition), s(kRepairListOrder)));
    env->addCommand(s("修理先"), s(kDestinations));
    env->addCommand(s("担当者"), s(kStaff));
    env->addCommand(s("予定"), s(kSchedule), {s("開始日"), s("終了日")});
    return env;
}

}  // namespace printing

namespace Module3 {

bool Report4Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport4(), print, title);
}
bool Report5Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport5(), print, title);
}
bool Report6Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport6(), print, title);
}
bool Report7Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport7(), print, title);
}
bool Report8Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport8(), print, title);
}
bool Report11Show(const printing::FormPrint& print, const QString& title) {
    return printing::showFormPrint(printing::dataReport11(), print, title);
}

}  // namespace Module3
