// The data core of both sides: opening shared and exclusive, the update check,
// the parent check and the numbering of a freshly inserted row.
#include <QDateTime>
#include <QFile>

#include "common/datacore.h"
#include "common/programtitle.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"
#include "sidetest.h"
#include "support/testmain.h"

using common::Side;

namespace {
// A fixed stamp far in the past. Its one-digit hour shows that the stamp text has no leading zero
// there, and its age tells an untouched row from one stamped again by the numbering.
const QDateTime kOld(QDate(2001, 2, 3), QTime(4, 5, 6));

// Inserts a row with only its stamp into the side's first numbered table and
// returns its update ID.
qint64 insertRow(db::Connection& cn, const common::NumberedTable& t, const QDateTime& stamp = kOld) {
    // Only the stamp is given, so the business ID stays null, which is the state numberNewRow
    // starts from. Table and column names cannot be bound as parameters and are put in by arg();
    // the value is bound.
    cn.execute(QStringLiteral("INSERT INTO [%1] ([更新日時]) VALUES (?)").arg(t.table), {db::Value(stamp)});
    // The new row is taken to be the one with the highest update ID. That holds as long as nobody
    // else inserts between the two statements, so the tests call this helper strictly in turn.
    return sidetest::cell(cn, QStringLiteral("SELECT Max([%1]) as ma1 FROM [%2]").arg(t.updateIdColumn, t.table),
                          QStringLiteral("ma1"))
        .toInt();
}
}  // namespace

