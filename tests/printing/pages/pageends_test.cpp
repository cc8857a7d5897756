// The repair report and its shop's copy printed long: every count of parts lines from 1
// to 60, with logs and free items varied with it, and the page's body ending a little
// lower or higher from print to print. Every page prints some of the repair: a page
// never holds only its header, a block's heading or the rules and bars of a band
// carried over from the page before.
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <optional>
#include <QRegularExpression>
#include <algorithm>
#include <QTemporaryDir>

#include "common/worktables.h"
#include "printing/cprint_fixture.h"
#include "printing/printrun.h"
#include "printing/repairenv.h"
#include "printing/repairlayouts.h"
#include "printing/repairprepare.h"
#include "support/pdftexts.h"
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

// The counts of logs and free items the sweep prints with `parts` parts lines, the
// k-th of ten: over the sweep, every count of either meets many counts of the other.
std::pair<int, int> sweptCounts(int parts, int k) {
    return {(parts * 7 + k * 3) % (kLogs + 1), (parts * 11 + k * 5) % (kItems + 1)};
}

// Moves the first `count` rows of the table by `key` to the repair printed (修理ID 1) and
// the others to repair 2.
void take(db::Connection& cn, const char* table, const char* key, int count) {
    cn.execute(QString("UPDATE %1 SET 修理ID = 1 WHERE %2 <= %3").arg(table, key).arg(count));
    cn.execute(QString("UPDATE %1 SET 修理ID = 2 WHERE %2 > %3").arg(table, key).arg(count));
}

// The runs of rows with ink in a strip 40 twips wide from `left`, from `top` to the
// paper's foot, of a page of the report written as PDF and shown as a PDF viewer shows
// it (pdftoppm at 300 dots an inch, where a twip is not a whole number of dots, so that
// a band's edge falls inside a dot): each as its first dot's top in twips from the
// paper's top, and its dots. None when the page could not be shown.
constexpr double kDots = 300 / 1440.0;
std::optional<std::vector<std::pair<int, int>>> inkRows(const report::Document& doc, int page, int left, int top) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf")), shown = dir.filePath(QStringLiteral("page"));
    report::writePdf(doc, pdf);
    const int y0 = static_cast<int>(std::floor(top * kDots));
    const auto number = [](double n) { return QString::number(static_cast<int>(std::ceil(n))); };
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), number(page + 1),
                                         QStringLiteral("-l"), number(page + 1), QStringLiteral("-x"), number(left * kDots),
                                         QStringLiteral("-y"), number(y0), QStringLiteral("-W"), number(40 * kDots),
                                         QStringLiteral("-H"), number(report::kPageHeight * kDots - y0), pdf, shown});
    p.waitForFinished(-1);
    const QImage strip(shown + QStringLiteral(".pgm"));
    if (strip.isNull()) return std::nullopt;
    std::vector<std::pair<int, int>> runs;  // first dot, dots
    for (int y = 0; y < strip.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < strip.width() && !ink; ++x) ink = qGray(strip.pixel(x, y)) < 240;
        if (!ink) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == y0 + y) ++runs.back().second;
        else runs.emplace_back(y0 + y, 1);
    }
    for (auto& run : runs) run.first = static_cast<int>(std::floor(run.first / kDots));
    return runs;
}

// A test's rows: the customer's copy and the shop's.
void bothCopies() {
    QTest::addColumn<bool>("shopCopy");
    QTest::newRow("修理レポート") << false;
    QTest::newRow("修理レポート（控）") << true;
}

// The layout of the copy and the index (1-based) of its section of that name (0: none).
report::Layout copyLayout(bool shopCopy) { return shopCopy ? printing::dataReport5() : printing::dataReport4(); }
int sectionNamed(const report::Layout& layout, const QString& name) {
    for (int i = 1; i <= layout.sectionCount(); ++i)
        if (layout.section(i).name == name) return i;
    return 0;
}

