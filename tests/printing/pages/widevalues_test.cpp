// Every report of both sides with every field at its widest realistic value: each value
// is printed whole on the page that prints it (a long one continued on the next lines),
// no word smaller than the least readable size, every word inside the paper's margins,
// and a row whose address grows keeps the other columns on their lines.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <map>

#include "platform/db/connection.h"
#include "platform/report/dataenv.h"
#include "platform/report/document.h"
#include "platform/report/output.h"
#include "printing/customerlayouts.h"
#include "printing/customerprint.h"
#include "printing/levelfile.h"
#include "printing/pdftext.h"
#include "printing/repairlayouts.h"
#include "support/testmain.h"

namespace {

using report::ControlKind;

using layouttest::folded;

const QString kHomeAddress = QStringLiteral(
    "東京都千代田区丸の内一丁目二番三号丸の内第二ビルディング十五階東棟奥"
    "本社総務部経理課庶務係気付（平日九時から十七時まで受付）ここまで自宅住所");
const QString kCompanyAddress = QStringLiteral("大阪府大阪市北区梅田二丁目四番九号サンプルタワー三十八階ここまで会社住所");
// The least size (points) a text shrinks to; a longer one continues on another line.
constexpr double kLeastPoints = 7;
// A company with its department, a customer's name of thirty characters, a product of
// two parts, an e-mail address of 61 characters and a URL of 66.
const QString kCompany = QStringLiteral("株式会社山田商事ホールディングス 東京本社営業部");
const QString kDepartment = QStringLiteral("東京本社 法人営業部 第二営業課");
const QString kCustomer = QStringLiteral("有限会社テシガワラ・コンピューターサービス 東京営業所第二課");
const QString kPerson = QStringLiteral("勅使河原 三郎左衛門");
const QString kMaker = QStringLiteral("ＡＢＣ電機株式会社");
const QString kProduct = QStringLiteral("液晶パネル 15.6型 フルHD ＋ 壁掛け金具セット");
const QString kModel = QStringLiteral("LCD-156FHD-N01");
const QString kMail = QStringLiteral("sales-department.tokyo-headoffice@yamada-shoji-holdings.co.jp");
const QString kUrl = QStringLiteral("https://www.yamada-shoji-holdings.co.jp/support/contact/index.html");

// The widest value a column realistically holds; texts are told apart by their column.
db::Value widest(const QString& column, bool repairSide, const QStringList& overrides = {}) {
    const QString n = folded(column);
    // Another value of a column, "column=value".
    for (const QString& o : overrides)
        if (folded(o.section(QLatin1Char('='), 0, 0)) == n) return o.section(QLatin1Char('='), 1);
    static const QStringList dates = {"納入日", "開始日", "終了日", "登録日", "予定日", "完了日", "受付日", "記録日", "日付"};
    if (dates.contains(n)) return QStringLiteral("2026/12/28(水)");
    if (n == QStringLiteral("時刻")) return QStringLiteral("23:59");
    if (n == QStringLiteral("月々支払")) return 999999;
    static const QStringList amounts = {"定価", "売値", "仕切", "部品定価", "部品売値", "部品仕切"};
    if (amounts.contains(n)) return repairSide ? 123456789 : 12345678;
    if (n == QStringLiteral("受付番号")) return QStringLiteral("R-2024-000123");
    if (n.contains(QStringLiteral("TEL")) || n.contains(QStringLiteral("FAX"))) {
        static std::map<QString, int> numbers;
        const int k = numbers.emplace(n, static_cast<int>(numbers.size()) + 1).first->second;
        return QStringLiteral("0120-%1-4567").arg(100 + k);
    }
    if (n == QStringLiteral("型番")) return kModel;
    if (n == QStringLiteral("シリアル")) return QStringLiteral("SN12345678");
    if (n == QStringLiteral("メーカー") || n == QStringLiteral("メーカー名")) return kMaker;
    if (n == QStringLiteral("品名")) return kProduct;
    if (n == QStringLiteral("状況") || n == QStringLiteral("判定")) return QStringLiteral("続行");
    if (n == QStringLiteral("区分")) return QStringLiteral("持込");
    if (n == QStringLiteral("有無償")) return QStringLiteral("有償");
    if (n == QStringLiteral("入金")) return QStringLiteral("未入");
    if (n == QStringLiteral("自宅住所")) return kHomeAddress;
    if (n.contains(QStringLiteral("住所"))) return kCompanyAddress;
    if (n.contains(QStringLiteral("MAIL"))) return kMail;
    if (n == QStringLiteral("URL") || n == QStringLiteral("自社URL")) return kUrl;
    if (n == QStringLiteral("項目0")) return QStringLiteral("修　　理　　明　　細");
    static const QStringList headings = {"名称", "部番", "定価", "売値", "仕切"};
    if (n.startsWith(QStringLiteral("項目"))) return headings.value(n.mid(2).toInt() - 1);
    if (n.startsWith(QStringLiteral("印刷項目"))) return QStringLiteral("保証期間の区分");
    if (n.startsWith(QStringLiteral("印刷内容"))) return QStringLiteral("メーカー保証延長プラン適用");
    if (n.contains(QStringLiteral("フリガナ")))
        return n.left(2) + QStringLiteral("カブシキガイシャヤマダショウジホールディングス トウキョウホンシャ");
    static const QStringList companies = {"表示名", "会社名", "自社名"};
    if (companies.contains(n)) return kCompany;
    if (n == QStringLiteral("部署")) return kDepartment;
    if (n == QStringLiteral("お客様名") || n == QStringLiteral("ユーザー名")) return kCustomer;
    static const QStringList people = {"担当者", "受付者", "記録者"};
    if (people.contains(n)) return kPerson;
    return n + QStringLiteral("の内容");
}

// A value must print whole when it is a number, an amount, a date, a time or a code:
// one token with a digit.
bool mustBeWhole(const QString& text) {
    bool digit = false;
    for (QChar ch : text) {
        if (ch.isSpace()) return false;
        digit = digit || ch.isDigit();
    }
    return digit;
}

QString withoutSpace(const QString& t) {
    QString out;
    for (QChar ch : t)
        if (!ch.isSpace()) out += ch;
    return out;
}

// The longest title the print forms give each report.
QString titleOf(const QString& report) {
    std::array<bool, printing::kKanaRows> mixed{};
    for (int i = 0; i < printing::kKanaRows; i += 2) mixed[static_cast<std::size_t>(i)] = true;
    const QString schedule = printing::scheduleTitle(QStringLiteral("2026/12/01(火)"), QStringLiteral("2026/12/31(木)"));
    const std::map<QString, QString> titles = {
        {"DataReport2", printing::customerListChoice(mixed).title},
        {"DataReport3", QStringLiteral("続行中の件名")},
        {"DataReport9", printing::endingLeaseTitle(QDate(2026, 12, 14))},
        {"DataReport10", schedule},
        {"DataReport11", schedule},
        {"DataReport6", QStringLiteral("出張-続行の修理リスト")},
        {"DataReport7", QStringLiteral("メーカー一覧")},
        {"DataReport8", QStringLiteral("担当者名一覧")},
    };
    const auto it = titles.find(report);
    return it == titles.end() ? QString() : it->second;
}

struct Printed {
    QString path;
    int pages = 0;  // laid out
    QList<pdftest::PageWords> words;  // of each page of the PDF
    QString raw;  // every page as pdftotext reads it
    QString text;  // every page, white space removed
    QStringList pageTexts;  // each page, white space removed
};

Printed print(report::Layout layout, bool repairSide, const report::Margins& margins, const QString& name,
              const QStringList& overrides = {}) {
    static QTemporaryDir out;
    const layouttest::LevelFile file(
        layout, [](int, int) { return 1; },
        [&](int, const QString& column, int) { return widest(column, repairSide, overrides); });
    layout.margins = margins;
    layout.title = titleOf(layout.name);
    report::Document doc(layout, file.env->execute(layout.command), QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
    Printed p;
    p.path = out.filePath(name + QStringLiteral(".pdf"));
    report::writePdf(doc, p.path);
    const QString keep = qEnvironmentVariable("VARLO_KEEP_REPORT_PDF_DIR");  // to look at them by hand
    if (!keep.isEmpty()) {
        QFile::remove(QDir(keep).filePath(name + QStringLiteral(".pdf")));
        QFile::copy(p.path, QDir(keep).filePath(name + QStringLiteral(".pdf")));
    }
    p.pages = doc.pageCount();
    // One pdftotext for the words of every page, one for the text (each page ending with a
    // form feed, white space that the texts leave out).
    p.words = pdftest::everyPageWords(p.path);
    p.raw = pdftest::fileText(p.path);
    QStringList pages = p.raw.split(QLatin1Char('\f'));
    pages.removeLast();
    for (const QString& page : pages) p.pageTexts << withoutSpace(page);
    p.text = p.pageTexts.join(QString());
    return p;
}

// The top of a word holding `text`; -1 when none does.
double topOf(const QList<pdftest::Word>& words, const QString& text) {
    const auto w = pdftest::wordWith(words, text);
    return w ? w->box.top() : -1.0;
}

// The top of the last line of a text that wraps over several lines.
double lastLineOf(const QList<pdftest::Word>& words, const QString& text) {
    double y = -1;
    for (const auto& w : words)
        if (w.text.size() >= 4 && text.contains(w.text)) y = std::max(y, w.box.top());
    return y;
}

// The bottom of the first word holding `text` at or right of `fromX` (points); -1 when
// none does. Texts of different sizes on one line share their baseline, and so nearly
// their bottoms.
double lineOf(const QList<pdftest::Word>& words, const QString& text, double fromX = 0) {
    for (const auto& w : words)
        if (w.box.left() >= fromX && w.text.contains(text)) return w.box.bottom();
    return -1.0;
}

// Texts on one line end within a point of each other.
bool sameLine(double a, double b) { return a >= 0 && b >= 0 && qAbs(a - b) < 1.0; }

std::function<report::Layout()> layoutNamed(const QString& name) {
    static const std::map<QString, std::function<report::Layout()>> all = {
        {"DataReport1", printing::dataReport1},   {"DataReport2", printing::dataReport2},
        {"DataReport3", printing::dataReport3},   {"DataReport9", printing::dataReport9},
        {"DataReport10", printing::dataReport10}, {"DataReport4", printing::dataReport4},
        {"DataReport5", printing::dataReport5},   {"DataReport6", printing::dataReport6},
        {"DataReport7", printing::dataReport7},   {"DataReport8", printing::dataReport8},
        {"DataReport11", printing::dataReport11},
    };
    return all.at(name);
}

}  // namespace

class WideValuesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyValueWholeInsideTheMargins_data() {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("repairSide");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<QStringList>("overrides");  // other values, "column=value"
        QTest::addColumn<QStringList>("oneLine");    // texts that stand on one line
        for (const char* r : {"DataReport1", "DataReport2", "DataReport3", "DataReport9", "DataReport10"})
            QTest::newRow(r) << QString::fromUtf8(r) << false << 720 << 720 << QStringList() << QStringList();
        for (const char* r : {"DataReport4", "DataReport5", "DataReport6", "DataReport7", "DataReport8", "DataReport11"})
            QTest::newRow(r) << QString::fromUtf8(r) << true << 720 << 720 << QStringList() << QStringList();
        // Margins that leave less than the layout's width narrow the band.
        QTest::newRow("DataReport2 wide margins")
            << QStringLiteral("DataReport2") << false << 2000 << 1000 << QStringList() << QStringList();
        QTest::newRow("DataReport5 wide margins")
            << QStringLiteral("DataReport5") << true << 1000 << 2000 << QStringList() << QStringList();
        // A short name a little too wide for its box stays on one line, slightly smaller.
        for (const char* r : {"DataReport1", "DataReport9"})
            QTest::newRow(qPrintable(QStringLiteral("%1 short lease name").arg(QString::fromUtf8(r))))
                << QString::fromUtf8(r) << false << 720 << 720 << QStringList{QStringLiteral("リース名=短期リース")}
                << QStringList{QStringLiteral("短期リース")};
        // Codes of 30 characters, notes of two lines, a long lease name and an address of
        // 40 characters kept as a free item, on the sheets; the codes on the repair list.
        const QString note = QStringLiteral("2階事務所に設置\r\n保守は年1回");
        const QString address = QStringLiteral("東京都千代田区丸の内1-2-3丸の内第二ビルディング15階東棟受付窓口気付経理課");
        const QStringList codes = {QStringLiteral("型番=LCD-156FHD-N01-JP-WALLMOUNT-KT"),
                                   QStringLiteral("シリアル=QL820NWB-SN-2024-000123456789X"),
                                   QStringLiteral("部番=PN-2024-ABCDEFGH-0001234567"),
                                   QStringLiteral("受付番号=R-2024-000123-TOKYO-HQ-00042")};
        const QStringList sheet = codes + QStringList{QStringLiteral("リース名=オフィス複合機・サーバー一式 五年リース（保守込み）"),
                                                      QStringLiteral("備考=") + note, QStringLiteral("備考2=") + note,
                                                      QStringLiteral("印刷内容1=") + address,
                                                      QStringLiteral("印刷内容2=") + address,
                                                      QStringLiteral("印刷内容3=") + address};
        for (const char* r : {"DataReport1", "DataReport9"})
            QTest::newRow(qPrintable(QStringLiteral("%1 long values").arg(QString::fromUtf8(r))))
                << QString::fromUtf8(r) << false << 720 << 720 << sheet << QStringList();
        for (const char* r : {"DataReport4", "DataReport5"})
            QTest::newRow(qPrintable(QStringLiteral("%1 long values").arg(QString::fromUtf8(r))))
                << QString::fromUtf8(r) << true << 720 << 720 << sheet << QStringList();
        QTest::newRow("DataReport6 long codes") << QStringLiteral("DataReport6") << true << 720 << 720 << codes
                                                << QStringList();
        // Notes of three lines where their boxes grow (of two in those that do not: a third
        // is cut), a serial of 50 characters and a part number of 30, names of companies in
        // half-width katakana, on every report with rows of those.
        const QString notes = QStringLiteral("2階事務所に設置\r\n保守は年1回（4月）\r\n鍵は総務部で借りる");
        const QString company = QStringLiteral("ｶﾌﾞｼｷｶﾞｲｼｬ ﾔﾏﾀﾞｼｮｳｼﾞﾎｰﾙﾃﾞｨﾝｸﾞｽ ﾄｳｷｮｳﾎﾝｼｬ");
        QStringList widest = {QStringLiteral("シリアル=SN-2024-0001-2345-6789-0123-4567-8901-2345-6789-AB"),
                              QStringLiteral("部番=PN-2024-0012-3456-7890-1234-AB"), QStringLiteral("備考=") + note,
                              QStringLiteral("備考2=") + note};
        for (const char* column : {"Rログ", "ログ", "付属品", "故障内容", "処置内容"})
            widest << QString::fromUtf8(column) + QLatin1Char('=') + notes;
        for (const char* column : {"表示名", "会社名", "自社名", "お客様名", "メーカー名", "ﾒｰｶｰ"})
            widest << QString::fromUtf8(column) + QLatin1Char('=') + company;
        for (const char* r : {"DataReport1", "DataReport2", "DataReport3", "DataReport9"})
            QTest::newRow(qPrintable(QStringLiteral("%1 widest values").arg(QString::fromUtf8(r))))
                << QString::fromUtf8(r) << false << 720 << 720 << widest << QStringList();
        for (const char* r : {"DataReport4", "DataReport5", "DataReport6", "DataReport7"})
            QTest::newRow(qPrintable(QStringLiteral("%1 widest values").arg(QString::fromUtf8(r))))
                << QString::fromUtf8(r) << true << 720 << 720 << widest << QStringList();
    }
    void everyValueWholeInsideTheMargins() {
        QFETCH(QString, report);
        QFETCH(bool, repairSide);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(QStringList, overrides);
        QFETCH(QStringList, oneLine);
        const report::Layout layout = layoutNamed(report)();
        const Printed p = print(layout, repairSide, {720, left, right, 720},
                                QStringLiteral("%1-%2-%3-%4-%5").arg(report).arg(left).arg(right).arg(oneLine.size()).arg(overrides.size()),
                                overrides);
        QVERIFY(p.pages >= 1);
        QCOMPARE(static_cast<int>(p.words.size()), p.pages);
        QCOMPARE(static_cast<int>(p.pageTexts.size()), p.pages);

        // Inside the paper, within the left and right margins (20 twips a point).
        for (const auto& page : p.words) {
            QVERIFY(page.size.width() > 590 && page.size.height() > 840);
            for (const auto& w : page.words) {
                QVERIFY2(w.box.left() >= left / 20.0 - 1 && w.box.right() <= page.size.width() - right / 20.0 + 1 &&
                             w.box.top() >= 0 && w.box.bottom() <= page.size.height(),
                         qPrintable(QStringLiteral("%1 at %2..%3").arg(w.text).arg(w.box.left()).arg(w.box.right())));
            }
        }

        // Nothing smaller than the least size a text shrinks to (a word's box is as
        // high as its font's size).
        for (const auto& page : p.words)
            for (const auto& w : page.words)
                QVERIFY2(w.box.height() >= kLeastPoints - 0.1,
                         qPrintable(QStringLiteral("%1 at %2 pt").arg(w.text).arg(w.box.height())));
        QVERIFY2(!p.text.contains(QChar(0x2026)), qPrintable(p.text));

        // Every value whole: values (numbers, amounts, dates, codes) on one line as often
        // as their fields print them, any other text from start to end on the page that
        // prints it, on one line or continued on the next ones.
        std::map<QString, int> wanted;
        for (const auto& s : layout.sections()) {
            for (const auto& c : s.controls) {
                if (!c.visible || (c.kind != ControlKind::Field && c.kind != ControlKind::Total)) continue;
                const QString shown = report::formatValue(widest(c.column, repairSide, overrides), c.formatText);
                // The values the layouts are made for stand on one line; a longer code and
                // an address may continue on the next lines.
                const bool longer = std::any_of(overrides.begin(), overrides.end(), [&c](const QString& o) {
                    return folded(o.section(QLatin1Char('='), 0, 0)) == folded(c.column);
                });
                if (mustBeWhole(shown) && !longer) {
                    ++wanted[shown];
                } else {
                    const QString t = withoutSpace(shown);
                    const bool whole =
                        std::any_of(p.pageTexts.begin(), p.pageTexts.end(), [&t](const QString& page) { return page.contains(t); });
                    QVERIFY2(whole, qPrintable(c.column + QStringLiteral(": ") + t + QStringLiteral(" in ") + p.text));
                }
            }
        }
        for (const QString& t : oneLine) {
            bool found = false;
            for (const auto& page : p.words) found = found || pdftest::phrase(page.words, t).has_value();
            QVERIFY2(found, qPrintable(t + QStringLiteral(" on one line in ") + p.text));
        }
        // The date and time of printing and the title, on the reports that print them.
        bool printsDate = false, printsTitle = false;
        for (const auto& s : layout.sections())
            for (const auto& c : s.controls) {
                printsDate = printsDate || c.caption.contains(QStringLiteral("%T"));
                printsTitle = printsTitle || c.caption.contains(QStringLiteral("%i"));
            }
        if (printsDate) QVERIFY2(p.text.contains(QStringLiteral("2026年12月14日/23:59:59")), qPrintable(p.text));
        QCOMPARE(printsTitle, !titleOf(report).isEmpty());
        // The wave dash may come back from the PDF as another dash of its shape.
        if (printsTitle)
            QVERIFY2(QString(p.text).replace(QChar(0x301C), QChar(0xFF5E)).contains(withoutSpace(titleOf(report))),
                     qPrintable(titleOf(report) + QStringLiteral(" in ") + p.text));
        for (const auto& [value, fields] : wanted) {
            int found = 0;
            for (const auto& page : p.words) found += pdftest::countWhole(page.words, value);
            QVERIFY2(found >= fields, qPrintable(QStringLiteral("%1: %2 of %3").arg(value).arg(found).arg(fields)));
        }
    }

