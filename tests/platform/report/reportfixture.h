/*
 * Builds a small password-protected database in a temporary folder, describes a report over it,
 * and reads finished PDFs back as text or word positions. A Shop must exist before the demo
 * command can fetch anything, since its constructor creates the tables and rows. The command and
 * the layout meet by name only: the layout asks for the command by its name, and its sections and
 * fields use the aliases and columns of the SHAPE text. The PDF readers are independent of both
 * and get their data by running the pdftotext and pdfinfo programs.
 */
#pragma once
// A small shop file for the report engine: customers (one with a long address, one
// whose address fills most of a page, one without a number), their orders (one related
// by digit text, one of another origin, one with no customer) and order lines; the
// demo layout that prints them; and readers for the PDF the tests write.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/report/dataenv.h"
#include "platform/report/layout.h"

namespace reporttest {

inline const QString kPassword = QStringLiteral("shop-secret");

// Two-digit padding gives 行01 to 行54, so no line's text is part of another's and a search by
// containment finds the right one. There is no break after the last line.
inline QString longAddress() {
    QStringList lines;
    for (int i = 1; i <= 54; ++i) lines << QStringLiteral("行%1").arg(i, 2, 10, QLatin1Char('0'));
    return lines.join(QStringLiteral("\r\n"));
}

struct Shop {
    // The order of these members matters: path is computed from dir, and destruction runs
    // backwards, so the connection goes before the temporary folder is deleted.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("shop.mdb"));
    db::Connection cn;

