// Every report with group headings printed over many pages: a heading (a customer's
// name above its leases, a subject above its logs, a block of parts lines under its
// column headings, ...) stands whole on one page and its first row follows it there; it
// is never split over two pages nor left alone at a page's foot. Some groups have no
// rows, and notes of several lines make the bands' heights, and so the pages' ends,
// vary.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "platform/report/document.h"
#include "platform/report/output.h"
#include "printing/customerlayouts.h"
#include "printing/levelfile.h"
#include "printing/otheruser.h"
#include "printing/pdftext.h"
#include "printing/repairlayouts.h"
#include "support/testmain.h"

namespace {

using report::ControlKind;

std::function<report::Layout()> layoutNamed(const QString& name) {
    static const std::map<QString, std::function<report::Layout()>> all = {
        {"DataReport1", printing::dataReport1}, {"DataReport2", printing::dataReport2},
        {"DataReport3", printing::dataReport3}, {"DataReport9", printing::dataReport9},
        {"DataReport4", printing::dataReport4}, {"DataReport5", printing::dataReport5},
        {"DataReport6", printing::dataReport6},
    };
    return all.at(name);
}

// What a row prints in every text field: its level and row, told apart from any other
// (and from digits printed beside it) by its end.
QString token(int level, int row) { return QStringLiteral("L%1R%2Z").arg(level).arg(row); }

// The columns of a level that print amounts, and those that grow with their text.
struct Columns {
    QStringList amounts, growing;
};
Columns columnsOf(const report::Layout& layout) {
    Columns out;
    for (const auto& s : layout.sections())
        for (const auto& c : s.controls) {
            if (c.kind == ControlKind::Total || (c.kind == ControlKind::Field && (!c.formatText.isEmpty() ||
                                                                                   c.value == report::ValueKind::Amount)))
                out.amounts << c.column;
            if (c.kind == ControlKind::Field && c.grows) out.growing << c.column;
        }
    return out;
}

}  // namespace

class HeadingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headingStaysWithItsFirstRow_data() {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("headings");  // the sections that head their groups
        QTest::addColumn<QList<int>>("rows");       // per level: rows under each row above, about
        QTest::newRow("今月終了リース") << QStringLiteral("DataReport9") << QStringList{"Section6"} << QList<int>{30, 2};
        QTest::newRow("ユーザー情報") << QStringLiteral("DataReport1")
                                      << QStringList{"ユーザー_Header", "件名_Header"} << QList<int>{3, 2, 3, 2, 1};
        QTest::newRow("ユーザーリスト") << QStringLiteral("DataReport2") << QStringList{"ユーザー_Header"}
                                        << QList<int>{40, 1};
        QTest::newRow("件名リスト") << QStringLiteral("DataReport3") << QStringList{"件名一覧_Header"}
                                    << QList<int>{30, 2};
        QTest::newRow("修理レポート") << QStringLiteral("DataReport4")
                                      << QStringList{"修理レポート_Header", "印刷ラベル１_Header"}
                                      << QList<int>{4, 2, 2, 5};
        QTest::newRow("修理レポート（控）")
            << QStringLiteral("DataReport5")
            << QStringList{"修理レポート自社_Header", "修理レポート自社ログラベル_Header", "修理レポート自社明細ラベル_Header"}
            << QList<int>{3, 2, 1, 3, 1, 3};
        QTest::newRow("修理リスト") << QStringLiteral("DataReport6") << QStringList{"修理リスト_Header"}
                                    << QList<int>{30, 1};
    }
    void headingStaysWithItsFirstRow() {
        QFETCH(QString, report);
        QFETCH(QStringList, headings);
        QFETCH(QList<int>, rows);
        report::Layout layout = layoutNamed(report)();
        layout.margins = {720, 720, 720, 720};
        const Columns columns = columnsOf(layout);
        // Each row of a level below the top has one row fewer or more than `rows` says
        // now and then, none at times.
        const auto children = [&rows](int level, int parent) {
            if (level == 0) return rows[0];
            return std::max(0, rows[level] + (parent * 7 + level) % 3 - 1);
        };
        // What the headings print (a heading's level may print elsewhere too: the shop's
        // details under a repair).
        const std::vector<layouttest::Level> levels = layouttest::levelsOf(layout);
        std::map<QString, QStringList> headed;
        for (const auto& s : layout.sections())
            if (headings.contains(s.name))
                for (const auto& c : s.controls) headed[layouttest::folded(s.level)] << c.column;
        // A text that grows takes one to four lines.
        const auto value = [&](int level, const QString& column, int row) -> db::Value {
            if (columns.amounts.contains(column)) return row * 1000;
            const auto heading = headed.find(layouttest::folded(levels[static_cast<std::size_t>(level)].name));
            if (heading != headed.end() && !heading->second.contains(column)) return QStringLiteral("M%1R%2").arg(level).arg(row);
            QString text = token(level, row);
            if (columns.growing.contains(column))
                for (int line = 0; line < (row + static_cast<int>(column.size())) % 4; ++line)
                    text += QStringLiteral("\r\n続きの行");
            return text;
        };
        const layouttest::LevelFile file(layout, children, value);
        report::Document doc(layout, file.env->execute(layout.command), QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("headings.pdf"));
        report::writePdf(doc, pdf);
        const QString keep = qEnvironmentVariable("VARLO_KEEP_REPORT_PDF_DIR");  // to look at them by hand
        if (!keep.isEmpty()) {
            QFile::remove(QDir(keep).filePath(report + QStringLiteral("-headings.pdf")));
            QFile::copy(pdf, QDir(keep).filePath(report + QStringLiteral("-headings.pdf")));
        }
        // The rows each page prints, in reading order.
        static const QRegularExpression printed(QStringLiteral("L\\d+R\\d+Z"));
        const QList<QStringList> pages = printtest::listedByPage(pdftest::fileText(pdf), printed);
        QCOMPARE(pages.size(), doc.pageCount());
        QVERIFY2(pages.size() >= 5, qPrintable(QString::number(pages.size())));

        int followed = 0;
        for (const QString& name : headings) {
            const report::Section* heading = nullptr;
            for (const auto& s : layout.sections())
                if (s.name == name) heading = &s;
            QVERIFY2(heading, qPrintable(name));
            const int level = layouttest::levelIndex(file.levels, heading->level);
            QVERIFY(level >= 0 && level + 1 < static_cast<int>(file.levels.size()));
            for (int row = 1; row <= file.rows(level); ++row) {
                const QString mine = token(level, row);
                QList<int> on;
                for (int p = 0; p < pages.size(); ++p)
                    if (pages[p].contains(mine)) on << p;
                // Whole on one page.
                QVERIFY2(on.size() == 1, qPrintable(QStringLiteral("%1 %2 on the pages %3").arg(name, mine).arg(on.size())));
                const QStringList& page = pages[on.front()];
                const int last = static_cast<int>(page.lastIndexOf(mine));
                // Followed there by its first row, when its group has rows.
                const int first = file.firstChild(level + 1, row);
                if (first == 0) continue;
                QVERIFY2(page.value(last + 1) == token(level + 1, first),
                         qPrintable(QStringLiteral("%1 %2 followed by '%3', not %4, on page %5: %6")
                                        .arg(name, mine, page.value(last + 1), token(level + 1, first))
                                        .arg(on.front() + 1)
                                        .arg(page.join(QLatin1Char(' ')))));
                ++followed;
            }
        }
        QVERIFY(followed > 10);
    }
};
VARLO_TEST(HeadingsTest)
#include "headings_test.moc"
