// The forms that work on a side's open file go with that file: closing or replacing
// the file first closes them (the one shown last first, each as its own 閉じる does),
// a form whose input the person keeps keeps the file open, and a form left over
// from a file that is gone writes nothing (the person is told instead).
#include <QApplication>
#include <QLineEdit>

#include "common/sidefile.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"
#include "sidetest.h"
#include "support/testmain.h"

namespace {

// A form on a side's file; it closes as an editor does: with input typed since it
// was shown only when the person agrees (the answer queued for the question).
class FileForm : public ui::Form {
public:
    FileForm(QStringList& closed, const QString& name, common::SideFile* file)
        : closed_(closed), name_(name) {
        box = new QLineEdit(this);
        bond = new common::FileBond(this, [file] { return file; });
    }
    bool closeAsPerson() override {
        if (box->text() != shownText_ &&
            ui::msgBox(QStringLiteral("入力した内容を保存せずに閉じますか？"), ui::YesNo + ui::Question) != ui::Yes)
            return false;
        return unload();
    }
    void showHere() {
        showModeless();
        shownText_ = box->text();
    }
    QLineEdit* box;
    common::FileBond* bond;

protected:
    void Form_Unload(bool&) override { closed_ << name_; }

private:
    QStringList& closed_;
    QString name_;
    QString shownText_;
};

struct Files {
    testsupport::ProgramFolder folder;
    QString pathA, pathB;
    common::SideFile file{common::Side::Repair};
    bool make() {
        if (!folder.isValid()) return false;
        pathA = folder.addDataFile(testsupport::DataKind::Repair, QStringLiteral("修理A"));
        pathB = folder.addDataFile(testsupport::DataKind::Repair, QStringLiteral("修理B"));
        return !pathA.isEmpty() && !pathB.isEmpty() && file.open(QStringLiteral("修理B"), pathB, false);
    }
    bool replaceWithA() {
        return common::openReplacing(file, QStringLiteral("修理A"), pathA, false, [] {}, [] {});
    }
};

QStringList prompts() {
    QStringList out;
    for (const auto& m : ui::testing::messages()) out << m.prompt;
    return out;
}

}  // namespace

class FileBondTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }
    void cleanup() {
        ui::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Replacing the file closes its forms, the one shown last first; a form of the
    // other side's file, opened from that side's window, stays. Nobody is asked when no
    // input was typed.
    void replacingTheFileClosesItsFormsLastShownFirst() {
        Files f;
        QVERIFY(f.make());
        common::SideFile other(common::Side::Customer);
        QStringList closed;
        auto* first = new FileForm(closed, "first", &f.file);
        auto* second = new FileForm(closed, "second", &f.file);
        auto* elsewhere = new FileForm(closed, "elsewhere", &other);
        ui::Form otherSide;
        otherSide.setMainWindow(true);
        first->showHere();
        otherSide.showModeless();
        elsewhere->showHere();
        second->showHere();
        QVERIFY(f.replaceWithA());
        QCOMPARE(closed, QStringList({"second", "first"}));
        QVERIFY(elsewhere->isLoaded());
        QCOMPARE(f.file.dataName, QString("修理A"));
        QCOMPARE(prompts(), QStringList());
    }

    // A form whose typed input the person keeps stays in front, and so do the file and
    // the forms shown before it; once it goes, the file can go.
    void aKeptFormKeepsTheFile_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("keep the input") << int(ui::No);
        QTest::newRow("drop the input") << int(ui::Yes);
    }
    void aKeptFormKeepsTheFile() {
        QFETCH(int, answer);
        Files f;
        QVERIFY(f.make());
        QStringList closed;
        auto* first = new FileForm(closed, "first", &f.file);
        auto* typed = new FileForm(closed, "typed", &f.file);
        first->showHere();
        typed->showHere();
        typed->box->setText("途中の入力");
        ui::testing::setNextAnswers({answer});
        const bool replaced = f.replaceWithA();
        QCOMPARE(prompts(), QStringList({"入力した内容を保存せずに閉じますか？"}));
        if (answer == ui::No) {
            QVERIFY(!replaced);
            QCOMPARE(closed, QStringList());
            QVERIFY(typed->isLoaded() && first->isLoaded());
            QCOMPARE(f.file.dataName, QString("修理B"));
            QVERIFY(f.file.isOpen());
            QVERIFY(typed->bond->stillOpen());
            // Asked again, the person lets it go: now the file is replaced.
            ui::testing::setNextAnswers({ui::Yes});
            QVERIFY(f.replaceWithA());
        } else {
            QVERIFY(replaced);
        }
        QCOMPARE(closed, QStringList({"typed", "first"}));
        QCOMPARE(f.file.dataName, QString("修理A"));
    }

    // A form left over from a file (the file closed or replaced without it) names that
    // file and writes nothing; a form never shown stands for no file yet.
    void aFormOfAFileThatIsGoneIsRefused_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("another file in its place") << true;
        QTest::newRow("the file closed") << false;
    }
    void aFormOfAFileThatIsGoneIsRefused() {
        QFETCH(bool, replace);
        Files f;
        QVERIFY(f.make());
        QStringList closed;
        auto* form = new FileForm(closed, "form", &f.file);
        auto* unseen = new FileForm(closed, "unseen", &f.file);
        form->showHere();
        QVERIFY(form->bond->stillOpen());
        QCOMPARE(form->bond->file(), &f.file);
        // The file goes behind the form's back (nothing closed its forms).
        common::SideFile a(common::Side::Repair);
        if (replace) {
            QVERIFY(a.open(QStringLiteral("修理A"), f.pathA, false));
            f.file.swap(a);
        } else {
            f.file.close();
        }
        QVERIFY(!form->bond->stillOpen());
        QCOMPARE(prompts(), QStringList({"データ 『 修理B 』 は閉じられたため、この画面からは保存できません。"}));
        QVERIFY(unseen->bond->stillOpen());
        // Shown now, a form stands for the file open now.
        ui::testing::reset();
        form->hide();
        form->showHere();
        QCOMPARE(form->bond->stillOpen(), replace);
        QCOMPARE(prompts(), replace ? QStringList() : QStringList({"修理データが開かれていません。"}));
    }

    // A dialog opened over a form left over from a file that is gone stands for that
    // file too; opened over no form of the side, a form stands for the file open now.
    void aDialogOverALeftOverFormIsRefused() {
        Files f;
        QVERIFY(f.make());
        QStringList closed;
        auto* editor = new FileForm(closed, "editor", &f.file);
        editor->showHere();
        common::SideFile a(common::Side::Repair);
        QVERIFY(a.open(QStringLiteral("修理A"), f.pathA, false));
        f.file.swap(a);
        auto* dialog = new FileForm(closed, "dialog", &f.file);
        dialog->showHere();
        QCOMPARE(dialog->owner(), editor);
        QVERIFY(!dialog->bond->stillOpen());
        QCOMPARE(prompts(), QStringList({"データ 『 修理B 』 は閉じられたため、この画面からは保存できません。"}));
        dialog->unload();
        editor->unload();
        auto* fresh = new FileForm(closed, "fresh", &f.file);
        fresh->showHere();
        QVERIFY(fresh->bond->stillOpen());
    }

    // The same file opened again (to change to or from exclusive use) is another
    // opening: its forms go first, and a form left over is refused.
    void openingTheSameFileAgainIsAnotherOpening() {
        Files f;
        QVERIFY(f.make());
        const quint64 before = f.file.openId();
        QVERIFY(before != 0);
        QStringList closed;
        auto* form = new FileForm(closed, "form", &f.file);
        form->showHere();
        QVERIFY(common::openReplacing(f.file, QStringLiteral("修理B"), f.pathB, true, [] {}, [] {}));
        QCOMPARE(closed, QStringList({"form"}));
        QVERIFY(f.file.openId() != before && f.file.openId() != 0);
        f.file.close();
        QCOMPARE(f.file.openId(), quint64(0));
    }
};

VARLO_TEST(FileBondTest)
#include "filebond_test.moc"