    Shop() {
        cn.create(path, kPassword);
        // 住所 is a MEMO because longAddress() does not fit in TEXT(255): 54 lines of 3 characters
        // and 53 breaks of 2 make 268.
        cn.execute(QStringLiteral("CREATE TABLE 客 (ユーザー番号 LONG, 識別 LONG, 並び LONG, 名前 TEXT(255), 住所 MEMO)"));
        cn.execute(QStringLiteral("CREATE TABLE 注文 (客番号 TEXT(20), 客識別 LONG, 注文番号 LONG, 注文名 TEXT(255))"));
        cn.execute(QStringLiteral("CREATE TABLE 明細 (注文番号 LONG, 順位 LONG, 品名 TEXT(255), 金額 LONG)"));
        cn.execute(QStringLiteral("CREATE TABLE 設定 (設定ID LONG, 上 LONG, 左 LONG, 右 LONG, 下 LONG)"));
        cn.execute(QStringLiteral("INSERT INTO 設定 VALUES (1, 720, 720, 720, 720)"));
        const QString customer = QStringLiteral("INSERT INTO 客 VALUES (?, ?, ?, ?, ?)");
        cn.execute(customer, {1, 0, 1, QStringLiteral("山田商店"),
                              QStringLiteral("東京都千代田区丸の内一丁目二番三号　丸の内ビルディング十五階　"
                                             "総務部気付　ここまで住所")});
        cn.execute(customer, {2, 0, 2, QStringLiteral("大きな会社"), longAddress()});
        // This customer and order 99 below both hold null in the number the relation compares,
        // with the same 識別 of 0.
        cn.execute(customer, {nullptr, 0, 3, QStringLiteral("番号なし客"), QStringLiteral("住所不明")});
        // Number 1 occurs twice, so only number and 識別 together tell customers apart. Order 12
        // belongs to this customer through its 5, while orders 10 and 11 belong to 山田商店.
        cn.execute(customer, {1, 5, 4, QStringLiteral("他系統の客"), QStringLiteral("大阪")});
        const QString order = QStringLiteral("INSERT INTO 注文 VALUES (?, ?, ?, ?)");
        cn.execute(order, {QStringLiteral("1"), 0, 10, QStringLiteral("春の注文")});
        cn.execute(order, {QStringLiteral("1"), 0, 11, QStringLiteral("夏の注文")});
        cn.execute(order, {QStringLiteral("1"), 5, 12, QStringLiteral("別系統の注文")});
        cn.execute(order, {QStringLiteral("2"), 0, 20, QStringLiteral("大口注文")});
        cn.execute(order, {nullptr, 0, 99, QStringLiteral("迷子の注文")});
        const QString line = QStringLiteral("INSERT INTO 明細 VALUES (?, ?, ?, ?)");
        // Order 10's second line goes in first, so only the ORDER BY 順位 puts 机 ahead of 椅子. Its
        // amounts come to 1,200,000, and with order 11's 34,567 the customer's come to 1,234,567;
        // changing an amount changes these sums.
        cn.execute(line, {10, 2, QStringLiteral("椅子"), 200000});
        cn.execute(line, {10, 1, QStringLiteral("机"), 1000000});
        cn.execute(line, {11, 1, QStringLiteral("棚"), 34567});
        cn.execute(line, {12, 1, QStringLiteral("他系統の品"), 7});
        cn.execute(line, {20, 1, QStringLiteral("大口品"), 5});
    }
};

// The relation names the customer number in half-width katakana; the table spells it
// in full width. The top level takes the origin as a text parameter.
inline const QString kDemoCommand = QStringLiteral(
    "SHAPE {SELECT * FROM 客 WHERE 識別 = ? ORDER BY 並び}  AS 客 APPEND (( SHAPE {SELECT * FROM `注文` ORDER BY "
    "注文番号}  AS 注文 APPEND ({SELECT * FROM 明細 ORDER BY 順位}  AS 明細 RELATE '注文番号' TO '注文番号') AS 明細) "
    "AS 注文 RELATE 'ﾕｰｻﾞｰ番号' TO '客番号','識別' TO '客識別') AS 注文");

inline void addDemoCommand(report::DataEnvironment& env) {
    env.addCommand(QStringLiteral("客一覧"), kDemoCommand, {QStringLiteral("識別")});
    // With "0" the query keeps the first three customers, in the order of 並び, and drops 他系統の客,
    // whose 識別 is 5. The command has to be added before it can be looked up here.
    env.command(QStringLiteral("客一覧")).setParameter(QStringLiteral("識別"), QStringLiteral("0"));
}

// Sections: 1 report header, 2 page header, 3 customer (keep together), 4 order,
// 5 line, 6 order footer, 7 customer footer, 8 page footer, 9 report footer.
inline report::Layout demoLayout() {
    using report::SectionKind;
    // The last argument has to match the command name given in addDemoCommand.
    report::Layout r(QStringLiteral("DemoReport"), QStringLiteral("デモ帳票"), QStringLiteral("客一覧"));
    r.width = 10605;
    // Each section is filled before the next one is added, so nothing here relies on a reference
    // staying valid across a later add.
    auto& rh = r.add(SectionKind::ReportHeader, QStringLiteral("ReportHeader"), 600);
    rh.label(0, 0, r.width, 480, QStringLiteral("デモ帳票の表紙")).size(18).bold().centred();
    auto& ph = r.add(SectionKind::PageHeader, QStringLiteral("PageHeader"), 500);
    ph.label(0, 0, 3000, 300, QStringLiteral("毎ページの見出し"));
    ph.label(3500, 0, 3600, 300, QStringLiteral("%i")).styled(report::Style::TitleBand);
    // 8000 + 2605 is the report width of 10605, so the right-aligned text ends at the report's
    // right edge.
    ph.label(8000, 0, 2605, 300, QStringLiteral("%p / %P")).rightAligned();
    ph.bar(0, 400, r.width);
    // The last argument ties a section to a level of the SHAPE command by its AS alias; the header
    // and footer of one group must give the same alias.
    auto& customer = r.add(SectionKind::GroupHeader, QStringLiteral("客_Header"), 900, QStringLiteral("客"));
    customer.keepTogether = true;
    customer.field(0, 0, 4000, 300, QStringLiteral("名前")).size(12).bold();
    customer.label(0, 330, 900, 240, QStringLiteral("住所")).styled(report::Style::FieldLabel);
    // As designed the field ends at 330 + 240 = 570 and the label under it starts at 600, so a
    // grown address runs into that label unless the label moves down.
    customer.field(900, 330, 3000, 240, QStringLiteral("住所")).canGrow();
    customer.label(0, 600, 3000, 240, QStringLiteral("住所の下"));
    auto& order = r.add(SectionKind::GroupHeader, QStringLiteral("注文_Header"), 300, QStringLiteral("注文"));
    order.label(300, 0, 900, 240, QStringLiteral("注文")).styled(report::Style::FieldLabel);
    order.field(1200, 0, 3000, 240, QStringLiteral("注文名"));
    auto& line = r.add(SectionKind::Detail, QStringLiteral("明細_Detail"), 260, QStringLiteral("明細"));
    line.field(600, 0, 3000, 240, QStringLiteral("品名"));
    line.field(3600, 0, 1800, 240, QStringLiteral("金額")).format(report::kYenFormat).rightAligned();
    auto& orderFoot = r.add(SectionKind::GroupFooter, QStringLiteral("注文_Footer"), 300, QStringLiteral("注文"));
    orderFoot.label(2600, 0, 1000, 240, QStringLiteral("小計")).styled(report::Style::HeadingBand);
    // Position and width repeat those of the 金額 field in the detail section, which keeps the
    // amounts and their totals in one right-aligned column.
    orderFoot.total(3600, 0, 1800, 240, QStringLiteral("明細"), QStringLiteral("金額")).format(report::kYenFormat).rightAligned();
    auto& customerFoot = r.add(SectionKind::GroupFooter, QStringLiteral("客_Footer"), 400, QStringLiteral("客"));
    customerFoot.rule(0, 20, r.width);
    customerFoot.label(2600, 60, 1000, 260, QStringLiteral("合計")).styled(report::Style::TitleBand);
    // The amounts lie two levels below the customer, so this total spans the lines of several
    // orders, where the order footer's covers one order.
    customerFoot.total(3600, 60, 1800, 260, QStringLiteral("明細"), QStringLiteral("金額"))
        .format(report::kYenFormat).rightAligned().bold();
    auto& pf = r.add(SectionKind::PageFooter, QStringLiteral("PageFooter"), 300);
    pf.label(0, 0, 4000, 240, QStringLiteral("ページの足"));
    auto& rf = r.add(SectionKind::ReportFooter, QStringLiteral("ReportFooter"), 300);
    rf.label(0, 0, 4000, 240, QStringLiteral("帳票の終わり")).family(QStringLiteral("HG創英角ﾎﾟｯﾌﾟ体"));
    return r;
}

// ---- reading PDF files ----------------------------------------------------------------

// To its end, however long a busy machine makes it take (CTest's limit stops one that hangs).
inline QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // This is false when the program could not be started, for example because it is not
    // installed. Callers then get the message as if it were output, so it shows up in a failed
    // comparison.
    if (!p.waitForFinished(-1)) return QStringLiteral("ERROR: %1 did not run").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of one page (1-based) of a PDF file.
inline QString pageText(const QString& pdf, int page) {
    // The same number as first and last page limits the output to that page, and the final "-"
    // sends it to standard output, where run() collects it.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                             QString::number(page), pdf, QStringLiteral("-")});
}

inline int pdfPages(const QString& pdf) {
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // A line such as "Pages:   3" gives 3. Output without such a line, including the error text
    // from run(), gives -1, which no real page count equals.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// pageWords fills this by position, so the order of the fields must stay as it is there. y grows
// downwards.
struct Word {
    double x = 0, y = 0;  // points from the page's top left corner
    QString text;
    double xMax = 0, height = 0;
};

// Words of one page with their places.
inline QList<Word> pageWords(const QString& pdf, int page) {
    const QString html = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                              QString::number(page), pdf, QStringLiteral("-")});
    QList<Word> out;
    // The text is taken as it stands in the HTML, with entities left undecoded: an ampersand on
    // the page is "&amp;" here.
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const double y = m.captured(2).toDouble();
        // The height is worked out from the two edges: a yMin of 100.5 and a yMax of 112.5 give y
        // 100.5 and height 12.
        out.append({m.captured(1).toDouble(), y, m.captured(5), m.captured(3).toDouble(), m.captured(4).toDouble() - y});
    }
    return out;
}

// Returns a copy of the first word, in list order, that contains the text. A phrase that pdftotext
// splits into several words is not found, so search for a piece without spaces.
inline std::optional<Word> findWord(const QList<Word>& words, const QString& text) {
    for (const Word& w : words)
        if (w.text.contains(text)) return w;
    return std::nullopt;
}

}  // namespace reporttest
