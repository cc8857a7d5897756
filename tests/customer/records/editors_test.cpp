// The customer, subject, log and schedule editors driven as a person drives
// them: typing into the boxes, Enter, the buttons, the answers to the questions;
// checked by what the person sees and what the customer file holds.
#include <QAbstractItemView>
#include <QLineEdit>

#include "common/recordeditor.h"
#include "customer/records/editoropen.h"
#include "customer/records/module2_edit.h"
#include "customer/records/upkenmei.h"
#include "customer/records/upkokyaku.h"
#include "customer/records/upkrog.h"
#include "customer/records/upkyotei.h"
#include "editorfixture.h"
#include "support/dropdown.h"
#include "common/datacore.h"
#include "platform/ui/keys.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "shell/module1.h"
#include "support/datetyping.h"
#include "support/testmain.h"
#include "support/windowtables.h"

using editortest::CustomerFile;

namespace {
// One text covers both fields, so the refusal reads the same whether the reading or the display
// name is the blank one.
const QString kRequired = QStringLiteral("表示ﾌﾘｶﾞﾅ・表示名は空白禁止です。");

// Evaluated at each call, and through db::dateText, so that it can be compared as a plain string
// with date columns such as 登録日 and 完了日.
QString today() { return db::dateText(QDate::currentDate()); }

// Shows the editor as the active window, so that focus and keys behave as on screen.
template <class T>
T& shown() {
    T& f = T::instance();
    // An editor opened through Module2 may be on screen already. The key tests open nothing
    // beforehand, so there this call is what brings the form up.
    if (!f.isVisible()) f.show();
    f.activateWindow();
    // QVERIFY expands to a bare return, which a function returning a reference cannot contain, so
    // it sits in a lambda of its own. A failed wait is recorded against the test, but the function
    // still goes on and hands back the form.
    [&] { QVERIFY(QTest::qWaitForWindowActive(&f)); }();
    return f;
}

// Types text as key presses (any characters, not just ASCII).
void type(QWidget* w, const QString& text) {
    // The character travels as the event's text, with no real key code, so kana and kanji arrive
    // as they would from an input method. One event is sent for each UTF-16 unit. The focus is not
    // moved here, and the text lands at the box's cursor or over its selection.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
// Focus comes first, so that whatever the editor does on entering a field has happened before the
// first character arrives. What the box already holds is not cleared.
void typeInto(QWidget* w, const QString& text) {
    w->setFocus();
    type(w, text);
}

// A file with one customer and its subject 点検, the subject chosen in its list,
// and the log editor opened for a new log.
upkrog& openNewLog(CustomerFile& file) {
    // The arguments are ID, origin and name. The subject below has ID 6, origin 0 and belongs to
    // customer 2, and the log tests rely on these numbers.
    file.addCustomer(2, 0, QStringLiteral("戊"));
    file.addSubject(6, 0, 2, QStringLiteral("点検"));
    // The rows were written straight to the file, so the lists must be queried again before row 1
    // of the subject list can be selected. The log editor then takes its subject from that
    // selection.
    file.requeryAll();
    file.tab = 1;
    file.select(1, 1);
    Module2::openLogAdd();
    return shown<upkrog>();
}

// Pastes `text` at the end of a box with Ctrl+V, as a person does.
void paste(QWidget* box, const QString& text) {
    // The clipboard is shared state, and each call replaces what an earlier paste left there.
    ui::setClipboardText(text);
    box->setFocus();
    // In a multi-line box End alone stops at the end of the current line, so Ctrl+End is needed to
    // reach the end of the text. In a one-line box End is enough. Without this step the paste
    // would land wherever focusing left the cursor, or over a selection.
    QTest::keyClick(box, Qt::Key_End, box->inherits("QPlainTextEdit") ? Qt::ControlModifier : Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Gives the texts of the recorded messages in the order they were shown, so one comparison checks
// which messages appeared, how many and in what order. They pile up until ui::testing::reset().
QStringList prompts() {
    QStringList p;
    for (const auto& m : ui::testing::messages()) p << m.prompt;
    return p;
}
}  // namespace

// Every editor is a single shared form reached through instance(), and loaded() tells whether it
// is still open. A typical test fills a CustomerFile, requeries and selects, opens an editor
// through Module2, drives it by keys and clicks, then reads back the messages, the tables and the
// lists. That order matters, because an editor works on what is selected when it opens.
class CustomerEditorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so prompts()
    // starts empty and the exact comparisons below count messages of the current row alone.
    void init() { ui::testing::reset(); }

    // ---------------------------------------------------------------- customer

    void customerAddRefusesEmptyReadingOrName_data() {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("name");
        // One field is blank in each row and the other is filled, so neither check can hide behind
        // the other.
        QTest::newRow("no reading") << QString() << QStringLiteral("山田");
        QTest::newRow("no name") << QStringLiteral("ﾔﾏﾀﾞ") << QString();
    }
    void customerAddRefusesEmptyReadingOrName() {
        QFETCH(QString, reading);
        QFETCH(QString, name);
        CustomerFile file;
        QVERIFY(file.open());
        Module2::openCustomerAdd();
        upkokyaku& f = shown<upkokyaku>();
        QCOMPARE(f.Label->text(), QStringLiteral("新しい顧客を追加する"));
        typeInto(f.txtkokyaku[0], reading);
        typeInto(f.txtkokyaku[1], name);
        // A third field is filled as well, to show after the refusal that the rest of the input
        // survived.
        typeInto(f.txtkokyaku[6], QStringLiteral("東京都"));
        f.Command1->click();
        // Comparing the whole list also proves that a single message was shown.
        QCOMPARE(prompts(), QStringList{kRequired});
        QCOMPARE(ui::testing::messages()[0].style, ui::Critical);
        // Refusal means no row was written and the dialog stays open with its text, ready for the
        // missing field.
        QCOMPARE(file.count(QStringLiteral("ユーザー")), 0);
        QVERIFY(upkokyaku::loaded());
        QCOMPARE(common::fieldText(f.txtkokyaku[6]), QStringLiteral("東京都"));
    }

    // Follows one add from the boxes to the table, the number record and the lists, then a second
    // add. The first runs with chkrenzo ticked and leaves the dialog open, the second runs with it
    // unticked and closes it.
    void customerAddNumbersRefreshesAndContinues() {
        CustomerFile file;
        QVERIFY(file.open());
        Module2::openCustomerAdd();
        upkokyaku& f = shown<upkokyaku>();
        typeInto(f.txtkokyaku[0], QStringLiteral("ﾔﾏﾀﾞ"));
        typeInto(f.txtkokyaku[1], QStringLiteral("山田商店"));
        typeInto(f.txtkokyaku[12], QStringLiteral("大阪市"));
        // chkkokyaku is unticked against its usual state. That gives a stored Y印字 of 0, and later
        // shows that clearing the form ticks the box again.
        f.chkrenzo->setChecked(true);
        f.chkkokyaku->setChecked(false);
        // A leftover row is planted in the log list, so that finding the list empty afterwards
        // proves it was emptied and had not simply been empty all along.
        file.view(2).add(QStringLiteral("x"), QStringLiteral("old log"));
        f.Command1->click();

        QVERIFY2(ui::testing::messages().empty(), qPrintable(prompts().join('|')));
        QCOMPARE(file.count(QStringLiteral("ユーザー")), 1);
        const QString row = QStringLiteral("SELECT * FROM ユーザー");
        // The new row is numbered after itself: its ID takes the value of its ユーザー更新ID, its origin
        // is 0, and 最新発番 records the same number. If the row got 1, all three places would hold 1.
        const qint64 updateId = file.cell(row, QStringLiteral("ユーザー更新ID")).toInt();
        QCOMPARE(file.cell(row, QStringLiteral("ﾕｰｻﾞｰ識別ID")).toInt(), 0);
        QCOMPARE(file.cell(row, QStringLiteral("ﾕｰｻﾞｰID")).toInt(), updateId);
        QCOMPARE(file.cell(row, QStringLiteral("会社住所")).toString(), QStringLiteral("大阪市"));
        QCOMPARE(file.cell(row, QStringLiteral("Y印字")).toInt(), 0);
        QVERIFY(!file.cell(row, QStringLiteral("最近更新日時")).isNull());
        // Queries handed to cell() without a column name give their value the alias v.
        QCOMPARE(file.cell(QStringLiteral("SELECT ユーザー as v FROM 最新発番")).toInt(), updateId);
        // The lists were queried again; the log list was emptied.
        QCOMPARE(file.view(0).count(), 1);
        QCOMPARE(file.view(0).item(1).text(), QStringLiteral("山田商店"));
        QCOMPARE(file.view(2).count(), 0);
        QCOMPARE(file.lists[2].total->text(), QStringLiteral("合計:0"));
        QCOMPARE(file.logHeading, QStringLiteral("ログ"));
        // Continuous entry: cleared for the next customer, still adding.
        QVERIFY(upkokyaku::loaded());
        // Clearing covers every text box and not just the three typed into, so nothing of one
        // customer can slip into the next.
        for (QWidget* box : f.txtkokyaku) QCOMPARE(common::fieldText(box), QString());
        QVERIFY(f.chkkokyaku->isChecked());
        QCOMPARE(f.Command1->text(), QStringLiteral("追　加"));
        // Focus returns to the first box, so the next customer can be typed straight away.
        QCOMPARE(editortest::focusedField(), QStringLiteral("txtkokyaku0"));

        // Without continuous entry the dialog closes after the add.
        f.chkrenzo->setChecked(false);
        // The boxes were emptied by the first add, so these two values stand alone and are enough
        // to pass the blank check.
        typeInto(f.txtkokyaku[0], QStringLiteral("ｽｽﾞｷ"));
        typeInto(f.txtkokyaku[1], QStringLiteral("鈴木"));
        f.Command1->click();
        QVERIFY(!upkokyaku::loaded());
        QCOMPARE(file.count(QStringLiteral("ユーザー")), 2);
        QCOMPARE(file.view(0).count(), 2);
    }

    // A change of a row that another user changed or deleted since the list was filled.
    void changeAfterAnotherUser_data() {
        // The four columns are the other connection's action, the answer queued for the question,
        // whether the change reaches the table, and the messages expected in order.
        QTest::addColumn<QString>("other");  // what the other connection does
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QStringList>("shown");
        const QString question = QStringLiteral("すでにデータが更新されている可能性があります、このまま更新しますか？");
        // A different 更新日時 is all it takes to raise the question; the name itself is untouched.
        // Yes writes over the other save. No writes nothing and is followed by the advice to
        // refresh the list.
        QTest::newRow("changed, overwrite") << "UPDATE ユーザー SET 更新日時 = #2020/01/01 10:00:00#" << int(ui::Yes)
                                            << true << QStringList{question};
        QTest::newRow("changed, keep") << "UPDATE ユーザー SET 更新日時 = #2020/01/01 10:00:00#" << int(ui::No)
                                       << false << QStringList{question, QStringLiteral("リスト表示を更新して下さい")};
        // "same second" is no SQL but a marker that the test turns into an update of its own,
        // since the new stamp depends on the listed one.
        QTest::newRow("saved again within the same second, keep")
            << "same second" << int(ui::No) << false << QStringList{question, QStringLiteral("リスト表示を更新して下さい")};
        // Here the queued Yes meets no question. With the row gone there is nothing to overwrite,
        // so a single message ends the attempt.
        QTest::newRow("deleted") << "DELETE FROM ユーザー" << int(ui::Yes) << false
                                 << QStringList{QStringLiteral("データが削除されている為、更新できません。\r\n"
                                                               "リスト表示を更新して下さい。")};
    }
    // The order is the point of this test: the list is filled, the editor opened, the row altered
    // through a second connection, and only then is the change saved. The editor therefore holds
    // the old stamp when it compares.
    void changeAfterAnotherUser() {
        QFETCH(QString, other);
        QFETCH(int, answer);
        QFETCH(bool, written);
        QFETCH(QStringList, shown);
        CustomerFile file;
        QVERIFY(file.open());
        file.addCustomer(7, 0, QStringLiteral("旧名"));
        file.requeryAll();
        file.select(0, 1);
        // Makes sure that filling and selecting were silent, so the messages compared later all
        // come from the save.
        QVERIFY2(ui::testing::messages().empty(), qPrintable(prompts().join('|')));
        Module2::openCustomerChange();
        // The fetched column named shown hides the function of the same name, hence the leading
        // scope operator.
        upkokyaku& f = ::shown<upkokyaku>();
        QCOMPARE(f.Label->text(), QStringLiteral("旧名 顧客情報を編集"));
        // Continuous entry belongs to adding, so its box is disabled while an existing customer is
        // edited.
        QVERIFY(!f.chkrenzo->isEnabled());
        QCOMPARE(common::fieldText(f.txtkokyaku[1]), QStringLiteral("旧名"));

        // A separate connection plays the other user, so the application's own lists and open
        // editor are not told of the write.
        db::Connection another;
        another.open(file.path, core::databasePassword());
        if (other == QLatin1String("same second")) {
            // Another user's save whose stamp differs from the listed one only
            // within the second.
            db::Recordset r;
            r.open(QStringLiteral("SELECT 更新日時 FROM ユーザー"), another);
            const QDateTime listed = r.field(QStringLiteral("更新日時")).toDateTime();
            const QTime t = listed.time();
            // Moves the stamp by half a second without leaving its second: .250 becomes .750, and
            // .700 gives 1200 % 1000, so .200. A comparison that looked at whole seconds would see
            // no difference and skip the question.
            const QDateTime saved(listed.date(), QTime(t.hour(), t.minute(), t.second(), (t.msec() + 500) % 1000));
            r.close();
            // Bound as a value, so the milliseconds go along. The # literals in the other rows are
            // written to the whole second.
            another.execute(QStringLiteral("UPDATE ユーザー SET 更新日時 = ?"), {db::Value(saved)});
        } else {
            another.execute(other);
        }
        f.txtkokyaku[1]->setFocus();
        // End drops any selection and puts the cursor last, so typing 様 turns 旧名 into 旧名様 instead
        // of replacing it.
        QTest::keyClick(f.txtkokyaku[1], Qt::Key_End);
        type(f.txtkokyaku[1], QStringLiteral("様"));
        // The answer has to be queued before the click, because the question is asked and answered
        // inside it.
        ui::testing::setNextAnswers({answer});
        f.Command1->click();

        QCOMPARE(prompts(), shown);
        // After the other user's delete no row is left to read, so the expected text is empty.
        // When the change was declined the old name still stands.
        QCOMPARE(file.cell(QStringLiteral("SELECT 表示名 as v FROM ユーザー")).toString(),
                 written ? QStringLiteral("旧名様") : (other.startsWith("DELETE") ? QString() : QStringLiteral("旧名")));
        // The dialog closes after a successful write. In the other cases it stays, with the
        // person's text intact.
        QCOMPARE(upkokyaku::loaded(), !written);
        if (!written) QCOMPARE(common::fieldText(f.txtkokyaku[1]), QStringLiteral("旧名様"));
    }

    // The editor opens with the start of a long e-mail and web address on show, and a
    // box the person leaves (Tab) shows its start again; the box being edited keeps
    // the person's place.
    void customerChangeShowsTheStartOfLongValues() {
        const QString mail = QStringLiteral("support.sales-department.tokyo@yamada-shoji-holdings.co.jp");
        const QString url = QStringLiteral("https://www.yamada-shoji-holdings.co.jp/support/contact/sales-department/");
        // Guards the sample values: the test says something only when both are too long for their
        // boxes.
        QVERIFY(mail.size() >= 55 && url.size() >= 65);
        CustomerFile file;
        QVERIFY(file.open());
        file.addCustomer(7, 0, QStringLiteral("山田商事"));
        // No WHERE is needed, as the file holds a single customer. E-MAIL needs its brackets
        // because of the hyphen.
        file.cn().execute(QStringLiteral("UPDATE ユーザー SET [E-MAIL] = ?, URL = ?"), {db::Value(mail), db::Value(url)});
        file.requeryAll();
        file.select(0, 1);
        Module2::openCustomerChange();
        upkokyaku& f = shown<upkokyaku>();
        // Box 13 holds the e-mail address and box 14 the web address.
        for (int i : {13, 14}) {
            auto* box = qobject_cast<QLineEdit*>(f.txtkokyaku[static_cast<size_t>(i)]);
            QVERIFY(box);
            QCOMPARE(box->text(), i == 13 ? mail : url);
            // Longer than the box: only its start or its end can be on show.
            QVERIFY(box->fontMetrics().horizontalAdvance(box->text()) > box->width());
            QVERIFY(!box->hasFocus());
            // A one-line box scrolls to keep its cursor in sight, so a cursor at 0 means the start
            // of the value is on show.
            QCOMPARE(box->cursorPosition(), 0);
        }
        auto* box = qobject_cast<QLineEdit*>(f.txtkokyaku[13]);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End);
        // While the box has the focus the cursor stays where the person put it. The return to the
        // start comes with leaving.
        QCOMPARE(box->cursorPosition(), int(mail.size()));
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(!box->hasFocus());
        QCOMPARE(box->cursorPosition(), 0);
    }

    // Two lines pasted into a one-line box are stored as one line, a space for the line
    // break; a value of an old file with a line break in a one-line box is shown and
    // saved the same way, and showing it so is no change of the person's. An address
    // box takes the lines as they are.
    void oneLineBoxesStoreOneLine() {
        CustomerFile file;
        QVERIFY(file.open());
        file.addCustomer(7, 0, QStringLiteral("旧名"));
        // Written by SQL so that the line break really is in the file; the editor itself would not
        // put one in this box.
        file.cn().execute(QStringLiteral("UPDATE ユーザー SET 表示名 = ?, 自宅住所 = ?"),
                          {db::Value(QStringLiteral("山田\n商事")), db::Value(QStringLiteral("東京都"))});
        file.requeryAll();
        file.select(0, 1);
        Module2::openCustomerChange();
        upkokyaku& f = shown<upkokyaku>();
        QCOMPARE(common::fieldText(f.txtkokyaku[1]), QStringLiteral("山田 商事"));
        // The space shown for the line break differs from the stored value, yet it must not count
        // as an edit. Otherwise merely opening and closing such a customer would ask about unsaved
        // changes.
        QVERIFY(!f.fieldsChanged());
        // A carriage return with line feed is one line break and becomes one space, not two. Box
        // 15 below gets a lone line feed and ends up the same way.
        paste(f.txtkokyaku[13], QStringLiteral("a@example.jp\r\nb@example.jp"));
        paste(f.txtkokyaku[15], QStringLiteral("一行目\n二行目"));
        // The box already holds 東京都 and the paste goes in at its end, so the stored address
        // becomes 東京都, a line break and 千代田区.
        paste(f.txtkokyaku[6], QStringLiteral("\n千代田区"));
        f.Command1->setFocus();
        // Saved by Enter on the button here, where the other tests click it.
        QTest::keyClick(f.Command1, Qt::Key_Return);
        QCOMPARE(prompts(), QStringList());
        QVERIFY(!upkokyaku::loaded());
        // Takes the column name as UTF-8 and puts it in brackets, which makes E-MAIL usable like
        // the others.
        auto stored = [&](const char* column) {
            return file.cell(QStringLiteral("SELECT [%1] as v FROM ユーザー").arg(QString::fromUtf8(column))).toString();
        };
        QCOMPARE(stored("表示名"), QStringLiteral("山田 商事"));
        QCOMPARE(stored("E-MAIL"), QStringLiteral("a@example.jp b@example.jp"));
        QCOMPARE(stored("備考"), QStringLiteral("一行目 二行目"));
        QCOMPARE(stored("自宅住所"), QStringLiteral("東京都\n千代田区"));
    }

    // A paste longer than its box (自宅FAX holds 255 characters) keeps what fits and
    // says how much was left out; the customer is saved with what the box shows. A
    // paste that fits says nothing.
    void pasteLongerThanItsBoxSaysWhatWasLeftOut() {
        CustomerFile file;
        QVERIFY(file.open());
        Module2::openCustomerAdd();
        upkokyaku& f = shown<upkokyaku>();
        typeInto(f.txtkokyaku[0], QStringLiteral("ﾔﾏﾀﾞ"));
        typeInto(f.txtkokyaku[1], QStringLiteral("山田商店"));
        // Box 4 is 自宅TEL. A short number fits, and the silence after it shows that the message is
        // tied to an overflow and not to pasting as such.
        paste(f.txtkokyaku[4], QStringLiteral("03-1234-5678"));
        QCOMPARE(prompts(), QStringList());
        // 5 characters and 9,995 nines make 10,000. The box takes the first 255, so the message
        // must report 10,000 - 255 = 9,745 left out.
        const QString fax = QStringLiteral("0120-") + QString(9995, QLatin1Char('9'));
        paste(f.txtkokyaku[5], fax);
        QCOMPARE(prompts(), QStringList{QStringLiteral("貼り付けた 10,000 文字のうち、9,745 文字はこの欄に入りきらないため"
                                                       "貼り付けていません。この欄に入るのは 255 文字までです。")});
        QCOMPARE(common::fieldText(f.txtkokyaku[5]), fax.left(255));
        f.Command1->click();
        // Still the one message from the paste. Saving the shortened value raises none of its own,
        // and the table receives exactly what the box shows.
        QCOMPARE(prompts().size(), 1);
        QVERIFY(!upkokyaku::loaded());
        QCOMPARE(file.cell(QStringLiteral("SELECT 自宅TEL as v FROM ユーザー")).toString(), QStringLiteral("03-1234-5678"));
        QCOMPARE(file.cell(QStringLiteral("SELECT 自宅FAX as v FROM ユーザー")).toString(), fax.left(255));
    }

    // Characters are counted as a person counts them: 𠮷 takes two units of UTF-16 but
    // is one character, so 200 of them fit 自宅FAX (255) whole, and of 300 the first 255
    // are kept and the message counts the 45 left out. The customer is saved with whole
    // characters only, never with half of one (which would be stored as a "?").
    void pastedCharactersCountAsAPersonCountsThem_data() {
        QTest::addColumn<int>("pasted");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("message");
        // 200 characters are 400 units of UTF-16, so a limit counted in units would already cut
        // this row short.
        QTest::newRow("200 fit") << 200 << 200 << QString();
        // 300 pasted and 255 kept leave out 45. What is kept comes to 510 units.
        QTest::newRow("300 do not") << 300 << 255
                                    << QStringLiteral("貼り付けた 300 文字のうち、45 文字はこの欄に入りきらないため"
                                                      "貼り付けていません。この欄に入るのは 255 文字までです。");
    }
    void pastedCharactersCountAsAPersonCountsThem() {
        QFETCH(int, pasted);
        QFETCH(int, kept);
        QFETCH(QString, message);
        // Built from a single code point, so repeated() multiplies whole characters and the
        // expected text can have no split pair.
        const QString yoshi = QString::fromUcs4(U"𠮷");
        CustomerFile file;
        QVERIFY(file.open());
        Module2::openCustomerAdd();
        upkokyaku& f = shown<upkokyaku>();
        typeInto(f.txtkokyaku[0], QStringLiteral("ﾔﾏﾀﾞ"));
        typeInto(f.txtkokyaku[1], QStringLiteral("山田商店"));
        paste(f.txtkokyaku[5], yoshi.repeated(pasted));
        QCOMPARE(prompts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Compared with whole repetitions, so half a character at the cut would fail here, and
        // again after the save when the table is read.
        QCOMPARE(common::fieldText(f.txtkokyaku[5]), yoshi.repeated(kept));
        f.Command1->click();
        QCOMPARE(prompts().size(), message.isEmpty() ? 0 : 1);
        QVERIFY(!upkokyaku::loaded());
        QCOMPARE(file.cell(QStringLiteral("SELECT 自宅FAX as v FROM ユーザー")).toString(), yoshi.repeated(kept));
    }

    // A customer is identified by ID and origin together. The test first makes the cascade fail to
    // see that all of it is undone, then lets it succeed and checks that the namesake from the
    // other origin keeps its rows.
    void customerDeleteRemovesItsRowsOnly() {
        CustomerFile file;
        QVERIFY(file.open());
        // Two customers with the same ID from different origins, each with one row
        // in every dependent table; and a free item's template row.
        for (int origin : {0, 5}) {
            // Both customers have ID 3 and both subjects ID 9, so a delete that forgot the origin
            // would take the rows of both.
            file.addCustomer(3, origin, origin == 0 ? QStringLiteral("消す") : QStringLiteral("残す"));
            const QString o = QString::number(origin);
            file.addSubject(9, origin, 3, QStringLiteral("件"));
            file.cn().execute("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID) VALUES (1, " + o + ", 9, 3)");
            file.cn().execute("INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID) VALUES (1, " + o + ", 3)");
            file.cn().execute("INSERT INTO リースリスト (リースID, リース識別ID, ユーザーID) VALUES (1, " + o + ", 3)");
            file.cn().execute("INSERT INTO ユーザー関連ファイル (ユーザー関連ID, ユーザー関連識別ID, ユーザーID) VALUES (1, " + o +
                              ", 3)");
            file.cn().execute("INSERT INTO 件名関連ファイル (件名関連ID, 件名関連識別ID, 件名ID, ユーザーID) VALUES (1, " + o +
                              ", 9, 3)");
            file.cn().execute("INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (3, " + o +
                              ", 1, 0, 'x')");
        }
        file.cn().execute("INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID) VALUES (0, 0, 1, 0)");
        // The table that is broken below comes last, which lets mid(0, 6) pick out the ones that
        // are still countable by their original rows.
        const QStringList tables = {"ユーザー", "件名", "ログ", "納品リスト", "リースリスト", "ユーザー関連ファイル", "件名関連ファイル"};
        file.requeryAll();
        file.select(0, 1);

        // First a cascade that fails part-way: nothing may go.
        {
            // The table is replaced by one without the expected columns, so the delete from it
            // fails in the course of the cascade.
            db::Connection another;
            another.open(file.path, core::databasePassword());
            another.execute(QStringLiteral("DROP TABLE 件名関連ファイル"));
            another.execute(QStringLiteral("CREATE TABLE 件名関連ファイル (x LONG)"));
        }
        Module2::openCustomerChange();
        upkokyaku& f = shown<upkokyaku>();
        ui::testing::setNextAnswers({ui::Yes});
        f.Command2->click();
        QCOMPARE(ui::testing::messages().size(), size_t(2));  // the question, then the failure
        QVERIFY(upkokyaku::loaded());
        // Two rows in each table mean that whatever had been deleted before the failure was put
        // back.
        for (const QString& t : tables.mid(0, 6)) QCOMPARE(file.count(t), 2);
        // Three rows: one for each of the two customers and the template row.
        QCOMPARE(file.count(QStringLiteral("項目内容")), 3);

        // With the table back, the whole cascade goes.
        file.cn().execute(QStringLiteral("DROP TABLE 件名関連ファイル"));
        // Dropping the table lost its rows as well, so both customers' rows are entered again
        // below, in origins 0 and 5.
        file.cn().execute(QStringLiteral("CREATE TABLE 件名関連ファイル (件名関連更新ID COUNTER PRIMARY KEY, 件名関連ID LONG, "
                                         "件名関連識別ID LONG, 件名ID LONG, ユーザーID LONG)"));
        file.cn().execute("INSERT INTO 件名関連ファイル (件名関連ID, 件名関連識別ID, 件名ID, ユーザーID) VALUES (1, 0, 9, 3)");
        file.cn().execute("INSERT INTO 件名関連ファイル (件名関連ID, 件名関連識別ID, 件名ID, ユーザーID) VALUES (1, 5, 9, 3)");
        // Clears the question and the failure message of the first attempt, so that the comparison
        // below sees the second attempt alone. The dialog is the same one, still open from before.
        ui::testing::reset();
        ui::testing::setNextAnswers({ui::Yes});
        f.Command2->click();
        QCOMPARE(prompts(), QStringList{QStringLiteral("削除しますか？")});
        QVERIFY(!upkokyaku::loaded());
        for (const QString& t : tables) {
            // One row left, and it still carries ID 3: the origin alone decided which of the two
            // rows went.
            QCOMPARE(file.count(t), 1);
            QCOMPARE(file.count(t, QStringLiteral("ユーザーID = 3")), 1);
        }
        QCOMPARE(file.count(QStringLiteral("ユーザー"), QStringLiteral("ユーザー識別ID = 5")), 1);
        // The surviving customer's row and the template row remain. The template belongs to user 0
        // and is no part of any customer.
        QCOMPARE(file.count(QStringLiteral("項目内容")), 2);
        QCOMPARE(file.count(QStringLiteral("項目内容"), QStringLiteral("ユーザーID = 0")), 1);
        // The list is refreshed after the delete and shows the customer that is left.
        QCOMPARE(file.view(0).count(), 1);
        QCOMPARE(file.view(0).item(1).text(), QStringLiteral("残す"));
        QCOMPARE(file.subjectHeading, QStringLiteral("件名表示"));
    }

    // The question comes before the first delete, so No leaves both the row and the open dialog as
    // they were.
    void deleteAnsweredNoChangesNothing() {
        CustomerFile file;
        QVERIFY(file.open());
        file.addCustomer(1, 0, QStringLiteral("甲"));
        file.requeryAll();
        file.select(0, 1);
        Module2::openCustomerChange();
        ui::testing::setNextAnswers({ui::No});
        shown<upkokyaku>().Command2->click();
        QCOMPARE(file.count(QStringLiteral("ユーザー")), 1);
        QVERIFY(upkokyaku::loaded());
    }

    void readingAids_data() {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("typed");
        // Blanks are dropped and full-width signs become their half-width forms. A voiced kana
        // turns into two characters, so ガ becomes ｶ and ﾞ, while the kanji in （株） stays as it is.
        // The full-width yen sign becomes a backslash.
        QTest::newRow("half-width with a blank") << QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ") << QStringLiteral("ﾔﾏﾀﾞﾀﾛｳ");
        QTest::newRow("full-width, full-width blank") << QStringLiteral("ヤマダ　ガ（株）") << QStringLiteral("ﾔﾏﾀﾞｶﾞ(株)");
        QTest::newRow("yen and braces") << QStringLiteral("￥{A}") << QStringLiteral("\\{A}");
    }
    // Enter in the display reading offers a cleaned copy of it as the display name. The copy is a
    // suggestion: it stands selected, to be typed over or kept with another Enter.
    void readingAids() {
        QFETCH(QString, reading);
        QFETCH(QString, typed);
        CustomerFile file;
        QVERIFY(file.open());
        Module2::openCustomerAdd();
        upkokyaku& f = shown<upkokyaku>();
        // An earlier name is put in first, to show that Enter in the reading replaces it and does
        // not merely fill an empty box.
        typeInto(f.txtkokyaku[1], QStringLiteral("前の名"));
        common::setFieldText(f.txtkokyaku[0], reading);
        f.txtkokyaku[0]->setFocus();
        editortest::pressEnter();
        QCOMPARE(common::fieldText(f.txtkokyaku[1]), typed);
        QCOMPARE(editortest::focusedField(), QStringLiteral("txtkokyaku1"));
        // The cleaning applies to the copy. The reading keeps its blanks and full-width
        // characters.
        QCOMPARE(common::fieldText(f.txtkokyaku[0]), reading);
        // The reading stands selected: a name typed now replaces it.
        type(f.txtkokyaku[1], QStringLiteral("山田太郎"));
        QCOMPARE(common::fieldText(f.txtkokyaku[1]), QStringLiteral("山田太郎"));
        // Enter keeps it.
        f.txtkokyaku[0]->setFocus();
        // The first Enter copies the reading and moves to the name, the second accepts it and
        // moves on to box 2.
        editortest::pressEnter();
        editortest::pressEnter();
        QCOMPARE(common::fieldText(f.txtkokyaku[1]), typed);
        QCOMPARE(editortest::focusedField(), QStringLiteral("txtkokyaku2"));
        // Up arrow in the company reading copies the display reading over what it held.
        typeInto(f.txtkokyaku[7], QStringLiteral("ﾍﾞﾂ"));
        // Unlike Enter, this copy is not cleaned: the result is compared with the reading as
        // entered, blanks included.
        QTest::keyClick(f.txtkokyaku[7], Qt::Key_Up);
        QCOMPARE(common::fieldText(f.txtkokyaku[7]), reading);
    }

    // Escape on the customer editor and on a new log, as the table says.
    void escapeAsksAfterAChange_data() { testsupport::escapeOnEditorData(); }
    // The columns fetched are whether something is typed first, the answer to queue (0 for none)
    // and whether the form closes. The same steps run on two editors, so they sit in a lambda that
    // takes the form, a box, a text and a check for being loaded.
    void escapeAsksAfterAChange() {
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        CustomerFile file;
        QVERIFY(file.open());
        auto escape = [&](ui::Form& f, QWidget* box, const QString& typed, const std::function<bool()>& loaded) {
            ui::testing::reset();
            if (change) typeInto(box, typed);
            else box->setFocus();
            if (answer) ui::testing::setNextAnswers({answer});
            // Sent to the widget that has the focus, as a real key would be, and not to the form
            // directly.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Lets events posted by the key run before the result is read.
            QCoreApplication::processEvents();
            if (change) {
                QCOMPARE(ui::testing::messages().size(), size_t(1));
                QCOMPARE(ui::testing::messages()[0].prompt, testsupport::closeUnsavedQuestion());
                QCOMPARE(ui::testing::messages()[0].style, testsupport::closeUnsavedStyle());
            } else {
                QCOMPARE(prompts(), QStringList());
            }
            // Whether the form closed is compared with the table's column, so the same line serves
            // the rows that close it and those that keep it.
            QCOMPARE(!loaded(), closes);
            if (!closes) {
                QVERIFY(f.isVisible());
                // Staying open also means that the typed text is still in its box.
                QVERIFY2(common::fieldText(box).endsWith(typed), qPrintable(common::fieldText(box)));
                // The 閉じる button still closes without a question.
                ui::testing::reset();
                // Command3 is declared in the editors' common base, hence the cast from the plain
                // form. The text is still unsaved at this point, yet this button asks nothing.
                static_cast<common::RecordEditor&>(f).Command3->click();
                QVERIFY(!loaded());
                QCOMPARE(prompts(), QStringList());
            }
        };
        upkrog& r = openNewLog(file);
        escape(r, r.rogu, QStringLiteral("訪問した"), [] { return upkrog::loaded(); });
        // A failed check inside the lambda returns from the lambda alone, so the test has to look
        // for the failure itself before going on to the next editor.
        if (QTest::currentTestFailed()) return;
        QCOMPARE(file.count(QStringLiteral("ログ")), 0);

        Module2::openCustomerAdd();
        upkokyaku& k = shown<upkokyaku>();
        escape(k, k.txtkokyaku[6], QStringLiteral("東京都"), [] { return upkokyaku::loaded(); });
        if (QTest::currentTestFailed()) return;
        // The single customer is the one openNewLog() put in. The new one given up with Escape was
        // not saved.
        QCOMPARE(file.count(QStringLiteral("ユーザー")), 1);
    }

    // 記録者 drops its list on entry with the name shown selected: what is typed goes
    // into the box, the first key replacing that name, and Enter keeps it (unless an
    // item was chosen with the arrows), then goes on to ログ. Tab and Shift+Tab leave
    // an open list keeping the text, forward and back.
    void writerListKeepsWhatIsTyped_data() {
        // The columns are the key that enters the box, the text typed, the number of Down presses,
        // the key that leaves, and the name expected in the file. A negative number means that
        // many Downs followed by typing x.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("stored");
        QTest::newRow("a new name") << "Enter" << "山田 太郎" << 0 << "Enter" << "山田 太郎";
        QTest::newRow("a new name, entered by Shift+Tab") << "Shift+Tab" << "山田 太郎" << 0 << "Enter" << "山田 太郎";
        QTest::newRow("latin letters") << "Enter" << "sato" << 0 << "Enter" << "sato";
        // Typing 店 leaves no item chosen, so the first Down lands on 店A and the second on 店B.
        QTest::newRow("the start of a name, then Down") << "Enter" << "店" << 2 << "Enter" << "店B";
        // With nothing typed 店A is already the current item, so one Down is enough for 店B.
        QTest::newRow("Down alone") << "Enter" << "" << 1 << "Enter" << "店B";
        // Down moves to 店B, then x replaces that name, so what counts is the last thing the person
        // did.
        QTest::newRow("Down, then typing") << "Enter" << "" << -1 << "Enter" << "x";
        // Tab keeps the bare 店 although two items begin with it. Leaving does not complete the
        // text to an item.
        QTest::newRow("the start of a name, left by Tab") << "Enter" << "店" << 0 << "Tab" << "店";
        QTest::newRow("the start of a name, left by Shift+Tab") << "Enter" << "店" << 0 << "Shift+Tab" << "店";
        QTest::newRow("untouched, left by Tab") << "Enter" << "" << 0 << "Tab" << "店A";
        QTest::newRow("no name begins with it, left by Shift+Tab") << "Enter" << "x" << 0 << "Shift+Tab" << "x";
    }
    // Goes into the box, types, perhaps moves in the list and leaves it. The text must be right in
    // the box, after coming back to it, and finally in the saved row.
    void writerListKeepsWhatIsTyped() {
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, leave);
        QFETCH(QString, stored);
        CustomerFile file;
        QVERIFY(file.open());
        upkrog& f = openNewLog(file);
        QCOMPARE(f.Combo2->currentText(), QStringLiteral("店A"));
        // Entered from the field before it (Enter) or after it (Shift+Tab).
        (entry == "Enter" ? static_cast<QWidget*>(f.DTPicker2) : f.rogu)->setFocus();
        // The focus was placed one field away and this key makes the move, because the list drops
        // on a real entry by key.
        testsupport::pressMoveKey(entry);
        QCOMPARE(editortest::focusedField(), QStringLiteral("Combo2"));
        QVERIFY(f.Combo2->view()->isVisible());  // the list dropped down on entry
        QCOMPARE(f.Combo2->lineEdit()->selectedText(), QStringLiteral("店A"));
        // The keys go where the person's keys go: to the focus, the open list.
        auto key = [](int k, const QString& text) {
            // The focus is looked up at each press, since opening or closing the list can move it
            // between the popup and the box.
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(k), text, Qt::NoModifier);
        };
        for (const QChar c : typed) key(Qt::Key_unknown, QString(c));
        // The list stays open while some item begins with the text, and closes (the
        // text kept) when none does.
        bool matches = false;
        // An empty text is the beginning of every item, so the untouched rows expect an open list.
        // 店 matches both names, x and sato match none.
        for (int r = 0; r < f.Combo2->count(); ++r) matches = matches || f.Combo2->itemText(r).startsWith(typed);
        QCOMPARE(f.Combo2->view()->isVisible(), matches);
        QCOMPARE(f.Combo2->currentText(), typed.isEmpty() ? QStringLiteral("店A") : typed);
        // Sent before the x of the negative rows. The other way round would test typing followed
        // by Down.
        for (int i = 0; i < std::abs(downs); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        if (downs < 0) key(Qt::Key_unknown, QStringLiteral("x"));
        testsupport::pressMoveKey(leave);
        QVERIFY(!f.Combo2->view()->isVisible());
        QCOMPARE(f.Combo2->currentText(), stored);
        // Shift+Tab goes back to the date before the box. Enter and Tab both go on to the log
        // text.
        QCOMPARE(editortest::focusedField(), leave == "Shift+Tab" ? QStringLiteral("DTPicker2") : QStringLiteral("rogu"));
        if (leave == "Shift+Tab") {
            // Back by Tab: the whole list drops again, the text kept selected; Enter
            // keeps it and goes on.
            testsupport::pressMoveKey("Tab");
            QCOMPARE(editortest::focusedField(), QStringLiteral("Combo2"));
            // The popup shows all names again, not just those matching the text typed on the first
            // visit.
            QCOMPARE(testsupport::itemsSeen(f.Combo2), testsupport::items(f.Combo2));
            QCOMPARE(f.Combo2->lineEdit()->selectedText(), stored);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(editortest::focusedField(), QStringLiteral("rogu"));
        }
        type(f.rogu, QStringLiteral("訪問した"));
        f.Command1->click();
        QVERIFY2(ui::testing::messages().empty(), qPrintable(prompts().join('|')));
        // Read from the table, to be sure that the name in the box is the one that was saved.
        QCOMPARE(file.cell(QStringLiteral("SELECT * FROM ログ"), QStringLiteral("記録者")).toString(), stored);
    }

    // 記録者 with a name the list lacks: the list opened in the box (F4, Alt+Down)
    // keeps that name on Enter; an item moved to with Down is taken.
    void writerListOpenedInTheBoxKeepsTheName_data() {
        // The columns are the text typed, the key that opens the list, the number of Down presses,
        // and the name expected after Enter.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("open");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("stored");
        QTest::newRow("F4") << "x" << "F4" << 0 << "x";
        QTest::newRow("Alt+Down") << "x" << "Alt+Down" << 0 << "x";
        // x is no item of the list, so none is current when it opens and the first Down reaches
        // 店A. Two presses reach 店B.
        QTest::newRow("F4, Down") << "x" << "F4" << 1 << "店A";
        QTest::newRow("Alt+Down, Down twice") << "x" << "Alt+Down" << 2 << "店B";
        QTest::newRow("a name of the list, F4") << "店B" << "F4" << 0 << "店B";
    }
    // Here the list is closed first and then opened by hand, a different way in from the automatic
    // drop on entry. Enter must not swap the typed name for some item of the list.
    void writerListOpenedInTheBoxKeepsTheName() {
        QFETCH(QString, typed);
        QFETCH(QString, open);
        QFETCH(int, downs);
        QFETCH(QString, stored);
        CustomerFile file;
        QVERIFY(file.open());
        upkrog& f = openNewLog(file);
        f.DTPicker2->setFocus();
        testsupport::pressMoveKey("Enter");
        QCOMPARE(editortest::focusedField(), QStringLiteral("Combo2"));
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        // With x the list has closed by itself. With 店B an item still matches and it is open, so
        // Escape closes it.
        if (f.Combo2->view()->isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!f.Combo2->view()->isVisible());
        // The Escape went to the list and not to the editor, which would otherwise be gone.
        QVERIFY(f.isVisible());
        QCOMPARE(f.Combo2->currentText(), typed);
        if (open == "F4") QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        else QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
        QVERIFY(f.Combo2->view()->isVisible());
        // Opened by hand, the list offers all its names, whatever text is in the box.
        QCOMPARE(testsupport::itemsSeen(f.Combo2), testsupport::items(f.Combo2));
        for (int i = 0; i < downs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // One Enter does two things: it closes the list and moves on to the log text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!f.Combo2->view()->isVisible());
        QCOMPARE(f.Combo2->currentText(), stored);
        QCOMPARE(editortest::focusedField(), QStringLiteral("rogu"));
        type(f.rogu, QStringLiteral("訪問した"));
        f.Command1->click();
        QVERIFY2(ui::testing::messages().empty(), qPrintable(prompts().join('|')));
        QCOMPARE(file.cell(QStringLiteral("SELECT * FROM ログ"), QStringLiteral("記録者")).toString(), stored);
    }

    // Changing the print flag renews the row's key in the list. If the list kept the old key, the
    // next change would take the program's own write for another user's and ask about it.
    void printFlagThenChangeAsksNothing() {
        CustomerFile file;
        QVERIFY(file.open());
        file.addCustomer(4, 0, QStringLiteral("乙"));
        file.requeryAll();
        const QString key = file.view(0).item(1).key();
        // InjiFlagUpdate works on shared variables of Module1, so the key parts and the query for
        // the same customer must both be in place before the call.
        Module1::KeyParts = common::splitKey(key);
        Module1::SqlText = QStringLiteral("SELECT * From ﾕｰｻﾞｰ WHERE ﾕｰｻﾞｰID = 4 AND ﾕｰｻﾞｰ識別ID = 0");
        qint32 flag = 0, index = 1;
        Module2::InjiFlagUpdate(flag, index);
        QCOMPARE(file.cell(QStringLiteral("SELECT Y印字 as v FROM ユーザー")).toInt(), 0);
        // The item's key must differ from the one read before the update, which is what keeps the
        // following change silent.
        QVERIFY(file.view(0).item(1).key() != key);
        file.select(0, 1);
        Module2::openCustomerChange();
        shown<upkokyaku>().Command1->click();
        QVERIFY2(ui::testing::messages().empty(), qPrintable(prompts().join('|')));
        QVERIFY(!upkokyaku::loaded());
    }

    // ---------------------------------------------------------------- subject

    void subjectDoneDate() {
        // Follows 完了日 through an add and three changes. Adding a subject as already done leaves
        // the date empty; changing it to done sets today's date, and going back to 続行 clears it.
        CustomerFile file;
        QVERIFY(file.open());
        file.addCustomer(2, 0, QStringLiteral("丙"));
        file.requeryAll();
        file.select(0, 1);
        Module2::openSubjectAdd();
        upkenmei& f = shown<upkenmei>();
        QCOMPARE(f.Label->text(), QStringLiteral("丙 件名を追加"));
        // The planned date can be set once 予定入力 is ticked. Unticked, as here, it is stored as an
        // empty 予定日.
        QVERIFY(!f.DTPicker2->isEnabled());
        typeInto(f.kenmei1, QStringLiteral("修理の件"));
        f.Combo1->setCurrentIndex(1);  // 完了
        f.Command1->click();
        QVERIFY2(ui::testing::messages().empty(), qPrintable(prompts().join('|')));
        const QString row = QStringLiteral("SELECT * FROM 件名");
        QCOMPARE(file.cell(row, QStringLiteral("判定")).toString(), QStringLiteral("完了"));
        QCOMPARE(file.cell(row, QStringLiteral("完了日")).toString(), QString());
        QCOMPARE(file.cell(row, QStringLiteral("予定日")).toString(), QString());
        // Numbered like a customer: the ID takes the value of the row's own 件名更新ID.
        QCOMPARE(file.cell(row, QStringLiteral("件名ID")).toInt(), file.cell(row, QStringLiteral("件名更新ID")).toInt());
        QCOMPARE(file.cell(row, QStringLiteral("ユーザーID")).toInt(), 2);
        QCOMPARE(file.cell(row, QStringLiteral("登録日")).toString(), today());
        // The customer is neither touched nor relisted.
        QCOMPARE(file.cell(QStringLiteral("SELECT 最近更新日時 as v FROM ユーザー")).toDateTime(), editortest::oldStamp());
        QCOMPARE(file.view(1).count(), 1);

        struct Step {
            int state;  // 0 続行, 1 完了
            QString done;
        };
        // Done, resumed, done again: the middle step shows that the date is removed, and the last
        // that it can be set afresh.
        for (const Step& s : {Step{1, today()}, Step{0, QString()}, Step{1, today()}}) {
            file.select(1, 1);
            Module2::openSubjectChange();
            upkenmei& g = shown<upkenmei>();
            QCOMPARE(g.Label->text(), QStringLiteral("丙 件名情報を編集"));
            g.Combo1->setCurrentIndex(s.state);
            // Ticked before the date is set, since the date box is disabled without it.
            g.chkYotei->setChecked(true);
            g.DTPicker2->setValue(QDate(2030, 1, 2));
            g.Command1->click();
            QVERIFY2(ui::testing::messages().empty(), qPrintable(prompts().join('|')));
            QVERIFY(!upkenmei::loaded());
            QCOMPARE(file.cell(row, QStringLiteral("完了日")).toString(), s.done);
            // The planned date is independent of the state and stays the same through all three
            // passes.
            QCOMPARE(file.cell(row, QStringLiteral("予定日")).toString(), QStringLiteral("2030/01/02(水)"));
        }
    }

    // Both logs name subject 6, but one comes from origin 0 like the subject and the other from
    // origin 4. Deleting the subject takes the first log and the related file, and leaves the
    // second log.
    void subjectDeleteTakesLogsOfItsOriginOnly() {
        CustomerFile file;
        QVERIFY(file.open());
        file.addCustomer(2, 0, QStringLiteral("丁"));
        file.addSubject(6, 0, 2, QStringLiteral("消す件"));
        file.cn().execute("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID) VALUES (1, 0, 6, 2)");
        file.cn().execute("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID) VALUES (2, 4, 6, 2)");
        file.cn().execute("INSERT INTO 件名関連ファイル (件名関連ID, 件名関連識別ID, 件名ID, ユーザーID) VALUES (1, 0, 6, 2)");
        file.requeryAll();
        file.tab = 1;
        file.select(1, 1);
        Module2::openSubjectChange();
        ui::testing::setNextAnswers({ui::Yes});
        shown<upkenmei>().Command2->click();
        QVERIFY(!upkenmei::loaded());
        QCOMPARE(file.count(QStringLiteral("件名")), 0);
        QCOMPARE(file.count(QStringLiteral("ログ")), 1);
        QCOMPARE(file.count(QStringLiteral("ログ"), QStringLiteral("ログ識別ID = 4")), 1);
        QCOMPARE(file.count(QStringLiteral("件名関連ファイル")), 0);
        // The cascade goes downwards from the subject, so the customer above it stays.
        QCOMPARE(file.count(QStringLiteral("ユーザー")), 1);
    }

    // ---------------------------------------------------------------- log

    void logAddTouchesSubjectAndSignsWithDataName() {
        // An added log is signed with the name preselected in the writer box, numbered after
        // itself, and marks its subject as recently used.
        CustomerFile file;
        QVERIFY(file.open());
        upkrog& f = openNewLog(file);
        QCOMPARE(f.Label->text(), QStringLiteral("点検 ログを追加"));
        QCOMPARE(f.Combo2->currentText(), QStringLiteral("店A"));
        QCOMPARE(f.Combo2->count(), 2);
        typeInto(f.rogu, QStringLiteral("訪問した"));
        f.Command1->click();
        QVERIFY2(ui::testing::messages().empty(), qPrintable(prompts().join('|')));
        QVERIFY(!upkrog::loaded());
        const QString log = QStringLiteral("SELECT * FROM ログ");
        QCOMPARE(file.cell(log, QStringLiteral("記録者")).toString(), QStringLiteral("店A"));
        QCOMPARE(file.cell(log, QStringLiteral("Rログ")).toString(), QStringLiteral("訪問した"));
        QCOMPARE(file.cell(log, QStringLiteral("件名ID")).toInt(), 6);
        QCOMPARE(file.cell(log, QStringLiteral("ログID")).toInt(), file.cell(log, QStringLiteral("ログ更新ID")).toInt());
        QCOMPARE(file.cell(log, QStringLiteral("登録日")).toString(), today());
        const QString subject = QStringLiteral("SELECT * FROM 件名");
        // Only 最近更新日時 moves. 更新日時, the stamp that the customer editor compares to notice another
        // user's change, stays as it was, so adding a log does not look like an edit of the
        // subject.
        QCOMPARE(file.cell(subject, QStringLiteral("更新日時")).toDateTime(), editortest::oldStamp());
        QVERIFY(file.cell(subject, QStringLiteral("最近更新日時")).toDateTime() > editortest::oldStamp());
        QCOMPARE(file.view(2).count(), 1);

        // The preview shows the entry.
        QString preview;
        // Puts a local string in place of the preview pane. It has to be set before the preview is
        // drawn.
        Module2::kokyakuLink().setLogPreviewText = [&](const QString& t) { preview = t; };
        file.select(2, 1);
        QVERIFY(Module2::RogPreviewHyouzi());
        // The first line carries the date and the writer, followed by a heading line and the text
        // of the log.
        QCOMPARE(preview, QStringLiteral("【 ") + today() + QStringLiteral(" 】　　【 店A 】\r\n【 ロ グ 】\r\n訪問した"));
    }

    // A failed insert: reported, the dialog keeps its input, nothing numbered or touched.
    void failedAddKeepsDialogAndNumbersNothing() {
        // The table is swapped after the lists were filled, so opening the editor still works and
        // the trouble starts with the insert.
        CustomerFile file;
        QVERIFY(file.open());
        file.addCustomer(2, 0, QStringLiteral("己"));
        file.addSubject(6, 0, 2, QStringLiteral("点検"));
        file.requeryAll();
        file.select(1, 1);
        file.cn().execute(QStringLiteral("DROP TABLE ログ"));
        // The new table has its counter but no columns for the log's data, so the insert fails.
        file.cn().execute(QStringLiteral("CREATE TABLE ログ (ログ更新ID COUNTER PRIMARY KEY)"));
        Module2::openLogAdd();
        upkrog& f = shown<upkrog>();
        typeInto(f.rogu, QStringLiteral("残る文"));
        f.Command1->click();
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QVERIFY(upkrog::loaded());
        QCOMPARE(f.rogu->toPlainText(), QStringLiteral("残る文"));
        // Null and 0 both mean that no log number has been given out.
        QVERIFY(file.cell(QStringLiteral("SELECT ログ as v FROM 最新発番")).isNull() ||
                file.cell(QStringLiteral("SELECT ログ as v FROM 最新発番")).toInt() == 0);
        // Touching the subject is part of a successful add, so after the failure its stamp is
        // still the old one.
        QCOMPARE(file.cell(QStringLiteral("SELECT 最近更新日時 as v FROM 件名")).toDateTime(), editortest::oldStamp());
    }

    // The insert and its numbering go together: a numbering that fails leaves no
    // unnumbered row behind, and the dialog keeps what was typed.
    void failedNumberingLeavesNoRow() {
        // The counterpart of the test above: here the insert itself can succeed and the step after
        // it fails.
        CustomerFile file;
        QVERIFY(file.open());
        // With its row gone, 最新発番 has nowhere to record the new number.
        file.cn().execute(QStringLiteral("DELETE FROM 最新発番"));
        Module2::openCustomerAdd();
        upkokyaku& f = shown<upkokyaku>();
        typeInto(f.txtkokyaku[0], QStringLiteral("ﾔﾏﾀﾞ"));
        typeInto(f.txtkokyaku[1], QStringLiteral("山田商店"));
        f.Command1->click();
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        // The inserted row was taken back together with the failed numbering.
        QCOMPARE(file.count(QStringLiteral("ユーザー")), 0);
        QVERIFY(upkokyaku::loaded());
        QCOMPARE(common::fieldText(f.txtkokyaku[1]), QStringLiteral("山田商店"));
        QCOMPARE(file.view(0).count(), 0);
    }

    // The subject disappears from the file while the list still shows it, so the editor opens
    // normally and finds out when it is asked to add.
    void logAddToDeletedSubjectIsRefused() {
        CustomerFile file;
        QVERIFY(file.open());
        file.addCustomer(2, 0, QStringLiteral("庚"));
        file.addSubject(6, 0, 2, QStringLiteral("点検"));
        file.requeryAll();
        file.select(1, 1);
        file.cn().execute(QStringLiteral("DELETE FROM 件名"));
        Module2::openLogAdd();
        shown<upkrog>().Command1->click();
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        // Only the beginning of the message is compared; the rest of its wording is left open.
        QVERIFY(ui::testing::messages()[0].prompt.startsWith(QStringLiteral("追加しようしているデータ元がみつかりません。")));
        QCOMPARE(file.count(QStringLiteral("ログ")), 0);
        QVERIFY(upkrog::loaded());
    }

    // ---------------------------------------------------------------- schedule

    void scheduleEntryAtNineOFive() {
        // Covers a refused entry, a corrected one and a later change in a single run, counting how
        // often the week pane is refreshed along the way.
        CustomerFile file;
        QVERIFY(file.open());
        Module2::openScheduleAdd(QDate(2024, 5, 6));
        upkyotei& f = shown<upkyotei>();
        // Clicked with the plan still blank, to get the refusal first.
        f.Command1->click();
        QCOMPARE(prompts(), QStringList{QStringLiteral("予定は空白禁止です。")});
        QCOMPARE(file.count(QStringLiteral("予定")), 0);
        f.DTPicker7->setTime(QTime(9, 5));
        typeInto(f.yotei1, QStringLiteral("来客"));
        f.Command1->click();
        QVERIFY(!upkyotei::loaded());
        const QString row = QStringLiteral("SELECT * FROM 予定");
        // The hour is stored with its leading zero, so 9:05 becomes 09:05.
        QCOMPARE(file.cell(row, QStringLiteral("時刻")).toString(), QStringLiteral("09:05"));
        QCOMPARE(file.cell(row, QStringLiteral("日付")).toString(), QStringLiteral("2024/05/06(月)"));
        QCOMPARE(file.cell(row, QStringLiteral("予定識別ID")).toInt(), 0);
        QCOMPARE(file.cell(row, QStringLiteral("予定ID")).toInt(), file.cell(row, QStringLiteral("予定更新ID")).toInt());
        // One refresh for one saved entry; the refused click caused none.
        QCOMPARE(file.weekPaneRefreshes, 1);

        // Changed from its day list: the key travels in the tag.
        const QString key = file.cell(row, QStringLiteral("予定更新ID")).toString() + "-0-" +
                            file.cell(row, QStringLiteral("予定ID")).toString() + "-" +
                            common::stampText(file.cell(row, QStringLiteral("更新日時")));
        // The key joins update ID, origin, ID and change stamp with hyphens, for instance 1-0-1-
        // and then the stamp. The date, time and text are passed along as the day list shows them.
        Module2::openScheduleChange(key, QStringLiteral("2024/05/06(月)"), QStringLiteral("09:05"), QStringLiteral("来客"));
        upkyotei& g = shown<upkyotei>();
        QCOMPARE(g.DTPicker7->time(), QTime(9, 5));
        g.DTPicker6->setValue(QDate(2024, 5, 7));
        g.Command1->click();
        // The one message is still the refusal from the start of the test, so the change itself
        // raised none.
        QVERIFY2(ui::testing::messages().size() == 1, qPrintable(prompts().join('|')));
        QCOMPARE(file.cell(row, QStringLiteral("日付")).toString(), QStringLiteral("2024/05/07(火)"));
        QCOMPARE(file.weekPaneRefreshes, 2);
    }

    // Dates and times typed into the schedule editor are stored as typed, or refused
    // by name until corrected.
    void scheduleDatesAsTyped_data() { testsupport::typedDatesData(); }
    // The steps live in a shared helper. It gets two lambdas, one to count the saved entries and
    // one to read a column, so that it need not know the table.
    void scheduleDatesAsTyped() {
        CustomerFile file;
        QVERIFY(file.open());
        Module2::openScheduleAdd(QDate(2026, 12, 14));
        upkyotei& f = shown<upkyotei>();
        testsupport::typeScheduleDates(
            f, [&] { return file.count(QStringLiteral("予定")); },
            [&](const QString& column) { return file.cell(QStringLiteral("SELECT * FROM 予定"), column).toString(); });
        // Rows may end with the editor still open, and the shared form would carry its contents
        // over into the next row.
        if (upkyotei::loaded()) upkyotei::instance().unload();
    }

    // ---------------------------------------------------------------- keys

    void enterWalksTheFields_data() {
        // The columns are the editor, whether it is put into change mode, and the fields expected
        // to get the focus, one for each Enter.
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("change");
        QTest::addColumn<QStringList>("order");
        QStringList customer;
        // Starts at 1 because the walk begins in txtkokyaku0, and the list names the fields
        // reached from there.
        for (int i = 1; i < 16; ++i) customer << QStringLiteral("txtkokyaku%1").arg(i);
        customer << "chkkokyaku";
        QTest::newRow("customer add") << "upkokyaku" << false << (customer + QStringList{"chkrenzo", "Command1"});
        // Without chkrenzo, which is disabled during a change and is passed over.
        QTest::newRow("customer change") << "upkokyaku" << true << (customer + QStringList{"Command1"});
        // DTPicker2 is missing from this order because it is disabled while chkYotei is unticked.
        QTest::newRow("subject, no plan")
            << "upkenmei" << false
            << QStringList{"chkYotei", "kenmei1", "kenmei2", "Combo1", "chkkenmei", "chkrenzo", "Command1"};
        QTest::newRow("log add") << "upkrog" << false << QStringList{"Combo2", "rogu", "chkrenzo", "Command1"};
        QTest::newRow("log change") << "upkrog" << true << QStringList{"Combo2", "rogu", "Command1"};
        QTest::newRow("schedule") << "upkyotei" << false << QStringList{"DTPicker7", "yotei1", "chkrenzo", "Command1"};
    }
    // The forms are shown directly, without a customer file, as only the movement of the focus is
    // tested.
    void enterWalksTheFields() {
        QFETCH(QString, editor);
        QFETCH(bool, change);
        QFETCH(QStringList, order);
        common::RecordEditor* f = nullptr;
        if (editor == "upkokyaku") f = &shown<upkokyaku>();
        else if (editor == "upkenmei") f = &shown<upkenmei>();
        else if (editor == "upkrog") f = &shown<upkrog>();
        else f = &shown<upkyotei>();
        // Switches the form to change mode without loading a record. It has to come before the
        // walk, as it alters which fields take part.
        if (change) f->setChangeCaptions();
        f->fields().first()->setFocus();
        QStringList walked;
        for (int i = 0; i < order.size(); ++i) {
            editortest::pressEnter();
            walked << editortest::focusedField();
        }
        // Compared after the walk and as a whole, so a failure shows where the order first
        // departs.
        QCOMPARE(walked, order);
        // Enter typed no line break anywhere.
        for (QWidget* w : f->fields()) QVERIFY(!common::fieldText(w).contains(QLatin1Char('\n')));
        // No customer file is there to clean up, so the test unloads the shared forms itself
        // before the next row uses them.
        ui::unloadAll();
    }

    // The full-width space is what the space bar gives while Japanese input is on, so most tick
    // boxes accept it like an ordinary space. The rest of the test checks which input mode each
    // kind of field asks for.
    void fullWidthSpaceTicks() {
        upkenmei& f = shown<upkenmei>();
        const QString space(QChar(0x3000));
        f.chkkenmei->setFocus();
        type(f.chkkenmei, space);
        // chkkenmei starts out ticked, so the space unticks it. chkrenzo starts out unticked and
        // becomes ticked.
        QVERIFY(!f.chkkenmei->isChecked());
        type(f.chkrenzo, space);
        QVERIFY(f.chkrenzo->isChecked());
        // 予定入力 takes no full-width space.
        type(f.chkYotei, space);
        QVERIFY(!f.chkYotei->isChecked());
        // As the tick was not set, the planned date stays disabled too.
        QVERIFY(!f.DTPicker2->isEnabled());
        // In a text box it is typed.
        type(f.kenmei1, space);
        QCOMPARE(f.kenmei1->toPlainText(), space);
        QCOMPARE(ui::imeMode(f.kenmei1), ui::ImeMode::Hiragana);
        QCOMPARE(ui::imeMode(f.chkYotei), ui::ImeMode::Disabled);
        QCOMPARE(ui::imeMode(f.DTPicker1), ui::ImeMode::Disabled);
        QCOMPARE(f.DTPicker1->displayFormat(), QStringLiteral("yyyy年MM月dd日 dddd"));
        // Closes the subject editor before the customer editor's boxes are examined.
        ui::unloadAll();
        upkokyaku& k = shown<upkokyaku>();
        // The reading asks for half-width katakana, an ordinary text box for hiragana, and the
        // e-mail box for input with the Japanese mode off.
        QCOMPARE(ui::imeMode(k.txtkokyaku[0]), ui::ImeMode::HalfKatakana);
        QCOMPARE(ui::imeMode(k.txtkokyaku[3]), ui::ImeMode::Hiragana);
        QCOMPARE(ui::imeMode(k.txtkokyaku[13]), ui::ImeMode::Off);
        ui::unloadAll();
    }
};

// The class is defined in this source file and uses Q_OBJECT, so its generated code has to be
// included below, after the definition.
VARLO_TEST(CustomerEditorsTest)
#include "editors_test.moc"