    // A serial number of 50 characters and a part number of 30, of groups of digits
    // between hyphens, wrap at 7 pt after their hyphens only: no group is broken. The
    // repair report's part number column holds 30 characters on one line.
    void codesBreakAfterTheirSeparators_data() {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("repairSide");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("wraps");
        const QString serial = QStringLiteral("SN-2024-0001-2345-6789-0123-4567-8901-2345-6789-AB");
        const QString part = QStringLiteral("PN-2024-0012-3456-7890-1234-AB");
        QCOMPARE(serial.size(), 50);
        QCOMPARE(part.size(), 30);
        for (const char* r : {"DataReport1", "DataReport9"})
            QTest::newRow(qPrintable(QStringLiteral("%1 serial").arg(QString::fromUtf8(r))))
                << QString::fromUtf8(r) << false << QStringLiteral("ｼﾘｱﾙ") << serial << true;
        for (const char* r : {"DataReport4", "DataReport5", "DataReport6"})
            QTest::newRow(qPrintable(QStringLiteral("%1 serial").arg(QString::fromUtf8(r))))
                << QString::fromUtf8(r) << true << QStringLiteral("シリアル") << serial << true;
        QTest::newRow("DataReport4 part number") << QStringLiteral("DataReport4") << true << QStringLiteral("部番") << part
                                                 << false;
        QTest::newRow("DataReport5 part number") << QStringLiteral("DataReport5") << true << QStringLiteral("部番") << part
                                                 << true;
    }
    void codesBreakAfterTheirSeparators() {
        QFETCH(QString, report);
        QFETCH(bool, repairSide);
        QFETCH(QString, column);
        QFETCH(QString, code);
        QFETCH(bool, wraps);
        const Printed p = print(layoutNamed(report)(), repairSide, {720, 720, 720, 720},
                                QStringLiteral("%1-code-%2").arg(report, column), {column + QLatin1Char('=') + code});
        // Its lines one after another as the page reads them.
        const QString& text = p.raw;
        const int at = static_cast<int>(text.indexOf(code.left(8)));
        QVERIFY2(at >= 0, qPrintable(text));
        QStringList lines;
        int read = 0;
        for (int i = at; i < text.size() && read < code.size(); ++i) {
            if (text[i] == QLatin1Char('\n')) {
                lines << QString();
                continue;
            }
            if (lines.isEmpty()) lines << QString();
            QVERIFY2(text[i] == code[read], qPrintable(text.mid(at, 200)));
            lines.back() += text[i];
            ++read;
        }
        lines.removeAll(QString());
        QCOMPARE(lines.join(QString()), code);
        QVERIFY2((lines.size() > 1) == wraps, qPrintable(lines.join(QLatin1Char('|'))));
        for (int i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(lines[i].endsWith(QLatin1Char('-')), qPrintable(lines.join(QLatin1Char('|'))));
    }

    // The customer list: a home address of several lines moves column D's rule and the
    // company address down; the other columns keep their lines, and a grown name in
    // column B moves the rows of columns B and C together.
    void customerListAddressGrowsInItsColumn() {
        const Printed p = print(printing::dataReport2(), false, {720, 720, 720, 720}, QStringLiteral("grid"));
        const auto& words = p.words.front().words;
        auto tel = [](const char* column) { return widest(QString::fromUtf8(column), false).toString(); };
        const double homeStart = topOf(words, kHomeAddress.left(6)), homeEnd = lastLineOf(words, kHomeAddress);
        const double companyStart = topOf(words, kCompanyAddress.left(6));
        QVERIFY2(homeStart > 0 && homeEnd > homeStart + 15, "three lines at least");
        QVERIFY2(companyStart > homeEnd, "the company address moved below the grown home address");
        // Columns B and C keep their lines: the first two rows and the company rows.
        QVERIFY(sameLine(lineOf(words, tel("自宅ＴＥＬ")), lineOf(words, kHomeAddress.left(6))));
        QVERIFY(sameLine(lineOf(words, tel("自宅ＦＡＸ")), lineOf(words, kCustomer.left(4))));
        QVERIFY(topOf(words, tel("会社ＴＥＬ")) > lastLineOf(words, kCustomer));
        QVERIFY(sameLine(lineOf(words, tel("会社ＴＥＬ")), lineOf(words, QStringLiteral("会社カブシキ"))));
        // The company name in column B (column A holds the display name).
        const double columnB = 36 + 10605 / 5 / 20.0 - 5;
        QVERIFY(sameLine(lineOf(words, tel("会社ＦＡＸ")), lineOf(words, kCompany.left(8), columnB)));
    }

    // The repair list: rows of pairs. The company row moves below the grown home
    // address as one line, each caption with its value.
    void repairListRowMovesWhole() {
        const Printed p = print(printing::dataReport6(), true, {720, 720, 720, 720}, QStringLiteral("rows"));
        const auto& words = p.words.front().words;
        const double homeEnd = lastLineOf(words, kHomeAddress);
        const double companyRow = topOf(words, kCompany.left(8));
        QVERIFY(homeEnd > topOf(words, kHomeAddress.left(6)) + 15);
        QVERIFY2(companyRow > homeEnd, "the company row moved below the grown address");
        const double companyLine = lineOf(words, kCompany.left(8));
        QVERIFY(sameLine(lineOf(words, widest(QStringLiteral("会社TEL"), true).toString()), companyLine));
        QVERIFY(sameLine(lineOf(words, kCompanyAddress.left(6)), companyLine));
        QVERIFY(sameLine(lineOf(words, QStringLiteral("会社住所")), companyLine));
    }
};
VARLO_TEST(WideValuesTest)
#include "widevalues_test.moc"