// Tests of the data core against real data files. A second connection plays the other user, and
// the message boxes are recorded by ui::testing, so a test checks both the returned value and what
// the user would have been told.
class DataCoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each of its data rows, so every
    // message count starts at zero.
    void init() { ui::testing::reset(); }

    void sharedTwiceExclusiveRefused_data() {
        // The column has to exist before the first newRow, and its name must match the one QFETCH
        // asks for.
        sidetest::addSideColumn();
        QTest::newRow("customer") << Side::Customer;
        QTest::newRow("repair") << Side::Repair;
    }
    void sharedTwiceExclusiveRefused() {
        QFETCH(Side, side);
        testsupport::ProgramFolder folder;
        QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
        const QString path = folder.addDataFile(sidetest::kindOf(side), QStringLiteral("店A"));
        QVERIFY(!path.isEmpty());

        db::Connection a, b, c;
        QVERIFY(common::openDataFile(a, path, QStringLiteral("店A"), false));
        QVERIFY(common::openDataFile(b, path, QStringLiteral("店A"), false));
        QVERIFY(ui::testing::messages().empty());
        // Both shared holders must let go first, or the exclusive open that follows would be
        // refused, as exclusiveWhileInUseIsRefused shows.
        a.close();
        b.close();

        // Held exclusively, the file refuses every other opener.
        QVERIFY(common::openDataFile(c, path, QStringLiteral("店A"), true));
        QVERIFY(!common::openDataFile(a, path, QStringLiteral("店A"), false));
        QVERIFY(!a.isOpen());
        QVERIFY(!common::openDataFile(b, path, QStringLiteral("店A"), true));
        // Two refusals, one message each; the successful opens added none.
        QCOMPARE(ui::testing::messages().size(), size_t(2));
        for (const auto& m : ui::testing::messages()) {
            // The prefix is four characters long, two quotes and the two of the name, so a size
            // above 4 demands some reason after the name.
            QVERIFY2(m.prompt.startsWith(QStringLiteral("''店A")) && m.prompt.size() > 4, qPrintable(m.prompt));
            QCOMPARE(m.style, 0);
            QCOMPARE(m.title, common::programTitle());
        }
    }

    // 他接続不可 while another user has the file open must fail too.
    void exclusiveWhileInUseIsRefused_data() {
        sidetest::addSideColumn();
        QTest::newRow("customer") << Side::Customer;
        QTest::newRow("repair") << Side::Repair;
    }
    // The reverse order of the test above: the shared opener comes first and stays open, and the
    // exclusive one is turned away with one message and a closed connection.
    void exclusiveWhileInUseIsRefused() {
        QFETCH(Side, side);
        testsupport::ProgramFolder folder;
        QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
        const QString path = folder.addDataFile(sidetest::kindOf(side), QStringLiteral("店A"));
        db::Connection a, c;
        QVERIFY(common::openDataFile(a, path, QStringLiteral("店A"), false));
        QVERIFY(!common::openDataFile(c, path, QStringLiteral("店A"), true));
        QVERIFY(!c.isOpen());
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QVERIFY(ui::testing::messages()[0].prompt.startsWith(QStringLiteral("''店A")));
    }

    void missingFileIsReported() {
        testsupport::ProgramFolder folder;
        QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
        db::Connection cn;
        // The message must start with the data name given as the third argument, not with the
        // path.
        QVERIFY(!common::openDataFile(cn, folder.path() + QStringLiteral("/Varlo/無い.mdb"), QStringLiteral("無い"),
                                      false));
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QVERIFY(ui::testing::messages()[0].prompt.startsWith(QStringLiteral("''無い")));
    }

    // An answer of 0 means that no question is expected. The results are 1 to go on with the save,
    // 2 when the user declines and 3 when the row is gone. The prompts and styles are parallel
    // lists, one entry for each box in the order shown.
    void updateCheck_data() {
        sidetest::addSideColumn();
        QTest::addColumn<QString>("change");  // "", "changed", "deleted"
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QList<int>>("styles");
        const QString question = QStringLiteral("すでにデータが更新されている可能性があります、このまま更新しますか？");
        const QString refresh = QStringLiteral("リスト表示を更新して下さい");
        const QString deleted =
            QStringLiteral("データが削除されている為、更新できません。\r\nリスト表示を更新して下さい。");
        for (Side s : {Side::Customer, Side::Repair}) {
            const QByteArray n = sidetest::sideName(s);
            QTest::newRow(n + " unchanged") << s << "" << 0 << 1 << QStringList{} << QList<int>{};
            // Declining brings a second box that asks for a refresh of the list, hence two prompts
            // here and one for yes.
            QTest::newRow(n + " changed, no") << s << "changed" << 7 << 2 << QStringList{question, refresh}
                                              << QList<int>{52, 64};
            QTest::newRow(n + " changed, yes") << s << "changed" << 6 << 1 << QStringList{question}
                                               << QList<int>{52};
            QTest::newRow(n + " deleted") << s << "deleted" << 0 << 3 << QStringList{deleted} << QList<int>{48};
        }
    }
    // Plays a save from start to end: a row is inserted, its stamp is noted as the list would hold
    // it, the other user changes or deletes the row, and only then is the noted stamp checked
    // against the file.
    void updateCheck() {
        QFETCH(Side, side);
        QFETCH(QString, change);
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(QStringList, prompts);
        QFETCH(QList<int>, styles);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        const auto& t = common::sideSpec(side).numbered.front();
        const qint64 id = insertRow(f.cn, t);
        // rowQuery ends just where the update ID belongs, so appending the number completes the
        // statement.
        const QString sql = t.rowQuery + QString::number(id);
        // The stamp as the list key carries it.
        const QString listed = common::stampText(sidetest::cell(f.cn, sql, QStringLiteral("更新日時")));
        // No fraction is shown as the milliseconds are zero; savesWithinOneSecondAreToldApart has
        // the case with one.
        QCOMPARE(listed, QStringLiteral("2001/02/03 4:05:06"));

        db::Connection other;
        other.open(f.path, core::databasePassword());
        const QString where = QStringLiteral(" WHERE [%1] = ?").arg(t.updateIdColumn);
        // The stamp moves on by 60 seconds, to 4:06:06, and so no longer equals the listed text.
        // The "unchanged" rows match neither branch and leave the row alone.
        if (change == QLatin1String("changed"))
            other.execute(QStringLiteral("UPDATE [%1] SET [更新日時] = ?").arg(t.table) + where,
                          {db::Value(kOld.addSecs(60)), db::Value(id)});
        else if (change == QLatin1String("deleted"))
            other.execute(QStringLiteral("DELETE FROM [%1]").arg(t.table) + where, {db::Value(id)});

        if (answer) ui::testing::setNextAnswers({answer});
        QString given;
        QCOMPARE(common::updateCheck(f.cn, sql, listed, &given), result);
        const auto& shown = ui::testing::messages();
        // Comes before the loop because a failed QCOMPARE leaves the test, so the loop never
        // indexes past the recorded messages.
        QCOMPARE(int(shown.size()), prompts.size());
        for (int i = 0; i < prompts.size(); ++i) {
            QCOMPARE(shown[i].prompt, prompts[i]);
            QCOMPARE(shown[i].style, styles[i]);
            QCOMPARE(shown[i].title, common::programTitle());
        }
        // The chosen button comes back through the last argument as a number in text form, "7" for
        // 7.
        if (answer) QCOMPARE(given, QString::number(answer));
    }

    // Two saves of one row within the same second: the stamps still differ, so
    // the second saver is asked. What users see of the stamp keeps the second.
    void savesWithinOneSecondAreToldApart_data() {
        sidetest::addSideColumn();
        QTest::newRow("customer") << Side::Customer;
        QTest::newRow("repair") << Side::Repair;
    }
    void savesWithinOneSecondAreToldApart() {
        QFETCH(Side, side);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        const auto& t = common::sideSpec(side).numbered.front();
        // The two saves carry 4:05:06.100 and 4:05:06.700, which are equal to the second and
        // differ only in the milliseconds.
        const QDateTime first = kOld.addMSecs(100);
        const qint64 id = insertRow(f.cn, t, first);
        const QString sql = t.rowQuery + QString::number(id);
        const QString listed = common::stampText(sidetest::cell(f.cn, sql, QStringLiteral("更新日時")));
        QCOMPARE(listed, QStringLiteral("2001/02/03 4:05:06.100"));
        // toString() drops the milliseconds that stampText keeps. A check that compared this text
        // would take both saves for the same one.
        QCOMPARE(sidetest::cell(f.cn, sql, QStringLiteral("更新日時")).toString(), QStringLiteral("2001/02/03 4:05:06"));

        db::Connection other;
        other.open(f.path, core::databasePassword());
        other.execute(QStringLiteral("UPDATE [%1] SET [更新日時] = ? WHERE [%2] = ?").arg(t.table, t.updateIdColumn),
                      {db::Value(kOld.addMSecs(700)), db::Value(id)});
        ui::testing::setNextAnswers({ui::No});
        QCOMPARE(common::updateCheck(f.cn, sql, listed), common::kDeclined);
        QCOMPARE(ui::testing::messages().size(), size_t(2));
        QCOMPARE(ui::testing::messages()[0].style, 52);
        // Stamps made by the program: later each time, even within one millisecond.
        const QDateTime a = db::nowStamp(), b = db::nowStamp();
        // QDateTime counts whole milliseconds, so two stamps in strict order are at least one
        // apart, and the three decimals of stampText are enough to show it.
        QVERIFY(a < b);
        QVERIFY(common::stampText(db::Value(a)) != common::stampText(db::Value(b)));
    }

    // A file of the other side put in a side's folder is refused once, clearly,
    // and left closed.
    void fileOfTheOtherSideIsRefusedOnce_data() {
        sidetest::addSideColumn();
        QTest::addColumn<QString>("says");
        QTest::newRow("repair file as customer file")
            << Side::Customer << QStringLiteral("顧客管理のデータファイルではありません。（修理管理のデータファイルです）");
        QTest::newRow("customer file as repair file")
            << Side::Repair << QStringLiteral("修理管理のデータファイルではありません。（顧客管理のデータファイルです）");
    }
    void fileOfTheOtherSideIsRefusedOnce() {
        QFETCH(Side, side);
        QFETCH(QString, says);
        testsupport::ProgramFolder folder;
        QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
        const Side other = side == Side::Customer ? Side::Repair : Side::Customer;
        const QString made = folder.addDataFile(sidetest::kindOf(other), QStringLiteral("店X"));
        const QString path =
            folder.path() + u'/' + common::sideSpec(side).folder + QStringLiteral("/店Y.mdb");
        // The file is made for the other side and then copied into this side's folder under a new
        // name. Its place now says one side and its content the other, so the message can name the
        // true side only by looking inside the file.
        QVERIFY(QFile::copy(made, path));
        db::Connection cn;
        QVERIFY(!common::openDataFile(cn, path, QStringLiteral("店Y"), false));
        QVERIFY(!cn.isOpen());
        // Exactly one message: the refusal must not be followed by a second, general failure to
        // open.
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].prompt, QStringLiteral("データ名 『 店Y 』 のファイルは") + says);
        // The right side opens it.
        ui::testing::reset();
        // The original has the same content as the refused copy, which shows that the side was the
        // reason and not a damaged file.
        QVERIFY(common::openDataFile(cn, made, QStringLiteral("店X"), false));
        QVERIFY(ui::testing::messages().empty());
    }

    // At midnight the stamp text has no time part: 2024-05-01 0:00 becomes "2024/05/01".
    // updateCheck must take that bare date as equal to the stored stamp, or every such row would
    // seem changed.
    void midnightStampIsTheDateAlone() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Customer));
        const auto& t = common::customerSide().numbered.front();
        const qint64 id = insertRow(f.cn, t, QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
        const QString sql = t.rowQuery + QString::number(id);
        QCOMPARE(common::stampText(sidetest::cell(f.cn, sql, QStringLiteral("更新日時"))),
                 QStringLiteral("2024/05/01"));
        QCOMPARE(common::updateCheck(f.cn, sql, QStringLiteral("2024/05/01")), 1);
        QVERIFY(ui::testing::messages().empty());
    }

    void parentCheck_data() {
        sidetest::addSideColumn();
        QTest::newRow("customer") << Side::Customer;
        QTest::newRow("repair") << Side::Repair;
    }
    // The check is silent while the parent row exists. The row is then deleted through another
    // connection, so the second call passes only if parentCheck reads the file again.
    void parentCheck() {
        QFETCH(Side, side);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        const auto& t = common::sideSpec(side).numbered.front();
        const qint64 id = insertRow(f.cn, t);
        const QString sql = t.rowQuery + QString::number(id);
        QVERIFY(common::parentCheck(f.cn, sql));
        QVERIFY(ui::testing::messages().empty());

        db::Connection other;
        other.open(f.path, core::databasePassword());
        other.execute(QStringLiteral("DELETE FROM [%1] WHERE [%2] = ?").arg(t.table, t.updateIdColumn),
                      {db::Value(id)});
        QString answer;
        QVERIFY(!common::parentCheck(f.cn, sql, &answer));
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].prompt,
                 QStringLiteral("追加しようしているデータ元がみつかりません。\r\n"
                                "すでに削除された可能性があります。再表示後にデータを確認して下さい。"));
        QCOMPARE(ui::testing::messages()[0].style, 16);
        QCOMPARE(answer, QStringLiteral("1"));
    }

    void numbering_data() {
        sidetest::addSideColumn();
        QTest::addColumn<int>("code");
        // One data row for each numbered table of each side, taken from the side specifications,
        // so a table added there is tested without a change here.
        for (Side s : {Side::Customer, Side::Repair})
            for (const auto& t : common::sideSpec(s).numbered)
                QTest::addRow("%s %d %s", sidetest::sideName(s), t.code, qPrintable(t.table)) << s << t.code;
    }
    // Shows that numberNewRow finds the row its own connection inserted last. Three rows are made,
    // an older one, mine and one by another user, and only mine may be numbered.
    void numbering() {
        QFETCH(Side, side);
        QFETCH(int, code);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        const auto& sideDef = common::sideSpec(side);
        const auto* t = common::numberedTable(sideDef, code);
        // An unknown code would give a null pointer, so this must pass before t is used.
        QVERIFY(t);
        const qint64 older = insertRow(f.cn, *t);  // an earlier row, already numbered elsewhere
        const qint64 mine = insertRow(f.cn, *t);
        QVERIFY(mine > older);
        // Another user inserts into the same table before this one numbers its row.
        db::Connection other;
        other.open(f.path, core::databasePassword());
        const qint64 theirs = insertRow(other, *t);
        // Makes sure the trap is set. With the IDs 1, 2 and 3, a search for the highest one would
        // number row 3, the other user's, in place of row 2.
        QVERIFY(theirs > mine);

        QString lastSql;
        QCOMPARE(common::numberNewRow(f.cn, sideDef, code, &lastSql), mine);
        QVERIFY(ui::testing::messages().empty());
        QCOMPARE(lastSql, t->rowQuery + QString::number(mine));
        const QString byId = QStringLiteral("SELECT * FROM [%1] WHERE [%2] = ").arg(t->table, t->updateIdColumn);
        // The business ID takes the same value as the row's update ID.
        QCOMPARE(sidetest::cell(f.cn, byId + QString::number(mine), t->businessIdColumn).toInt(), mine);
        const QDateTime restamped =
            sidetest::cell(f.cn, byId + QString::number(mine), QStringLiteral("更新日時")).toDateTime();
        // insertRow gave the row a stamp from 2001, so a time within two minutes of now can only
        // come from the numbering. The margin allows for a slow run.
        QVERIFY(qAbs(restamped.secsTo(QDateTime::currentDateTime())) < 120);
        QVERIFY(sidetest::cell(f.cn, byId + QString::number(theirs), t->businessIdColumn).isNull());
        QVERIFY(sidetest::cell(f.cn, byId + QString::number(older), t->businessIdColumn).isNull());
        // The counter row must hold the number just given, although the table already contains a
        // higher update ID.
        QCOMPARE(sidetest::cell(f.cn, QStringLiteral("SELECT * FROM 最新発番 WHERE 発番ID = 1"), t->counterColumn)
                     .toInt(),
                 mine);
    }

    void numberingKeepsTheSpokenQueryText() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Customer));
        const qint64 id = insertRow(f.cn, common::customerSide().numbered.front());
        QString lastSql;
        common::numberNewRow(f.cn, common::customerSide(), 1, &lastSql);
        // Written out in full, double space and half-width kana included. The numbering test
        // builds its expected text from rowQuery itself and so would not notice a change there.
        QCOMPARE(lastSql, QStringLiteral("SELECT *  From ユーザー Where ﾕｰｻﾞｰ更新ID = ") + QString::number(id));
    }

    void failedNumberingLeavesNoHalf_data() {
        sidetest::addSideColumn();
        QTest::newRow("customer") << Side::Customer;
        QTest::newRow("repair") << Side::Repair;
    }
    void failedNumberingLeavesNoHalf() {
        QFETCH(Side, side);
        sidetest::OpenFile f;
        QVERIFY(f.open(side));
        const auto& sideDef = common::sideSpec(side);
        const auto& t = sideDef.numbered.front();
        // Without its counter row the numbering cannot finish, which forces a failure after the
        // new row is already in the table.
        f.cn.execute(QStringLiteral("DELETE FROM 最新発番"));
        const qint64 id = insertRow(f.cn, t);
        QCOMPARE(common::numberNewRow(f.cn, sideDef, t.code), qint64(0));
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].style, 0);
        // The failure must also end the transaction, or later work on this connection would still
        // run inside it.
        QVERIFY(!f.cn.inTransaction());
        const QString byId = QStringLiteral("SELECT * FROM [%1] WHERE [%2] = %3").arg(t.table, t.updateIdColumn).arg(id);
        QVERIFY(sidetest::cell(f.cn, byId, t.businessIdColumn).isNull());
        // Null business ID and old stamp together show that neither part of the numbering was
        // kept.
        QCOMPARE(sidetest::cell(f.cn, byId, QStringLiteral("更新日時")).toDateTime(), kOld);
    }

    // A row that already has a business ID must keep it, even when the connection's last
    // AutoNumber happens to point at it.
    void numberingNeverRenumbersAnExistingRow() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Customer));
        const auto& users = common::customerSide().numbered.front();
        const qint64 id = insertRow(f.cn, users);
        f.cn.execute(QStringLiteral("UPDATE ユーザー SET ユーザーID = 99 WHERE ユーザー更新ID = ?"), {db::Value(id)});
        // The connection's last insert goes to another table, with the same AutoNumber.
        const qint64 other = insertRow(f.cn, *common::numberedTable(common::customerSide(), 9));
        // The trap works only if both tables gave out the same number. With different IDs the
        // numbering would look for a user row that does not exist, and the test would show nothing
        // about existing ones.
        QCOMPARE(other, id);
        // Refused with 0 and one message, and the 99 set above is still in place afterwards.
        QCOMPARE(common::numberNewRow(f.cn, common::customerSide(), 1), qint64(0));
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(sidetest::cell(f.cn, users.rowQuery + QString::number(id), users.businessIdColumn).toInt(), qint64(99));
    }

    void runStatementDeletes() {
        sidetest::OpenFile f;
        QVERIFY(f.open(Side::Repair));
        const auto& t = common::repairSide().numbered.front();
        const qint64 id = insertRow(f.cn, t);
        // The statement is passed as finished text with the ID appended. The check below relies on
        // cell giving a null value when no row is found.
        common::runStatement(f.cn, QStringLiteral("DELETE FROM 修理 WHERE 修理更新ID = ") + QString::number(id));
        QVERIFY(sidetest::cell(f.cn, t.rowQuery + QString::number(id), t.updateIdColumn).isNull());
    }
};
// The class has Q_OBJECT inside a .cpp file, so its moc output must be included after it, as the
// last line does.
VARLO_TEST(DataCoreTest)
#include "datacore_test.moc"
