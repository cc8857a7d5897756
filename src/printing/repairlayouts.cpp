#include "printing/repairlayouts.h"

#include "printing/customerlayouts.h"
#include "printing/layoutparts.h"

namespace printing {

namespace {

using report::SectionKind;
using report::Style;

using parts::emptySection;
using parts::pair;
using parts::s;

constexpr int kWidth = 10605;
constexpr int kHalf = kWidth / 2;

// ---- the repair reports (DataReport4, DataReport5) ----------------------------------------

constexpr double kBig = 14.25;   // the repair block and the headings
constexpr double kMid = 11.25;   // free items, parts lines, logs
constexpr int kBigRow = 360;
constexpr int kMidRow = 300;
constexpr int kBigLabel = 1500;  // "メーカー名" at 14.25 pt

// The page header: the fixed heading centred, the date and the page level with its
// lower half, a bar under them.
void repairPageHeader(report::Layout& r, const char* heading) {
    auto& ph = r.add(SectionKind::PageHeader, s("PageHeader"), 660);
    ph.label(0, 0, kWidth, 540, s(heading)).size(20.25).bold().centred();
    ph.label(0, 270, 3000, 270, s("%D / %T"));
    ph.label(kWidth - 3000, 270, 3000, 270, s("%p / %P")).rightAligned();
    ph.bar(0, 600, kWidth);
}

// The repair block, row for row the same in the customer's report and the shop's copy.
// The halves of a row touch, so that a long name continued on the next lines moves the
// rows below it in both halves. It heads the repair's free items and parts lines.
void repairBlock(report::Section& c) {
    c.heading = true;
    const int h = kBigRow, lw = kBigLabel;
    const auto big = [&](int left, int top, int width, int height, const char* caption, const char* column) -> report::Control& {
        return pair(c, left, top, lw, width - lw - 30, height, caption, column).size(kBig);
    };
    const auto labelSize = [&] {
        for (auto& ctl : c.controls)
            if (ctl.kind == report::ControlKind::Label) ctl.size(kBig);
    };
    const int quarter = kWidth / 4;
    int y = 0;
    big(0, y, quarter, h, "状況", "状況");
    big(quarter, y, quarter, h, "区分", "区分");
    big(2 * quarter, y, quarter, h, "有無償", "有無償");
    big(3 * quarter, y, kWidth - 3 * quarter, h, "入金", "入金");
    y += h;
    big(0, y, kHalf, h, "受付日", "受付日");
    big(kHalf, y, kWidth - kHalf, h, "完了日", "完了日");
    y += h;
    big(0, y, kHalf, h, "受付番号", "受付番号").asCode();
    big(kHalf, y, kWidth - kHalf, h, "受付者", "受付者");
    y += h;
    c.rule(0, y + 60, kWidth);
    y += 120;
    big(0, y, kHalf, h, "お客様名", "お客様名").canGrow();
    big(kHalf, y, kWidth - kHalf, h, "会社名", "会社名").canGrow();
    y += h;
    big(0, y, kHalf, h, "自宅TEL", "自宅TEL");
    big(kHalf, y, kWidth - kHalf, h, "会社TEL", "会社TEL");
    y += h;
    big(0, y, kHalf, 2 * h, "自宅住所", "自宅住所").canGrow();
    big(kHalf, y, kWidth - kHalf, 2 * h, "会社住所", "会社住所").canGrow();
    y += 2 * h;
    c.rule(0, y + 60, kWidth);
    y += 120;
    big(0, y, kHalf, h, "メーカー名", "メーカー名");
    big(kHalf, y, kWidth - kHalf, h, "型番", "型番").asCode();
    y += h;
    big(0, y, kHalf, h, "品名", "品名").canGrow();
    big(kHalf, y, kWidth - kHalf, h, "シリアル", "シリアル").asCode();
    y += h;
    big(0, y, kWidth + 30, 2 * h, "付属品", "付属品").canGrow();
    y += 2 * h;
    big(0, y, kWidth + 30, 3 * h, "故障内容", "故障内容").canGrow();
    y += 3 * h;
    c.rule(0, y + 60, kWidth);
    y += 120;
    big(0, y, kWidth + 30, h, "担当者", "担当者");
    y += h;
    big(0, y, kWidth + 30, 3 * h, "処置内容", "処置内容").canGrow();
    y += 3 * h;
    big(0, y, kWidth + 30, 2 * h, "備考", "備考").canGrow();
    y += 2 * h;
    labelSize();
    c.height = y + 60;
}

void freeItems(report::Layout& r, const char* name, const char* level) {
    auto& items = r.add(SectionKind::GroupHeader, s(name), kMidRow + 30, s(level));
    items.keepTogether = true;
    parts::freeItemRow(items, 0, kWidth, kMidRow, kMid, true);
}

// A block heading: a bar, 項目0 of the label row in bold, and (when given) the column
// headings 項目1.. over the columns that start at `columns`, then a rule.
report::Section& blockHeading(report::Layout& r, const char* name, const char* level, const std::vector<int>& columns) {
    const int top = 60, head = top + kBigRow + 30;
    const int height = columns.size() > 1 ? head + kMidRow + 60 : head + 30;
    auto& sec = r.add(SectionKind::GroupHeader, s(name), height, s(level));
    sec.heading = true;
    sec.bar(0, 0, kWidth);
    sec.field(0, top, kWidth, kBigRow, s("項目0")).size(kBig).bold();
    for (std::size_t i = 0; i + 1 < columns.size(); ++i)
        sec.field(columns[i], head, columns[i + 1] - columns[i] - 30, kMidRow, s("項目%1").arg(i + 1))
            .styled(Style::FieldLabel)
            .size(kMid);
    sec.rule(0, height - 30, kWidth);
    return sec;
}

// One parts line in columns starting at `columns` (名称, 部番, then the amounts in the
// order given; the last entry is the right edge); amounts not printed are hidden.
void partsLine(report::Section& sec, const std::vector<int>& columns, const std::vector<const char*>& amounts,
               const std::vector<bool>& shown) {
    sec.field(columns[0], 0, columns[1] - columns[0] - 30, kMidRow, s("名称")).size(kMid);
    sec.field(columns[1], 0, columns[2] - columns[1] - 30, kMidRow, s("部番")).size(kMid).asCode();
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        auto& f = sec.field(columns[i + 2], 0, columns[i + 3] - columns[i + 2] - 30, kMidRow, s(amounts[i]))
                      .size(kMid)
                      .format(report::kYenFormat)
                      .rightAligned();
        if (!shown[i]) f.hidden();
    }
}

// The totals of the parts lines under their columns, "合計" just left of the first.
void partsTotals(report::Section& sec, const char* level, const std::vector<int>& columns,
                 const std::vector<const char*>& amounts, const std::vector<bool>& shown) {
    sec.rule(0, 0, kWidth);
    sec.label(columns[2] - 1230, 60, 1200, kMidRow, s("合計")).styled(Style::TitleBand).size(kMid);
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        auto& t = sec.total(columns[i + 2], 60, columns[i + 3] - columns[i + 2] - 30, kMidRow, s(level), s(amounts[i]))
                      .size(kMid)
                      .bold()
                      .format(report::kYenFormat)
                      .rightAligned();
        if (!shown[i]) t.hidden();
    }
}

