// The data-file pages of the administrator window: add, change, delete, per side.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/settings.h"
#include "platform/db/connection.h"

#include "admintest.h"
#include "common/sides.h"
#include "platform/core/passwordhash.h"
#include "platform/core/programfolder.h"
#include "shell/admin.h"
#include "shell/catalogue.h"
#include "support/testmain.h"

using namespace admintest;
using common::Side;

Q_DECLARE_METATYPE(common::Side)

namespace {
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The administrator window on the data-file page of a side.
admin& filesPage(Side side) {
    admin& a = admin::instance();
    a.showModeless();
    a.Combo1->setCurrentIndex(side == Side::Customer ? admin::CustomerFiles : admin::RepairFiles);
    return a;
}

// Adds an entry with the panel as a person does.
void addEntry(admin& a, const QString& name, const QString& password = {}) {
    a.kokyakuAdd->click();
    type(a.kokyaku[0], name);
    type(a.kokyaku[1], password);
    a.kokyakuRun->click();
}

int entries(Side side, const QString& name) {
    return count("SELECT count(*) AS n FROM main WHERE 種類 = ? AND ﾃﾞｰﾀ = ?", {Module1::dataKindText(side), name});
}

void addSides() {
    QTest::addColumn<common::Side>("side");
    QTest::newRow("customer") << Side::Customer;
    QTest::newRow("repair") << Side::Repair;
}
}  // namespace

class DataFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void addMakesTheFileFromTheTemplate_data() { addSides(); }
    void addMakesTheFileFromTheTemplate() {
        QFETCH(Side, side);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(side);
        QCOMPARE(a.Label4->text(), side == Side::Customer ? "顧客管理データ" : "修理管理データ");
        addEntry(a, "店A");
        QCOMPARE(prompts(), QStringList{"データ名 『 店A 』 が追加されました。"});
        QCOMPARE(lastStyle(), 64);
        const QString file = core::programPath(side == Side::Customer ? "Varlo/店A.mdb" : "Care/店A.mdb");
        QVERIFY(QFile::exists(file));
        QCOMPARE(bytes(file), bytes(Module1::templatePath(side)));
        QCOMPARE(rows(*a.ListView1), QStringList{"店A|"});
        QVERIFY(!a.PictureA[2]->isVisible());
        QCOMPARE(entries(side, "店A"), 1);
        db::Connection opened;  // the new file is a database of ours
        opened.open(file, core::databasePassword());

        // Refusals, the panel kept open with what was typed; the other side may share the name.
        ui::testing::reset();
        addEntry(a, "店A");
        addEntry(a, "");
        QCOMPARE(prompts(), (QStringList{"同じデータ名が存在します。", "データ名は空白禁止です。"}));
        QCOMPARE(lastStyle(), 16);
        QVERIFY(a.PictureA[2]->isVisible());
        QCOMPARE(entries(side, "店A"), 1);
        const Side other = side == Side::Customer ? Side::Repair : Side::Customer;
        filesPage(other);
        QCOMPARE(rows(*a.ListView1), QStringList{});
        addEntry(a, "店A");
        QCOMPARE(entries(other, "店A"), 1);
        QCOMPARE(rows(*a.ListView1), QStringList{"店A|"});
    }

    void namesThatAreNoFileNamesAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("two dots") << "..";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("colon") << "c:x";
        QTest::newRow("control") << "a\tb";
        QTest::newRow("blank") << " ";
        QTest::newRow("full-width blank") << "\u3000 ";
        QTest::newRow("leading dot") << ".店";
        QTest::newRow("like a compaction copy") << ".店.compact-1";
        QTest::newRow("right-to-left override") << "店\u202Efdp.exe";
        QTest::newRow("zero-width space") << "店\u200BA";
        QTest::newRow("line separator") << "店\u2028A";
        QTest::newRow("no-break space") << "店\u00A0A";
        QTest::newRow("private use") << "店\uE000";
        QTest::newRow("unpaired surrogate") << QString(QChar(0xD800)) + "店";
    }
    void namesThatAreNoFileNamesAreRefused() {
        QFETCH(QString, name);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Customer);
        a.kokyakuAdd->click();
        a.kokyaku[0]->setText(name);  // pasted: a tab cannot be typed into the box
        a.kokyakuRun->click();
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(lastStyle(), 16);
        QCOMPARE(prompts(), QStringList{Module1::dataNameCharactersText()});
        QCOMPARE(count("SELECT count(*) AS n FROM main WHERE 種類 = '顧客管理'"), 0);
        QCOMPARE(QDir(core::programPath("Varlo")).entryList(QDir::Files | QDir::Hidden), QStringList{});
        QVERIFY(a.PictureA[2]->isVisible());
        QCOMPARE(a.kokyaku[0]->text(), name);
    }

    // Spaces between words (half- and full-width), dots after the first
    // character and characters beyond the basic plane make plain data names.
    void namesWithSpacesAndDotsInsideAreAccepted_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("half-width space") << "店 A";
        QTest::newRow("full-width space") << "店\u3000B";
        QTest::newRow("dots inside and after") << "a.b.";
        QTest::newRow("like a journal") << "店.mdb-journal";
        QTest::newRow("beyond the basic plane") << "\U00020B9F店";
    }
    void namesWithSpacesAndDotsInsideAreAccepted() {
        QFETCH(QString, name);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Customer);
        a.kokyakuAdd->click();
        a.kokyaku[0]->setText(name);
        a.kokyakuRun->click();
        QCOMPARE(prompts(), QStringList{"データ名 『 " + name + " 』 が追加されました。"});
        QCOMPARE(entries(Side::Customer, name), 1);
        QVERIFY(QFile::exists(Module1::dataFilePath(Side::Customer, name)));
    }

    void lockPasswordIsHashedMaskedAndKept() {
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Repair);
        addEntry(a, "工場", "Key'1");
        QCOMPARE(rows(*a.ListView1), QStringList{"工場|****"});
        const QString stored =
            cell("SELECT * FROM main WHERE ﾃﾞｰﾀ = '工場'", "ﾊﾟｽﾜｰﾄﾞ").toString();
        QVERIFY(stored.startsWith("$argon2"));
        QVERIFY(core::passwordMatches(stored, "Key'1"));
        QVERIFY(!core::passwordMatches(stored, "key'1"));

        // Change: the box starts empty, the name changes with the file, the password stays.
        ui::testing::reset();
        QVERIFY(clickRow(*a.ListView1, "工場"));
        QVERIFY(a.kokyakuUp->isEnabled() && a.kokyakuDel->isEnabled());
        a.kokyakuUp->click();
        QCOMPARE(a.kokyaku[0]->text(), QStringLiteral("工場"));
        QCOMPARE(a.kokyaku[1]->text(), QString());
        QCOMPARE(a.kokyakuRun->text(), QStringLiteral("変更"));
        QVERIFY(!a.kokyakuUp->isEnabled());
        a.kokyakuRun->click();  // the same name passes the duplicate test
        QCOMPARE(prompts(), QStringList{"データ名が 『 工場 』 から 『 工場 』 に変更されました。"});
        QVERIFY(QFile::exists(core::programPath("Care/工場.mdb")));
        QVERIFY(clickRow(*a.ListView1, "工場"));
        a.kokyakuUp->click();
        type(a.kokyaku[0], "工場2");
        a.kokyakuRun->click();
        QCOMPARE(prompts().last(), QStringLiteral("データ名が 『 工場 』 から 『 工場2 』 に変更されました。"));
        QVERIFY(!QFile::exists(core::programPath("Care/工場.mdb")));
        QVERIFY(QFile::exists(core::programPath("Care/工場2.mdb")));
        QCOMPARE(cell("SELECT * FROM main WHERE ﾃﾞｰﾀ = '工場2'", "ﾊﾟｽﾜｰﾄﾞ").toString(), stored);
        QCOMPARE(rows(*a.ListView1), QStringList{"工場2|****"});

        // A new password replaces the old one.
        QVERIFY(clickRow(*a.ListView1, "工場2"));
        a.kokyakuUp->click();
        type(a.kokyaku[1], "new");
        a.kokyakuRun->click();
        QVERIFY(core::passwordMatches(cell("SELECT * FROM main WHERE ﾃﾞｰﾀ = '工場2'", "ﾊﾟｽﾜｰﾄﾞ").toString(), "new"));
    }

    void renameNeverOverwrites() {
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Customer);
        addEntry(a, "店A");
        QFile stray(core::programPath("Varlo/店B.mdb"));  // a file with no entry
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write("keep me");
        stray.close();
        ui::testing::reset();
        QVERIFY(clickRow(*a.ListView1, "店A"));
        a.kokyakuUp->click();
        type(a.kokyaku[0], "店B");
        a.kokyakuRun->click();
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(lastStyle(), 0);
        QVERIFY(a.PictureA[2]->isVisible());
        QCOMPARE(bytes(core::programPath("Varlo/店B.mdb")), QByteArray("keep me"));
        QVERIFY(QFile::exists(core::programPath("Varlo/店A.mdb")));
        QCOMPARE(entries(Side::Customer, "店A"), 1);
        QCOMPARE(entries(Side::Customer, "店B"), 0);
    }

    void addKeepsAnExistingFileAndFailsWithoutTemplate() {
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Customer);
        QFile old(core::programPath("Varlo/旧.mdb"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old data");
        old.close();
        addEntry(a, "旧");
        QCOMPARE(bytes(core::programPath("Varlo/旧.mdb")), QByteArray("old data"));
        QCOMPARE(entries(Side::Customer, "旧"), 1);

        ui::testing::reset();
        QVERIFY(QFile::remove(Module1::templatePath(Side::Customer)));
        addEntry(a, "新");
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(lastStyle(), 16);
        QCOMPARE(prompts()[0], QStringLiteral("データ名 『 新 』 のデータファイルを作成できませんでした。"));
        QCOMPARE(entries(Side::Customer, "新"), 0);
        QVERIFY(!QFile::exists(core::programPath("Varlo/新.mdb")));
        QVERIFY(a.PictureA[2]->isVisible());
    }

    void deleteAsksThenRemovesRowAndFile_data() { addSides(); }
    void deleteAsksThenRemovesRowAndFile() {
        QFETCH(Side, side);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(side);
        addEntry(a, "店A");
        addEntry(a, "店B");
        const QString file = Module1::dataFilePath(side, "店A");
        ui::testing::reset();
        QVERIFY(clickRow(*a.ListView1, "店A"));
        ui::testing::setNextAnswers({ui::No});
        a.kokyakuDel->click();
        QCOMPARE(prompts(), QStringList{"店A を削除しますか？"});
        QCOMPARE(lastStyle(), 52);
        QVERIFY(QFile::exists(file));
        QCOMPARE(entries(side, "店A"), 1);
        QVERIFY(a.kokyakuDel->isEnabled());

        ui::testing::setNextAnswers({ui::Yes});
        a.kokyakuDel->click();
        QVERIFY(!QFile::exists(file));
        QCOMPARE(entries(side, "店A"), 0);
        QCOMPARE(rows(*a.ListView1), QStringList{"店B|"});
        QVERIFY(!a.kokyakuUp->isEnabled() && !a.kokyakuDel->isEnabled());

        // A missing file: the row goes all the same and the person is told.
        QVERIFY(QFile::remove(Module1::dataFilePath(side, "店B")));
        ui::testing::reset();
        QVERIFY(clickRow(*a.ListView1, "店B"));
        ui::testing::setNextAnswers({ui::Yes});
        a.kokyakuDel->click();
        QCOMPARE(prompts(), (QStringList{"店B を削除しますか？", "ﾌｧｲﾙが見つかりません。"}));
        QCOMPARE(entries(side, "店B"), 0);
        QCOMPARE(rows(*a.ListView1), QStringList{});
    }

    // Someone has the file open: delete and rename are refused with the in-use
    // message, and neither the catalogue nor the folder changes.
    void deleteAndRenameRefusedWhileInUse_data() { addSides(); }
    void deleteAndRenameRefusedWhileInUse() {
        QFETCH(Side, side);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(side);
        addEntry(a, "店A");
        const QString file = Module1::dataFilePath(side, "店A");
        const QStringList folderBefore = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        db::Connection user;
        user.open(file, core::databasePassword());

        ui::testing::reset();
        QVERIFY(clickRow(*a.ListView1, "店A"));
        ui::testing::setNextAnswers({ui::Yes});
        a.kokyakuDel->click();
        QCOMPARE(prompts().size(), 2);
        QVERIFY2(prompts()[1].contains(QStringLiteral("使用されています")), qPrintable(prompts()[1]));
        QCOMPARE(entries(side, "店A"), 1);
        QCOMPARE(rows(*a.ListView1), QStringList{"店A|"});

        ui::testing::reset();
        QVERIFY(clickRow(*a.ListView1, "店A"));
        a.kokyakuUp->click();
        type(a.kokyaku[0], "店Z");
        a.kokyakuRun->click();
        QCOMPARE(prompts().size(), 1);
        QVERIFY2(prompts()[0].contains(QStringLiteral("使用されています")), qPrintable(prompts()[0]));
        QCOMPARE(entries(side, "店A"), 1);
        QCOMPARE(entries(side, "店Z"), 0);
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), folderBefore);

        // Closed by its user, the same delete goes through.
        user.close();
        ui::testing::reset();
        a.kokyakuExit->click();
        QVERIFY(clickRow(*a.ListView1, "店A"));
        ui::testing::setNextAnswers({ui::Yes});
        a.kokyakuDel->click();
        QCOMPARE(prompts(), QStringList{"店A を削除しますか？"});
        QVERIFY(!QFile::exists(file));
        QCOMPARE(entries(side, "店A"), 0);
    }

    // A journal left under a name by a writer that died: no new file may be made
    // under that name (the journal would spoil it); the person is told why.
    void addRefusedWhileAJournalIsLeft() {
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Customer);
        const QString journal = core::programPath("Varlo/店C.mdb-journal");
        QFile j(journal);
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write(QByteArray(512, '\xd9'));
        j.close();
        ui::testing::reset();
        addEntry(a, "店C");
        QCOMPARE(prompts().size(), 1);
        QVERIFY2(prompts()[0].contains(QStringLiteral("店C.mdb-journal")), qPrintable(prompts()[0]));
        QCOMPARE(lastStyle(), 16);
        QCOMPARE(entries(Side::Customer, "店C"), 0);
        QVERIFY(!QFile::exists(core::programPath("Varlo/店C.mdb")));
        QCOMPARE(bytes(journal), QByteArray(512, '\xd9'));
    }

    // New data files are the owner's alone.
    void newFileIsOwnerOnly() {
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Repair);
        addEntry(a, "店M");
        const auto perms = QFile::permissions(Module1::dataFilePath(Side::Repair, "店M"));
        QVERIFY(perms & QFile::WriteOwner);
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
    }
};
VARLO_TEST(DataFilesTest)
#include "datafiles_test.moc"
