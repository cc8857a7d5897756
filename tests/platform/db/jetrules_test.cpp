// Rules of the Japanese database the program was written for that the layer
// keeps: ordering of texts equal after the fold, numbers too large for their
// column, text too long for its column (counted in characters as a person counts
// them), text holding half of a character, text written to a date/time column,
// and a malformed Like pattern where no row has a value.
#include <QProcess>
#include <algorithm>

#include "dbfixture.h"
#include "platform/db/recordset.h"
#include "support/testmain.h"

using dbtest::errorKindOf;

namespace {

QStringList column(db::Connection& cn, const QString& sql, const QString& field) {
    db::Recordset rs;
    rs.open(sql, cn);
    QStringList out;
    for (; !rs.eof(); rs.moveNext()) out << rs.field(field).toString();
    return out;
}

}  // namespace

class JetRulesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<dbtest::TempDb> t_;

private Q_SLOTS:
    void init() {
        t_ = std::make_unique<dbtest::TempDb>();
        t_->cn.execute(QStringLiteral("CREATE TABLE 顧客 (ID Long, 電話 Text(20), 並べ Text(20), 数 Long, 小 Integer, "
                                      "名 Text(5), 日時 DateTime, 備考 Memo)"));
    }
    void cleanup() { t_.reset(); }

    // Texts equal after the fold are equal for their ORDER BY term: the next
    // term decides, whatever their bytes.
    void orderingTieFallsToTheNextTerm_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("then ID ascending") << QStringLiteral("並べ, ID") << QStringList{"1", "2", "3", "4"};
        QTest::newRow("then ID descending") << QStringLiteral("並べ, ID DESC") << QStringList{"3", "2", "1", "4"};
        QTest::newRow("descending, then ID") << QStringLiteral("並べ DESC, ID") << QStringList{"4", "1", "2", "3"};
        QTest::newRow("two text terms, then ID")
            << QStringLiteral("並べ, 電話, ID DESC") << QStringList{"3", "2", "1", "4"};
    }
    void orderingTieFallsToTheNextTerm() {
        QFETCH(QString, order);
        QFETCH(QStringList, ids);
        const char* rows[][2] = {{"1", "０３-１１１１"}, {"2", "03-1111"}, {"3", "０３－1111"}, {"4", "03-2222"}};
        for (const auto& r : rows)
            t_->cn.execute(QStringLiteral("INSERT INTO 顧客 (ID, 並べ, 電話) VALUES (?, ?, ?)"),
                           {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QStringLiteral("x")});
        QCOMPARE(column(t_->cn, QStringLiteral("SELECT ID FROM 顧客 ORDER BY ") + order, QStringLiteral("ID")), ids);
    }

    // Whole numbers beyond their column overflow (Jet's message); what is no
    // number is a type mismatch; text beyond Text(n) is refused. Through SQL
    // literals, parameters and the recordset alike, and nothing is written.
    void valuesThatDoNotFit_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<db::Value>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        const int over = int(db::ErrorKind::Overflow), mism = int(db::ErrorKind::TypeMismatch),
                  tooLong = int(db::ErrorKind::TooLong);
        const QString overflow = QStringLiteral("オーバーフローしました。"), mismatch = QStringLiteral("型が一致しません。"),
                      small = QStringLiteral("フィールドが小さすぎて");
        QTest::newRow("2147483648 into Long") << "数" << db::Value(2147483648LL) << over << overflow;
        QTest::newRow("-2147483649 into Long") << "数" << db::Value(-2147483649LL) << over << overflow;
        QTest::newRow("digits 2147483648 into Long") << "数" << db::Value("2147483648") << over << overflow;
        QTest::newRow("1e20 into Long") << "数" << db::Value(1e20) << over << overflow;
        QTest::newRow("32768 into Integer") << "小" << db::Value(32768) << over << overflow;
        QTest::newRow("-32769 into Integer") << "小" << db::Value(-32769) << over << overflow;
        QTest::newRow("letters into Long") << "数" << db::Value("abc") << mism << mismatch;
        QTest::newRow("empty into Integer") << "小" << db::Value("") << mism << mismatch;
        QTest::newRow("1.5 into Long") << "数" << db::Value(1.5) << mism << mismatch;
        QTest::newRow("6 characters into Text(5)") << "名" << db::Value("ｱｲｳｴｵｶ") << tooLong << small;
        const QString yoshi = QString::fromUcs4(U"𠮷");
        QTest::newRow("6 characters of two units into Text(5)") << "名" << db::Value(yoshi.repeated(6)) << tooLong << small;
        const int half = int(db::ErrorKind::HalfCharacter);
        QTest::newRow("half a character into Text(5)")
            << "名" << db::Value(yoshi + QStringLiteral("a") + QChar(0xD842)) << half
            << QStringLiteral("フィールド '名' の値の 3 文字目は文字の半分だけのデータのため、格納できません。");
        QTest::newRow("half a character into a memo")
            << "備考" << db::Value(QStringLiteral("ab") + QChar(0xDFB7)) << half
            << QStringLiteral("フィールド '備考' の値の 3 文字目は文字の半分だけのデータのため、格納できません。");
        QTest::newRow("letters into a date/time") << "日時" << db::Value("abc") << mism << mismatch;
        QTest::newRow("a day that does not exist") << "日時" << db::Value("2024/02/30") << mism << mismatch;
        QTest::newRow("a number into a date/time") << "日時" << db::Value(45000) << mism << mismatch;
    }
    void valuesThatDoNotFit() {
        QFETCH(QString, column);
        QFETCH(db::Value, value);
        QFETCH(int, kind);
        QFETCH(QString, says);
        const QString insert = QStringLiteral("INSERT INTO 顧客 (ID, %1) VALUES (1, ?)").arg(column);
        QString text;
        QCOMPARE(int(errorKindOf([&] { t_->cn.execute(insert, {value}); }, &text)), kind);
        QVERIFY2(text.startsWith(says), qPrintable(text));
        if (value.type() != db::Value::Type::Real) {
            const QString literal = value.type() == db::Value::Type::Text ? "'" + value.toString() + "'" : value.toString();
            QCOMPARE(int(errorKindOf([&] {
                         t_->cn.execute(QStringLiteral("INSERT INTO 顧客 (ID, %1) VALUES (2, %2)").arg(column, literal));
                     })),
                     kind);
        }
        t_->cn.execute(QStringLiteral("INSERT INTO 顧客 (ID) VALUES (3)"));
        QCOMPARE(int(errorKindOf([&] {
                     t_->cn.execute(QStringLiteral("UPDATE 顧客 SET %1 = ? WHERE ID = 3").arg(column), {value});
                 })),
                 kind);
        QCOMPARE(dbtest::scalar(t_->cn.handle(), QStringLiteral("SELECT count(*) FROM 顧客")), QStringLiteral("1"));
        QCOMPARE(dbtest::scalar(t_->cn.handle(), QStringLiteral("SELECT count(*) FROM 顧客 WHERE \"%1\" IS NOT NULL")
                                                     .arg(column)),
                 QStringLiteral("0"));
    }

    // What does fit is kept as it was given (the largest numbers, Text(n) to
    // the character, a text date in any form Jet reads as a date).
    void valuesThatFit() {
        t_->cn.execute(QStringLiteral("INSERT INTO 顧客 (ID, 数, 小, 名, 日時) VALUES (1, 2147483647, -32768, 'ｱｲｳｴｵ', "
                                      "'2024/1/5 9:03')"));
        t_->cn.execute(QStringLiteral("INSERT INTO 顧客 (ID, 日時) VALUES (2, ?)"), {db::Value("2023-12-31")});
        t_->cn.execute(QStringLiteral("INSERT INTO 顧客 (ID, 日時) VALUES (3, #2024/01/05 08:00:00#)"));
        t_->cn.execute(QStringLiteral("UPDATE 顧客 SET 日時 = '2024/01/05 10:00:00' WHERE ID = 3"));
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM 顧客 ORDER BY 日時"), t_->cn);
        QCOMPARE(rs.field("ID").toString(), QStringLiteral("2"));
        QCOMPARE(rs.field("日時").type(), db::Value::Type::DateTime);
        QCOMPARE(rs.field("日時").toString(), QStringLiteral("2023/12/31"));
        rs.moveNext();
        QCOMPARE(rs.field("数").toInt(), 2147483647);
        QCOMPARE(rs.field("小").toInt(), -32768);
        QCOMPARE(rs.field("名").toString(), QStringLiteral("ｱｲｳｴｵ"));
        QCOMPARE(rs.field("日時").toString(), QStringLiteral("2024/01/05 9:03:00"));
        rs.moveNext();
        QCOMPARE(rs.field("日時").toString(), QStringLiteral("2024/01/05 10:00:00"));
        // Through the recordset: a text too long is refused at the write, nothing kept.
        rs.addNew();
        rs.setField("ID", 4);
        rs.setField("名", QStringLiteral("ながいなまえ"));
        QString says;
        QCOMPARE(errorKindOf([&] { rs.update(); }, &says), db::ErrorKind::TooLong);
        // The lengths as this file declares them, under any spelling of the names;
        // columns without one give 0.
        QCOMPARE(t_->cn.textLength(QStringLiteral("顧客"), QStringLiteral("名")), 5);
        QCOMPARE(t_->cn.textLength(QStringLiteral("顧客"), QStringLiteral("電話")), 20);
        QCOMPARE(t_->cn.textLength(QStringLiteral("顧客"), QStringLiteral("数")), 0);
        QCOMPARE(t_->cn.textLength(QStringLiteral("顧客"), QStringLiteral("無い列")), 0);
        // The refusal names the field and what it holds (this file's Text(5)).
        QCOMPARE(says, QStringLiteral("フィールド '名' には 5 文字までしか格納できません（入力は 6 文字）。"
                                      "文字数を減らしてください。"));
        rs.cancelUpdate();
        QCOMPARE(dbtest::scalar(t_->cn.handle(), QStringLiteral("SELECT count(*) FROM 顧客")), QStringLiteral("3"));
    }

    // A text is counted in characters as a person counts them (𠮷, two UTF-16 units, is
    // one), and one holding half of a character is refused naming the field and where
    // the half stands: nothing is written, never a "?" in its place.
    void charactersAsPersonsCountThem() {
        const QString yoshi = QString::fromUcs4(U"𠮷");
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM 顧客"), t_->cn);
        rs.addNew();
        rs.setField("ID", 1);
        rs.setField("名", yoshi.repeated(5));
        rs.update();
        QCOMPARE(dbtest::scalar(t_->cn.handle(), QStringLiteral("SELECT 名 FROM 顧客 WHERE ID = 1")), yoshi.repeated(5));
        struct Refused {
            QString value;
            db::ErrorKind kind;
            QString says;
        };
        const Refused refused[] = {
            {yoshi.repeated(6), db::ErrorKind::TooLong,
             QStringLiteral("フィールド '名' には 5 文字までしか格納できません（入力は 6 文字）。文字数を減らしてください。")},
            {yoshi.repeated(4) + QChar(0xD842), db::ErrorKind::HalfCharacter,
             QStringLiteral("フィールド '名' の値の 5 文字目は文字の半分だけのデータのため、格納できません。"
                            "その文字を入力し直してください。")},
        };
        for (const Refused& r : refused) {
            rs.addNew();
            rs.setField("ID", 2);
            rs.setField("名", r.value);
            QString says;
            QCOMPARE(errorKindOf([&] { rs.update(); }, &says), r.kind);
            QCOMPARE(says, r.says);
            rs.cancelUpdate();
        }
        QCOMPARE(dbtest::scalar(t_->cn.handle(), QStringLiteral("SELECT count(*) FROM 顧客")), QStringLiteral("1"));
    }

    // A value holding half of a character is refused on every path a statement takes,
    // naming the column the value goes into wherever the statement says it (an INSERT's
    // value or selected value, an UPDATE's SET, by parameter or written in the SQL text), else the
    // parameter by its number or the place in the SQL text; nothing is written, never a
    // "?" in the half's place.
    void halfCharacterNamesItsColumnOnEveryPath_data() {
        QTest::addColumn<bool>("native");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("says");
        const QString hi(QChar(0xD842)), lo(QChar(0xDFB7)), yoshi = QString::fromUcs4(U"𠮷");
        const QString stored = QStringLiteral("は文字の半分だけのデータのため、格納できません。その文字を入力し直してください。");
        const QString used = QStringLiteral("は文字の半分だけのデータのため、使えません。その文字を入力し直してください。");
        const QString run = QStringLiteral("は文字の半分だけのデータのため、実行できません。");
        const QString fix = QStringLiteral("その文字を入力し直してください。");
        // Where the half stands in a statement whose text before it is of single units.
        auto at = [](const QString& sql) {
            return QString::number(std::find_if(sql.begin(), sql.end(), [](QChar c) { return c.isSurrogate(); }) -
                                   sql.begin() + 1);
        };
        QTest::newRow("INSERT, parameter")
            << false << QStringLiteral("INSERT INTO 顧客 (ID, 名, 備考) VALUES (?, ?, ?)")
            << QVariantList{2, QStringLiteral("ab"), QStringLiteral("x") + lo + QStringLiteral("y")}
            << QStringLiteral("フィールド '備考' の値の 2 文字目") + stored;
        QTest::newRow("INSERT of every column, parameter")
            << false << QStringLiteral("INSERT INTO 顧客 VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            << QVariantList{2, QStringLiteral("03"), yoshi + hi, 1, 1, QStringLiteral("a"), QVariant(), QStringLiteral("b")}
            << QStringLiteral("フィールド '並べ' の値の 2 文字目") + stored;
        QTest::newRow("UPDATE of two columns, parameter")
            << false << QStringLiteral("UPDATE 顧客 SET 名 = ?, 備考 = ? WHERE ID = ?")
            << QVariantList{QStringLiteral("a"), QStringLiteral("ab") + hi, 1}
            << QStringLiteral("フィールド '備考' の値の 3 文字目") + stored;
        QTest::newRow("UPDATE, the condition's parameter")
            << false << QStringLiteral("UPDATE 顧客 SET 名 = ? WHERE 備考 = ?") << QVariantList{QStringLiteral("a"), lo}
            << QStringLiteral("2 番目のパラメーターの値の 1 文字目") + used;
        QString sql = QStringLiteral("INSERT INTO 顧客 (ID, 名, 備考) VALUES (2, 'a', 'ab") + hi + QStringLiteral("')");
        QTest::newRow("INSERT, SQL text") << false << sql << QVariantList{}
                                          << QStringLiteral("SQL 文の %1 文字目（フィールド '備考' の値の 3 文字目）")
                                                     .arg(at(sql)) + run + fix;
        // INSERT ... SELECT: a selected value goes to the column at its place in the list of
        // columns, or to the column its name gives; a condition's value goes to no column.
        QTest::newRow("INSERT ... SELECT, parameter")
            << false << QStringLiteral("INSERT INTO 顧客 (ID, 名, 備考) SELECT ?, 名, ? FROM 顧客 WHERE ID = ?")
            << QVariantList{2, QStringLiteral("x") + lo + QStringLiteral("y"), 1}
            << QStringLiteral("フィールド '備考' の値の 2 文字目") + stored;
        QTest::newRow("INSERT ... SELECT of a union, parameter of the second part")
            << false
            << QStringLiteral("INSERT INTO 顧客 (ID, 名, 備考) SELECT 2, 名, 備考 FROM 顧客 WHERE ID = 1 "
                              "UNION SELECT 3, 名, ? FROM 顧客 WHERE ID = 1")
            << QVariantList{QStringLiteral("ab") + hi} << QStringLiteral("フィールド '備考' の値の 3 文字目") + stored;
        QTest::newRow("INSERT ... SELECT, the condition's parameter")
            << false << QStringLiteral("INSERT INTO 顧客 (ID, 名) SELECT 2, 名 FROM 顧客 WHERE 備考 = ?")
            << QVariantList{lo} << QStringLiteral("1 番目のパラメーターの値の 1 文字目") + used;
        sql = QStringLiteral("INSERT INTO 顧客 SELECT 2 AS ID, 名, 'ab") + hi + QStringLiteral("' AS 備考 FROM 顧客 WHERE ID = 1");
        QTest::newRow("INSERT ... SELECT by name, SQL text")
            << false << sql << QVariantList{}
            << QStringLiteral("SQL 文の %1 文字目（フィールド '備考' の値の 3 文字目）").arg(at(sql)) + run + fix;
        sql = QStringLiteral("UPDATE 顧客 SET 名 = 'a', 備考 = 'it''s ") + lo + QStringLiteral("' WHERE ID = 1");
        QTest::newRow("UPDATE of two columns, SQL text")
            << false << sql << QVariantList{}
            << QStringLiteral("SQL 文の %1 文字目（フィールド '備考' の値の 6 文字目）").arg(at(sql)) + run + fix;
        sql = QStringLiteral("DELETE FROM 顧客 WHERE 備考 = 'x") + hi + QStringLiteral("'");
        QTest::newRow("DELETE, the condition's SQL text")
            << false << sql << QVariantList{} << QStringLiteral("SQL 文の %1 文字目").arg(at(sql)) + run;
        sql = QStringLiteral("INSERT INTO 顧客 (ID, 備考) VALUES (2, 'a") + hi + QStringLiteral("')");
        QTest::newRow("native SQL text") << true << sql << QVariantList{}
                                         << QStringLiteral("SQL 文の %1 文字目").arg(at(sql)) + run;
        QTest::newRow("native, parameter")
            << true << QStringLiteral("UPDATE 顧客 SET 備考 = ?1 WHERE ID = 1") << QVariantList{QStringLiteral("a") + lo}
            << QStringLiteral("1 番目のパラメーターの値の 2 文字目") + used;
    }
    void halfCharacterNamesItsColumnOnEveryPath() {
        QFETCH(bool, native);
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, says);
        t_->cn.execute(QStringLiteral("INSERT INTO 顧客 (ID, 名, 備考) VALUES (1, 'kept', 'kept')"));
        std::vector<db::Value> values;
        for (const QVariant& v : params)
            values.push_back(v.isNull() ? db::Value() : v.typeId() == QMetaType::Int ? db::Value(v.toInt()) : db::Value(v.toString()));
        QString text;
        QCOMPARE(errorKindOf([&] { native ? t_->cn.executeNative(sql, values) : t_->cn.execute(sql, values); }, &text),
                 db::ErrorKind::HalfCharacter);
        QCOMPARE(text, says);
        QCOMPARE(dbtest::scalar(t_->cn.handle(), QStringLiteral("SELECT group_concat(ID || 名 || 備考) FROM 顧客")),
                 QStringLiteral("1keptkept"));
    }

    // A malformed pattern is an error wherever it is written, even where every
    // value is Null or no row is read at all.
    void malformedLikeWithoutValues_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("parameter");
        QTest::newRow("every value Null, written pattern") << QStringLiteral("null") << false;
        QTest::newRow("every value Null, pattern as parameter") << QStringLiteral("null") << true;
        QTest::newRow("no rows, written pattern") << QStringLiteral("none") << false;
    }
    void malformedLikeWithoutValues() {
        QFETCH(QString, rows);
        QFETCH(bool, parameter);
        if (rows == QLatin1String("null"))
            for (int i = 0; i < 3; ++i) t_->cn.execute(QStringLiteral("INSERT INTO 顧客 (ID) VALUES (?)"), {i});
        for (const QString& pattern : {QStringLiteral("[ｱ%"), QStringLiteral("[!"), QStringLiteral("[z-a]")}) {
            db::Recordset rs;
            QString text;
            const auto kind = errorKindOf(
                [&] {
                    if (parameter)
                        rs.open(QStringLiteral("SELECT * FROM 顧客 WHERE 備考 Like ?"), t_->cn, {db::Value(pattern)});
                    else
                        rs.open(QStringLiteral("SELECT * FROM 顧客 WHERE 備考 Like '%1'").arg(pattern), t_->cn);
                },
                &text);
            QCOMPARE(kind, db::ErrorKind::Syntax);
            QCOMPARE(text, QStringLiteral("検索する文字の [ ] の使い方が正しくありません。"
                                          "[ ] を取り除くか、[ と ] を組にしてから検索して下さい。"));
        }
    }
};
VARLO_TEST(JetRulesTest)
#include "jetrules_test.moc"
