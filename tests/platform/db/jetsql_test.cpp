// The Jet SQL translator: text in, SQLite text out, against a small schema; then
// the same dialect run on a real file through Connection and Recordset.
#include <QSet>
#include <QTemporaryDir>

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/fold.h"
#include "platform/db/jetsql.h"
#include "platform/db/recordset.h"
#include "support/testmain.h"

namespace {

using db::jet::StatementKind;

// Tables as "column:t" (text) or "column" (number or date), in table order.
class FakeSchema : public db::jet::SchemaLookup {
public:
    // Several rows below depend on the details of these lists. 備考 stands in both ユーザー and 件名, so
    // it is ambiguous in their join. 一時ファイル has 余分, which 予定 lacks, so a SELECT * from one into
    // the other must fail. 自社 has two columns, so one value is too few. The place of a column
    // counts too: 会社TEL is 6th and ユーザーID 2nd in ユーザー, which a UNION row expects as ORDER BY 6 and
    // 2.
    FakeSchema() {
        add("ユーザー", "ユーザー更新ID ユーザーID ユーザー識別ID 表示名フリガナ:t 表示名:t 会社TEL:t E-MAIL:t 備考:t Y印字 最近更新日時");
        add("件名", "件名更新ID 件名ID 件名識別ID ユーザーID 登録日:t 件名:t 備考:t 判定:t K印字 更新日時");
        add("修理", "修理ID 修理識別ID 受付日:t 入金:t S印字 最近更新日時");
        add("項目内容", "項目内容更新ID ユーザーID ユーザー識別ID 項目ID 内容識別ID 項目内容:t");
        add("自由項目名", "項目ID 項目識別ID 項目名:t 順位");
        add("main", "No データ:t 種類:t");
        add("予定", "予定ID 予定識別ID 日付:t 時刻:t 予定:t 更新日時");
        add("一時ファイル", "予定ID 予定識別ID 日付:t 時刻:t 予定:t 更新日時 余分:t");
        add("4印刷件名", "件名ID");
        add("自社", "自社ID 社名:t");
    }
    // Gives back the spelling the schema holds, whatever width or case was asked for, which is how
    // ﾕｰｻﾞｰ in a statement becomes "ユーザー" in the output. An unknown name gives nullopt.
    std::optional<QString> table(const QString& any) const override {
        const Table* t = find(any);
        return t ? std::optional<QString>(t->name) : std::nullopt;
    }
    // An unknown table and an unknown column both give nullopt, so a caller that must tell them
    // apart has to ask table() first.
    std::optional<QString> column(const QString& table, const QString& any) const override {
        if (const Table* t = find(table))
            for (const auto& c : t->cols)
                if (db::fold(c.first) == db::fold(any)) return c.first;
        return std::nullopt;
    }
    // Keeps table order, because UNION positions and the expansion of * are counted from it. An
    // unknown table gives an empty list.
    QStringList columns(const QString& table) const override {
        QStringList out;
        if (const Table* t = find(table))
            for (const auto& c : t->cols) out << c.first;
        return out;
    }
    // The table name is folded but the column is compared exactly, so the caller has to pass the
    // spelling that column() returned. Anything not found counts as text.
    bool isTextColumn(const QString& table, const QString& column) const override {
        if (const Table* t = find(table))
            for (const auto& c : t->cols)
                if (c.first == column) return c.second;
        return true;
    }

private:
    // The bool in each pair is true for a text column. It decides whether an ORDER BY term can get
    // a binary tie-break.
    struct Table {
        QString name;
        QList<QPair<QString, bool>> cols;
    };
    // Splits at spaces and then at the colon, so a name in the list can hold neither. "E-MAIL:t"
    // gives E-MAIL marked as text; "Y印字" has no colon, is taken whole and is marked as not text.
    void add(const QString& name, const QString& columnList) {
        Table t{name, {}};
        for (const QString& c : columnList.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            t.cols.append({c.section(QLatin1Char(':'), 0, 0), c.endsWith(QLatin1String(":t"))});
        tables_.append(t);
    }
    // The first table whose folded name matches wins, so names here must differ after the fold.
    // The pointer goes into tables_ and would not survive a later add(); only the constructor
    // adds, before any lookup.
    const Table* find(const QString& any) const {
        for (const Table& t : tables_)
            if (db::fold(t.name) == db::fold(any)) return &t;
        return nullptr;
    }
    QList<Table> tables_;
};

// Builds a fresh schema for each call, so no row can see changes made by another. Errors thrown by
// translate pass through to the test.
QString sqlOf(const QString& jet) {
    return QString::fromStdString(db::jet::translate(jet, FakeSchema()).sql);
}

}  // namespace

// The macro has to stand at global scope, outside the unnamed namespace above, and before the data
// tables that carry these enums as columns.
Q_DECLARE_METATYPE(db::ErrorKind)
Q_DECLARE_METATYPE(db::jet::StatementKind)

class JetSqlTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The output is compared as whole text, so spacing, quoting and the order of clauses are part
    // of what each row fixes. A change in how the translator writes anything shows up in many rows
    // at once.
    void translates_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("sqlite");
        // The extra column a plain select from ユーザー gets after its own list. The statements that
        // do not get it are those whose rows do not stand for one row of one table: aggregates,
        // DISTINCT, joins and unions.
        const QString uRow = QStringLiteral(", \"ユーザー\".rowid AS \"__rowid__\"");
        QTest::newRow("names folded, one table gets its rowid")
            << "SELECT * From ﾕｰｻﾞｰ WHERE ﾕｰｻﾞｰID = 5"
            << "SELECT *" + uRow + " FROM \"ユーザー\" WHERE \"ユーザー\".\"ユーザーID\" = 5";
        QTest::newRow("full-width letters, brackets, back quotes")
            << "SELECT 会社ＴＥＬ, [E-MAIL] FROM `ユーザー` WHERE [表示名] = 'a'"
            << "SELECT \"ユーザー\".\"会社TEL\", \"ユーザー\".\"E-MAIL\"" + uRow +
                   " FROM \"ユーザー\" WHERE \"ユーザー\".\"表示名\" = 'a'";
        // The leading ４ must be read as part of a name, not as a number. The result has to be
        // quoted, as SQLite takes no bare name that begins with a digit.
        QTest::newRow("name beginning with a full-width digit")
            << "DELETE FROM ４印刷件名" << "DELETE FROM \"4印刷件名\"";
        // データ and 種類 are text and No is a number, so only the first two are repeated with COLLATE
        // BINARY, each keeping its own direction. The repeats stand after all written terms:
        // placed straight after データ, its bytes would decide before No had a say.
        QTest::newRow("ORDER BY: a binary tie-break of the text terms only after the last term")
            << "select * from main ORDER BY [ﾃﾞｰﾀ] DESC, [No], [種類]"
            << "SELECT *, \"main\".rowid AS \"__rowid__\" FROM \"main\" ORDER BY \"main\".\"データ\" DESC, "
               "\"main\".\"No\", \"main\".\"種類\", \"main\".\"データ\" COLLATE BINARY DESC, \"main\".\"種類\" COLLATE BINARY";
        QTest::newRow("ORDER BY: none after a last term that is no text")
            << "select * from main ORDER BY [ﾃﾞｰﾀ] DESC, [No]"
            << "SELECT *, \"main\".rowid AS \"__rowid__\" FROM \"main\" ORDER BY \"main\".\"データ\" DESC, "
               "\"main\".\"No\"";
        // 名 is no column of ユーザー and is found as the alias of the select list. It still gets a
        // tie-break, because it stands for the text column 表示名.
        QTest::newRow("ORDER BY a select alias")
            << "SELECT 表示名 AS 名 FROM ユーザー ORDER BY 名"
            << "SELECT \"ユーザー\".\"表示名\" AS \"名\"" + uRow + " FROM \"ユーザー\" ORDER BY \"名\", \"名\" COLLATE BINARY";
        QTest::newRow("aggregate: no rowid")
            << "SELECT Max(ﾕｰｻﾞｰ更新ID) as ma1 From ユーザー "
            << "SELECT max(\"ユーザー\".\"ユーザー更新ID\") AS \"ma1\" FROM \"ユーザー\"";
        // 判定 is written without its table and gets "件名", the only joined table that has it.
        QTest::newRow("count(*) over an inner join")
            << "SELECT count(*) as ma1 FROM 件名 INNER JOIN ユーザー ON ユーザー.ユーザーID = 件名.ユーザーID WHERE 判定 ='続行'"
            << "SELECT count(*) AS \"ma1\" FROM \"件名\" INNER JOIN \"ユーザー\" ON \"ユーザー\".\"ユーザーID\" = "
               "\"件名\".\"ユーザーID\" WHERE \"件名\".\"判定\" = '続行'";
        // An alias may follow without AS, and the output writes the AS out. Sum has no alias and
        // is given none.
        QTest::newRow("Count(col), Min, Sum")
            << "SELECT Count(表示名) AS a, Min(ﾕｰｻﾞｰID) b, Sum(Y印字) FROM ユーザー"
            << "SELECT count(\"ユーザー\".\"表示名\") AS \"a\", min(\"ユーザー\".\"ユーザーID\") AS \"b\", "
               "sum(\"ユーザー\".\"Y印字\") FROM \"ユーザー\"";
        // Like becomes a call of the function jet_like with the value first and the pattern
        // second. The pattern goes through as written, so reading its brackets and folding its
        // letters is left to the function. Not Like is the negated call.
        QTest::newRow("Like and Not Like")
            << "SELECT 表示名 FROM ユーザー WHERE 表示名ﾌﾘｶﾞﾅ Like '[!ｱ-ｵ]%' and 表示名ﾌﾘｶﾞﾅ Not Like '[ｶ-ｺ]%'"
            << "SELECT \"ユーザー\".\"表示名\"" + uRow +
                   " FROM \"ユーザー\" WHERE jet_like(\"ユーザー\".\"表示名フリガナ\", '[!ｱ-ｵ]%') AND NOT "
                   "jet_like(\"ユーザー\".\"表示名フリガナ\", '[ｶ-ｺ]%')";
        // Nested & can become one call because the result is Null only when every operand is Null,
        // so grouping makes no difference. The written NULL stays as an argument. Both sides of
        // Like are joined before the match, so '%' & ? & '%' is one pattern with the parameter
        // inside it.
        QTest::newRow("& chains flatten, binds tighter than Like")
            << "SELECT 表示名 FROM ユーザー WHERE (表示名 & 会社ＴＥＬ) & ユーザーID & NULL Like '%' & ? & '%'"
            << "SELECT \"ユーザー\".\"表示名\"" + uRow +
                   " FROM \"ユーザー\" WHERE jet_like(jet_concat(\"ユーザー\".\"表示名\", \"ユーザー\".\"会社TEL\", "
                   "\"ユーザー\".\"ユーザーID\", NULL), jet_concat('%', ?1, '%'))";
        // The values are not known at translation, so both orders are written and at most the
        // right one finds rows between unequal bounds. This uses ?1 and ?2 twice, which only
        // numbered parameters allow. The next one is still ?3, so the caller passes three values
        // as written.
        QTest::newRow("BETWEEN with parameters: either order, numbers kept")
            << "select 予定 from 予定 WHERE (日付 BETWEEN ? AND ?) AND 予定ID = ?"
            << "SELECT \"予定\".\"予定\", \"予定\".rowid AS \"__rowid__\" FROM \"予定\" WHERE ((\"予定\".\"日付\" BETWEEN ?1 AND ?2) OR "
               "(\"予定\".\"日付\" BETWEEN ?2 AND ?1)) AND \"予定\".\"予定ID\" = ?3";
        // Text bounds get both orders even when written as literals, unlike dates and numbers.
        // Here the first range, from 05/11 to 05/05, holds nothing and the second does the work.
        QTest::newRow("BETWEEN texts: either order")
            << "SELECT 予定 FROM 予定 WHERE 日付 Between '2024/05/11' And '2024/05/05'"
            << "SELECT \"予定\".\"予定\", \"予定\".rowid AS \"__rowid__\" FROM \"予定\" WHERE ((\"予定\".\"日付\" BETWEEN "
               "'2024/05/11' AND '2024/05/05') OR (\"予定\".\"日付\" BETWEEN '2024/05/05' AND '2024/05/11'))";
        // Both bounds are literals, so they are swapped at translation and one range is enough.
        // The stored form has fixed width with the largest unit first, so comparing it as text
        // gives the order in time.
        QTest::newRow("BETWEEN two date literals: put in order")
            << "SELECT 修理ID FROM 修理 WHERE (最近更新日時 BETWEEN #2024/05/12 23:59:59# AND #2024/05/05 00:00:00#)"
            << "SELECT \"修理\".\"修理ID\", \"修理\".rowid AS \"__rowid__\" FROM \"修理\" WHERE (\"修理\".\"最近更新日時\" "
               "BETWEEN '2024-05-05 00:00:00' AND '2024-05-12 23:59:59')";
        // The bounds are ordered as numbers: 10 and 2 are swapped to 2 and 10. Ordered as text,
        // "10" would come before "2" and the pair would be left as it is, an empty range that NOT
        // turns into every row.
        QTest::newRow("NOT BETWEEN numbers")
            << "SELECT 修理ID FROM 修理 WHERE 修理ID Not Between 10 And 2"
            << "SELECT \"修理\".\"修理ID\", \"修理\".rowid AS \"__rowid__\" FROM \"修理\" WHERE \"修理\".\"修理ID\" NOT BETWEEN 2 AND 10";
        // Missing digits and the time are filled in, because the column is compared as text. An
        // unpadded '2024-1-2' would sort after '2024-09-30', since "1" is greater than "0" at the
        // month.
        QTest::newRow("date-only literal, single digits")
            << "SELECT 修理ID FROM 修理 WHERE 最近更新日時 >= #2024/1/2#"
            << "SELECT \"修理\".\"修理ID\", \"修理\".rowid AS \"__rowid__\" FROM \"修理\" WHERE \"修理\".\"最近更新日時\" >= "
               "'2024-01-02 00:00:00'";
        // SQLite accepts after a UNION only ORDER BY terms that match a result column, so the
        // qualified names become positions counted through ユーザー.*: 会社TEL is 6 and ユーザーID is 2. No
        // rowid is added, as it would make otherwise equal rows differ and UNION would keep both.
        QTest::newRow("UNION then ORDER BY qualified names: positions")
            << "SELECT ユーザー.* FROM ユーザー WHERE 表示名ﾌﾘｶﾞﾅ ='' UNION SELECT DISTINCT ユーザー.* FROM ユーザー "
               "INNER JOIN 項目内容 ON ユーザー.ユーザーID = 項目内容.ﾕｰｻﾞｰID WHERE 項目内容.項目内容 Like '%a%' "
               "ORDER BY ユーザー.会社ＴＥＬ DESC ,ユーザー.ﾕｰｻﾞｰID DESC"
            << "SELECT \"ユーザー\".* FROM \"ユーザー\" WHERE \"ユーザー\".\"表示名フリガナ\" = '' UNION SELECT DISTINCT "
               "\"ユーザー\".* FROM \"ユーザー\" INNER JOIN \"項目内容\" ON \"ユーザー\".\"ユーザーID\" = "
               "\"項目内容\".\"ユーザーID\" WHERE jet_like(\"項目内容\".\"項目内容\", '%a%') ORDER BY 6 DESC, 2 DESC";
        // The result takes its names from the first SELECT, so 名 is position 1 although the second
        // part calls its column 件名. The tie-break repeats the position.
        QTest::newRow("UNION ALL, ORDER BY a result name")
            << "SELECT 表示名 AS 名 FROM ユーザー UNION ALL SELECT 件名 FROM 件名 ORDER BY 名"
            << "SELECT \"ユーザー\".\"表示名\" AS \"名\" FROM \"ユーザー\" UNION ALL SELECT \"件名\".\"件名\" FROM \"件名\" "
               "ORDER BY 1, 1 COLLATE BINARY";
        // A RIGHT JOIN (B LEFT JOIN C) is written as B LEFT JOIN C LEFT JOIN A, which keeps all
        // rows of B as before. The inner parentheses can go because joins group from the left
        // anyway. The two result columns are named, so the swap does not move them.
        QTest::newRow("RIGHT JOIN of a parenthesised LEFT JOIN: sides swapped")
            << "SELECT 項目内容.ﾕｰｻﾞｰID, 自由項目名.項目名 FROM 自由項目名 RIGHT JOIN (項目内容 LEFT JOIN ユーザー ON "
               "(項目内容.ﾕｰｻﾞｰID = ユーザー.ﾕｰｻﾞｰID) AND (項目内容.ﾕｰｻﾞｰ識別ID = ユーザー.ﾕｰｻﾞｰ識別ID)) ON "
               "(自由項目名.項目ID = 項目内容.項目ID) WHERE (ユーザー.Y印字 = 1)"
            << "SELECT \"項目内容\".\"ユーザーID\", \"自由項目名\".\"項目名\" FROM \"項目内容\" LEFT JOIN \"ユーザー\" ON "
               "(\"項目内容\".\"ユーザーID\" = \"ユーザー\".\"ユーザーID\") AND (\"項目内容\".\"ユーザー識別ID\" = "
               "\"ユーザー\".\"ユーザー識別ID\") LEFT JOIN \"自由項目名\" ON (\"自由項目名\".\"項目ID\" = "
               "\"項目内容\".\"項目ID\") WHERE (\"ユーザー\".\"Y印字\" = 1)";
        // Here the parentheses must stay: the INNER JOIN has to be done before the LEFT JOIN, or
        // rows of 自由項目名 without a match would be dropped. The * is written out as one star per
        // table.
        QTest::newRow("LEFT OUTER JOIN with a parenthesised right side; * keeps the written order")
            << "SELECT * FROM 自由項目名 LEFT OUTER JOIN (項目内容 INNER JOIN ユーザー ON 項目内容.ﾕｰｻﾞｰID = "
               "ユーザー.ﾕｰｻﾞｰID) ON 自由項目名.項目ID = 項目内容.項目ID"
            << "SELECT \"自由項目名\".*, \"項目内容\".*, \"ユーザー\".* FROM \"自由項目名\" LEFT JOIN (\"項目内容\" "
               "INNER JOIN \"ユーザー\" ON \"項目内容\".\"ユーザーID\" = \"ユーザー\".\"ユーザーID\") ON "
               "\"自由項目名\".\"項目ID\" = \"項目内容\".\"項目ID\"";
        // S印字 stands only in 修理 of the two tables, so it can be qualified without doubt.
        QTest::newRow("comma join, unqualified column found in one table")
            << "SELECT 修理.*, 自社.* FROM 修理, 自社 WHERE 修理.修理ID = ? AND S印字 = 1"
            << "SELECT \"修理\".*, \"自社\".* FROM \"修理\", \"自社\" WHERE \"修理\".\"修理ID\" = ?1 AND "
               "\"修理\".\"S印字\" = 1";
        // Once a table has an alias, SQLite knows it only by that alias, so the columns and the
        // rowid are taken from "u". U matches u through the fold.
        QTest::newRow("table alias without AS, in any width and case")
            << "SELECT u.表示名 FROM ユーザー u WHERE U.ﾕｰｻﾞｰID = 1"
            << "SELECT \"u\".\"表示名\", \"u\".rowid AS \"__rowid__\" FROM \"ユーザー\" AS \"u\" WHERE \"u\".\"ユーザーID\" = 1";
        // A rowid differs in every row, so adding it would leave DISTINCT nothing to remove.
        QTest::newRow("DISTINCT: no rowid")
            << "SELECT DISTINCT 判定 FROM 件名" << "SELECT DISTINCT \"件名\".\"判定\" FROM \"件名\"";
        // No parentheses are added, as the operators bind in the same order in both dialects: NOT
        // covers the whole comparison and AND goes before OR. Jet's True is -1 and not 1, so a
        // comparison with True finds only stored -1.
        QTest::newRow("precedence of Not, And, Or, Is Null, unary minus, True/False")
            << "SELECT 表示名 FROM ユーザー WHERE NOT ﾕｰｻﾞｰID = 1 OR ﾕｰｻﾞｰID = -2 AND (Y印字 = True OR Y印字 IS NULL "
               "OR Y印字 Is Not Null And Y印字 <> False)"
            << "SELECT \"ユーザー\".\"表示名\"" + uRow +
                   " FROM \"ユーザー\" WHERE NOT \"ユーザー\".\"ユーザーID\" = 1 OR \"ユーザー\".\"ユーザーID\" = -2 AND "
                   "(\"ユーザー\".\"Y印字\" = -1 OR \"ユーザー\".\"Y印字\" IS NULL OR \"ユーザー\".\"Y印字\" IS NOT NULL AND "
                   "\"ユーザー\".\"Y印字\" <> 0)";
        QTest::newRow("quotes doubled in text stay doubled")
            << "SELECT 表示名 FROM ユーザー WHERE 表示名 Like '%O''Neil%'"
            << "SELECT \"ユーザー\".\"表示名\"" + uRow +
                   " FROM \"ユーザー\" WHERE jet_like(\"ユーザー\".\"表示名\", '%O''Neil%')";
        // Without a column list Jet matches by name and SQLite by position, so the list is written
        // out from the names of the select. Left out, 日付 would go into 予定ID, the first column of
        // 予定.
        QTest::newRow("INSERT ... SELECT by name")
            << "INSERT INTO 予定 select 日付 ,予定ID ,(予定識別ID) + 3 as 予定識別ID from 一時ファイル"
            << "INSERT INTO \"予定\" (\"日付\", \"予定ID\", \"予定識別ID\") SELECT \"一時ファイル\".\"日付\", "
               "\"一時ファイル\".\"予定ID\", \"一時ファイル\".\"予定識別ID\" + 3 AS \"予定識別ID\" FROM \"一時ファイル\"";
        // With a list given, names no longer count: 件名 goes into 予定 because both stand first.
        QTest::newRow("INSERT ... SELECT with a column list: by position")
            << "INSERT INTO 予定 (予定, 日付) SELECT 件名, 登録日 FROM 件名"
            << "INSERT INTO \"予定\" (\"予定\", \"日付\") SELECT \"件名\".\"件名\", \"件名\".\"登録日\" FROM \"件名\"";
        // The hour 3 is padded to 03 for the same text comparison that dates need. A quote doubled
        // inside a text stays doubled.
        QTest::newRow("INSERT ... VALUES")
            << "INSERT INTO 件名 (件名ID, 登録日, 更新日時) VALUES (?, 'x''y', #2024/01/02 3:04:05#)"
            << "INSERT INTO \"件名\" (\"件名ID\", \"登録日\", \"更新日時\") VALUES (?1, 'x''y', '2024-01-02 03:04:05')";
        // The names after SET stay without their table, since SQLite allows no qualified name
        // there, while those in the condition are qualified as in a select.
        QTest::newRow("UPDATE")
            << "UPDATE 件名 SET 判定 = '完了', K印字 = True WHERE 件名ID = ?"
            << "UPDATE \"件名\" SET \"判定\" = '完了', \"K印字\" = -1 WHERE \"件名\".\"件名ID\" = ?1";
        QTest::newRow("DELETE *")
            << "DELETE * FROM 件名 Where 件名更新ID = 3" << "DELETE FROM \"件名\" WHERE \"件名\".\"件名更新ID\" = 3";
        QTest::newRow("DROP TABLE") << "Drop Table 一時ファイル" << "DROP TABLE \"一時ファイル\"";
        // SQLite does not enforce the 13 of TEXT(13), so a CHECK does. Its length() counts
        // characters, not bytes. A Null passes, because a CHECK fails only on a false result.
        QTest::newRow("ALTER TABLE ADD COLUMN STRING(13): its length is kept")
            << "ALTER TABLE ４印刷件名 ADD COLUMN 予定日 STRING(13)"
            << "ALTER TABLE \"4印刷件名\" ADD COLUMN \"予定日\" TEXT(13) COLLATE JETTEXT "
               "CONSTRAINT jet_length CHECK(length(\"予定日\") <= 13)";
        // Two named checks keep two errors apart. 1.5 is a real inside the range and fails
        // jet_type. 1e20 is a real outside it, which jet_type lets pass so that jet_overflow
        // refuses it. 'abc' fails both, so jet_type has to stand first.
        QTest::newRow("ALTER TABLE ADD COLUMN Long: whole numbers, then their range")
            << "ALTER TABLE 修理 ADD COLUMN 超過日数 Long"
            << "ALTER TABLE \"修理\" ADD COLUMN \"超過日数\" INTEGER CONSTRAINT jet_type CHECK(typeof(\"超過日数\") "
               "IN ('integer','null') OR (typeof(\"超過日数\")='real' AND NOT \"超過日数\" BETWEEN -2147483648 AND "
               "2147483647)) CONSTRAINT jet_overflow CHECK(\"超過日数\" BETWEEN -2147483648 AND 2147483647)";
        // The pattern fixes only the date part, four, two and two digits with dashes, and lets
        // anything follow. '2024/01/02' with slashes is refused, so a date must be brought into
        // the stored form before it is written.
        QTest::newRow("ALTER TABLE ADD COLUMN date: the stored form only")
            << "ALTER TABLE 修理 ADD 完了日時 date"
            << "ALTER TABLE \"修理\" ADD COLUMN \"完了日時\" DATETIME CONSTRAINT jet_type CHECK(\"完了日時\" IS NULL "
               "OR (typeof(\"完了日時\")='text' AND \"完了日時\" GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'))";
        // テスト is not in the schema yet, so the new names are folded themselves. COUNTER with its
        // key becomes AUTOINCREMENT, MEMO gets no length check, and defaults are translated like
        // other literals: False gives 0 and the date gets its midnight. NOT NULL and DEFAULT come
        // after the checks whatever their place in the Jet text.
        QTest::newRow("CREATE TABLE with Jet types")
            << "CREATE TABLE ﾃｽﾄ (ﾃｽﾄID COUNTER PRIMARY KEY, 番号 LONG NOT NULL DEFAULT 0, 名前 TEXT(50), 備考 MEMO, "
               "金額 DOUBLE, 印字 YESNO DEFAULT False, 日時 DATETIME DEFAULT #2024/01/02#)"
            << "CREATE TABLE \"テスト\" (\"テストID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"番号\" INTEGER "
               "CONSTRAINT jet_type CHECK(typeof(\"番号\") IN ('integer','null') OR (typeof(\"番号\")='real' AND NOT \"番号\" BETWEEN -2147483648 AND 2147483647)) CONSTRAINT jet_overflow CHECK(\"番号\" BETWEEN -2147483648 AND 2147483647) NOT NULL "
               "DEFAULT 0, \"名前\" TEXT(50) COLLATE JETTEXT CONSTRAINT jet_length CHECK(length(\"名前\") <= 50), "
               "\"備考\" LONGTEXT COLLATE JETTEXT, \"金額\" DOUBLE "
               "CHECK(typeof(\"金額\") IN ('real','integer','null')), \"印字\" BIT CHECK(typeof(\"印字\") IN "
               "('integer','null')) DEFAULT 0, \"日時\" DATETIME CONSTRAINT jet_type CHECK(\"日時\" IS NULL OR "
               "(typeof(\"日時\")='text' AND \"日時\" GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')) "
               "DEFAULT '2024-01-02 00:00:00')";
        // The key names its column B, and the output uses the spelling it was declared with, "b".
        // The name pk of the constraint is not carried over.
        QTest::newRow("CREATE TABLE with a table key")
            << "CREATE TABLE 組 (a LONG, b TEXT(10), CONSTRAINT pk PRIMARY KEY (a, B))"
            << "CREATE TABLE \"組\" (\"a\" INTEGER CONSTRAINT jet_type CHECK(typeof(\"a\") IN ('integer','null') OR (typeof(\"a\")='real' AND NOT \"a\" BETWEEN -2147483648 AND 2147483647)) CONSTRAINT jet_overflow CHECK(\"a\" BETWEEN -2147483648 AND 2147483647), "
               "\"b\" TEXT(10) COLLATE JETTEXT CONSTRAINT jet_length CHECK(length(\"b\") <= 10), "
               "PRIMARY KEY (\"a\", \"b\"))";
        QTest::newRow("CREATE UNIQUE INDEX")
            << "CREATE UNIQUE INDEX 索引1 ON ﾕｰｻﾞｰ (ﾕｰｻﾞｰID, 表示名ﾌﾘｶﾞﾅ DESC)"
            << "CREATE UNIQUE INDEX \"索引1\" ON \"ユーザー\" (\"ユーザーID\", \"表示名フリガナ\" DESC)";
        QTest::newRow("trailing semicolon") << "DELETE FROM 予定;" << "DELETE FROM \"予定\"";
    }
    void translates() {
        QFETCH(QString, jet);
        QFETCH(QString, sqlite);
        QCOMPARE(sqlOf(jet), sqlite);
    }

    // An empty baseTable means the rows cannot be traced to one table, or that the statement is no
    // select.
    void statementFacts_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<StatementKind>("kind");
        QTest::addColumn<QString>("baseTable");
        QTest::addColumn<int>("params");
        QTest::addColumn<bool>("changesSchema");
        QTest::newRow("one-table select") << "SELECT * FROM ﾕｰｻﾞｰ WHERE ﾕｰｻﾞｰID = ?" << StatementKind::Select
                                          << "ユーザー" << 1 << false;
        QTest::newRow("join") << "SELECT 件名.* FROM 件名 INNER JOIN ユーザー ON 件名.ユーザーID = ユーザー.ユーザーID"
                              << StatementKind::Select << "" << 0 << false;
        QTest::newRow("union") << "SELECT 表示名 FROM ユーザー UNION SELECT 件名 FROM 件名" << StatementKind::Select << ""
                               << 0 << false;
        // The translated text holds five places for parameters, but the count stays at the three
        // the caller wrote.
        QTest::newRow("between keeps numbers") << "DELETE FROM 予定 WHERE 日付 BETWEEN ? AND ? OR 予定ID = ?"
                                               << StatementKind::Delete << "" << 3 << false;
        QTest::newRow("insert") << "INSERT INTO 予定 SELECT * FROM 予定" << StatementKind::Insert << "" << 0 << false;
        QTest::newRow("update") << "UPDATE 予定 SET 予定 = ? WHERE 予定ID = ?" << StatementKind::Update << "" << 2 << false;
        QTest::newRow("drop") << "DROP TABLE 予定" << StatementKind::DropTable << "" << 0 << true;
        QTest::newRow("alter") << "ALTER TABLE 予定 ADD COLUMN x Long" << StatementKind::AlterTable << "" << 0 << true;
        QTest::newRow("create table") << "CREATE TABLE x (a Long)" << StatementKind::CreateTable << "" << 0 << true;
        QTest::newRow("create index") << "CREATE INDEX i ON 予定 (日付)" << StatementKind::CreateIndex << "" << 0 << true;
    }
    void statementFacts() {
        QFETCH(QString, jet);
        QFETCH(StatementKind, kind);
        QFETCH(QString, baseTable);
        QFETCH(int, params);
        QFETCH(bool, changesSchema);
        const auto t = db::jet::translate(jet, FakeSchema());
        QCOMPARE(t.kind, kind);
        QCOMPARE(t.baseTable, baseTable);
        // The three signs of an updatable select must agree: a base table, the hasRowid flag and
        // the "__rowid__" column in the text. Where one is missing all are, so the data needs only
        // the table.
        QCOMPARE(t.hasRowid, !baseTable.isEmpty());
        QCOMPARE(QString::fromStdString(t.sql).contains(QLatin1String("__rowid__")), !baseTable.isEmpty());
        QCOMPARE(t.parameterCount, params);
        QCOMPARE(t.changesSchema, changesSchema);
    }

    // The result comes in two parts, the target name and the SELECT that fills it. The target is
    // new, so ２ is folded to 2 without a schema spelling to follow. The SELECT has no rowid column
    // although it reads a single table.
    void selectInto() {
        const auto t = db::jet::translate("SELECT * INTO 一時ファイル２ FROM 予定 WHERE 予定ID > ?", FakeSchema());
        QCOMPARE(t.kind, StatementKind::SelectInto);
        QCOMPARE(t.intoTable, QStringLiteral("一時ファイル2"));
        QCOMPARE(QString::fromStdString(t.selectSql),
                 QStringLiteral("SELECT * FROM \"予定\" WHERE \"予定\".\"予定ID\" > ?1"));
        QCOMPARE(t.parameterCount, 1);
        QVERIFY(t.changesSchema);
        QVERIFY(!t.hasRowid);
    }

    void refuses_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<db::ErrorKind>("kind");
        // The bit is sometimes the schema's spelling and sometimes the written one: a column that
        // exists already is reported as 会社TEL though written 会社ＴＥＬ, but an existing table as the
        // ﾕｰｻﾞｰ that was typed.
        QTest::addColumn<QString>("named");  // the offending bit the message names
        using K = db::ErrorKind;
        QTest::newRow("unknown table") << "SELECT * FROM 無い表" << K::NoSuchTable << "無い表";
        QTest::newRow("unknown column") << "SELECT 無い列 FROM ユーザー" << K::NoSuchColumn << "無い列";
        QTest::newRow("qualified unknown column") << "SELECT ユーザー.件名 FROM ユーザー" << K::NoSuchColumn << "件名";
        QTest::newRow("ambiguous column")
            << "SELECT 備考 FROM ユーザー INNER JOIN 件名 ON ユーザー.ユーザーID = 件名.ユーザーID" << K::Syntax << "備考";
        // ユーザー exists in the schema but not in this FROM, so the error is Syntax and not
        // NoSuchTable.
        QTest::newRow("table not in FROM") << "SELECT * FROM 件名 WHERE ユーザー.表示名 = ''" << K::Syntax << "ユーザー";
        QTest::newRow("GROUP BY") << "SELECT 判定 FROM 件名 GROUP BY 判定" << K::Syntax << "GROUP BY";
        QTest::newRow("unknown function") << "SELECT Left(表示名, 2) FROM ユーザー" << K::Syntax << "Left";
        QTest::newRow("double-quoted text") << "SELECT * FROM ユーザー WHERE 表示名 = \"a\"" << K::Syntax << "\"";
        QTest::newRow("open text") << "SELECT * FROM ユーザー WHERE 表示名 = 'a" << K::Syntax << "'";
        QTest::newRow("bad date") << "SELECT * FROM 修理 WHERE 最近更新日時 = #2024/13/01#" << K::Syntax << "2024/13/01";
        // Only a semicolon with nothing behind it is accepted, as in the "trailing semicolon" row;
        // text after it is refused and quoted in the message.
        QTest::newRow("two statements") << "DELETE FROM 予定; DELETE FROM 件名" << K::Syntax << "DELETE FROM 件名";
        QTest::newRow("sub-select") << "SELECT * FROM 予定 WHERE 予定ID = (SELECT Max(予定ID) FROM 予定)" << K::Syntax
                                    << "SELECT";
        QTest::newRow("TOP") << "SELECT TOP 5 * FROM 予定" << K::Syntax << "TOP";
        QTest::newRow("IN list") << "SELECT * FROM 予定 WHERE 予定ID IN (1, 2)" << K::Syntax << "IN";
        QTest::newRow("multiplication") << "SELECT 予定ID * 2 FROM 予定" << K::Syntax << "*";
        QTest::newRow("bare JOIN") << "SELECT * FROM 件名 JOIN ユーザー ON 件名.件名ID = ユーザー.ユーザーID" << K::Syntax
                                   << "JOIN";
        QTest::newRow("external text table") << "SELECT * INTO [TEXT;DATABASE=C:\\].[CSV0.csv] FROM ユーザー" << K::Syntax
                                             << "TEXT;DATABASE";
        QTest::newRow("INSERT SELECT: column missing in target")
            << "INSERT INTO 予定 SELECT * FROM 一時ファイル" << K::NoSuchColumn << "余分";
        // With no column list the target is found by name, and an expression has none until AS
        // gives it one.
        QTest::newRow("INSERT SELECT: unnamed expression")
            << "INSERT INTO 予定 SELECT 予定ID + 1 FROM 予定" << K::Syntax << "AS";
        QTest::newRow("INSERT VALUES: count")
            << "INSERT INTO 自社 VALUES (1)" << K::Syntax << "INSERT INTO";
        // 備考 is a real column of ユーザー, but the union's result holds only 表示名, so there is no
        // position to sort by.
        QTest::newRow("UNION ORDER BY outside the result")
            << "SELECT 表示名 FROM ユーザー UNION SELECT 件名 FROM 件名 ORDER BY ユーザー.備考" << K::Syntax << "ユーザー.備考";
        QTest::newRow("ORDER BY an expression") << "SELECT * FROM 予定 ORDER BY 予定ID + 1" << K::Syntax << "ORDER BY";
        QTest::newRow("ALTER existing column") << "ALTER TABLE ユーザー ADD COLUMN 会社ＴＥＬ TEXT(5)" << K::Other << "会社TEL";
        // COUNTER needs a primary key to count, and SQLite cannot add a primary key column to an
        // existing table.
        QTest::newRow("ALTER with AutoNumber") << "ALTER TABLE 予定 ADD COLUMN n COUNTER" << K::Syntax << "ADD COLUMN";
        QTest::newRow("CREATE existing table") << "CREATE TABLE ﾕｰｻﾞｰ (a LONG)" << K::Other << "ﾕｰｻﾞｰ";
        QTest::newRow("SELECT INTO existing table") << "SELECT * INTO 予定 FROM 件名" << K::Other << "予定";
        QTest::newRow("unknown type") << "CREATE TABLE x (a HYPERLINK)" << K::Syntax << "HYPERLINK";
        QTest::newRow("CREATE INDEX unknown column") << "CREATE INDEX i ON 予定 (無い)" << K::NoSuchColumn << "無い";
        QTest::newRow("empty") << "  " << K::Syntax << "空";
        QTest::newRow("unknown statement") << "TRUNCATE TABLE 予定" << K::Syntax << "TRUNCATE";
        QTest::newRow("cut short") << "SELECT * FROM 予定 WHERE" << K::Syntax << "途中";
    }
    void refuses() {
        QFETCH(QString, jet);
        QFETCH(db::ErrorKind, kind);
        QFETCH(QString, named);
        try {
            db::jet::translate(jet, FakeSchema());
            QFAIL("translated although outside the dialect");
        } catch (const db::Error& e) {
            QCOMPARE(e.kind(), kind);
            QVERIFY2(e.description().contains(named), qPrintable(e.description()));
        }
    }
};

