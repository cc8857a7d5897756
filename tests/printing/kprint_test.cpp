// The customer print dialog driven from the customer window as a person drives it:
// F4 or the toolbar, the pages, options and boxes, a print button; checked by the
// preview's pages (read back from PDF), the messages shown and the work tables.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <sqlite3.h>

#include "common/recordeditor.h"
#include "common/worktables.h"
#include "customer/records/kset.h"
#include "customer/window/kokyaku_fixture.h"
#include "platform/report/preview.h"
#include "platform/db/transaction.h"
#include "platform/ui/msgbox.h"
#include "printing/customerenv.h"
#include "printing/customerprint.h"
#include "printing/kprint.h"
#include "printing/printrun.h"
#include "printing/otheruser.h"
#include "printing/pdftext.h"
#include "support/testmain.h"
#include "support/timedreads.h"

using kwin::Shop;

namespace {

const QDate kToday = QDate::currentDate();

QString stored(const QDate& d) {
    static const char* const days[] = {"月", "火", "水", "木", "金", "土", "日"};
    return d.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("(") + QString::fromUtf8(days[d.dayOfWeek() - 1]) +
           QStringLiteral(")");
}

// A shop with customers of several readings (one not marked for printing), free
// items, a delivery whose lease ends this month, an open and a completed subject
// with logs, and a few days of schedule.
QStringList shopRows() {
    const QString month = kToday.toString(QStringLiteral("yyyy/MM/"));
    return {
        "INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, 自宅住所, Y印字) VALUES "
        "(1, 0, 'ﾔﾏﾀﾞｼｮｳﾃﾝ', '山田商店', '東京都千代田区', 1)",
        "INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, Y印字) VALUES (2, 0, 'ｱｵｷ', '青木商店', 1)",
        "INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, Y印字) VALUES (3, 0, 'ﾗｲｵﾝ', 'ライオン堂', 1)",
        "INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, Y印字) VALUES (4, 0, 'あさひ', '旭電機', 1)",
        "INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, Y印字) VALUES (5, 0, 'ｶｸｼ', '載せない客', 0)",
        "INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, Y印字) VALUES (6, 0, '12ｺﾞｳ', '十二号店', 1)",
        "INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示) VALUES (1, 0, '担当', 1, 'する', 'する')",
        "INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示) VALUES (2, 0, '地区', 2, 'する', 'しない')",
        "INSERT INTO 項目内容 (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (1, 0, 1, 0, '佐藤')",
        "INSERT INTO 項目内容 (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 項目ID, 内容識別ID, 項目内容) VALUES (1, 0, 2, 0, '北区')",
        "INSERT INTO 納品リスト (納品ID, 納品識別ID, ﾕｰｻﾞｰID, 納入日, 品名, 売値) VALUES "
        "(1, 0, 1, '2024/04/01(月)', '複合機', 450000)",
        "INSERT INTO リースリスト (ﾘｰｽID, ﾘｰｽ識別ID, 納品ID, ﾕｰｻﾞｰID, ﾘｰｽ名, 終了日, 月々支払) VALUES "
        "(1, 0, 1, 1, '五年リース', '" + month + "15(x)', 12000)",
        "INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字) VALUES "
        "(1, 0, 1, '2026/03/01(日)', '入替の相談', '続行', 1)",
        "INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字) VALUES "
        "(2, 0, 1, '2026/02/01(日)', '済んだ修理', '完了', 1)",
        "INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, 記録者, Rログ) VALUES "
        "(1, 0, 1, 1, '2026/03/02(月)', '鈴木', '見積を送付')",
        "INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, 記録者, Rログ) VALUES "
        "(2, 0, 2, 1, '2026/02/02(月)', '鈴木', '完了の記録')",
        "INSERT INTO 予定 (予定ID, 日付, 時刻, 予定) VALUES (1, '" + stored(kToday) + "', '09:00', '朝礼')",
        "INSERT INTO 予定 (予定ID, 日付, 時刻, 予定) VALUES (2, '" + stored(kToday.addDays(1)) + "', '10:00', '点検')",
        "INSERT INTO 予定 (予定ID, 日付, 時刻, 予定) VALUES (3, '" + stored(kToday.addDays(40)) + "', '10:00', '範囲外')",
    };
}

struct Printing : Shop {
    QTemporaryDir dir;
    int previews = 0;
    QString caption;  // the last preview's window caption
    QString text;     // the last preview's pages
    QString pdf;      // and their PDF file
    int pages = 0;    // the pages the last preview's report said it has
    std::function<void()> beforeSaving;  // runs in the preview, before its pages are written

    // exclusive: opened with the open dialog's 他接続不可 ticked.
    explicit Printing(bool exclusive = false) {
        printing::registerKokyakuPrint(kokyaku::hooks().print);
        Shop::exec(add(QStringLiteral("店")), shopRows());
        shell::openDopenFromMenu(0);
        dopen::instance().ChkDB->setChecked(exclusive);
        dopen::instance().Command1->click();
        // Every preview is read as printed and closed, as the user closes it.
        ui::testing::onEveryModal<report::Preview>([this](report::Preview& p) {
            ++previews;
            caption = p.caption();
            pdf = dir.filePath(QStringLiteral("preview%1.pdf").arg(previews));
            if (beforeSaving) beforeSaving();
            pages = p.document().pageCount();
            report::writePdf(p.document(), pdf);
            const QString keep = qEnvironmentVariable("VARLO_KEEP_REPORT_PDF_DIR");  // to look at them by hand
            if (!keep.isEmpty()) {
                const QString kept = QDir(keep).filePath(QStringLiteral("kprint-%1-%2.pdf")
                                                              .arg(QString::fromUtf8(QTest::currentTestFunction()))
                                                              .arg(previews));
                QFile::remove(kept);
                QFile::copy(pdf, kept);
            }
            text = pdftest::fileText(pdf);
            p.unload();
        });
    }
    kokyaku& window() { return kokyaku::instance(); }

    // The や row of the index tree (山田商店), then F4 in the customer list with the
    // customer of ﾕｰｻﾞｰID `id` selected.
    kprint& open(int id = 1) {
        kokyaku& k = window();
        for (int i = 1; i <= k.TreeView1->count(); ++i)
            if (k.TreeView1->node(i).text() == "や行") k.TreeView1_NodeClick(k.TreeView1->node(i));
        for (int i = 1; i <= k.ListView1->count(); ++i)
            if (common::splitKey(k.ListView1->item(i).key()).value(2) == QString::number(id))
                k.ListView1->item(i).setSelected();
        QTest::keyClick(k.ListView1, Qt::Key_F4);
        return kprint::instance();
    }

