// The repair report and its shop's copy printed long: every count of parts lines from 1
// to 60, with logs and free items varied with it, and the page's body ending a little
// lower or higher from print to print. Every page prints some of the repair: a page
// never holds only its header, a block's heading or the rules and bars of a band
// carried over from the page before.
#include <QRegularExpression>
#include <algorithm>
#include <QTemporaryDir>

#include "common/worktables.h"
#include "printing/cprint_fixture.h"
#include "printing/printrun.h"
#include "printing/repairenv.h"
#include "printing/repairlayouts.h"
#include "printing/repairprepare.h"
#include "support/testmain.h"

using cprinttest::Shop;

namespace {

const QString kStamp = cwin::kStamp;
constexpr int kParts = 60, kLogs = 30, kItems = 20;

// One repair (修理ID 1) with 60 parts lines, 30 logs and 20 printable free items; a
// print takes the first of each by moving the others to repair 2.
QStringList repairFile() {
    QStringList sql = {
        cwin::insert({1, "続行", "持込", "2024/01/05(金)", "客A", "会社A"}),
        cwin::insert({2, "続行", "持込", "2024/01/04(木)", "客B", ""}),
        "UPDATE 修理 SET 故障内容 = '電源が入らない', 処置内容 = '基板交換' WHERE 修理ID = 1",
        "UPDATE 自社 SET 自社名 = 'ヴァルロ修理店', 自社TEL = '03-1111-2222'",
    };
    for (int i = 1; i <= kParts; ++i)
        sql << QString("INSERT INTO 修理詳細 (詳細ID, 詳細識別ID, 修理ID, 順位, 名称, 部番, 部品定価, 部品売値, 部品仕切, "
                       "更新日時) VALUES (%1, 0, 1, %1, '部品%1', 'P-%1', %2, %3, %4, %5)")
                   .arg(i)
                   .arg(1000 * i)
                   .arg(800 * i)
                   .arg(500 * i)
                   .arg(kStamp);
    // Logs of one to three lines, so that the page ends fall anywhere in a parts line.
    for (int i = 1; i <= kLogs; ++i) {
        QString text = QString("記録%1").arg(i);
        for (int line = 0; line < i % 3; ++line) text += QString("\r\n続き");
        sql << cwin::log(i, 1, 0, QString("2024/02/%1").arg(i, 2, 10, QChar('0')), "山田", text);
    }
    for (int i = 1; i <= kItems; ++i) {
        sql << QString("INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示, 更新日時) "
                       "VALUES (%1, 0, '項目%1', %1, 'する', 'する', %2)")
                   .arg(i)
                   .arg(kStamp);
        sql << QString("INSERT INTO 項目内容 (修理ID, 修理識別ID, 項目ID, 内容識別ID, 項目内容, 更新日時) "
                       "VALUES (1, 0, %1, 0, '内容%1', %2)")
                   .arg(i)
                   .arg(kStamp);
    }
    return sql;
}

// What a page prints of the repair: a value of the repair block, a free item, a log, a
// parts line, the totals or the shop's details under them (not the page's header, nor
// a block's heading).
const QRegularExpression kRepairText(
    QStringLiteral("客A|電源が入らない|内容\\d|項目なし|記録\\d|続き|部品\\d|P-\\d|合計|ヴァルロ修理店"));

}  // namespace

class PageEndsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ui::testing::reset(); }

    void noPageOfHeadersAndRulesAlone_data() {
        QTest::addColumn<bool>("shopCopy");
        QTest::newRow("修理レポート") << false;
        QTest::newRow("修理レポート（控）") << true;
    }
    void noPageOfHeadersAndRulesAlone() {
        QFETCH(bool, shopCopy);
        Shop shop;
        shop.addRepairFile("修理店", repairFile());
        Shop::openRepair("修理店");
        db::Connection& cn = *Module3::CareCn;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
        const report::Layout blank = shopCopy ? printing::dataReport5() : printing::dataReport4();
        const QString totalsName = shopCopy ? QStringLiteral("修理レポート自社明細ラベル_Footer") : QStringLiteral("印刷ラベル１_Footer");
        int totals = 0;
        for (int i = 1; i <= blank.sectionCount(); ++i)
            if (blank.section(i).name == totalsName) totals = i;
        QVERIFY(totals > 0);
        const QString keep = qEnvironmentVariable("VARLO_KEEP_REPORT_PDF_DIR");  // to look at them by hand
        QStringList wrong;
        int longPrints = 0;
        const auto take = [&cn](const char* table, const char* key, int count) {
            cn.execute(QString("UPDATE %1 SET 修理ID = 1 WHERE %2 <= %3").arg(table, key).arg(count));
            cn.execute(QString("UPDATE %1 SET 修理ID = 2 WHERE %2 > %3").arg(table, key).arg(count));
        };
        const auto print = [&](int bottom) {
            auto env = printing::makeDataEnvironment2(cn);
            report::Command& command = env->command(shopCopy ? QStringLiteral("修理レポート自社") : QStringLiteral("修理レポート"));
            command.setParameter(QStringLiteral("修理ID"), QStringLiteral("1"));
            command.setParameter(QStringLiteral("修理識別ID"), QStringLiteral("0"));
            const printing::PrintJob job{cn, common::repairReportWorkTables() + common::repairLabelTables(),
                                         [&cn, shopCopy] { printing::prepareRepairReport(cn, 1, 0, shopCopy); },
                                         common::repairLabelTables()};
            report::Layout layout = blank;
            layout.margins = {720, 720, 720, bottom};
            return std::make_unique<report::Document>(layout, printing::readPrint(job, *env, layout.command));
        };
        for (int parts = 1; parts <= kParts; ++parts) {
            // Logs and free items vary with the count (none of either now and then).
            const int logs = (parts * 7) % (kLogs + 1);
            const int items = (parts * 11) % (kItems + 1);
            cn.beginTrans();
            take("修理詳細", "順位", parts);
            take("修理ログ", "修理ログID", logs);
            take("項目内容", "項目ID", items);
            cn.commitTrans();
            // The body's foot a little higher or lower from print to print; the first
            // print is read back from its PDF, the others from the pages laid out.
            for (int shift = 0; shift < 4; ++shift) {
                const int bottom = 600 + (parts * 37 + shift * 89) % 360;
                const QString where = QString("%1 parts, %2 logs, %3 items, bottom %4").arg(parts).arg(logs).arg(items).arg(bottom);
                const auto doc = print(bottom);
                // The totals, a band of one line between a rule and a bar, stand on one
                // page with their rule and bar: they are never cut apart.
                int totalsOn = 0;
                for (int p = 0; p < doc->pageCount(); ++p) {
                    const std::vector<int> sections = doc->sectionsOnPage(p);
                    totalsOn += std::count(sections.begin(), sections.end(), totals) > 0;
                }
                if (totalsOn != 1) wrong << QString("%1: the totals on %2 pages").arg(where).arg(totalsOn);
                if (shift > 0) continue;
                report::writePdf(*doc, pdf);
                if (!keep.isEmpty()) {
                    const QString kept = QDir(keep).filePath(QString("%1-%2.pdf").arg(shopCopy ? "控" : "修理レポート").arg(parts));
                    QFile::remove(kept);
                    QFile::copy(pdf, kept);
                }
                QStringList text = pdftest::fileText(pdf).split(QChar('\f'));
                if (!text.isEmpty() && text.back().trimmed().isEmpty()) text.removeLast();
                QCOMPARE(text.size(), doc->pageCount());
                // Every parts line and log prints once, and the totals after them.
                const QString all = text.join(QChar('\f'));
                const auto once = [&all](const char* what, int n) {
                    return all.count(QRegularExpression(QString("%1%2(?!\\d)").arg(what).arg(n))) == 1;
                };
                for (int n = 1; n <= kParts; ++n) QVERIFY2(once("部品", n) == (n <= parts), qPrintable(where));
                for (int n = 1; n <= kLogs; ++n) QVERIFY2(!shopCopy || once("記録", n) == (n <= logs), qPrintable(where));
                QVERIFY(all.lastIndexOf(QStringLiteral("合計")) > all.lastIndexOf(QString("部品%1").arg(parts)));
                for (int p = 0; p < text.size(); ++p)
                    if (!kRepairText.match(text[p]).hasMatch())
                        wrong << QString("%1: page %2 of %3 prints nothing of the repair").arg(where).arg(p + 1).arg(text.size());
                longPrints += text.size() >= 3;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QChar('\n'))));
        // Many prints ran over three pages or more.
        QVERIFY2(longPrints >= 5, qPrintable(QString::number(longPrints)));
    }
};
VARLO_TEST(PageEndsTest)
#include "pageends_test.moc"