// The shop block: captions black on silver just left of their fields, a bar above and below.
void shopBlock(report::Layout& r) {
    const int h = kBigRow, lw = 1300, top = 60;
    auto& sec = r.add(SectionKind::GroupFooter, s("修理レポート_Footer"), top + 5 * h + 90, s("修理レポート"));
    sec.keepTogether = true;
    sec.bar(0, 0, kWidth);
    const auto row = [&](int left, int y, int width, const char* caption, const char* column) {
        sec.label(left, y, lw - 30, h, s(caption)).fill(report::kSilver).size(kBig);
        return &sec.field(left + lw, y, width - lw, h, s(column)).size(kBig);
    };
    row(0, top, kWidth, "修理店名", "自社名");
    row(0, top + h, kHalf, "TEL", "自社TEL");
    row(kHalf, top + h, kWidth - kHalf, "FAX", "自社FAX");
    row(0, top + 2 * h, kWidth, "住所", "自社住所")->canGrow();
    row(0, top + 3 * h, kWidth, "E-MAIL", "自社MAIL");
    row(0, top + 4 * h, kWidth, "URL", "自社URL");
    sec.bar(0, top + 5 * h + 60, kWidth);
}

// ---- the lists -----------------------------------------------------------------------------

constexpr int kListRow = 270;  // one row of 9 pt text