    bool workTablesEmpty() {
        for (const QString& t : common::customerWorkTables())
            if (kwin::cell("SELECT count(*) AS n FROM " + t, "n").toInt() != 0) return false;
        return true;
    }
    QStringList prompts() const {
        QStringList out;
        for (const auto& m : ui::testing::messages()) out << m.prompt;
        return out;
    }
};

// The customers and free items a printed list shows, and its page marks, page by page.
QList<QStringList> listedByPage(const QString& text) {
    static const QRegularExpression shown(QStringLiteral("田中商店\\d+|担当\\d+|\\d+ / \\d+"));
    return printtest::listedByPage(text, shown);
}

// What is wrong with 今月終了リース's pages (empty when nothing): each says which of how
// many it is; each delivery (リース品<n>) is printed once, below a customer
// (田中商店<m>); no customer without a delivery. `under`: each delivery's customer.
QString endingLeasesWrong(const QList<QStringList>& pages, QHash<int, int>& under) {
    under.clear();
    QString customer;
    int rowsUnder = 1;
    for (qsizetype i = 0; i < pages.size(); ++i)
        for (const QString& w : pages[i]) {
            if (w.contains(" / ")) {
                if (w != QString("%1 / %2").arg(i + 1).arg(pages.size())) return w + " on page " + QString::number(i + 1);
            } else if (w.startsWith("田中商店")) {
                if (rowsUnder == 0) return customer + " printed without a delivery";
                customer = w;
                rowsUnder = 0;
            } else {
                const int id = w.mid(4).toInt();
                if (under.contains(id)) return w + " printed twice";
                if (customer.isEmpty()) return w + " printed below no customer";
                under.insert(id, customer.mid(4).toInt());
                ++rowsUnder;
            }
        }
    if (rowsUnder == 0) return customer + " printed without a delivery";
    return {};
}

// Another user, on a connection of its own, saves `statements` (SQLite's own) while a
// read in pieces, slowed here (row(): its row hook, `rowTime` a row), reads: once it
// has read ten rows, so that the save begins while a piece holds the file's lock. The
// other user waits for the lock as long as it takes (a minute at least: past that, the
// read never gave it back), noting the pieces the read had ended when it first found
// the lock taken; the read goes on once the save waits. When the piece the save
// waited for ends, the save is done (the next piece cannot begin before), and the read
// waits there until the other user noted it.
class SaveAmidARead {
public:
    SaveAmidARead(db::Connection& other, QStringList statements, std::chrono::milliseconds rowTime)
        : other_(other), statements_(std::move(statements)), rowTime_(rowTime) {
        sqlite3_busy_handler(
            other.handle(),
            [](void* w, int) -> int {
                auto* x = static_cast<SaveAmidARead*>(w);
                if (x->tries_++ == 0) x->waitedAt_ = x->piecesEnded_.load();
                if (x->tries_ > 60000) return 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return 1;
            },
            this);
        db::testing::setPieceEndHook([this] {
            ++piecesEnded_;
            if (!saving_ || savedAt_ >= 0) return;
            while (!saved_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            savedAt_ = piecesEnded_.load();
        });
    }
    ~SaveAmidARead() {
        db::testing::setPieceEndHook({});
        if (saver_.joinable()) saver_.join();
        sqlite3_busy_timeout(other_.handle(), 5000);
    }
    SaveAmidARead(const SaveAmidARead&) = delete;
    SaveAmidARead& operator=(const SaveAmidARead&) = delete;

    void row() {
        if (saved_ && savedAt_ < 0) savedDuringAPiece_ = true;
        std::this_thread::sleep_for(rowTime_);
        if (++rowsRead_ != 10) return;
        saving_ = true;
        saver_ = std::thread([this] {
            try {
                other_.beginTrans();
                for (const QString& statement : statements_) other_.executeNative(statement);
                other_.commitTrans();
            } catch (const db::Error& e) {
                failure_ = e.description();
            }
            saved_ = true;
        });
        while (waitedAt_ < 0 && !saved_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (saved_) savedDuringAPiece_ = true;
    }

    // Once the read is over: what went otherwise (empty when nothing). The save, begun
    // while a piece read, waited for it and was done as it ended, and the read went on
    // for many pieces after.
    QString wrong() {
        if (saver_.joinable()) saver_.join();
        qInfo("%d rows read in %d pieces; the save waited in piece %d and was done after it", rowsRead_,
              int(piecesEnded_), waitedAt_ + 1);
        if (!failure_.isEmpty()) return failure_;
        if (!saving_) return QStringLiteral("the read ended before its tenth row");
        if (waitedAt_ < 0) return QStringLiteral("the save found the lock free");
        if (savedDuringAPiece_) return QStringLiteral("the save was done while a piece read");
        if (savedAt_ != waitedAt_ + 1)
            return QStringLiteral("the save was done after piece %1, not after %2").arg(savedAt_).arg(waitedAt_ + 1);
        if (piecesEnded_ <= savedAt_ + 10) return QStringLiteral("only %1 pieces in all").arg(int(piecesEnded_));
        return {};
    }

private:
    db::Connection& other_;
    const QStringList statements_;
    const std::chrono::milliseconds rowTime_;
    std::thread saver_;
    QString failure_;
    int rowsRead_ = 0, tries_ = 0;
    std::atomic<int> piecesEnded_{0}, waitedAt_{-1};
    // The pieces ended when the read, at a piece's end, first found the save done, and
    // whether it found it done while a piece read (the count of pieces ended is made
    // only after a piece has given back the lock: the other user cannot tell).
    std::atomic<int> savedAt_{-1};
    std::atomic<bool> saving_{false}, saved_{false}, savedDuringAPiece_{false};
};

// Customers `ids` (田中商店<n>, reading ﾀﾅｶ<n>) each with a delivery (リース品<n>) whose
// lease ends this month; customers `without` with none.
void addLeaseCustomers(const QList<int>& ids, const QList<int>& without = {}) {
    const QString ends = kToday.toString(QStringLiteral("yyyy/MM/")) + "20(x)";
    const auto customer = [](int id) {
        Module2::KyakuCn->execute("INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, Y印字) VALUES "
                                  "(?, 0, ?, ?, 1)",
                                  {id, QString("ﾀﾅｶ%1").arg(id), QString("田中商店%1").arg(id)});
    };
    Module2::KyakuCn->beginTrans();
    for (int id : ids) {
        customer(id);
        Module2::KyakuCn->execute("INSERT INTO 納品リスト (納品ID, 納品識別ID, ﾕｰｻﾞｰID, 納入日, 品名) VALUES "
                                  "(?, 0, ?, '2024/04/01(月)', ?)",
                                  {id, id, QString("リース品%1").arg(id)});
        Module2::KyakuCn->execute("INSERT INTO リースリスト (ﾘｰｽID, ﾘｰｽ識別ID, 納品ID, ﾕｰｻﾞｰID, ﾘｰｽ名, 終了日) VALUES "
                                  "(?, 0, ?, ?, '三年リース', ?)",
                                  {id, id, id, ends});
    }
    for (int id : without) customer(id);
    Module2::KyakuCn->commitTrans();
}

// The numbers from `first` to `last`.
QList<int> numbers(int first, int last) {
    QList<int> out;
    for (int n = first; n <= last; ++n) out << n;
    return out;
}

// The times the other user has said `line` so far.
int told(const printtest::OtherUser& other, const char* line) {
    return static_cast<int>(other.told().count(QByteArray(line) + '\n'));
}

// Rows of a table as a connection sees it.
int rowsSeenBy(db::Connection& cn, const QString& table) {
    db::Recordset rs;
    rs.open("SELECT count(*) AS n FROM " + table, cn);
    return static_cast<int>(rs.field("n").toInt());
}

QCheckBox* box(kprint& f, const QString& name) {
    if (name == "Check3") return f.Check3;
    const int i = name.mid(7, name.size() - 8).toInt();
    return name.startsWith("Check1") ? f.Check1[static_cast<size_t>(i)] : f.Check2[static_cast<size_t>(i)];
}

QStringList kanaRowsExcept(const QList<int>& kept) {
    QStringList out;
    for (int i = 0; i < 12; ++i)
        if (!kept.contains(i)) out << QString("Check2(%1)").arg(i);
    return out;
}

}  // namespace

class KprintTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ui::testing::reset();
        printing::testing::setAfterPreparation({});
    }
    void cleanup() {
        printing::testing::setAfterPreparation({});
        db::testing::setBlockRowHook({});
        db::testing::setPackedRowHook({});
        db::testing::setKeyRowHook({});
    }

