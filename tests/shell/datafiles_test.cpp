// The data-file pages of the administrator window: add, change, delete, per side.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cerrno>
#include <sqlite3.h>

#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/files.h"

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

// Deletes the entry (answering the question with はい), or renames it to `newName`,
// through the page as a person does; false when the list has no such entry.
bool changeEntry(admin& a, const QString& name, const QString& newName) {
    if (!clickRow(*a.ListView1, name)) return false;
    if (newName.isEmpty()) {
        ui::testing::setNextAnswers({ui::Yes});
        a.kokyakuDel->click();
    } else {
        a.kokyakuUp->click();
        type(a.kokyaku[0], newName);
        a.kokyakuRun->click();
    }
    return true;
}

int entries(Side side, const QString& name) {
    return count("SELECT count(*) AS n FROM main WHERE 種類 = ? AND ﾃﾞｰﾀ = ?", {Module1::dataKindText(side), name});
}

// The file steps' test seam, in place for the hook's lifetime.
struct StepHook {
    explicit StepHook(std::function<int(const char*, const QString&)> hook) {
        db::testing::setFileStepHook(std::move(hook));
    }
    ~StepHook() { db::testing::setFileStepHook({}); }
};

QStringList folderFiles(Side side) {
    return QDir(Module1::dataFolder(side)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

qint64 entryNo(Side side, const QString& name) {
    return cell("SELECT * FROM main WHERE 種類 = ? AND ﾃﾞｰﾀ = ?", "No", {Module1::dataKindText(side), name}).toInt();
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
    // A line break pasted into the box is a space there (as in every one-line box), so
    // the name is the one the box shows.
    void namesWithSpacesAndDotsInsideAreAccepted_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("half-width space") << "店 A" << "店 A";
        QTest::newRow("full-width space") << "店\u3000B" << "店\u3000B";
        QTest::newRow("dots inside and after") << "a.b." << "a.b.";
        QTest::newRow("like a journal") << "店.mdb-journal" << "店.mdb-journal";
        QTest::newRow("beyond the basic plane") << "\U00020B9F店" << "\U00020B9F店";
        QTest::newRow("line separator pasted") << "店\u2028A" << "店 A";
    }
    void namesWithSpacesAndDotsInsideAreAccepted() {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Customer);
        a.kokyakuAdd->click();
        a.kokyaku[0]->setText(typed);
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
        // The cause is named: the program's template is missing.
        QCOMPARE(prompts()[0], QStringLiteral("データ名 『 新 』 のデータファイルを作成できませんでした。\r\nファイル '") +
                                   QDir::toNativeSeparators(Module1::templatePath(Side::Customer)) +
                                   QStringLiteral("' が見つかりません。"));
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
    // message (a delete without asking first), and neither the catalogue nor the
    // folder changes.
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
        QCOMPARE(prompts().size(), 1);  // told in place of the question
        QVERIFY2(prompts()[0].contains(QStringLiteral("使用されています")), qPrintable(prompts()[0]));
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

    // Another program reads the catalogue, so the commit of a delete or a rename
    // fails once the wait for the lock runs out: the file stays as it was, under
    // its name, the entry too, and the person is told so and why. With the reader
    // gone the same action goes through.
    void deleteAndRenameWhoseCommitFailsChangeNothing_data() {
        QTest::addColumn<common::Side>("side");
        QTest::addColumn<bool>("deleting");
        QTest::newRow("customer, delete") << Side::Customer << true;
        QTest::newRow("customer, rename") << Side::Customer << false;
        QTest::newRow("repair, delete") << Side::Repair << true;
        QTest::newRow("repair, rename") << Side::Repair << false;
    }
    void deleteAndRenameWhoseCommitFailsChangeNothing() {
        QFETCH(Side, side);
        QFETCH(bool, deleting);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(side);
        addEntry(a, "店A");
        const QString file = Module1::dataFilePath(side, "店A");
        const QString renamed = Module1::dataFilePath(side, "店B");
        const QByteArray content = bytes(file);
        QVERIFY(!content.isEmpty());
        const QStringList before = folderFiles(side);

        CatalogueReader reader;
        QVERIFY(reader.begin());
        ui::testing::reset();
        QVERIFY(changeEntry(a, "店A", deleting ? QString() : "店B"));
        const QString what = deleting ? QStringLiteral("データ名 『 店A 』 を削除できませんでした。")
                                      : QStringLiteral("データ名を 『 店A 』 から 『 店B 』 に変更できませんでした。");
        QCOMPARE(prompts().last(), what + "\r\nデータファイルとデータ名は元のままです。\r\n" +
                                       "ファイルは他のユーザーが使用中です。しばらく待ってからやり直すか、"
                                       "他のユーザーが閉じるまでお待ちください。");
        QCOMPARE(lastStyle(), 16);
        QCOMPARE(folderFiles(side), before);
        QCOMPARE(bytes(file), content);
        QCOMPARE(entries(side, "店A"), 1);
        QCOMPARE(entries(side, "店B"), 0);
        QCOMPARE(rows(*a.ListView1), QStringList{"店A|"});
        {
            db::Connection opened;  // still a whole data file under its name
            opened.open(file, core::databasePassword());
        }

        QVERIFY(reader.end());
        ui::testing::reset();
        if (deleting) {
            QVERIFY(clickRow(*a.ListView1, "店A"));
            ui::testing::setNextAnswers({ui::Yes});
            a.kokyakuDel->click();
            QCOMPARE(prompts(), QStringList{"店A を削除しますか？"});
            QCOMPARE(entries(side, "店A"), 0);
            QCOMPARE(rows(*a.ListView1), QStringList{});
            QCOMPARE(folderFiles(side), QStringList{});
        } else {
            a.kokyakuRun->click();  // the panel kept what was typed
            QCOMPARE(prompts(), QStringList{"データ名が 『 店A 』 から 『 店B 』 に変更されました。"});
            QCOMPARE(entries(side, "店A"), 0);
            QCOMPARE(entries(side, "店B"), 1);
            QCOMPARE(rows(*a.ListView1), QStringList{"店B|"});
            QCOMPARE(folderFiles(side), QStringList{"店B.mdb"});
            QCOMPARE(bytes(renamed), content);
        }
    }

    // What a delete or a rename killed between setting the file aside and the end
    // (the file under its hidden name, a journal beside it) is settled when the
    // folder's list opens next, by the entry as the catalogue has it: back under
    // the entry's name, or removed when its delete was committed; never over a
    // file that took the name meanwhile, never while its program still holds it.
    void killedChangeSettledAtTheNextOpen_data() {
        QTest::addColumn<common::Side>("side");
        QTest::addColumn<QString>("committed");  // what reached the catalogue: "", "rename", "delete"
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("not committed") << Side::Customer << "" << false << false
                                       << QStringList{"店A.mdb", "店A.mdb-journal"};
        QTest::newRow("not committed, repair") << Side::Repair << "" << false << false
                                               << QStringList{"店A.mdb", "店A.mdb-journal"};
        QTest::newRow("rename committed") << Side::Customer << "rename" << false << false
                                          << QStringList{"店B.mdb", "店B.mdb-journal"};
        QTest::newRow("delete committed") << Side::Customer << "delete" << false << false << QStringList{};
        QTest::newRow("name taken meanwhile") << Side::Customer << "" << true << false
                                              << QStringList{"HIDDEN", "HIDDEN-journal", "店A.mdb"};
        QTest::newRow("its program alive") << Side::Customer << "" << false << true
                                           << QStringList{"HIDDEN", "HIDDEN-journal"};
    }
    void killedChangeSettledAtTheNextOpen() {
        QFETCH(Side, side);
        QFETCH(QString, committed);
        QFETCH(bool, nameTaken);
        QFETCH(bool, held);
        QFETCH(QStringList, after);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(side);
        addEntry(a, "店A");
        const Side other = side == Side::Customer ? Side::Repair : Side::Customer;
        filesPage(other);  // the page of the other side: the list of this one opens anew below
        const QString file = Module1::dataFilePath(side, "店A");
        const QByteArray content = bytes(file);
        const QByteArray journal(512, '\0');  // a journal with nothing to play back
        const qint64 no = entryNo(side, "店A");
        const QString hiddenName = QStringLiteral(".aside-%1-4242-abcdef").arg(no);
        const QString hidden = Module1::dataFolder(side) + "/" + hiddenName;
        QVERIFY(QFile::rename(file, hidden));
        QFile j(hidden + "-journal");
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write(journal);
        j.close();
        if (committed == "rename") QVERIFY(Module1::MainExecute("UPDATE main SET ﾃﾞｰﾀ = '店B' WHERE [No] = ?", {no}));
        if (committed == "delete") QVERIFY(Module1::MainExecute("DELETE FROM main WHERE [No] = ?", {no}));
        if (nameTaken) {
            QFile taken(file);
            QVERIFY(taken.open(QIODevice::WriteOnly));
            taken.write("another file");
        }
        std::vector<std::unique_ptr<db::SetAsideFile>> alive;
        if (held) {
            alive = db::SetAsideFile::leftovers(Module1::dataFolder(side));  // as its program holds it
            QCOMPARE(alive.size(), size_t(1));
        }

        ui::testing::reset();
        filesPage(side);
        for (QString& f : after) f.replace("HIDDEN", hiddenName);
        QCOMPARE(folderFiles(side), after);
        // A file that cannot take its name is told about, naming where it waits and why, once.
        QCOMPARE(ui::testing::messages().size(), size_t(nameTaken ? 1 : 0));
        if (nameTaken) {
            QCOMPARE(prompts()[0], "データ名 『 店A 』 のデータファイルが 『 " + QDir(Module1::dataFolder(side)).dirName() +
                                       "/" + hiddenName + " 』 として残っています。『 店A.mdb 』 という名前に戻せませんでした。\r\n" +
                                       "ファイル '" + QDir::toNativeSeparators(file) + "' は既に存在します。");
            QCOMPARE(lastStyle(), 48);
            ui::testing::reset();
            filesPage(other);
            filesPage(side);
            QCOMPARE(ui::testing::messages().size(), size_t(0));
        }
        if (committed == "delete") {
            QCOMPARE(rows(*a.ListView1), QStringList{});
            return;
        }
        const QString name = committed == "rename" ? "店B" : "店A";
        QCOMPARE(rows(*a.ListView1), QStringList{name + "|"});
        const QString settled = nameTaken || held ? hidden : Module1::dataFilePath(side, name);
        QCOMPARE(bytes(settled), content);
        QCOMPARE(bytes(settled + "-journal"), journal);
        if (nameTaken) QCOMPARE(bytes(file), QByteArray("another file"));
    }

    // A delete or a rename committed whose last step on the file fails (the removal
    // refused, the move refused, or the new name taken by another user's file just
    // then): the entry stays changed, the file waits aside and the person is told
    // where; it never goes back to the name the entry gave up. The lists shown
    // while the fault lasts leave it (and say nothing more); the first one after
    // settles it.
    void committedChangeWhoseLastFileStepFailsLeavesTheFileAside_data() {
        QTest::addColumn<common::Side>("side");
        QTest::addColumn<QString>("fault");
        QTest::newRow("removal refused") << Side::Customer << "removal";
        QTest::newRow("removal refused, repair") << Side::Repair << "removal";
        QTest::newRow("move refused") << Side::Customer << "move";
        QTest::newRow("new name taken") << Side::Repair << "taken";
    }
    void committedChangeWhoseLastFileStepFailsLeavesTheFileAside() {
        QFETCH(Side, side);
        QFETCH(QString, fault);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(side);
        addEntry(a, "店A");
        const QString file = Module1::dataFilePath(side, "店A");
        const QString renamed = Module1::dataFilePath(side, "店B");
        const QByteArray content = bytes(file);
        const bool deleting = fault == "removal";
        bool failing = true;
        StepHook hook([&](const char* step, const QString& path) {
            if (!failing) return 0;
            if (fault == "removal" && qstrcmp(step, "unlink") == 0) return EACCES;
            if (fault == "move" && qstrcmp(step, "rename") == 0 && path == renamed) return EACCES;
            if (fault == "taken" && qstrcmp(step, "rename") == 0 && path == renamed) {
                QFile other(renamed);
                if (other.open(QIODevice::WriteOnly)) other.write("another user's file");
                failing = false;
            }
            return 0;
        });
        ui::testing::reset();
        QVERIFY(changeEntry(a, "店A", deleting ? QString() : "店B"));
        const QStringList aside = folderFiles(side).filter(QRegularExpression("^\\.aside-[0-9]+-[0-9]+-\\w{6}$"));
        QCOMPARE(aside.size(), 1);
        const QString place = QDir(Module1::dataFolder(side)).dirName() + "/" + aside[0];
        QCOMPARE(prompts().size(), deleting ? 2 : 1);
        QVERIFY2(prompts().last().startsWith(deleting ? "データ名 『 店A 』 を削除しましたが、"
                                                      : "データ名を 『 店B 』 に変更しましたが、"),
                 qPrintable(prompts().last()));
        QVERIFY2(prompts().last().contains("『 " + place + " 』 として残っています。"), qPrintable(prompts().last()));
        QCOMPARE(lastStyle(), 16);
        QCOMPARE(bytes(Module1::dataFolder(side) + "/" + aside[0]), content);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(entries(side, "店A"), 0);
        QCOMPARE(entries(side, "店B"), deleting ? 0 : 1);
        QCOMPARE(rows(*a.ListView1), deleting ? QStringList{} : QStringList{"店B|"});
        if (fault == "taken") QCOMPARE(bytes(renamed), QByteArray("another user's file"));
        else QVERIFY(!QFile::exists(renamed));
        if (!deleting) QVERIFY(a.PictureA[2]->isVisible());  // on the entry under its new name

        // Shown again while the fault lasts: the file stays aside; nothing is said twice.
        const Side other = side == Side::Customer ? Side::Repair : Side::Customer;
        ui::testing::reset();
        filesPage(other);
        filesPage(side);
        QCOMPARE(ui::testing::messages().size(), size_t(0));
        QCOMPARE(folderFiles(side).filter(aside[0]).size(), 1);

        // The fault is over (the other user's file taken away): the next list settles it.
        failing = false;
        if (fault == "taken") QVERIFY(QFile::remove(renamed));
        filesPage(other);
        filesPage(side);
        QCOMPARE(ui::testing::messages().size(), size_t(0));
        QCOMPARE(folderFiles(side), deleting ? QStringList{} : QStringList{"店B.mdb"});
        if (!deleting) QCOMPARE(bytes(renamed), content);
    }

    // Another user's change of the entry is under way (its file aside, held by its
    // program, its commit not made): a delete or a rename of that entry does not
    // take the file for a missing one; it is refused and nothing changes.
    void aChangeUnderWayElsewhereIsWaitedFor_data() {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("delete") << true;
        QTest::newRow("rename") << false;
    }
    void aChangeUnderWayElsewhereIsWaitedFor() {
        QFETCH(bool, deleting);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Customer);
        addEntry(a, "店A");
        const QString file = Module1::dataFilePath(Side::Customer, "店A");
        {
            db::SetAsideFile underWay(file, entryNo(Side::Customer, "店A"));
            ui::testing::reset();
            QVERIFY(changeEntry(a, "店A", deleting ? QString() : "店B"));
            QCOMPARE(prompts().size(), 1);  // a delete is not asked about first
            QVERIFY2(prompts().last().contains("他のユーザーが名前の変更か削除をしているところです"),
                     qPrintable(prompts().last()));
            QCOMPARE(entries(Side::Customer, "店A"), 1);
            QCOMPARE(entries(Side::Customer, "店B"), 0);
            QCOMPARE(folderFiles(Side::Customer), QStringList{QFileInfo(underWay.path()).fileName()});
        }
        // That change undone (its file back), the same one goes through.
        ui::testing::reset();
        a.kokyakuExit->click();
        QVERIFY(changeEntry(a, "店A", {}));
        QCOMPARE(prompts(), QStringList{"店A を削除しますか？"});
        QCOMPARE(folderFiles(Side::Customer), QStringList{});
    }

    // Another user changed the list after this page showed it: the change of an
    // entry that is not what the page shows is refused, saying what happened, and
    // the list is shown again; an add of a name another user added meanwhile is
    // refused as a name that exists.
    void changeOfAListShownBeforeAnotherUsersChange_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("renamed, then deleted")
            << "rename" << "delete"
            << "データ名 『 店A 』 を削除できませんでした。\r\nデータ名 『 店A 』 は他のユーザーが 『 店Z 』 に変更しました。"
               "データの一覧を表示し直します。"
            << QStringList{"店Z|"};
        QTest::newRow("deleted, then renamed")
            << "delete" << "rename"
            << "データ名を 『 店A 』 から 『 店B 』 に変更できませんでした。\r\nデータ名 『 店A 』 は他のユーザーが削除しました。"
               "データの一覧を表示し直します。"
            << QStringList{};
        QTest::newRow("added, then added") << "add" << "add" << "同じデータ名が存在します。"
                                           << QStringList{"店A|", "店B|"};
    }
    void changeOfAListShownBeforeAnotherUsersChange() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, action);
        QFETCH(QString, told);
        QFETCH(QStringList, shown);
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Customer);
        addEntry(a, "店A");
        const qint64 no = entryNo(Side::Customer, "店A");
        const QString file = Module1::dataFilePath(Side::Customer, "店A");
        if (meanwhile == "rename") {
            QVERIFY(Module1::MainExecute("UPDATE main SET ﾃﾞｰﾀ = '店Z' WHERE [No] = ?", {no}));
            QVERIFY(QFile::rename(file, Module1::dataFilePath(Side::Customer, "店Z")));
        } else if (meanwhile == "delete") {
            QVERIFY(Module1::MainExecute("DELETE FROM main WHERE [No] = ?", {no}));
            QVERIFY(QFile::remove(file));
        } else {
            QVERIFY(Module1::DataAdd(Side::Customer, "店B", {}));
        }
        const QStringList files = folderFiles(Side::Customer);
        ui::testing::reset();
        if (action == "add") addEntry(a, "店B");
        else QVERIFY(changeEntry(a, "店A", action == "delete" ? QString() : "店B"));
        QCOMPARE(prompts().last(), told);
        QCOMPARE(lastStyle(), 16);
        QCOMPARE(rows(*a.ListView1), shown);
        QCOMPARE(folderFiles(Side::Customer), files);
        QCOMPARE(a.PictureA[2]->isVisible(), action == "add");  // an add keeps what was typed
    }

    // A data file without an entry is taken by the add of its name (what a shop put
    // back, or what an add killed before its commit left), but not one that another
    // user's add still holds before its commit; nor is a new file left behind when
    // the add's commit fails.
    void addTakesAFileWithoutEntryUnlessAnAddHoldsIt() {
        Catalogue cat;
        QVERIFY(cat.open());
        admin& a = filesPage(Side::Customer);
        const QString file = Module1::dataFilePath(Side::Customer, "店N");
        {
            db::NewFileBuild othersAdd(Module1::templatePath(Side::Customer), file);
            othersAdd.publish();
            ui::testing::reset();
            addEntry(a, "店N");
            QCOMPARE(prompts(), QStringList{"同じデータ名が存在します。"});
            QCOMPARE(entries(Side::Customer, "店N"), 0);
        }
        ui::testing::reset();
        a.kokyakuRun->click();  // that add died before its commit: the file is free
        QCOMPARE(prompts(), QStringList{"データ名 『 店N 』 が追加されました。"});
        QCOMPARE(entries(Side::Customer, "店N"), 1);
        QCOMPARE(folderFiles(Side::Customer), QStringList{"店N.mdb"});

        // The catalogue's commit, once the file has its name, cannot take its lock.
        const QString made = Module1::dataFilePath(Side::Customer, "店P");
        db::testing::setTransactionEndHook(
            [&](const std::string& sql) { return sql == "COMMIT" && QFile::exists(made) ? SQLITE_BUSY : 0; });
        ui::testing::reset();
        addEntry(a, "店P");
        db::testing::setTransactionEndHook({});
        QCOMPARE(prompts().size(), 1);
        QVERIFY2(prompts()[0].contains("使用中"), qPrintable(prompts()[0]));
        QCOMPARE(lastStyle(), 0);
        QCOMPARE(entries(Side::Customer, "店P"), 0);
        QCOMPARE(folderFiles(Side::Customer), QStringList{"店N.mdb"});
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