// The copy's row of totals under the parts lines.
QString totalsOf(bool shopCopy) {
    return shopCopy ? QStringLiteral("修理レポート自社明細ラベル_Footer") : QStringLiteral("印刷ラベル１_Footer");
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

    void noPageOfHeadersAndRulesAlone_data() { bothCopies(); }
    void noPageOfHeadersAndRulesAlone() {
        QFETCH(bool, shopCopy);
        Shop shop;
        shop.addRepairFile("修理店", repairFile());
        Shop::openRepair("修理店");
        db::Connection& cn = *Module3::CareCn;
        QTemporaryDir dir;
        const report::Layout blank = copyLayout(shopCopy);
        const int totals = sectionNamed(blank, totalsOf(shopCopy));
        QVERIFY(totals > 0);
        const QString keep = qEnvironmentVariable("VARLO_KEEP_REPORT_PDF_DIR");  // to look at them by hand
        QStringList wrong;
        // The first print of each count, written as PDF and read back after the sweep,
        // all at once.
        struct Written {
            QString where, pdf;
            int parts = 0, logs = 0, pages = 0;
        };
        std::vector<Written> written;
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
            take(cn, "修理詳細", "順位", parts);
            take(cn, "修理ログ", "修理ログID", logs);
            take(cn, "項目内容", "項目ID", items);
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
                const QString pdf = dir.filePath(QString("long-%1.pdf").arg(parts));
                report::writePdf(*doc, pdf);
                if (!keep.isEmpty()) {
                    const QString kept = QDir(keep).filePath(QString("%1-%2.pdf").arg(shopCopy ? "控" : "修理レポート").arg(parts));
                    QFile::remove(kept);
                    QFile::copy(pdf, kept);
                }
                written.push_back({where, pdf, parts, logs, doc->pageCount()});
            }
        }
        QStringList pdfs;
        for (const Written& w : written) pdfs << w.pdf;
        const testsupport::PdfTexts texts = testsupport::pdfTexts(pdfs);
        QVERIFY2(texts.ok(), qPrintable(texts.error));
        int longPrints = 0;
        for (std::size_t i = 0; i < written.size(); ++i) {
            const auto& [where, pdf, parts, logs, pages] = written[i];
            QStringList text = texts.files[static_cast<qsizetype>(i)].split(QChar('\f'));
            if (!text.isEmpty() && text.back().trimmed().isEmpty()) text.removeLast();
            QVERIFY2(text.size() == pages, qPrintable(QString("%1: %2 pages read of %3").arg(where).arg(text.size()).arg(pages)));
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
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QChar('\n'))));
        // Many prints ran over three pages or more.
        QVERIFY2(longPrints >= 5, qPrintable(QString::number(longPrints)));
    }

    // The row of totals at the foot of a page, swept: every count of parts lines from 1
    // to 60, each with ten counts of logs (0-30) and of free items (0-20), at four bottom
    // margins; 2,400 prints of each copy, laid out without painting them. Wherever the
    // page's end falls, the totals print on the page the parts lines end on when their row
    // has room there (a bar under it that has none is left out), and go to the next page
    // only when the row itself has no room; a page that ends under the row is painted: the
    // bar is whole or absent, and nothing is drawn below the page's body.
    void theTotalsStayWithThePartsLinesWhereTheirRowFits_data() { bothCopies(); }
    void theTotalsStayWithThePartsLinesWhereTheirRowFits() {
        QFETCH(bool, shopCopy);
        Shop shop;
        shop.addRepairFile("修理店", repairFile());
        Shop::openRepair("修理店");
        db::Connection& cn = *Module3::CareCn;
        const report::Layout blank = copyLayout(shopCopy);
        const int totals = sectionNamed(blank, totalsOf(shopCopy));
        const int line = sectionNamed(blank, shopCopy ? QStringLiteral("修理レポート自社修理詳細_Detail")
                                                      : QStringLiteral("修理詳細_Detail"));
        QVERIFY(totals > 0 && line > 0);
        // The row of totals ends with the "合計" caption's box; below it only a bar.
        int rowFoot = 0;
        for (const report::Control& c : blank.section(totals).controls)
            if (c.caption == QStringLiteral("合計")) rowFoot = c.top + c.height;
        QVERIFY(rowFoot > 0 && rowFoot < blank.section(totals).height);
        // The bar under it (the shop's copy's).
        int barTop = -1, barFoot = -1;
        for (const report::Control& c : blank.section(totals).controls)
            if (c.kind == report::ControlKind::Band && c.top >= rowFoot) barTop = c.top, barFoot = c.top + c.height;
        QCOMPARE(barTop >= 0, shopCopy);
        auto env = printing::makeDataEnvironment2(cn);
        report::Command& command = env->command(shopCopy ? QStringLiteral("修理レポート自社") : QStringLiteral("修理レポート"));
        command.setParameter(QStringLiteral("修理ID"), QStringLiteral("1"));
        command.setParameter(QStringLiteral("修理識別ID"), QStringLiteral("0"));
        QStringList wrong;
        int prints = 0, underTheRow = 0;
        // The counts change in one transaction, never committed (a commit for each
        // combination would take most of the sweep's time), and each preparation is
        // rolled back after its prints.
        cn.beginTrans();
        auto rollBack = qScopeGuard([&cn] { cn.rollbackTrans(); });
        for (int parts = 1; parts <= kParts; ++parts) {
            take(cn, "修理詳細", "順位", parts);
            for (int k = 0; k < 10; ++k) {
                const auto [logs, items] = sweptCounts(parts, k);
                take(cn, "修理ログ", "修理ログID", logs);
                take(cn, "項目内容", "項目ID", items);
                // Prepared once for the four margins.
                cn.beginTrans();
                auto unprepare = qScopeGuard([&cn] { cn.rollbackTrans(); });
                printing::prepareRepairReport(cn, 1, 0, shopCopy);
                for (int shift = 0; shift < 4; ++shift) {
                    const int bottom = 600 + (parts * 37 + logs * 13 + items * 7 + shift * 89) % 360;
                    const QString where =
                        QString("%1 parts, %2 logs, %3 items, bottom %4").arg(parts).arg(logs).arg(items).arg(bottom);
                    report::Layout layout = blank;
                    layout.margins = {720, 720, 720, bottom};
                    const report::Document doc(layout, env->execute(layout.command));
                    ++prints;
                    // The page the parts lines end on, the room the last one leaves there
                    // (none when it ended the page), and the page of the totals.
                    const int bodyBottom = report::kPageHeight - bottom;
                    int linesPage = -1, room = 0, totalsPage = -1, totalsPrinted = 0;
                    for (int p = 0; p < doc.pageCount(); ++p)
                        for (const auto& band : doc.bandsOnPage(p)) {
                            if (band.section == line) {
                                linesPage = p;
                                room = band.height < blank.section(line).height ? 0 : bodyBottom - band.top - band.height;
                            }
                            if (band.section == totals) totalsPage = p, totalsPrinted = band.height;
                        }
                    const int expected = room >= rowFoot ? linesPage : linesPage + 1;
                    if (totalsPage != expected)
                        wrong << QString("%1: the parts lines end on page %2 with %3 twips left (the row of totals "
                                         "needs %4), the totals on page %5")
                                     .arg(where)
                                     .arg(linesPage + 1)
                                     .arg(room)
                                     .arg(rowFoot)
                                     .arg(totalsPage + 1);
                    if (totalsPage != linesPage || room >= blank.section(totals).height) continue;
                    ++underTheRow;
                    // The page ends under the row of totals: the part of the band printed
                    // holds the bar whole or not at all; as a PDF viewer shows the page, a
                    // strip across the bar under the row shows the bar whole or nothing,
                    // and nothing below the page's body.
                    if (totalsPrinted > barTop && totalsPrinted < barFoot)
                        wrong << QString("%1: %2 twips of the bar under the totals").arg(where).arg(totalsPrinted - barTop);
                    const auto ink = inkRows(doc, totalsPage, 720 + 100, bodyBottom - room + rowFoot);
                    if (!ink) wrong << QString("%1: page %2 not shown by pdftoppm").arg(where).arg(totalsPage + 1);
                    for (const auto& [top, dots] : ink.value_or(std::vector<std::pair<int, int>>{})) {
                        if (dots < std::floor(report::kBarHeight * kDots))
                            wrong << QString("%1: %2 dots of the bar under the totals printed at %3").arg(where).arg(dots).arg(top);
                        if (top + dots / kDots > bodyBottom + 1 / kDots)
                            wrong << QString("%1: ink below the page's body at %2").arg(where).arg(top);
                    }
                }
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QChar('\n'))));
        QCOMPARE(prints, 2400);
        // The sweep met pages that end under the row of totals (between its row and the
        // foot of its band).
        QVERIFY2(underTheRow > 0, qPrintable(QString::number(underTheRow)));
    }
};
VARLO_TEST(PageEndsTest)
#include "pageends_test.moc"