    void f4AndTheToolbarOpenTheDialog() {
        Printing p;
        p.open();
        QCOMPARE(ui::testing::modalForms(), QStringList{"kprint"});
        kprint& f = kprint::instance();
        QCOMPARE(f.caption(), QString("印刷"));
        QCOMPARE(f.SSTab1->tabText(0) + f.SSTab1->tabText(1) + f.SSTab1->tabText(2), QString("顧客印刷件名印刷その他リスト"));
        QVERIFY(f.Option1[0]->isChecked() && f.Option2[0]->isChecked() && f.Option7[0]->isChecked());
        for (QCheckBox* b : f.Check1) QVERIFY(b->isChecked());
        for (QCheckBox* b : f.Check2) QVERIFY(b->isChecked());
        QVERIFY(f.Check3->isChecked());
        QVERIFY(f.Frame[0]->isEnabled() && !f.Frame[1]->isEnabled());
        QCOMPARE(f.Command1->text(), QString("印刷プレビュー　＆　印刷"));
        f.Command5->click();
        QVERIFY(!kprint::loaded());
        p.window().Toolbar1->click(5);
        QCOMPARE(ui::testing::modalForms(), (QStringList{"kprint", "kprint"}));
        QVERIFY(kprint::loaded());
    }

    void optionsAndBoxesFollowEachOther() {
        Printing p;
        kprint& f = p.open();
        f.Option1[1]->click();
        QVERIFY(!f.Frame[0]->isEnabled() && f.Frame[1]->isEnabled());
        f.Command6->click();
        QCOMPARE(f.Command6->text(), QString("全ﾁｪｯｸを付ける"));
        for (int i = 0; i < 12; ++i) QVERIFY(!f.Check2[static_cast<size_t>(i)]->isChecked());
        QVERIFY(f.Check2[12]->isChecked());  // 自由項目 is not a kana row
        f.Command1->click();
        QCOMPARE(p.prompts(), QStringList{"印刷する項目をチェックしてください"});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Exclamation));
        QVERIFY(kprint::loaded());
        f.Command6->click();
        QCOMPARE(f.Command6->text(), QString("全ﾁｪｯｸを外す"));
        for (QCheckBox* b : f.Check2) QVERIFY(b->isChecked());
        f.Option1[0]->click();
        QVERIFY(f.Frame[0]->isEnabled() && !f.Frame[1]->isEnabled());

        // The pickers: today whenever the third page is entered, usable for the schedule only.
        f.DTPicker1->setValue(kToday.addDays(-9));
        f.SSTab1->setTab(2);
        QCOMPARE(f.DTPicker1->value(), kToday);
        QVERIFY(!f.DTPicker1->isEnabled());
        f.Option7[1]->click();
        QVERIFY(f.DTPicker1->isEnabled() && f.DTPicker2->isEnabled());
        f.Option7[0]->click();
        QVERIFY(!f.DTPicker2->isEnabled());
        QCOMPARE(p.previews, 0);
    }

    void aCustomerIsNeeded() {
        Printing p;
        Module2::KyakuCn->execute("DELETE FROM ユーザー");
        kokyaku& k = p.window();
        k.ListView1->clear();
        kprint& f = p.open();
        f.Command1->click();
        QCOMPARE(p.prompts(), QStringList{"ﾕｰｻﾞｰを選択してください"});
        QCOMPARE(ui::testing::messages()[0].style, int(ui::Exclamation));
        QVERIFY(kprint::loaded());
        QCOMPARE(p.previews, 0);
    }

    void eachButtonPrints_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("option");
        QTest::addColumn<QStringList>("untick");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("shown");  // in this order
        QTest::addColumn<QStringList>("absent");
        // The subjects in the subject list's order (by 登録日), each with its logs.
        const QStringList sheetAll = {"ユ ー ザ ー 情 報", "ﾔﾏﾀﾞｼｮｳﾃﾝ", "山田商店", "担当", "佐藤", "複合機", "五年リー",
                                      "済んだ修理", "完了の記録", "入替の相談", "見積を送付", "- 終"};
        QTest::newRow("one customer") << 0 << 0 << QStringList{} << "ユーザー情報印刷" << sheetAll
                                      << QStringList{"北区", "青木商店", "項目なし"};
        QTest::newRow("one customer, no free items")
            << 0 << 0 << QStringList{"Check1(0)"} << "ユーザー情報印刷" << QStringList{"山田商店", "複合機", "入替の相談"}
            << QStringList{"佐藤"};
        QTest::newRow("one customer, no deliveries")
            << 0 << 0 << QStringList{"Check1(1)"} << "ユーザー情報印刷" << QStringList{"佐藤", "入替の相談", "見積を送付"}
            << QStringList{"複合機", "五年リース"};
        QTest::newRow("one customer, no subjects")
            << 0 << 0 << QStringList{"Check1(2)"} << "ユーザー情報印刷" << QStringList{"佐藤", "複合機", "- 終"}
            << QStringList{"入替の相談", "見積を送付"};
        QTest::newRow("one customer alone")
            << 0 << 0 << QStringList{"Check1(0)", "Check1(1)", "Check1(2)"} << "ユーザー情報印刷"
            << QStringList{"山田商店", "東京都千代田区", "- 終"} << QStringList{"佐藤", "複合機", "入替の相談"};
        QTest::newRow("every customer") << 0 << 1 << QStringList{} << "ユーザーリスト印刷"
                                        << QStringList{"全ユーザー", "十二号店", "青木商店", "旭電機", "山田商店", "佐藤",
                                                       "北区", "ライオン堂"}
                                        << QStringList{"載せない客", "項目なし"};
        QTest::newRow("ら行 only") << 0 << 1 << kanaRowsExcept({8}) << "ユーザーリスト印刷"
                                   << QStringList{"ら行", "ライオン堂"}
                                   << QStringList{"全ユーザー", "山田商店", "青木商店", "旭電機", "十二号店"};
        QTest::newRow("あ行 and 他行") << 0 << 1 << kanaRowsExcept({0, 11}) << "ユーザーリスト印刷"
                                       << QStringList{"あ行 他行", "十二号店", "青木商店", "旭電機"}
                                       << QStringList{"山田商店", "ライオン堂", "載せない客"};
        QTest::newRow("list, no free items") << 0 << 1 << QStringList{"Check2(12)"} << "ユーザーリスト印刷"
                                             << QStringList{"全ユーザー", "山田商店"} << QStringList{"佐藤", "北区"};
        QTest::newRow("open subjects") << 1 << 0 << QStringList{} << "件名リスト印刷"
                                       << QStringList{"続行中の件名", "山田商店", "入替の相談", "見積を送付"}
                                       << QStringList{"済んだ修理"};
        QTest::newRow("completed subjects, no logs")
            << 1 << 1 << QStringList{"Check3"} << "件名リスト印刷" << QStringList{"完了の件名", "済んだ修理"}
            << QStringList{"入替の相談", "完了の記録"};
        QTest::newRow("leases ending this month")
            << 2 << 0 << QStringList{} << "今月終了リース"
            << QStringList{kToday.toString("yyyy年MM月") + "の終了リース", "山田商店", "複合機", "¥0", "¥450,000",
                           "五年リース", "¥12,000"}
            << QStringList{"青木商店"};
        QTest::newRow("schedule") << 2 << 1 << QStringList{} << "予定"
                                  << QStringList{stored(kToday), stored(kToday.addDays(1)) + "の予定", "朝礼", "点検"}
                                  << QStringList{"範囲外"};
    }
    void eachButtonPrints() {
        QFETCH(int, page);
        QFETCH(int, option);
        QFETCH(QStringList, untick);
        QFETCH(QString, caption);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        Printing p;
        kprint& f = p.open();
        f.SSTab1->setTab(page);
        const std::array<std::array<QRadioButton*, 2>, 3> options = {f.Option1, f.Option2, f.Option7};
        options[static_cast<size_t>(page)][static_cast<size_t>(option)]->click();
        if (page == 2 && option == 1) f.DTPicker2->setValue(kToday.addDays(1));
        for (const QString& b : untick) box(f, b)->click();
        (page == 0 ? f.Command1 : page == 1 ? f.Command2 : f.Command8)->click();

        QCOMPARE(p.previews, 1);
        QCOMPARE(p.caption, caption);
        QVERIFY(ui::testing::messages().empty());
        QVERIFY(!kprint::loaded());
        QVERIFY(p.workTablesEmpty());
        const QString missing = pdftest::inOrder(p.text, shown);
        QVERIFY2(missing.isEmpty(), qPrintable(missing + " in:\n" + p.text));
        for (const QString& a : absent) QVERIFY2(!p.text.contains(a), qPrintable(a + " in:\n" + p.text));
    }

    void anExclusivelyOpenedFilePrints() {
        Printing p(true);
        db::Connection other;
        QVERIFY_THROWS_EXCEPTION(db::Error, other.open(Module2::KyakuDbPath, core::databasePassword()));
        p.open().Command1->click();
        QVERIFY2(ui::testing::messages().empty(), qPrintable(p.prompts().join("\n")));
        QCOMPARE(p.previews, 1);
        QVERIFY(p.text.contains("山田商店"));
        QVERIFY(p.workTablesEmpty());
    }

    void theSettingsFormsMarginsMoveThePrintedText() {
        Printing p;
        p.open().Command1->click();
        const auto before = pdftest::wordAt(p.pdf, "山田商店");
        QVERIFY(before);
        const db::Value top = kwin::cell("SELECT 上 FROM 設定 WHERE 設定ID = 1", "上");
        const db::Value left = kwin::cell("SELECT 左 FROM 設定 WHERE 設定ID = 1", "左");

        QTest::keyClick(p.window().ListView1, Qt::Key_F5);
        kset& settings = kset::instance();
        settings.Text2->setText(QString::number(top.toInt() + 1080));  // three quarters of an inch lower
        settings.Text3->setText(QString::number(left.toInt() + 720));  // half an inch to the right
        settings.Command6->click();
        settings.unload();
        QCOMPARE(p.prompts(), QStringList{"顧客管理の印刷余白設定が変更されました。"});
        QCOMPARE(kwin::cell("SELECT 左 FROM 設定 WHERE 設定ID = 1", "左").toInt(), left.toInt() + 720);

        p.open().Command1->click();
        QCOMPARE(p.previews, 2);
        const auto after = pdftest::wordAt(p.pdf, "山田商店");
        QVERIFY(after);
        QVERIFY2(qAbs(after->x() - before->x() - 36) < 0.5, qPrintable(QString::number(after->x() - before->x())));
        QVERIFY2(qAbs(after->y() - before->y() - 54) < 0.5, qPrintable(QString::number(after->y() - before->y())));
    }

    // The customer list prepares free items only when it shows them.
    void theListPreparesFreeItemsOnlyWhenItShowsThem_data() {
        QTest::addColumn<bool>("freeItems");
        QTest::newRow("自由項目 ticked") << true;
        QTest::newRow("自由項目 cleared") << false;
    }
    void theListPreparesFreeItemsOnlyWhenItShowsThem() {
        QFETCH(bool, freeItems);
        Printing p;
        kprint& f = p.open();
        f.Option1[1]->click();
        if (!freeItems) f.Check2[12]->click();
        int prepared = -1;
        printing::testing::setAfterPreparation(
            [&] { prepared = kwin::cell("SELECT count(*) AS n FROM ２印刷自由項目内容", "n").toInt(); });
        f.Command1->click();
        QCOMPARE(p.previews, 1);
        QCOMPARE(prepared > 0, freeItems);
        QCOMPARE(prepared == 0, !freeItems);
        QVERIFY(p.text.contains("山田商店"));
        QCOMPARE(p.text.contains("佐藤"), freeItems);
    }

    // While the customer list prepares, another user of the file saves a customer and
    // prints the list with free items of their own. The other user waits for a lock
    // far less long than this print lasts: neither the save nor the other print waits
    // for it, and each print shows only its own free items. The file's work tables are
    // never written.
    void anotherUserSavesAndPrintsWhileTheListPrepares() {
        Printing p;
        kprint& f = p.open();
        f.Option1[1]->click();
        db::Connection other;
        other.open(Module2::KyakuDbPath, core::databasePassword());
        sqlite3_busy_timeout(other.handle(), 100);
        QString failure;
        QStringList otherItems;
        printing::testing::setAfterPreparation([&] {
            printing::testing::setAfterPreparation({});  // the other print passes the same point
            try {
                db::Transaction save(other);
                other.execute("UPDATE ユーザー SET 表示名 = '青木商会' WHERE ﾕｰｻﾞｰID = 2");
                save.commit();
                auto env = printing::makeDataEnvironment1(other);
                env->command("ユーザーリスト").setText(printing::customerListCommand(" WHERE (Y印字 =1 ", "", ""));
                printing::PrintJob job{other, common::customerWorkTables(), [&] {
                                           common::addWorkRow(other, "２印刷自由項目内容",
                                                              {{"上部連結", db::Value(1)}, {"上部連結識別", db::Value(0)},
                                                               {"順位", db::Value(1)},
                                                               {"印刷項目1", db::Value("他の利用者の項目")}});
                                       }};
                const auto rows = printing::readPrint(job, *env, "ユーザーリスト");
                const report::RowSet* items = rows->find("印刷自由項目内容リスト");
                for (int r = 0; items && r < items->rowCount(); ++r)
                    otherItems << items->value(r, items->columnIndex("印刷項目1")).toString();
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
        });
        f.Command1->click();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(otherItems, QStringList{"他の利用者の項目"});
        QCOMPARE(p.previews, 1);
        QVERIFY2(pdftest::inOrder(p.text, {"青木商会", "山田商店", "担当", "佐藤"}).isEmpty(), qPrintable(p.text));
        QVERIFY(!p.text.contains("他の利用者の項目"));
        QVERIFY(p.workTablesEmpty());
        QCOMPARE(rowsSeenBy(other, "２印刷自由項目内容"), 0);
    }

    // A step of the list's print reads slowly (slowed here): the preparation of its free
    // items, or the read of its customers' keys. That user saves a customer and puts a
    // row of their own into the file's work table meanwhile: the save, begun while a
    // piece of the read holds the lock, is done as that piece ends (the read waits
    // there for it, holding no lock), and the read goes on for many pieces after; the
    // print shows the saved name, every customer once in the list's order, and only
    // its own free items, every customer's.
    void anotherUsersSaveNeverWaitsForALongRead_data() {
        QTest::addColumn<bool>("keys");  // the keys' read slowed (else the free items' preparation)
        QTest::newRow("free items prepared") << false;
        QTest::newRow("keys read") << true;
    }
    void anotherUsersSaveNeverWaitsForALongRead() {
        QFETCH(bool, keys);
        Printing p;
        QStringList rows;
        for (int id = 100; id < 220; ++id) {
            rows << QString("INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, Y印字) VALUES "
                            "(%1, 0, 'ﾀﾅｶ%1', '田中商店%1', 1)").arg(id);
            for (int item : {1, 2})
                rows << QString("INSERT INTO 項目内容 (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 項目ID, 内容識別ID, 項目内容) VALUES "
                                "(%1, 0, %2, 0, '%3')")
                            .arg(QString::number(id), QString::number(item), (item == 1 ? "担当" : "地区") + QString::number(id));
        }
        Module2::KyakuCn->beginTrans();
        for (const QString& r : rows) Module2::KyakuCn->execute(r);
        Module2::KyakuCn->commitTrans();
        kprint& f = p.open();
        f.Option1[1]->click();
        db::Connection other;
        other.open(Module2::KyakuDbPath, core::databasePassword());
        {
            SaveAmidARead save(other,
                               {"UPDATE ユーザー SET 表示名 = '青木商会' WHERE ユーザーID = 2",
                                "INSERT INTO [2印刷自由項目内容] (上部連結, 上部連結識別, 順位, 印刷項目1) "
                                "VALUES (1, 0, 1, '他の利用者の項目')"},
                               std::chrono::milliseconds(keys ? 10 : 5));
            if (keys) db::testing::setKeyRowHook([&] { save.row(); });
            else db::testing::setPackedRowHook([&] { save.row(); });
            f.Command1->click();
            db::testing::setPackedRowHook({});
            db::testing::setKeyRowHook({});
            QVERIFY2(ui::testing::messages().empty(), qPrintable(p.prompts().join("\n")));
            const QString wrong = save.wrong();
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        QCOMPARE(p.previews, 1);
        QVERIFY2(pdftest::inOrder(p.text, {"青木商会", "山田商店", "担当", "佐藤"}).isEmpty(), qPrintable(p.text));
        for (int id = 100; id < 220; ++id) {
            QCOMPARE(p.text.count(QString("田中商店%1").arg(id)), 1);
            QCOMPARE(p.text.count(QString("担当%1").arg(id)), 1);
            QCOMPARE(p.text.count(QString("地区%1").arg(id)), 1);
        }
        QStringList order{"青木商会"};
        for (int id = 100; id < 220; ++id) order << QString("田中商店%1").arg(id);
        order << "山田商店" << "ライオン堂";
        QVERIFY2(pdftest::inOrder(p.text, order).isEmpty(), qPrintable(p.text));
        QVERIFY(!p.text.contains("他の利用者の項目"));
        QCOMPARE(rowsSeenBy(other, "２印刷自由項目内容"), 1);  // the other user's, left as it was
    }

    // 今月終了リース reads the leases ending this month from the file slowly (slowed
    // here). Another user saves meanwhile: renames a customer and a delivery whose leases
    // the print reads later, a delivery whose lease it has read, and puts a row of their
    // own into the file's work table. The save, begun while a piece of the read holds the
    // lock, is done as that piece ends, and the read goes on for many pieces after. Each
    // lease is printed once, under its customer: what was read before the save as it was,
    // what was read after it as saved; only the print's own rows.
    void anotherUsersSaveNeverWaitsForTheEndingLeases() {
        Printing p;
        addLeaseCustomers(numbers(100, 219));
        kprint& f = p.open();
        f.SSTab1->setTab(2);
        f.Option7[0]->click();
        db::Connection other;
        other.open(Module2::KyakuDbPath, core::databasePassword());
        {
            // (The leases are read in the order they were added: 100's second, 210's
            // and 215's after more than a hundred others.)
            SaveAmidARead save(other,
                               {"UPDATE ユーザー SET 表示名 = '田中商会215' WHERE ユーザーID = 215",
                                "UPDATE 納品リスト SET 品名 = '新しい品名100' WHERE 納品ID = 100",
                                "UPDATE 納品リスト SET 品名 = '新しい品名210' WHERE 納品ID = 210",
                                "INSERT INTO [3印刷納品] (上部連結, 上部連結識別, 品名) VALUES (1, 0, '他の利用者の納品')"},
                               std::chrono::milliseconds(5));
            db::testing::setPackedRowHook([&] { save.row(); });
            f.Command8->click();
            db::testing::setPackedRowHook({});
            QVERIFY2(ui::testing::messages().empty(), qPrintable(p.prompts().join("\n")));
            const QString wrong = save.wrong();
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        QCOMPARE(p.previews, 1);
        QCOMPARE(p.caption, QString("今月終了リース"));
        QHash<int, int> under, expected;
        for (int id = 100; id < 220; ++id) expected.insert(id, id);
        static const QRegularExpression shown(QStringLiteral("田中商(?:店|会)\\d+|リース品\\d+|新しい品名\\d+|\\d+ / \\d+"));
        QList<QStringList> pages = printtest::listedByPage(p.text, shown);
        QCOMPARE(pages.size(), p.pages);
        for (QStringList& page : pages) {
            page.replaceInStrings("田中商会", "田中商店");
            page.replaceInStrings("新しい品名", "リース品");
        }
        const QString wrong = endingLeasesWrong(pages, under);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(under, expected);
        for (const char* once : {"田中商会215", "リース品100", "新しい品名210"}) QCOMPARE(p.text.count(once), 1);
        for (const char* never : {"田中商店215", "新しい品名100", "リース品210", "他の利用者の納品"})
            QVERIFY2(!p.text.contains(never), never);
        QVERIFY(pdftest::inOrder(p.text, {"山田商店", "複合機"}).isEmpty());
        QCOMPARE(rowsSeenBy(other, "３印刷納品"), 1);  // the other user's, left as it was
    }

    // Another user deletes customers, or takes them off the printed list (Y印字), while
    // the customer list prints: after the print has read which customers it lists,
    // before it reads them; or after the pages are laid out, before they are written. A
    // customer gone or no longer marked is left out with its free items, never printed
    // as an empty band nor with its new values; each page says which of how many it is,
    // as many as there are. Changed before they are read, the list is the one printed
    // afterwards.
    void aCustomerNoLongerListedIsLeftOut_data() {
        QTest::addColumn<QString>("change");  // what the other user does to each customer
        QTest::addColumn<int>("customers");   // 田中商店100 ...
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<bool>("laidOut");    // changed after the pages were laid out
        // The customers changed lie beyond the first rows the print reads in one go
        // (laying the pages out, showing the first page), which are read before the
        // other user can commit.
        QList<int> lastOnes, everyOther;
        for (int id = 180; id < 200; ++id) lastOnes << id;
        for (int id = 200; id < 400; id += 2) everyOther << id;
        const QString remove = QStringLiteral("DELETE FROM 項目内容 WHERE ﾕｰｻﾞｰID = %1\tDELETE FROM ユーザー WHERE ﾕｰｻﾞｰID = %1");
        const QString unmark = QStringLiteral("UPDATE ユーザー SET Y印字 = 0 WHERE ﾕｰｻﾞｰID = %1");
        QTest::newRow("deleted before the customers are read") << remove << 100 << lastOnes << false;
        QTest::newRow("deleted after the pages are laid out") << remove << 100 << lastOnes << true;
        QTest::newRow("unmarked before the customers are read") << unmark << 300 << everyOther << false;
        QTest::newRow("unmarked after the pages are laid out") << unmark << 300 << everyOther << true;
    }
    void aCustomerNoLongerListedIsLeftOut() {
        QFETCH(QString, change);
        QFETCH(int, customers);
        QFETCH(QList<int>, changed);
        QFETCH(bool, laidOut);
        Printing p;
        QStringList rows;
        const int last = 100 + customers;
        for (int id = 100; id < last; ++id) {
            rows << QString("INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, Y印字) VALUES "
                            "(%1, 0, 'ﾀﾅｶ%1', '田中商店%1', 1)").arg(id);
            rows << QString("INSERT INTO 項目内容 (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 項目ID, 内容識別ID, 項目内容) VALUES "
                            "(%1, 0, 1, 0, '担当%1')").arg(id);
        }
        Module2::KyakuCn->beginTrans();
        for (const QString& r : rows) Module2::KyakuCn->execute(r);
        Module2::KyakuCn->commitTrans();
        QStringList statements;
        for (int id : changed) statements << change.arg(id).split(QLatin1Char('\t'));

        printtest::OtherUser other(Module2::KyakuDbPath, core::databasePassword());
        QVERIFY2(other.ready(), other.told().constData());
        bool asked = false;
        other.saveDuringPrint(statements, laidOut, p.beforeSaving, asked);
        kprint& f = p.open();
        f.Option1[1]->click();
        f.Command1->click();
        db::testing::setBlockRowHook({});
        p.beforeSaving = {};
        QVERIFY(asked);
        QVERIFY2(other.heard("done"), other.told().constData());
        QVERIFY2(p.prompts().isEmpty(), qPrintable(p.prompts().join("\n")));
        QCOMPARE(p.previews, 1);
        QCOMPARE(rowsSeenBy(*Module2::KyakuCn, QString("ユーザー WHERE ﾕｰｻﾞｰID BETWEEN 100 AND %1 AND Y印字 = 1").arg(last)),
                 customers - changed.size());

        const QString text = p.text;
        QStringList order;
        for (int id = 100; id < last; ++id) {
            const int times = changed.contains(id) ? 0 : 1;
            QCOMPARE(text.count(QString("田中商店%1").arg(id)), times);
            QCOMPARE(text.count(QString("担当%1").arg(id)), times);
            if (times) order << QString("田中商店%1").arg(id) << QString("担当%1").arg(id);
        }
        order << "山田商店";
        QVERIFY2(pdftest::inOrder(text, order).isEmpty(), qPrintable(text));
        const QList<QStringList> pages = listedByPage(text);
        QCOMPARE(pages.size(), p.pages);
        QVERIFY(pages.size() > 2);
        // Every customer of a page is followed by its free item.
        const QString wrong = printtest::pagesWrong(pages, "田中商店", "担当");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (laidOut) return;
        // The list printed now, nobody changing it: the same pages.
        p.open();
        kprint::instance().Option1[1]->click();
        kprint::instance().Command1->click();
        QCOMPARE(p.previews, 2);
        QCOMPARE(listedByPage(p.text), pages);
    }

    // Another user marks open subjects done (判定 完了), or corrects their customer, while
    // 続行中の件名 prints: after the print has read which subjects it lists, before it
    // reads them; or after the pages are laid out, before they are written. A subject
    // done is left out with its log, never printed as 完了; a subject of another customer
    // is printed once with its log, under the name of the customer it has as read (the
    // new one when read after the correction), never left out. Each page says which of
    // how many it is. Changed before they are read, the list is the one printed
    // afterwards.
    void aSubjectChangedWhileItPrints_data() {
        QTest::addColumn<QString>("change");  // of subjects 100, 102, ... 298
        QTest::addColumn<bool>("done");       // out of the list (else moved to 青木商店)
        QTest::addColumn<bool>("laidOut");    // changed after the pages were laid out
        const QString done = QStringLiteral("UPDATE 件名 SET 判定 = '完了' WHERE 件名ID = %1");
        const QString moved = QStringLiteral("UPDATE 件名 SET ﾕｰｻﾞｰID = 2 WHERE 件名ID = %1");
        QTest::newRow("done before the subjects are read") << done << true << false;
        QTest::newRow("done after the pages are laid out") << done << true << true;
        QTest::newRow("customer corrected before the subjects are read") << moved << false << false;
        QTest::newRow("customer corrected after the pages are laid out") << moved << false << true;
    }
    void aSubjectChangedWhileItPrints() {
        QFETCH(QString, change);
        QFETCH(bool, done);
        QFETCH(bool, laidOut);
        Printing p;
        // 山田商店's open subjects, newest first: 件名399 ... 件名100, each with its log.
        Module2::KyakuCn->beginTrans();
        for (int id = 100; id < 400; ++id) {
            const QString day = stored(QDate(2020, 1, 1).addDays(id));
            Module2::KyakuCn->execute("INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字) VALUES "
                                      "(?, 0, 1, ?, ?, '続行', 1)",
                                      {id, day, QString("件名%1").arg(id)});
            Module2::KyakuCn->execute("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, 記録者, Rログ) VALUES "
                                      "(?, 0, ?, 1, ?, '鈴木', ?)",
                                      {id, id, day, QString("記録%1").arg(id)});
        }
        Module2::KyakuCn->commitTrans();
        // 100 subjects beyond the first rows the print reads in one go.
        QList<int> changed;
        QStringList statements;
        for (int id = 100; id < 300; id += 2) {
            changed << id;
            statements << change.arg(id);
        }
        printtest::OtherUser other(Module2::KyakuDbPath, core::databasePassword());
        QVERIFY2(other.ready(), other.told().constData());
        bool asked = false;
        other.saveDuringPrint(statements, laidOut, p.beforeSaving, asked);
        const auto printOpenSubjects = [&] {
            kprint& f = p.open();
            f.SSTab1->setTab(1);
            f.Option2[0]->click();
            f.Command2->click();
        };
        printOpenSubjects();
        db::testing::setBlockRowHook({});
        p.beforeSaving = {};
        QVERIFY(asked);
        QVERIFY2(other.heard("done"), other.told().constData());
        QVERIFY2(p.prompts().isEmpty(), qPrintable(p.prompts().join("\n")));
        QCOMPARE(p.previews, 1);
        QCOMPARE(p.caption, QString("件名リスト印刷"));

        const QString text = p.text;
        static const QRegularExpression shown(QStringLiteral("山田商店|青木商店|件名\\d+|記録\\d+|\\d+ / \\d+"));
        const QList<QStringList> pages = printtest::listedByPage(text, shown);
        QStringList words;
        for (const QStringList& page : pages) words << page;
        QStringList order;
        for (int id = 399; id >= 100; --id) {
            const QString subject = QString("件名%1").arg(id);
            const int times = done && changed.contains(id) ? 0 : 1;
            QCOMPARE(text.count(subject), times);
            QCOMPARE(text.count(QString("記録%1").arg(id)), times);
            if (!times) continue;
            order << subject << QString("記録%1").arg(id);
            // The customer's name heads the subject's block.
            const QString customer = words.value(words.indexOf(subject) - 1);
            if (!changed.contains(id)) QCOMPARE(customer, QString("山田商店"));
            else if (!laidOut) QCOMPARE(customer, QString("青木商店"));
            else QVERIFY2(customer == "山田商店" || customer == "青木商店", qPrintable(subject + " under " + customer));
        }
        QVERIFY2(pdftest::inOrder(text, order).isEmpty(), qPrintable(text));
        QCOMPARE(pages.size(), p.pages);
        QVERIFY(pages.size() > 2);
        // Every subject of a page is followed by its log.
        const QString wrong = printtest::pagesWrong(pages, "件名", "記録");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (laidOut) return;
        printOpenSubjects();
        QCOMPARE(p.previews, 2);
        QCOMPARE(printtest::listedByPage(p.text, shown), pages);
    }

    // 今月終了リース over many pages: 25 customers with one to four leases each (64 in all) ending
    // this month, notes of one to three lines so that the pages end at varied places.
    // Each customer's heading (its reading above its name) stands whole on one page, and
    // its first lease follows it there: never split between two pages, never alone at a
    // page's foot.
    void endingLeasesKeepEachCustomerWithItsFirstLease() {
        Printing p;
        const QString month = kToday.toString(QStringLiteral("yyyy/MM/"));
        QStringList rows;
        int leases = 0;
        for (int c = 1; c <= 25; ++c) {
            rows << QString("INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, Y印字) VALUES "
                            "(%1, 0, 'ﾔﾏ%2ｼｮｳﾃﾝ', '山%2商店', 1)")
                        .arg(100 + c)
                        .arg(c);
            for (int k = 1; k <= 1 + (c * 7) % 4; ++k) {
                ++leases;
                QStringList note;
                for (int line = 0; line <= (c + k) % 3; ++line) note << QString("設置場所の記録%1-%2-%3").arg(c).arg(k).arg(line);
                rows << QString("INSERT INTO 納品リスト (納品ID, 納品識別ID, ﾕｰｻﾞｰID, 納入日, 品名, 備考, 売値) VALUES "
                                "(%1, 0, %2, '2021/04/01(木)', '機%3-%4', '%5', 98000)")
                            .arg(1000 + leases)
                            .arg(100 + c)
                            .arg(c)
                            .arg(k)
                            .arg(note.join("\r\n"));
                rows << QString("INSERT INTO リースリスト (ﾘｰｽID, ﾘｰｽ識別ID, 納品ID, ﾕｰｻﾞｰID, ﾘｰｽ名, 終了日, 月々支払) VALUES "
                                "(%1, 0, %1, %2, '五年リース', '%3%4(x)', 12000)")
                            .arg(1000 + leases)
                            .arg(100 + c)
                            .arg(month)
                            .arg(1 + (c + k) % 28, 2, 10, QLatin1Char('0'));
            }
        }
        QCOMPARE(leases, 64);
        Module2::KyakuCn->beginTrans();
        for (const QString& r : rows) Module2::KyakuCn->execute(r);
        Module2::KyakuCn->commitTrans();
        kprint& f = p.open();
        f.SSTab1->setTab(2);
        f.Option7[0]->click();
        f.Command8->click();
        QCOMPARE(p.previews, 1);
        QCOMPARE(p.caption, QString("今月終了リース"));

        for (int c = 1; c <= 25; ++c) {
            QCOMPARE(p.text.count(QString("ﾔﾏ%1ｼｮｳﾃﾝ").arg(c)), 1);
            QCOMPARE(p.text.count(QString("山%1商店").arg(c)), 1);
        }
        QCOMPARE(p.text.count(QRegularExpression("機\\d+-\\d+")), leases);
        // The customers' readings, names and leases of each page in reading order.
        static const QRegularExpression shown(QStringLiteral("ﾔﾏ\\d+|山\\d+|機\\d+|\\d+ / \\d+"));
        const QList<QStringList> pages = printtest::listedByPage(p.text, shown);
        QCOMPARE(pages.size(), p.pages);
        QVERIFY2(pages.size() >= 9, qPrintable(QString::number(pages.size())));
        // A reading is followed by its name on its page, and a name by one of its leases.
        QString wrong = printtest::pagesWrong(pages, "ﾔﾏ", "山");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        wrong = printtest::pagesWrong(pages, "山", "機");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Another user saves while 今月終了リース reads the file in pieces, one lease a piece
    // here: between two pieces (after the lease of the given number), or once the
    // preparation is done. Deliveries move with their leases from customer to customer
    // (to customers listed already, to customers without a lease ending, to and fro),
    // customers are renamed, a lease's end moves to next month, a customer is deleted with
    // its deliveries and leases. Each save is done at once (the file's lock is free
    // between pieces). Each lease is printed once, with the values of the piece that read
    // it, under the customer its delivery had then, that customer once, with the name
    // of one read: a change to a lease read before is not printed, a change to a lease
    // read after is. No customer is printed without a delivery; the pages count as they
    // are.
    void rowsChangedWhileTheEndingLeasesAreReadPrintOnce_data() {
        QTest::addColumn<int>("after");          // leases read when the other user saves; 0: after the preparation
        QTest::addColumn<QList<int>>("from");    // the deliveries of these customers ...
        QTest::addColumn<QList<int>>("to");      // ... move to these
        QTest::addColumn<QList<int>>("renamed");  // 田中商店<n> becomes 田中商会<n>
        QTest::addColumn<QList<int>>("ending");  // the lease of <n> ends next month
        QTest::addColumn<QList<int>>("deleted");  // customer <n> with its delivery and lease
        // (Lease k is customer 98 + k's: the first lease is 山田商店's.)
        QTest::newRow("moved to customers listed") << 10 << QList<int>{100, 101, 120, 121} << QList<int>{130, 131, 102, 103}
                                                   << QList<int>{} << QList<int>{} << QList<int>{};
        QTest::newRow("moved to customers without a lease ending")
            << 10 << QList<int>{105, 106, 125, 126} << QList<int>{200, 201, 202, 203} << QList<int>{} << QList<int>{}
            << QList<int>{};
        QTest::newRow("moved to and fro") << 10 << QList<int>{104, 130, 131} << QList<int>{130, 104, 203} << QList<int>{}
                                          << QList<int>{} << QList<int>{};
        QTest::newRow("renamed") << 10 << QList<int>{} << QList<int>{} << QList<int>{100, 107, 108, 109, 139}
                                 << QList<int>{} << QList<int>{};
        QTest::newRow("moved to a customer then renamed")
            << 10 << QList<int>{120} << QList<int>{102} << QList<int>{102} << QList<int>{} << QList<int>{};
        QTest::newRow("ending next month") << 10 << QList<int>{} << QList<int>{} << QList<int>{} << QList<int>{100, 130}
                                           << QList<int>{};
        QTest::newRow("deleted") << 10 << QList<int>{} << QList<int>{} << QList<int>{} << QList<int>{}
                                 << QList<int>{101, 131};
        QTest::newRow("all of it after the preparation")
            << 0 << QList<int>{100, 120} << QList<int>{200, 101} << QList<int>{102, 130} << QList<int>{103, 131}
            << QList<int>{104, 132};
    }
    void rowsChangedWhileTheEndingLeasesAreReadPrintOnce() {
        QFETCH(int, after);
        QFETCH(QList<int>, from);
        QFETCH(QList<int>, to);
        QFETCH(QList<int>, renamed);
        QFETCH(QList<int>, ending);
        QFETCH(QList<int>, deleted);
        Printing p;
        // Customers 100 to 139 each with a delivery whose lease ends this month; 200 to
        // 203 with none.
        addLeaseCustomers(numbers(100, 139), {200, 201, 202, 203});
        // The other user's save, and what the print shows: each lease read before it as
        // it was, each read after it as it is then. (Delivery n's lease is lease n - 98.)
        const auto readBefore = [after](int delivery) { return after == 0 || delivery - 98 <= after; };
        QStringList save;
        QHash<int, int> under;  // delivery -> the customer it prints under
        QHash<int, QString> names;  // customer printed -> its name
        for (int id = 100; id < 140; ++id) under.insert(id, id);
        for (qsizetype i = 0; i < from.size(); ++i) {
            save << QString("UPDATE 納品リスト SET ﾕｰｻﾞｰID = %1 WHERE 納品ID = %2").arg(to[i]).arg(from[i])
                 << QString("UPDATE リースリスト SET ﾕｰｻﾞｰID = %1 WHERE 納品ID = %2").arg(to[i]).arg(from[i]);
            if (!readBefore(from[i])) under[from[i]] = to[i];
        }
        for (int id : ending) {
            save << QString("UPDATE リースリスト SET 終了日 = '%1' WHERE 納品ID = %2")
                        .arg(kToday.addMonths(1).toString("yyyy/MM/") + "20(x)")
                        .arg(id);
            if (!readBefore(id)) under.remove(id);
        }
        for (int id : deleted) {
            save << QString("DELETE FROM ユーザー WHERE ﾕｰｻﾞｰID = %1").arg(id)
                 << QString("DELETE FROM 納品リスト WHERE ﾕｰｻﾞｰID = %1").arg(id)
                 << QString("DELETE FROM リースリスト WHERE ﾕｰｻﾞｰID = %1").arg(id);
            if (!readBefore(id)) under.remove(id);
        }
        for (int c : under) names.insert(c, QString("田中商店%1").arg(c));
        for (int id : renamed) {
            save << QString("UPDATE ユーザー SET 表示名 = '田中商会%1' WHERE ﾕｰｻﾞｰID = %1").arg(id);
            // A customer is printed as the last piece that read it had it: the piece of
            // the last lease under it.
            int last = 0;
            for (auto it = under.cbegin(); it != under.cend(); ++it)
                if (it.value() == id) last = std::max(last, it.key());
            if (names.contains(id) && !readBefore(last)) names[id] = QString("田中商会%1").arg(id);
        }
        printtest::OtherUser other(Module2::KyakuDbPath, core::databasePassword());
        QVERIFY2(other.ready(), other.told().constData());
        // Every lease a piece of its own; the save once the piece of lease `after` has
        // given back the file's lock, or once the preparation is done. (The pieces that
        // read a lease are counted: those of ranges below the first lease read none.)
        int pieces = 0, preparations = 0;
        bool leaseRead = false;
        const auto saveNow = [&] {
            other.save(save);
            other.heard("done");
        };
        kprint& f = p.open();
        f.SSTab1->setTab(2);
        f.Option7[0]->click();
        const testsupport::PieceTime onePerPiece{std::chrono::microseconds(0)};
        db::testing::setPackedRowHook([&] { leaseRead = true; });
        db::testing::setPieceEndHook([&] {
            if (std::exchange(leaseRead, false) && ++pieces == after) saveNow();
        });
        printing::testing::setAfterPreparation([&] {
            ++preparations;
            if (after == 0) saveNow();
        });
        f.Command8->click();
        db::testing::setPieceEndHook({});
        db::testing::setPackedRowHook({});
        QVERIFY2(other.heard("done"), other.told().constData());
        QCOMPARE(told(other, "waiting"), 0);  // the lock was free
        QCOMPARE(preparations, 1);
        // 山田商店's lease and the forty, but those no longer there to read.
        int leasesRead = 41;
        for (int id : ending + deleted) leasesRead -= readBefore(id) ? 0 : 1;
        QCOMPARE(pieces, leasesRead);
        QVERIFY2(p.prompts().isEmpty(), qPrintable(p.prompts().join("\n")));
        QCOMPARE(p.previews, 1);
        QCOMPARE(p.caption, QString("今月終了リース"));

        static const QRegularExpression shown(QStringLiteral("田中商(?:店|会)\\d+|リース品\\d+|\\d+ / \\d+"));
        const QList<QStringList> pages = printtest::listedByPage(p.text, shown);
        QCOMPARE(pages.size(), p.pages);
        QList<QStringList> asListed = pages;  // the names as the pages' check reads them
        for (QStringList& page : asListed) page.replaceInStrings("田中商会", "田中商店");
        QHash<int, int> printed;
        const QString wrong = endingLeasesWrong(asListed, printed);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(printed, under);
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            QCOMPARE(p.text.count(it.value()), 1);
            QVERIFY2(!p.text.contains(QString(it.value()).replace("商会", "商店") == it.value()
                                          ? QString("田中商会%1").arg(it.key())
                                          : QString("田中商店%1").arg(it.key())),
                     qPrintable(it.value()));
        }
        // The file as the other user left it; its work table untouched.
        QVERIFY(p.workTablesEmpty());
    }

    // Another user moves deliveries and subjects from one customer to another once the
    // customer sheet (ユーザー情報) of 田中商店100 has prepared its rows, before it reads
    // the customer: some of its own away, some of 田中商店101's to it. The sheet lists
    // the deliveries and subjects the customer has after the move, each once with its
    // logs, as the sheet printed then does.
    void theCustomerSheetListsWhatTheCustomerHasWhenRowsMove() {
        Printing p;
        Module2::KyakuCn->beginTrans();
        for (int id : {100, 101}) {
            Module2::KyakuCn->execute("INSERT INTO ユーザー (ﾕｰｻﾞｰID, ﾕｰｻﾞｰ識別ID, 表示名ﾌﾘｶﾞﾅ, 表示名, Y印字) VALUES "
                                      "(?, 0, ?, ?, 1)",
                                      {id, QString("ﾔﾏﾀﾞ%1").arg(id), QString("田中商店%1").arg(id)});
            // Deliveries 品物<id>0 to 品物<id>4, subjects 件名<id>0 to 件名<id>4 with a log each.
            for (int k = 0; k < 5; ++k) {
                const int n = id * 10 + k;
                Module2::KyakuCn->execute("INSERT INTO 納品リスト (納品ID, 納品識別ID, ﾕｰｻﾞｰID, 納入日, 品名) VALUES "
                                          "(?, 0, ?, ?, ?)",
                                          {n, id, stored(QDate(2024, 4, 1).addDays(k)), QString("品物%1").arg(n)});
                Module2::KyakuCn->execute("INSERT INTO 件名 (件名ID, 件名識別ID, ﾕｰｻﾞｰID, 登録日, 件名, 判定, K印字) VALUES "
                                          "(?, 0, ?, ?, ?, '続行', 1)",
                                          {n, id, stored(QDate(2025, 4, 1).addDays(k)), QString("件名%1").arg(n)});
                Module2::KyakuCn->execute("INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ﾕｰｻﾞｰID, 登録日, 記録者, Rログ) "
                                          "VALUES (?, 0, ?, ?, ?, '鈴木', ?)",
                                          {n, n, id, stored(QDate(2025, 4, 2).addDays(k)), QString("記録%1").arg(n)});
            }
        }
        Module2::KyakuCn->commitTrans();
        QStringList statements;
        for (const auto& [n, id] : {std::pair{1001, 101}, {1003, 101}, {1012, 100}}) {
            statements << QString("UPDATE 納品リスト SET ﾕｰｻﾞｰID = %1 WHERE 納品ID = %2").arg(id).arg(n)
                       << QString("UPDATE 件名 SET ﾕｰｻﾞｰID = %1 WHERE 件名ID = %2").arg(id).arg(n)
                       << QString("UPDATE ログ SET ﾕｰｻﾞｰID = %1 WHERE 件名ID = %2").arg(id).arg(n);
        }
        printtest::OtherUser other(Module2::KyakuDbPath, core::databasePassword());
        QVERIFY2(other.ready(), other.told().constData());
        bool asked = false;
        other.saveAfterPreparation(statements, asked);
        const auto printSheet = [&] {
            kprint& f = p.open(100);
            f.Option1[0]->click();
            f.Command1->click();
        };
        printSheet();
        printing::testing::setAfterPreparation({});
        QVERIFY(asked);
        QVERIFY2(p.prompts().isEmpty(), qPrintable(p.prompts().join("\n")));
        QCOMPARE(p.previews, 1);
        QVERIFY2(p.text.contains("田中商店100"), qPrintable(p.text));
        static const QRegularExpression shown(QStringLiteral("品物\\d+|件名\\d+|記録\\d+|\\d+ / \\d+"));
        QStringList listed;
        for (const QStringList& page : printtest::listedByPage(p.text, shown))
            for (const QString& w : page)
                if (!w.contains(" / ")) listed << w;
        for (int n : {1000, 1002, 1004, 1012}) {
            QCOMPARE(listed.count(QString("品物%1").arg(n)), 1);
            QCOMPARE(listed.count(QString("件名%1").arg(n)), 1);
            QCOMPARE(listed.count(QString("記録%1").arg(n)), 1);
            QCOMPARE(listed.value(listed.indexOf(QString("件名%1").arg(n)) + 1), QString("記録%1").arg(n));
        }
        QCOMPARE(listed.size(), 12);
        const QList<QStringList> pages = printtest::listedByPage(p.text, shown);
        printSheet();
        QCOMPARE(p.previews, 2);
        QCOMPARE(printtest::listedByPage(p.text, shown), pages);
    }

    void aFailedPrintIsShownKeepsTheDialogAndEmptiesTheTables() {
        Printing p;
        kprint& f = p.open();
        // The logs cannot be read: the report fails after the work tables were filled.
        Module2::KyakuCn->execute("DROP TABLE ログ");
        f.Command1->click();
        QCOMPARE(p.previews, 0);
        QCOMPARE(ui::testing::messages().size(), size_t(1));
        QCOMPARE(ui::testing::messages()[0].style, int(ui::OkOnly));
        QVERIFY2(ui::testing::messages()[0].prompt.contains("ログ"), qPrintable(ui::testing::messages()[0].prompt));
        QVERIFY(p.workTablesEmpty());
        QVERIFY(!Module2::KyakuCn->inTransaction());
        // The dialog stays with the choices made; another report still prints.
        QVERIFY(kprint::loaded());
        f.SSTab1->setTab(2);
        f.Command8->click();
        QCOMPARE(p.previews, 1);
        QVERIFY(p.text.contains("五年リース"));
        QVERIFY(p.workTablesEmpty());
    }
};
VARLO_TEST(KprintTest)
#include "kprint_test.moc"