// The page header of the maker and staff lists: date, the title in a band, the page;
// a bar or a rule under them.
void listPageHeader(report::Layout& r, bool bar) {
    auto& ph = r.add(SectionKind::PageHeader, s("Section2"), 450);
    ph.label(0, 0, 2800, kListRow, s("%D / %T"));
    ph.label(3000, 0, 4600, 330, s("%i")).styled(Style::TitleBand).size(11.25);
    ph.label(kWidth - 2800, 0, 2800, kListRow, s("%p / %P")).rightAligned();
    if (bar) ph.bar(0, 400, kWidth);
    else ph.rule(0, 400, kWidth);
}

}  // namespace

report::Layout dataReport4() {
    report::Layout r(s("DataReport4"), s("修理レポート印刷"), s("修理レポート"));
    r.width = kWidth;
    emptySection(r, SectionKind::ReportHeader, "ReportHeader");
    repairPageHeader(r, "修　理　レ　ポ　ー　ト");
    repairBlock(r.add(SectionKind::GroupHeader, s("修理レポート_Header"), 0, s("修理レポート")));
    freeItems(r, "修理レポート自由項目_Header", "自由項目");
    // 名称 a third, 部番 a quarter, 部品売値; the hidden 定価 and 仕切 beyond it.
    const std::vector<int> cols = {0, kWidth / 3, kWidth / 3 + kWidth / 4, 8000, 9300, kWidth};
    const std::vector<const char*> amounts = {"部品売値", "部品定価", "部品仕切"};
    const std::vector<bool> shown = {true, false, false};
    blockHeading(r, "印刷ラベル１_Header", "ラベル１", {cols[0], cols[1], cols[2], cols[3]});
    partsLine(r.add(SectionKind::Detail, s("修理詳細_Detail"), kMidRow + 30, s("修理詳細")), cols, amounts, shown);
    partsTotals(r.add(SectionKind::GroupFooter, s("印刷ラベル１_Footer"), kMidRow + 120, s("ラベル１")), "修理詳細",
                cols, amounts, shown);
    emptySection(r, SectionKind::GroupFooter, "修理レポート自由項目_Footer", "自由項目");
    shopBlock(r);
    emptySection(r, SectionKind::PageFooter, "PageFooter");
    emptySection(r, SectionKind::ReportFooter, "ReportFooter");
    return r;
}

report::Layout dataReport5() {
    report::Layout r(s("DataReport5"), s("修理レポート（控）印刷"), s("修理レポート自社"));
    r.width = kWidth;
    emptySection(r, SectionKind::ReportHeader, "ReportHeader");
    repairPageHeader(r, "修　理　レ　ポ　ー　ト　（控）");
    repairBlock(r.add(SectionKind::GroupHeader, s("修理レポート自社_Header"), 0, s("修理レポート自社")));
    freeItems(r, "修理レポート自由項目自社_Header", "自由項目自社");
    blockHeading(r, "修理レポート自社ログラベル_Header", "ラベル１自社", {});

    auto& log = r.add(SectionKind::GroupHeader, s("修理レポート自社修理ログ_Header"), kMidRow + 30, s("修理ログ自社"));
    pair(log, 0, 0, 800, 1900, kMidRow, "記録日", "記録日").size(kMid);
    pair(log, 2760, 0, 800, 1500, kMidRow, "記録者", "記録者").size(kMid);
    pair(log, 5120, 0, 600, kWidth - 5720, kMidRow, "ログ", "ログ").size(kMid).canGrow();
    for (auto& c : log.controls)
        if (c.kind == report::ControlKind::Label) c.size(kMid);

    // 名称, 部番, then 定価 売値 仕切 in columns of equal width at the right, each wide
    // enough for a bold total of nine digits ("¥999,999,999").
    const int amount = 1700, a0 = kWidth - 3 * amount;
    const std::vector<int> cols = {0, a0 / 2 + 600, a0, a0 + amount, a0 + 2 * amount, kWidth};
    const std::vector<const char*> amounts = {"部品定価", "部品売値", "部品仕切"};
    const std::vector<bool> shown = {true, true, true};
    blockHeading(r, "修理レポート自社明細ラベル_Header", "ラベル２自社", cols);
    partsLine(r.add(SectionKind::Detail, s("修理レポート自社修理詳細_Detail"), kMidRow + 30, s("修理詳細自社")), cols,
              amounts, shown);
    auto& totals = r.add(SectionKind::GroupFooter, s("修理レポート自社明細ラベル_Footer"), kMidRow + 150, s("ラベル２自社"));
    partsTotals(totals, "修理詳細自社", cols, amounts, shown);
    totals.bar(0, kMidRow + 120, kWidth);
    emptySection(r, SectionKind::GroupFooter, "修理レポート自社修理ログ_Footer", "修理ログ自社");
    emptySection(r, SectionKind::GroupFooter, "修理レポート自社ログラベル_Footer", "ラベル１自社");
    emptySection(r, SectionKind::GroupFooter, "修理レポート自由項目自社_Footer", "自由項目自社");
    emptySection(r, SectionKind::GroupFooter, "修理レポート自社_Footer", "修理レポート自社");
    emptySection(r, SectionKind::PageFooter, "PageFooter");
    emptySection(r, SectionKind::ReportFooter, "ReportFooter");
    return r;
}

