/*
 * Builds one constant SideSpec per side and looks entries up in it. customerSide and repairSide
 * each fill their spec on the first call and hand out that same object from then on, and sideSpec
 * chooses between them by the enum value. Settings indexes tie the parts together: the sort lists
 * and the form's combos name a setting by index, and that index needs an entry in the same side's
 * settings list and must lie below settingsSize. The SQL here is only text; no database is
 * touched.
 */
#include "common/sides.h"

#include <stdexcept>

#include "platform/core/programfolder.h"

namespace common {

// Joins the parts into one Jet statement, for example "ALTER TABLE 設定 ADD COLUMN ログプレ手前 Long".
// Table and column go in without brackets, so a name that Jet accepts only in brackets must carry
// them in the table entry itself. firstValue is not part of the text; it has to be written by a
// separate statement.
QString AddedColumn::statement() const {
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column +
           QLatin1Char(' ') + type;
}

namespace {

// Makes one settings entry from a UTF-8 literal. With the bounds left out, min 1 and max 0 make
// ranged() false, so every stored value is kept and the fallback is not used. With bounds, the
// fallback should itself lie inside them: col(37, ..., 0, 31, 7) turns a stored 40 into 7.
SettingColumn col(int index, const char* name, int min = 1, int max = 0, int fallback = 0) {
    return SettingColumn{index, QString::fromUtf8(name), min, max, fallback};
}

// Margins in twips: the settings form accepts 0 to 2000; a new file starts at 720.
constexpr int kMarginMax = 2000;
// A twip is 1/1440 inch, so 720 is half an inch. A stored margin of 2001 or -1 is out of range and
// loads as 720, while 0 is a valid margin and stays.
constexpr int kMarginFallback = 720;

SideSpec makeCustomer() {
    // side and settingsSize have no initialisers in SideSpec, so they are indeterminate until the
    // assignments below set them.
    SideSpec s;
    s.side = Side::Customer;
    s.folder = QString::fromLatin1(core::kCustomerFolder);
    // Each row query ends in "= " so that the update ID can be appended directly: code 2 with ID
    // 57 gives "... Where 件名更新ID = 57". Codes have a meaning only within their side; code 2 is 件名
    // here but 修理ログ on the repair side.
    s.numbered = {
        {1, "ユーザー", "ﾕｰｻﾞｰ更新ID", "ﾕｰｻﾞｰID", "ユーザー", "SELECT *  From ユーザー Where ﾕｰｻﾞｰ更新ID = "},
        {2, "件名", "件名更新ID", "件名ID", "件名", "SELECT * From 件名 Where 件名更新ID = "},
        {3, "ログ", "ログ更新ID", "ログID", "ログ", "SELECT * From ログ Where ログ更新ID = "},
        {4, "納品リスト", "納品更新ID", "納品ID", "納品", "SELECT * From 納品ﾘｽﾄ Where 納品更新ID = "},
        {5, "リースリスト", "ﾘｰｽ更新ID", "ﾘｰｽID", "リース", "SELECT * From ﾘｰｽﾘｽﾄ Where ﾘｰｽ更新ID = "},
        {6, "ユーザー関連ファイル", "ﾕｰｻﾞｰ関連更新ID", "ﾕｰｻﾞｰ関連ID", "ユーザー関連",
         "SELECT * From ユーザー関連ファイル Where ﾕｰｻﾞｰ関連更新ID = "},
        {7, "件名関連ファイル", "件名関連更新ID", "件名関連ID", "件名関連",
         "SELECT * From 件名関連ファイル Where 件名関連更新ID = "},
        {8, "自由項目名", "項目更新ID", "項目ID", "自由項目名", "SELECT * From 自由項目名 Where 項目更新ID = "},
        {9, "予定", "予定更新ID", "予定ID", "予定", "SELECT * From 予定 Where 予定更新ID = "},
        {10, "カスタム検索", "カスタム検索更新ID", "カスタム検索ID", "カスタム検索",
         "SELECT * From カスタム検索 Where カスタム検索更新ID = "},
    };
    // One more than the highest index below (40), since the array is addressed by index and slot 0
    // exists too. A new setting with index 41 needs 42 here.
    s.settingsSize = 41;
    // Indexes 0 and 7 to 10 have no column, so an entry's position in this list is not its index:
    // 上 has index 11 but stands seventh. Look entries up by index, not by position. The upper
    // bounds of 並べ01, 並べ03 and 並べ05 are the last positions in the matching orders lists below (3,
    // 5 and 2), so adding a sort order means raising the bound as well.
    s.settings = {
        col(1, "並べ01", 0, 3), col(2, "並べ02", 0, 1), col(3, "並べ03", 0, 5),
        col(4, "並べ04", 0, 1), col(5, "並べ05", 0, 2), col(6, "並べ06", 0, 1),
        col(11, "上", 0, kMarginMax, kMarginFallback), col(12, "左", 0, kMarginMax, kMarginFallback),
        col(13, "右", 0, kMarginMax, kMarginFallback), col(14, "下", 0, kMarginMax, kMarginFallback),
        col(15, "顧客表示数"), col(16, "件名表示数"), col(17, "ログ表示数"),
        col(18, "予定表示", 0, 1), col(19, "前回表示", 0, 1),
        col(20, "顧客初期ﾀﾌﾞ", 0, 2),  // the window has three tabs
        col(21, "顧客表示方法", 0, 1), col(22, "件名表示方法", 0, 1), col(23, "ログ表示方法", 0, 1),
        col(24, "顧客詳細表示", 0, 1, 1), col(25, "件名詳細表示", 0, 1, 1), col(26, "ログプレ表示", 0, 1, 1),
        col(27, "ログプレ手前"),  // 1 on top, anything else not
        col(28, "ログプレ横位置"), col(29, "ログプレ縦位置"), col(30, "ログプレ横幅"), col(31, "ログプレ縦幅"),
        col(32, "顧客詳細横位置"), col(33, "顧客詳細縦位置"),
        col(34, "顧客詳細表示列位置", 0, 4), col(35, "件顧詳細表示列位置", 0, 5),
        col(36, "ログプレ表示列位置", 0, 3),
        col(37, "最近更新顧客表示日数", 0, 31, 7), col(38, "最近更新件名ログ表示日数", 0, 31, 7),
        col(39, "件名表示日", 0, 1), col(40, "件名予定強調", 0, 1),
    };
    // Columns of 設定 carry a first value because its one row already exists when the column is
    // added. Where the setting has a range, that value equals its fallback above (7 for both day
    // counts), so an upgraded file and a repaired value agree; change the two together. Columns of
    // other tables have nullopt, as there is no single row to fill.
    s.upgrade = {
        {"設定", "ログプレ表示", "Long", 1},
        {"設定", "ログプレ手前", "Long", 0},
        {"設定", "ログプレ横位置", "Long", 0},
        {"設定", "ログプレ縦位置", "Long", 0},
        {"設定", "ログプレ横幅", "Long", 9150},
        {"設定", "ログプレ縦幅", "Long", 2085},
        {"設定", "顧客詳細横位置", "Long", 0},
        {"設定", "顧客詳細縦位置", "Long", 0},
        {"設定", "顧客詳細表示列位置", "Long", 0},
        {"設定", "件顧詳細表示列位置", "Long", 0},
        {"設定", "ログプレ表示列位置", "Long", 0},
        {"設定", "最近更新顧客表示日数", "Long", 7},
        {"設定", "最近更新件名ログ表示日数", "Long", 7},
        {"設定", "件名表示日", "Long", 0},
        {"設定", "件名予定強調", "Long", 0},
        {"ユーザー", "最近更新日時", "date", std::nullopt},
        {"件名", "最近更新日時", "date", std::nullopt},
        {"件名", "予定日", "STRING(13)", std::nullopt},
        {"４印刷件名", "予定日", "STRING(13)", std::nullopt},
    };
    // No entry gives a firstRow, so these tables are created empty. In ４印刷件名 予定日 stands last, the
    // place where ADD COLUMN puts it in an older file, which keeps the column order the same
    // either way.
    s.workTables = {
        {"２印刷自由項目内容",
         "CREATE TABLE ２印刷自由項目内容 (上部連結 LONG, 上部連結識別 LONG, 順位 LONG, "
         "印刷項目1 TEXT(255), 印刷内容1 TEXT(255), 印刷項目2 TEXT(255), 印刷内容2 TEXT(255), "
         "印刷項目3 TEXT(255), 印刷内容3 TEXT(255), 下部連結 LONG, 下部連結識別 LONG)"},
        {"３印刷納品",
         "CREATE TABLE ３印刷納品 (上部連結 LONG, 上部連結識別 LONG, 順位 LONG, 納入日 TEXT(255), "
         "ﾒｰｶｰ TEXT(255), 品名 TEXT(255), 型番 TEXT(255), ｼﾘｱﾙ TEXT(255), 定価 LONG, 売値 LONG, "
         "仕切 LONG, 備考 MEMO, ﾘｰｽ名 TEXT(255), 開始日 TEXT(255), 終了日 TEXT(255), 月々支払 LONG, "
         "備考2 MEMO, 下部連結 LONG, 下部連結識別 LONG)"},
        {"４印刷件名",
         "CREATE TABLE ４印刷件名 (上部連結 LONG, 上部連結識別 LONG, 登録日 TEXT(255), 件名 MEMO, "
         "備考 MEMO, 判定 TEXT(255), 完了日 TEXT(255), 下部連結 LONG, 下部連結識別 LONG, "
         "予定日 TEXT(13))"},
    };
    // The outer braces are the std::array, the inner ones its elements. Setting 1 = 2 picks "
    // ORDER BY ユーザー.自宅ＴＥＬ" and setting 2 its direction. The leading blank lets the text follow the
    // WHERE part directly, and the tie break starts with a comma because it continues an ORDER BY.
    // The subject list can sort by ユーザー.表示名, so its query must include ユーザー.
    s.sorts = {{
        {1, 2,
         {" ORDER BY ユーザー.表示名ﾌﾘｶﾞﾅ", " ORDER BY ユーザー.会社ＴＥＬ", " ORDER BY ユーザー.自宅ＴＥＬ",
          " ORDER BY ユーザー.[E-MAIL]"},
         " ,ユーザー.ﾕｰｻﾞｰID"},
        {3, 4,
         {" ORDER BY 件名.登録日", " ORDER BY 件名.予定日", " ORDER BY ユーザー.表示名", " ORDER BY 件名.件名",
          " ORDER BY 件名.備考", " ORDER BY 件名.判定"},
         " ,件名.件名ID"},
        {5, 6, {" ORDER BY 登録日", " ORDER BY 記録者", " ORDER BY Rログ"}, " ,ログID"},
    }};
    // Pairs are combo number, then settings index: {9, 18} means Combo9 fills 予定表示.
    s.formCombos = {{9, 18}, {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},  {7, 19},
                    {8, 34}, {13, 35}, {10, 36}, {11, 37}, {12, 38}, {14, 39}, {15, 40}};
    return s;
}

// Same structure as the customer side, but codes, the higher settings indexes and some combo
// numbers mean other things here, so an entry cannot be copied across unchecked.
SideSpec makeRepair() {
    SideSpec s;
    s.side = Side::Repair;
    s.folder = QString::fromLatin1(core::kRepairFolder);
    s.numbered = {
        {1, "修理", "修理更新ID", "修理ID", "修理", "SELECT *  From 修理 Where 修理更新ID = "},
        {2, "修理ログ", "修理ログ更新ID", "修理ログID", "ログ", "SELECT * From 修理ログ Where 修理ログ更新ID = "},
        {3, "修理詳細", "詳細更新ID", "詳細ID", "詳細", "SELECT * From 修理詳細 Where 詳細更新ID = "},
        {4, "修理関連ファイル", "修理関連更新ID", "修理関連ID", "修理関連",
         "SELECT * From 修理関連ファイル Where 修理関連更新ID = "},
        {5, "自由項目名", "項目更新ID", "項目ID", "自由項目名", "SELECT * From 自由項目名 Where 項目更新ID = "},
        {6, "予定", "予定更新ID", "予定ID", "予定", "SELECT * From 予定 Where 予定更新ID = "},
        {7, "カスタム検索", "カスタム検索更新ID", "カスタム検索ID", "カスタム検索",
         "SELECT * From カスタム検索 Where カスタム検索更新ID = "},
        {8, "担当者", "担当者更新ID", "担当ID", "担当者", "SELECT * From 担当者 Where 担当者更新ID = "},
        {9, "修理先", "修理先更新ID", "修理先ID", "修理先", "SELECT * From 修理先 Where 修理先更新ID = "},
    };
    // Larger than the columns need: the highest index below is 39, so slots 40 to 50 have no
    // column. Code that walks the array must expect indexes for which settingColumn returns null.
    s.settingsSize = 51;
    // Index 38 is a 0 to 1 switch here but a day count up to 31 on the customer side, and index 20
    // has no range here. The bounds of the sort columns again follow the orders below: 11, 9 and 3
    // choices give 10, 8 and 2.
    s.settings = {
        col(1, "並べ01", 0, 10), col(2, "並べ02", 0, 1), col(3, "並べ03", 0, 8),
        col(4, "並べ04", 0, 1), col(5, "並べ05", 0, 2), col(6, "並べ06", 0, 1),
        col(11, "上", 0, kMarginMax, kMarginFallback), col(12, "左", 0, kMarginMax, kMarginFallback),
        col(13, "右", 0, kMarginMax, kMarginFallback), col(14, "下", 0, kMarginMax, kMarginFallback),
        col(15, "修理表示数"), col(16, "未収金表示数"), col(17, "ログ表示数"),
        col(18, "予定表示", 0, 1), col(19, "前回表示", 0, 1),
        col(20, "修理初期ﾀﾌﾞ"),  // 0 the repair list, any other value the unpaid list
        col(21, "修理表示方法", 0, 1), col(22, "未収金表示方法", 0, 1), col(23, "ログ表示方法", 0, 1),
        col(24, "修理詳細表示", 0, 1, 1), col(25, "未収金詳細表示", 0, 1, 1), col(26, "ログプレ表示", 0, 1, 1),
        col(27, "ログプレ手前"),
        col(28, "ログプレ横位置"), col(29, "ログプレ縦位置"), col(30, "ログプレ横幅"), col(31, "ログプレ縦幅"),
        col(32, "修理詳細横位置"), col(33, "修理詳細縦位置"),
        col(34, "修理詳細表示列位置"), col(35, "未収詳細表示列位置"), col(36, "ログプレ表示列位置"),
        col(37, "最近更新修理表示日数", 0, 31, 7), col(38, "修理超過強調", 0, 1),
        col(39, "超過日数", 0, 31, 10),
    };
    // As on the customer side, first values of ranged settings match their fallbacks, for example
    // 10 for 超過日数.
    s.upgrade = {
        {"設定", "ログプレ表示", "Long", 1},
        {"設定", "ログプレ手前", "Long", 0},
        {"設定", "ログプレ横位置", "Long", 0},
        {"設定", "ログプレ縦位置", "Long", 0},
        {"設定", "ログプレ横幅", "Long", 9150},
        {"設定", "ログプレ縦幅", "Long", 2085},
        {"設定", "修理詳細横位置", "Long", 0},
        {"設定", "修理詳細縦位置", "Long", 0},
        {"設定", "修理詳細表示列位置", "Long", 0},
        {"設定", "未収詳細表示列位置", "Long", 0},
        {"設定", "ログプレ表示列位置", "Long", 0},
        {"設定", "最近更新修理表示日数", "Long", 7},
        {"設定", "修理超過強調", "Long", 0},
        {"設定", "超過日数", "Long", 10},
        {"修理", "最近更新日時", "date", std::nullopt},
    };
    // The two label tables hold one fixed row [No] = 1 that every repair report overwrites.
    s.workTables = {
        {"２印刷自由項目内容",
         "CREATE TABLE ２印刷自由項目内容 (上部連結 LONG, 上部連結識別 LONG, 順位 LONG, "
         "印刷項目1 TEXT(255), 印刷内容1 TEXT(255), 印刷項目2 TEXT(255), 印刷内容2 TEXT(255), "
         "印刷項目3 TEXT(255), 印刷内容3 TEXT(255), 下部連結 LONG, 下部連結識別 LONG)"},
        {"３印刷ラベル１",
         "CREATE TABLE ３印刷ラベル１ ([No] COUNTER PRIMARY KEY, 上部連結 LONG, 上部連結識別 LONG, "
         "項目0 TEXT(255), 項目1 TEXT(255), 項目2 TEXT(255), 項目3 TEXT(255), 下部連結 LONG, 下部連結識別 LONG)",
         "INSERT INTO ３印刷ラベル１ ([No], 上部連結, 上部連結識別, 項目0, 項目1, 項目2, 項目3, 下部連結, "
         "下部連結識別) VALUES (1, 0, 0, '', '', '', '', 0, 0)"},
        {"４印刷ログ",
         "CREATE TABLE ４印刷ログ (上部連結 LONG, 上部連結識別 LONG, 順位 LONG, 記録日 TEXT(255), "
         "記録者 TEXT(255), ログ MEMO, 下部連結 LONG, 下部連結識別 LONG)"},
        {"５印刷ラベル２",
         "CREATE TABLE ５印刷ラベル２ ([No] COUNTER PRIMARY KEY, 上部連結 LONG, 上部連結識別 LONG, "
         "項目0 TEXT(255), 項目1 TEXT(255), 項目2 TEXT(255), 項目3 TEXT(255), 項目4 TEXT(255), 項目5 TEXT(255), "
         "下部連結 LONG, 下部連結識別 LONG)",
         "INSERT INTO ５印刷ラベル２ ([No], 上部連結, 上部連結識別, 項目0, 項目1, 項目2, 項目3, 項目4, 項目5, "
         "下部連結, 下部連結識別) VALUES (1, 0, 0, '', '', '', '', '', '', 0, 0)"},
        {"６印刷修理詳細",
         "CREATE TABLE ６印刷修理詳細 (上部連結 LONG, 上部連結識別 LONG, 順位 LONG, 名称 TEXT(255), "
         "部番 TEXT(255), 部品定価 LONG, 部品売値 LONG, 部品仕切 LONG, 下部連結 LONG, 下部連結識別 LONG)"},
    };
    // Puts the blank and the keyword in front of a column name, so by("品名") gives " ORDER BY 品名".
    // The column is not qualified, so it must be unambiguous in the list's query.
    const auto by = [](const char* c) { return QStringLiteral(" ORDER BY ") + QString::fromUtf8(c); };
    // The first two lists both break ties on 修理.修理ID, so both queries must name 修理; they still
    // have separate settings, 1 and 2 against 3 and 4.
    s.sorts = {{
        {1, 2,
         {by("受付日"), by("お客様名"), by("自宅TEL"), by("会社名"), by("会社TEL"), by("メーカー名"),
          by("品名"), by("型番"), by("シリアル"), by("受付者"), by("担当者")},
         " ,修理.修理ID"},
        {3, 4,
         {by("受付日"), by("お客様名"), by("自宅TEL"), by("会社名"), by("会社TEL"), by("有無償"), by("仕切"),
          by("売値"), by("担当者")},
         " ,修理.修理ID"},
        {5, 6, {by("記録日"), by("記録者"), by("ログ")}, " ,修理ログID"},
    }};
    // Combo13 fills index 38 here but 35 on the customer side, so a combo number must be resolved
    // through its own side's list.
    s.formCombos = {{9, 18}, {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},
                    {7, 19}, {8, 34}, {11, 35}, {10, 36}, {14, 37}, {13, 38}, {12, 39}};
    return s;
}

}  // namespace

const SideSpec& customerSide() {
    // A local static is built once, on first use, even when threads race for it. It lives until
    // the program ends and is const, so references and pointers into it stay valid.
    static const SideSpec s = makeCustomer();
    return s;
}

const SideSpec& repairSide() {
    static const SideSpec s = makeRepair();
    return s;
}

// Every value other than Customer gets the repair spec, so a further Side value would need its own
// branch.
const SideSpec& sideSpec(Side side) { return side == Side::Customer ? customerSide() : repairSide(); }

// Returns the entry with this code, or null when the side has none, which the caller must check.
// The pointer leads into sideDef's own vector, so sideDef must outlive it; a temporary copy would
// leave it dangling.
const NumberedTable* numberedTable(const SideSpec& sideDef, int code) {
    for (const auto& t : sideDef.numbered)
        if (t.code == code) return &t;
    return nullptr;
}

// Null is an ordinary answer here, as for index 7, which neither side uses. The pointer is bound
// to sideDef's lifetime as in numberedTable.
const SettingColumn* settingColumn(const SideSpec& sideDef, int index) {
    for (const auto& c : sideDef.settings)
        if (c.index == index) return &c;
    return nullptr;
}

QString settingColumnName(const SideSpec& sideDef, int index) {
    // Returns a QString of its own, not a pointer into the spec.
    if (const auto* c = settingColumn(sideDef, index)) return c->column;
    // An index without a column would otherwise end up as an empty name in an SQL text, so it
    // stops here instead.
    throw std::out_of_range("no settings column at this index");
}

}  // namespace common
