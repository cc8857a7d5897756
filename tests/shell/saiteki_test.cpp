// Compaction of a data file from the compaction window.
#include <QFile>

#include "admintest.h"
#include "common/sides.h"
#include "shell/catalogue.h"
#include "shell/menu.h"
#include "shell/saiteki.h"
#include "support/testmain.h"

using namespace admintest;

namespace {
// A file that cannot be opened gives an empty array, just as an empty file does, so a file that
// has vanished shows up as a difference from contents read earlier.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A catalogue entry and its file, with rows in it and room left by deleted ones.
QString addFileWithRows(const QString& name, common::Side side, int keep) {
    // An empty path tells the caller that the entry could not be added.
    if (!Module1::DataAdd(side, name, {})) return {};
    const QString path = Module1::dataFilePath(side, name);
    db::Connection cn;
    cn.open(path, core::databasePassword());
    const QString table = side == common::Side::Customer ? "ユーザー" : "修理";
    cn.beginTrans();
    // One transaction takes in all the inserts. With keep at 25 the loop writes 425 rows.
    for (int i = 0; i < keep + 400; ++i)
        cn.execute("INSERT INTO " + table + " (更新日時) VALUES (?)", {db::nowStamp()});
    cn.commitTrans();
    // This relies on the ids of a new file counting up from 1: with keep at 25, rows 26 to 425 go
    // and 25 stay, which rowsIn confirms after the compaction.
    cn.execute("DELETE FROM " + table + " WHERE " + (side == common::Side::Customer ? "ﾕｰｻﾞｰ更新ID" : "修理更新ID") +
               " > " + QString::number(keep));
    return path;
}

int rowsIn(const QString& path, const QString& table) {
    db::Connection cn;
    cn.open(path, core::databasePassword());
    db::Recordset rs;
    rs.open("SELECT count(*) AS n FROM " + table, cn);
    return static_cast<int>(rs.field("n").toInt());
}
}  // namespace

class SaitekiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Tests compare the whole list of prompts, so a message left over from an earlier test would
    // make them fail.
    void init() { ui::testing::reset(); }

    void emptyCatalogueGivesAnEmptyList() {
        Catalogue cat;
        QVERIFY(cat.open());
        saiteki& f = saiteki::instance();
        f.showModeless();
        QCOMPARE(f.caption(), QStringLiteral("最適化"));
        QCOMPARE(f.ListView1->count(), 0);
        QVERIFY(!f.Command1->isEnabled());
        f.Command2->click();
        QCoreApplication::processEvents();
        QVERIFY(!saiteki::loaded());
        QVERIFY(menu::loaded());
    }

    void compactsTheChosenFile() {
        Catalogue cat;
        QVERIFY(cat.open());
        const QString customer = addFileWithRows("共有", common::Side::Customer, 25);
        // The same name on both sides means that the name alone cannot tell which file to compact;
        // the kind has to decide as well.
        const QString repair = addFileWithRows("共有", common::Side::Repair, 7);
        QVERIFY(!customer.isEmpty() && !repair.isEmpty());
        const QByteArray repairBefore = bytes(repair);
        const qint64 sizeBefore = QFileInfo(customer).size();
        saiteki& f = saiteki::instance();
        f.showModeless();
        QCOMPARE(rows(*f.ListView1), (QStringList{"共有|顧客管理", "共有|修理管理"}));
        // Both rows bear this name, so the next check makes sure that the customer row is the one
        // selected.
        QVERIFY(clickRow(*f.ListView1, "共有"));
        QCOMPARE(f.ListView1->selectedItem().subItem(1), QStringLiteral("顧客管理"));
        QVERIFY(f.Command1->isEnabled());
        f.Command1->click();
        QCOMPARE(prompts(), QStringList{"最適化が終了しました。"});
        QCOMPARE(lastStyle(), 64);
        QVERIFY(!f.Command1->isEnabled());
        // The room of the 400 deleted rows has to be given back, while the 25 kept rows must still
        // be readable.
        QVERIFY(QFileInfo(customer).size() < sizeBefore);
        QCOMPARE(rowsIn(customer, "ユーザー"), 25);
        QCOMPARE(bytes(repair), repairBefore);  // the other kind's file of the same name
        // Hidden files are listed too, so a temporary or lock file left in the folder by the
        // compaction would fail here.
        QCOMPARE(QDir(Module1::dataFolder(common::Side::Customer)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"共有.mdb"});
    }

    void aFailureLeavesTheFileAsItWas() {
        Catalogue cat;
        QVERIFY(cat.open());
        const QString path = addFileWithRows("店A", common::Side::Repair, 3);
        const QByteArray before = bytes(path);
        saiteki& f = saiteki::instance();
        f.showModeless();
        QVERIFY(clickRow(*f.ListView1, "店A"));
        {
            db::Connection other;  // someone works in the file, exclusively
            other.open(path, core::databasePassword(), db::Connection::Mode::Exclusive);
            f.Command1->click();
        }
        QCOMPARE(prompts(), QStringList{"「 店A 」は使用中の可能性があります。終了させてから実行して下さい。"});
        QCOMPARE(lastStyle(), 16);
        // Unlike after a success, the button stays enabled, and the later attempts below use it
        // without selecting the row again.
        QVERIFY(f.Command1->isEnabled());
        QCOMPARE(bytes(path), before);
        QCOMPARE(rowsIn(path, "修理"), 3);

        // Other failures say what really went wrong: a damaged file, a missing one.
        ui::testing::reset();
        {
            // Cutting the file to half its length keeps it present but unreadable as a database,
            // which must give a different message from a file in use.
            QFile cut(path);
            QVERIFY(cut.resize(before.size() / 2));
        }
        f.Command1->click();
        QCOMPARE(prompts().size(), 1);
        QVERIFY2(prompts()[0].startsWith(QStringLiteral("「 店A 」を最適化できませんでした。\r\n")) &&
                     prompts()[0].contains(QStringLiteral("破損")),
                 qPrintable(prompts()[0]));
        QCOMPARE(lastStyle(), 16);
        // The damaged file must stay at its cut length: a failed run may neither replace nor
        // remove it.
        QCOMPARE(bytes(path).size(), before.size() / 2);
        ui::testing::reset();
        QVERIFY(QFile::remove(path));
        f.Command1->click();
        QCOMPARE(prompts().size(), 1);
        QVERIFY2(prompts()[0].startsWith(QStringLiteral("「 店A 」を最適化できませんでした。")) &&
                     prompts()[0].contains(QStringLiteral("見つかりません")),
                 qPrintable(prompts()[0]));
        // A failed run on a missing file must not leave a new, empty one in its place.
        QVERIFY(!QFile::exists(path));
        QVERIFY(f.Command1->isEnabled());
    }
};
VARLO_TEST(SaitekiTest)
#include "saiteki_test.moc"