report::Layout dataReport6() {
    report::Layout r(s("DataReport6"), s("修理リスト"), s("修理リスト"));
    r.width = kWidth;
    const int h = kListRow;
    emptySection(r, SectionKind::ReportHeader, "ReportHeader");
    auto& ph = r.add(SectionKind::PageHeader, s("PageHeader"), 480);
    ph.label(3000, 0, 4600, 330, s("%i")).size(12).bold().centred();
    ph.label(0, 120, 2800, h, s("%D / %T"));
    ph.label(kWidth - 2800, 120, 2800, h, s("%p / %P")).rightAligned();
    ph.bar(0, 420, kWidth);

    auto& c = r.add(SectionKind::GroupHeader, s("修理リスト_Header"), 9 * h + 60, s("修理リスト"));
    c.heading = true;
    // Row 1: seven short pairs.
    int x = 0;
    const auto cell = [&](int labelWidth, int fieldWidth, const char* caption, const char* column) -> report::Control& {
        auto& f = pair(c, x, 0, labelWidth, fieldWidth - 30, h, caption, column);
        x += labelWidth + fieldWidth;
        return f;
    };
    // The short states take two characters; the dates "yyyy/mm/dd(aaa)" and the receipt
    // number ("R-2024-000123") print whole.
    cell(450, 530, "状況", "状況");
    cell(450, 530, "区分", "区分");
    cell(600, 1450, "受付日", "受付日");
    cell(600, 1450, "完了日", "完了日");
    cell(450, 530, "有無", "有無償");
    cell(450, 530, "入金", "入金");
    cell(800, kWidth - x - 800, "受付番号", "受付番号").asCode();
    // Rows 2 and 3: the customer and the company, names bold, names and addresses
    // continuing on the next lines where long; each row moves as one.
    const auto person = [&](int y, const char* nameCaption, const char* name, const char* telCaption, const char* tel,
                            const char* addressCaption, const char* address) {
        c.label(0, y, 750, h, s(nameCaption)).styled(Style::FieldLabel).bold();
        c.field(750, y, 2770, h, s(name)).bold().canGrow();
        pair(c, 3550, y, 700, 1670, h, telCaption, tel);
        pair(c, 5950, y, 750, kWidth - 6700, h, addressCaption, address).canGrow();
    };
    person(h, "お客様名", "お客様名", "自宅TEL", "自宅TEL", "自宅住所", "自宅住所");
    person(2 * h, "会社名", "会社名", "会社TEL", "会社TEL", "会社住所", "会社住所");
    pair(c, 0, 3 * h, 600, 2920, h, "受付者", "受付者");
    pair(c, 3550, 3 * h, 700, 2800, h, "担当者", "担当者");
    // Row 5: the model ("LCD-156FHD-N01") and the serial ("SN12345678") take what they
    // need; the product, of two parts as often as not, the rest.
    const int quarter = kWidth / 4, model = 2200, serial = 2003, product = kWidth - quarter - model - serial;
    pair(c, 0, 4 * h, 700, quarter - 730, h, "メーカー", "メーカー名").canGrow();
    pair(c, quarter, 4 * h, 500, product - 530, h, "品名", "品名").canGrow();
    pair(c, quarter + product, 4 * h, 500, model - 530, h, "型番", "型番").asCode();
    pair(c, kWidth - serial, 4 * h, 700, serial - 700, h, "シリアル", "シリアル").asCode();
    int y = 5 * h;
    for (const char* name : {"付属品", "故障内容", "処置内容", "備考"}) {
        pair(c, 0, y, 800, kWidth - 800, h, name, name).canGrow();
        y += h;
    }

    auto& items = r.add(SectionKind::Detail, s("修理リスト自由項目_Detail"), h + 30, s("修理リスト自由項目"));
    items.keepTogether = true;
    parts::freeItemRow(items, 0, kWidth, h);
    r.add(SectionKind::GroupFooter, s("修理リスト_Footer"), 60, s("修理リスト")).bar(0, 20, kWidth);
    emptySection(r, SectionKind::PageFooter, "PageFooter");
    emptySection(r, SectionKind::ReportFooter, "ReportFooter");
    return r;
}