// ---------------------------------------------------------------------------
// The dialect run on a real data file. Needs Connection and Recordset; to leave
// it out, remove the VARLO_TEST line below.

class JetSqlEndToEndTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed first and the file is closed before its directory is
    // removed.
    std::unique_ptr<db::Connection> cn_;

    // Writes Null as "<null>" so that a test can tell it from an empty text. An error from open()
    // passes to the caller, which selectIntoThenDrop relies on.
    QStringList column(const QString& sql, const QString& field, const std::vector<db::Value>& params = {}) {
        db::Recordset rs;
        rs.open(sql, *cn_, params);
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            const db::Value v = rs.field(field);
            out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        return out;
    }

private Q_SLOTS:
    void init() {
        cn_ = std::make_unique<db::Connection>();
        // init runs before each test and each data row, so the counter gives every one a file of
        // its own within the shared directory.
        static int n = 0;
        cn_->create(dir_.filePath(QStringLiteral("t%1.mdb").arg(++n)), QStringLiteral("pw"));
        cn_->execute("CREATE TABLE ユーザー (ユーザー更新ID COUNTER PRIMARY KEY, ユーザーID LONG, "
                     "表示名フリガナ TEXT(50), 表示名 TEXT(50), 会社TEL TEXT(20), 金額 DOUBLE)");
        cn_->execute("CREATE TABLE 予定 (予定更新ID COUNTER PRIMARY KEY, 予定ID LONG, 日付 TEXT(16), 予定 MEMO, "
                     "更新日時 DATETIME)");
        // The readings mix half-width kana, hiragana, letters in both cases, a digit and an empty
        // text, one kind for each pattern below. The IDs are bound as text; the LONG column turns
        // "1" into a whole number before its type check.
        const char* rows[][3] = {{"1", "ｶﾄｳ", "加藤"},    {"2", "かねこ", "金子"}, {"3", "ｱﾍﾞ", "阿部"},
                                 {"4", "abc", "abc"},     {"5", "Bob", "ボブ"},    {"6", "ｦﾀﾞ", "小田"},
                                 {"7", "1ばん", "一番"}, {"8", "", "空"}};
        for (const auto& r : rows)
            cn_->execute("INSERT INTO ﾕｰｻﾞｰ (ﾕｰｻﾞｰID, 表示名ﾌﾘｶﾞﾅ, 表示名) VALUES (?, ?, ?)",
                         {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
        // Row 9 has no reading at all, a real Null, while its name is the four letters "null".
        // Tests use it to tell Null from the empty reading of row 8.
        cn_->execute("INSERT INTO ﾕｰｻﾞｰ (ﾕｰｻﾞｰID, 表示名) VALUES (9, 'null')");
    }
    void cleanup() { cn_.reset(); }

    void likeForms_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("kana row, both widths and hiragana") << "表示名ﾌﾘｶﾞﾅ Like '[ｶ-ｺ]%'" << QStringList{"1", "2"};
        // In half-width code order ｦ stands before ｱ, outside ﾜ-ﾝ. After the fold ヲ lies between ワ
        // and ン, so this row passes only if the range is compared in folded form.
        QTest::newRow("ﾜ row holds ｦ") << "表示名ﾌﾘｶﾞﾅ Like '[ﾜ-ﾝ]%'" << QStringList{"6"};
        // The ranges take away 3, then 1 and 2, then 6, then 4 and 5. Row 8 fails as well, since
        // [!...] needs a character to stand there, and row 9 is Null, which leaves 7.
        QTest::newRow("other rows: a chain of negated ranges")
            << "表示名ﾌﾘｶﾞﾅ Like '[!ｱ-ｵ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ｶ-ｺ]%' and 表示名ﾌﾘｶﾞﾅ Like '[!ﾜ-ﾝ]%' "
               "and 表示名ﾌﾘｶﾞﾅ Like '[!A-Z]%'"
            << QStringList{"7"};
        QTest::newRow("letter range matches lower case") << "表示名ﾌﾘｶﾞﾅ Like '[A-C]%'" << QStringList{"4", "5"};
        QTest::newRow("'%%' matches every non-Null")
            << "表示名ﾌﾘｶﾞﾅ Like '%%'" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
        // Not Like on a Null gives Null and not true, so row 9 is left out although its reading
        // certainly is not 'zzz'.
        QTest::newRow("Null never matches, not even Not Like")
            << "表示名ﾌﾘｶﾞﾅ Not Like 'zzz'" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
        QTest::newRow("& treats Null as empty") << "(表示名ﾌﾘｶﾞﾅ & 表示名) Like 'nu%'" << QStringList{"9"};
        QTest::newRow("single character and wildcard") << "表示名 Like '_番'" << QStringList{"7"};
    }
    void likeForms() {
        QFETCH(QString, where);
        QFETCH(QStringList, ids);
        QCOMPARE(column("SELECT ﾕｰｻﾞｰID FROM ﾕｰｻﾞｰ WHERE " + where + " ORDER BY ﾕｰｻﾞｰID", "ユーザーID"), ids);
    }

    void loneBracketIsAnError() {
        db::Recordset rs;
        try {
            rs.open("SELECT * FROM ユーザー WHERE 表示名 Like '[ｱ%'", *cn_);
            QFAIL("a pattern with an open [ was accepted");
        } catch (const db::Error& e) {
            QCOMPARE(e.kind(), db::ErrorKind::Syntax);
        }
    }

    // Row 1 joins 加藤, 03, 1 and 2.5. Row 2 has no telephone number and its amount 2 is stored as a
    // real, which must read "2" and not "2.0", giving 金子22. Row 10 has only its ID.
    void concatenation() {
        cn_->execute("UPDATE ユーザー SET 会社TEL = '03', 金額 = 2.5 WHERE ﾕｰｻﾞｰID = 1");
        cn_->execute("UPDATE ユーザー SET 金額 = 2 WHERE ﾕｰｻﾞｰID = 2");
        cn_->execute("INSERT INTO ユーザー (ﾕｰｻﾞｰID) VALUES (10)");
        // Null counts as empty; numbers join as their text, a whole real without ".0".
        QCOMPARE(column("SELECT 表示名 & 会社ＴＥＬ & ﾕｰｻﾞｰID & 金額 AS x FROM ユーザー WHERE ﾕｰｻﾞｰID = 1 OR "
                        "ﾕｰｻﾞｰID = 2 OR ﾕｰｻﾞｰID = 10 ORDER BY ﾕｰｻﾞｰID",
                        "x"),
                 (QStringList{"加藤0312.5", "金子22", "10"}));
        // Null only when every operand is Null.
        QCOMPARE(column("SELECT 会社TEL & 金額 & 表示名 AS x FROM ユーザー WHERE ﾕｰｻﾞｰID = 10", "x"),
                 QStringList{"<null>"});
    }

    void betweenEitherOrder() {
        const char* days[] = {"2024/05/04(土)", "2024/05/05(日)", "2024/05/08(水)", "2024/05/11(土)", "2024/05/12(日)"};
        int id = 0;
        for (const char* d : days)
            cn_->execute("INSERT INTO 予定 (予定ID, 日付) VALUES (?, ?)", {++id, QString::fromUtf8(d)});
        // The bounds themselves belong to the range, so days 2 to 4 are inside and the days just
        // before and after are not. The weekday in brackets does no harm, as the dates before it
        // already differ.
        const QStringList inside{"2", "3", "4"};
        QCOMPARE(column("SELECT 予定ID FROM 予定 WHERE 日付 Between '2024/05/11(土)' And '2024/05/05(日)' ORDER BY 予定ID",
                        "予定ID"),
                 inside);
        QCOMPARE(column("SELECT 予定ID FROM 予定 WHERE (日付 BETWEEN ? AND ?) ORDER BY 日付", "予定ID",
                        {QStringLiteral("2024/05/11(土)"), QStringLiteral("2024/05/05(日)")}),
                 inside);
        QCOMPARE(column("SELECT 予定ID FROM 予定 WHERE 日付 BETWEEN ? AND ? ORDER BY 日付", "予定ID",
                        {QStringLiteral("2024/05/05(日)"), QStringLiteral("2024/05/11(土)")}),
                 inside);
        QCOMPARE(column("SELECT 予定ID FROM 予定 WHERE 予定ID BETWEEN 4 AND 2", "予定ID"), inside);
    }

    // Rows 1 and 4 each lie one second outside the range, the last one because a date without a
    // time means midnight. Rows 2 and 3 stand exactly on the bounds and must be found, though the
    // bounds are written in reverse.
    void stampRangeByDateLiterals() {
        cn_->execute("INSERT INTO 予定 (予定ID, 更新日時) VALUES (1, #2024/05/04 23:59:59#)");
        cn_->execute("INSERT INTO 予定 (予定ID, 更新日時) VALUES (2, #2024/05/05 00:00:00#)");
        cn_->execute("INSERT INTO 予定 (予定ID, 更新日時) VALUES (3, #2024/05/12 23:59:59#)");
        cn_->execute("INSERT INTO 予定 (予定ID, 更新日時) VALUES (4, #2024/05/13#)");
        QCOMPARE(column("SELECT 予定ID FROM 予定 WHERE (更新日時 BETWEEN #2024/05/12 23:59:59# AND "
                        "#2024/05/05 00:00:00#) ORDER BY 更新日時 DESC",
                        "予定ID"),
                 (QStringList{"3", "2"}));
    }

    void unionWithQualifiedOrder() {
        const QStringList names =
            column("SELECT ユーザー.* FROM ユーザー WHERE 表示名ﾌﾘｶﾞﾅ = '' UNION SELECT DISTINCT ユーザー.* FROM "
                   "ユーザー WHERE ユーザー.表示名ﾌﾘｶﾞﾅ Like '[ｱ-ｺ]%' ORDER BY ユーザー.表示名ﾌﾘｶﾞﾅ DESC, "
                   "ユーザー.ﾕｰｻﾞｰID",
                   "表示名");
        // かねこ and ｶﾄｳ fold to カネコ and カトウ; the empty reading sorts last when descending.
        QCOMPARE(names, (QStringList{"金子", "加藤", "阿部", "空"}));
    }

    // The = compares folded texts, so all four spellings are found, row 1 among them. Row 1 and
    // row 11 have the same bytes, so nothing decides between them and only the first two places
    // are checked.
    void foldedOrderHasStableTieBreak() {
        cn_->execute("INSERT INTO ユーザー (ﾕｰｻﾞｰID, 表示名ﾌﾘｶﾞﾅ) VALUES (11, 'ｶﾄｳ')");
        cn_->execute("INSERT INTO ユーザー (ﾕｰｻﾞｰID, 表示名ﾌﾘｶﾞﾅ) VALUES (12, 'カトウ')");
        cn_->execute("INSERT INTO ユーザー (ﾕｰｻﾞｰID, 表示名ﾌﾘｶﾞﾅ) VALUES (13, 'かとう')");
        const QStringList asc = column(
            "SELECT ﾕｰｻﾞｰID FROM ユーザー WHERE 表示名ﾌﾘｶﾞﾅ = 'カトウ' ORDER BY 表示名ﾌﾘｶﾞﾅ", "ユーザーID");
        QCOMPARE(asc.size(), 4);
        // Equal folded texts come in byte order of their spelling: かとう < カトウ < ｶﾄｳ (twice).
        QCOMPARE(asc.first(), QStringLiteral("13"));
        QCOMPARE(asc.at(1), QStringLiteral("12"));
    }

    void insertSelectByName() {
        cn_->execute("CREATE TABLE 一時ファイル (日付 TEXT(16), 予定ID LONG, 予定 MEMO)");
        cn_->execute("INSERT INTO 一時ファイル (日付, 予定ID, 予定) VALUES ('2024/01/02(火)', 7, '会議')");
        // The select names its columns in another order than the target holds them.
        cn_->execute("INSERT INTO 予定 SELECT 予定, (予定ID) + 3 AS 予定ID, 日付 FROM 一時ファイル");
        db::Recordset rs;
        rs.open("SELECT * FROM 予定", *cn_);
        QVERIFY(!rs.eof());
        QCOMPARE(rs.field("予定ID").toInt(), 10);
        QCOMPARE(rs.field("日付").toString(), QStringLiteral("2024/01/02(火)"));
        QCOMPARE(rs.field("予定").toString(), QStringLiteral("会議"));
    }

    // The same connection has to see the table right after SELECT INTO and no longer see it after
    // the drop, so what it knows of the schema must follow each such statement.
    void selectIntoThenDrop() {
        cn_->execute("SELECT ﾕｰｻﾞｰID, 表示名 INTO 一時ファイル FROM ユーザー WHERE 表示名ﾌﾘｶﾞﾅ Like '[ｶ-ｺ]%'");
        QVERIFY(cn_->hasTable(QStringLiteral("一時ファイル")));
        QCOMPARE(column("SELECT 表示名 FROM 一時ファイル ORDER BY ﾕｰｻﾞｰID", "表示名"), (QStringList{"加藤", "金子"}));
        cn_->execute("Drop Table 一時ファイル");
        QVERIFY(!cn_->hasTable(QStringLiteral("一時ファイル")));
        try {
            column("SELECT * FROM 一時ファイル", "表示名");
            QFAIL("a dropped table was still found");
        } catch (const db::Error& e) {
            QCOMPARE(e.kind(), db::ErrorKind::NoSuchTable);
        }
    }

    // Three spellings of a column reach the same one, and the recordset reports the schema's name
    // whichever was used, while field() still accepts another width. The added column must be
    // known to the connection at once.
    void namesFoldedToTheSchemaSpelling() {
        cn_->execute("UPDATE ﾕｰｻﾞｰ SET 会社ＴＥＬ = '06' WHERE ﾕｰｻﾞｰID = 3");
        db::Recordset rs;
        rs.open("SELECT ﾕｰｻﾞｰID, 会社ＴＥＬ FROM ﾕｰｻﾞｰ WHERE 会社tel = '06'", *cn_);
        QVERIFY(!rs.eof());
        QCOMPARE(rs.fieldName(0), QStringLiteral("ユーザーID"));
        QCOMPARE(rs.fieldName(1), QStringLiteral("会社TEL"));
        QCOMPARE(rs.field("ﾕｰｻﾞｰID").toInt(), 3);
        cn_->execute("ALTER TABLE ﾕｰｻﾞｰ ADD COLUMN 予定日 STRING(13)");
        QVERIFY(cn_->hasColumn(QStringLiteral("ユーザー"), QStringLiteral("予定日")));
    }
};

VARLO_TEST(JetSqlTest)
VARLO_TEST(JetSqlEndToEndTest)
#include "jetsql_test.moc"