report::Layout dataReport7() {
    report::Layout r(s("DataReport7"), s("メーカー一覧"), s("修理先"));
    r.width = kWidth;
    const int h = kListRow;
    listPageHeader(r, true);
    auto& d = r.add(SectionKind::Detail, s("Section1"), 6 * h + 90, {});
    d.keepTogether = true;
    d.label(0, 0, 600, h, s("ﾒｰｶｰ")).styled(Style::FieldLabel).bold();
    d.field(600, 0, kHalf - 630, h, s("メーカー名")).bold();
    pair(d, kHalf, 0, 1100, kWidth - kHalf - 1100, h, "ﾒｰｶｰ担当者", "担当者");
    pair(d, 0, h, 800, kWidth - 800, h, "住所", "住所").canGrow();
    // The numbers take the room of "0120-123-4567"; the rest of the row is the e-mail
    // address's, which holds an address of fifty characters whole.
    const int number = 1500;
    pair(d, 0, 2 * h, 600, number - 30, h, "TEL", "TEL");
    pair(d, 600 + number, 2 * h, 600, number - 30, h, "FAX", "FAX");
    pair(d, 2 * (600 + number), 2 * h, 800, kWidth - 2 * (600 + number) - 800, h, "E-MAIL", "E-MAIL");
    int y = 3 * h;
    for (const char* name : {"処理方法", "決済方法", "備考"}) {
        pair(d, 0, y, 800, kWidth - 800, h, name, name).canGrow();
        y += h;
    }
    d.bar(0, y + 45, kWidth);
    emptySection(r, SectionKind::PageFooter, "Section3");
    return r;
}

report::Layout dataReport8() {
    report::Layout r(s("DataReport8"), s("担当者"), s("担当者"));
    r.width = kWidth;
    const double points = 9.75;
    const int h = 300;
    listPageHeader(r, false);
    auto& d = r.add(SectionKind::Detail, s("Section1"), h + 90, {});
    pair(d, 0, 0, 900, 2800, h, "担当者名", "担当者").size(points);
    pair(d, 3800, 0, 500, 2000, h, "TEL", "TEL").size(points);
    pair(d, 6400, 0, 800, kWidth - 7200, h, "E-MAIL", "E-MAIL").size(points).canGrow();
    for (auto& c : d.controls)
        if (c.kind == report::ControlKind::Label) c.size(points);
    d.rule(0, h + 45, kWidth);
    emptySection(r, SectionKind::PageFooter, "Section3");
    return r;
}

report::Layout dataReport11() {
    // The customer file's schedule list, control for control, over the repair file.
    report::Layout r = dataReport10();
    r.name = s("DataReport11");
    r.caption = s("予定");
    return r;
}

}  // namespace printing
