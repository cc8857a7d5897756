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
constexpr int kLine = 270;  // one row of 9 pt text

// One log entry: a narrow label read top to bottom, date above recorder, the text.
void logBand(report::Section& sec, double points) {
    const int h = 300;
    sec.label(0, 0, 300, 2 * h, s("ログ")).styled(Style::FieldLabel).size(points);
    sec.field(330, 0, 1900, h, s("登録日")).size(points);
    sec.field(330, h, 1900, h, s("記録者")).size(points);
    sec.field(2300, 0, kWidth - 2300, 2 * h, s("Rログ")).size(points).canGrow();
}

// The subject rows shared by the sheet and the subject list.
void subjectDates(report::Section& sec, int left, int top, int h, double points) {
    const int right = kWidth;
    const int step = (right - left) / 4;
    pair(sec, left, top, 600, step - 600, h, "判定", "判定").size(points);
    pair(sec, left + step, top, 600, step - 600, h, "(登)", "登録日").size(points);
    pair(sec, left + 2 * step, top, 600, step - 600, h, "(予)", "予定日").size(points);
    pair(sec, left + 3 * step, top, 600, right - left - 3 * step - 600, h, "(完)", "完了日").size(points);
}

}  // namespace

report::Layout dataReport1() {
    report::Layout r(s("DataReport1"), s("ユーザー情報印刷"), s("ユーザー"));
    r.width = kWidth;
    r.add(SectionKind::ReportHeader, s("ReportHeader"), 700)
        .label(0, 0, kWidth, 600, s("ユ ー ザ ー 情 報"))
        .size(21.75)
        .bold()
        .centred();
    r.add(SectionKind::PageHeader, s("PageHeader"), 300).label(kWidth - 3000, 0, 3000, 240, s("%p / %P")).rightAligned();

    auto& c = r.add(SectionKind::GroupHeader, s("ユーザー_Header"), 6200, s("ユーザー"));
    c.heading = true;
    const int half = kWidth / 2, big = 400;
    int y = 0;
    c.label(0, y, kWidth, big, s("表　　示　　名")).styled(Style::HeadingBand).size(15.75);
    y += big;
    c.field(0, y, kWidth, kLine, s("表示名ﾌﾘｶﾞﾅ")).size(9);
    y += kLine;
    c.field(0, y, kWidth, 450, s("表示名")).size(18);
    y += 480;
    c.label(0, y, half - 60, big, s("個　人　情　報")).styled(Style::HeadingBand).size(15.75);
    c.label(half + 60, y, half - 60, big, s("会　社　情　報")).styled(Style::HeadingBand).size(15.75);
    y += big;
    c.field(0, y, half - 60, kLine, s("ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ")).size(9);
    c.field(half + 60, y, half - 60, kLine, s("会社名ﾌﾘｶﾞﾅ")).size(9);
    y += kLine;
    c.field(0, y, half - 60, big, s("ﾕｰｻﾞｰ名")).size(15.75).canGrow();
    c.field(half + 60, y, half - 60, big, s("会社名")).size(15.75).canGrow();
    y += big;
    c.label(0, y, 900, big, s("ＴＥＬ")).size(15.75);
    c.field(900, y, half - 960, big, s("自宅ＴＥＬ")).size(15.75);
    c.field(half + 60, y, half - 60, big, s("部署")).size(15.75);
    y += big;
    c.label(0, y, 900, big, s("ＦＡＸ")).size(15.75);
    c.field(900, y, half - 960, big, s("自宅ＦＡＸ")).size(15.75);
    c.label(half + 60, y, 900, big, s("ＴＥＬ")).size(15.75);
    c.field(half + 960, y, half - 960, big, s("会社ＴＥＬ")).size(15.75);
    y += big;
    c.field(0, y, half - 60, 2 * big, s("自宅住所")).size(15.75).canGrow();
    c.label(half + 60, y, 900, big, s("ＦＡＸ")).size(15.75);
    c.field(half + 960, y, half - 960, big, s("会社ＦＡＸ")).size(15.75);
    y += big;
    c.field(half + 60, y, half - 60, 2 * big, s("会社住所")).size(15.75).canGrow();
    y += 2 * big;
    for (const char* name : {"E-MAIL", "URL", "備考"}) {
        pair(c, 0, y, 1400, kWidth - 1400, big, name, name).size(15.75);
        y += big;
    }
    c.rule(0, y + 60, kWidth);
    c.height = y + 120;

    const double mid = 11.25;
    const int h = 330;
    auto& items = r.add(SectionKind::GroupHeader, s("印刷用_Header"), h + 30, s("印刷自由項目内容"));
    items.keepTogether = true;
    parts::freeItemRow(items, 0, kWidth, h, mid, true);

    auto& d = r.add(SectionKind::GroupHeader, s("印刷用２_Header"), 60 + 4 * h + 30, s("印刷納品"));
    d.keepTogether = true;
    d.rule(0, 0, kWidth);
    // The dates ("yyyy/mm/dd(aaa)"), the prices up to eight digits as the work table holds
    // them and the lease's monthly payment up to six digits print whole at this size. The
    // maker shares the first row with the delivery date and the product has the second to
    // itself, so that a maker of several words and a product of two parts (about 24
    // full-width characters) print whole at the block's size; the model and the serial
    // share the third with the list price. Columns of one part touch (their rows move
    // together); the delivery and the lease part stand apart.
    const int dy = 60;
    struct Column {
        int left, label, field;
    };
    const int dateLabel = 710, dateField = 1770, leaseLabel = 890, leaseField = 910;
    const Column c1{0, dateLabel, dateField}, c2{c1.left + c1.label + c1.field + 30, 480, 1165};
    const Column c3{c2.left + c2.label + c2.field + 30, 480, 1570};
    const int part = c3.left + c3.label + c3.field;  // the delivery part's right edge
    const Column maker{c2.left, dateLabel, part - c2.left - dateLabel}, product{0, dateLabel, part - dateLabel};
    const int second = kWidth - dateLabel - dateField;
    const int lease = second - 30 - leaseField - leaseLabel;
    const auto cell = [&](const Column& col, int y, const char* name, bool price) -> report::Control& {
        auto& f = pair(d, col.left, y, col.label, col.field, h, name, name);
        f.size(mid);
        if (price) f.rightAligned().asAmount();
        return f;
    };
    cell(c1, dy, "納入日", false), cell(maker, dy, "ﾒｰｶｰ", false);
    cell(product, dy + h, "品名", false);
    cell(c1, dy + 2 * h, "型番", false).asCode(), cell(c2, dy + 2 * h, "ｼﾘｱﾙ", false).asCode();
    cell(c3, dy + 2 * h, "定価", true);
    cell(c1, dy + 3 * h, "売値", true), cell(c2, dy + 3 * h, "仕切", true), cell(c3, dy + 3 * h, "備考", false);
    // A lease name too long for its line continues under the lease's rows to the right
    // edge, so that the rows beside the delivery's stay on their lines; a caption of its
    // own, printed only with it, says whose it is beside the delivery's note.
    auto& leaseName = pair(d, lease, dy, leaseLabel, leaseField, h, "リース名", "リース名").size(mid);
    const int restLabel = 1200;
    auto& rest = d.continuation(lease + restLabel, dy + 3 * h, kWidth - lease - restLabel, h, leaseName);
    d.label(lease, dy + 3 * h, restLabel, h, s("ﾘｰｽ名(続き)")).styled(Style::FieldLabel).onlyWith(d.indexOf(rest));
    pair(d, second, dy, dateLabel, dateField, h, "開始日", "開始日").size(mid);
    pair(d, lease, dy + h, leaseLabel, leaseField, h, "月々支払", "月々支払").size(mid).rightAligned().asAmount();
    pair(d, second, dy + h, dateLabel, dateField, h, "終了日", "終了日").size(mid);
    pair(d, lease, dy + 2 * h, c3.label, kWidth - lease - c3.label, h, "備考", "備考2").size(mid);
    for (auto& ctl : d.controls)
        if (ctl.kind == report::ControlKind::Label) ctl.size(mid);

    auto& k = r.add(SectionKind::GroupHeader, s("件名_Header"), 60 + 3 * h + 30, s("印刷件名"));
    k.heading = true;
    k.rule(0, 0, kWidth);
    k.label(0, 60, 300, 3 * h, s("件名情報")).styled(Style::HeadingBand).size(9);
    subjectDates(k, 360, 60, h, mid);
    pair(k, 360, 60 + h, 600, kWidth - 960, h, "件名", "件名").size(mid).canGrow();
    pair(k, 360, 60 + 2 * h, 600, kWidth - 960, h, "備考", "備考").size(mid);

    auto& log = r.add(SectionKind::Detail, s("ログ_Detail"), 2 * 300 + 30, s("ログ"));
    logBand(log, mid);

    emptySection(r, SectionKind::GroupFooter, "件名_Footer", "印刷件名");
    emptySection(r, SectionKind::GroupFooter, "印刷用２_Footer", "印刷納品");
    emptySection(r, SectionKind::GroupFooter, "印刷用_Footer", "印刷自由項目内容");
    auto& end = r.add(SectionKind::GroupFooter, s("ユーザー_Footer"), 420, s("ユーザー"));
    end.rule(0, 30, kWidth);
    end.label(0, 90, kWidth, 300, s("- 終　了 -")).size(9.75).bold().centred();
    emptySection(r, SectionKind::PageFooter, "PageFooter");
    emptySection(r, SectionKind::ReportFooter, "ReportFooter");
    return r;
}

report::Layout dataReport2() {
    report::Layout r(s("DataReport2"), s("ユーザーリスト印刷"), s("ユーザーリスト"));
    r.width = kWidth;
    auto& rh = r.add(SectionKind::ReportHeader, s("ReportHeader"), 400);
    // Room for "2026年12月14日 / 23:59:59" at this size.
    rh.label(0, 0, 3340, 330, s("%D / %T")).size(12).bold();
    rh.label(3400, 0, kWidth - 3400, 330, s("%i")).size(12).bold();

    const int colB = kWidth / 5, colC = kWidth * 2 / 5, colD = kWidth * 11 / 20, lh = 240;
    auto& ph = r.add(SectionKind::PageHeader, s("PageHeader"), 6 * lh + 120);
    ph.band(0, 0, kWidth, 6 * lh + 60, report::kSilver);
    const auto head = [&](int x, int y, int w, const char* t) {
        ph.label(x, y, w, lh, s(t)).colour(Qt::white).size(8.25);
    };
    head(0, 0, colB, "ﾌﾘｶﾞﾅ");
    ph.label(0, lh, colB, 2 * lh, s("表示名")).colour(Qt::white).size(20.25).bold();
    head(colB, 0, colC - colB, "ﾌﾘｶﾞﾅ");
    head(colB, lh, colC - colB, "ﾕｰｻﾞｰ名");
    head(colB, 2 * lh, colC - colB, "ﾌﾘｶﾞﾅ");
    head(colB, 3 * lh, colC - colB, "会社名");
    head(colB, 4 * lh, colC - colB, "部署");
    head(colC, 0, colD - colC, "自宅ＴＥＬ");
    head(colC, lh, colD - colC, "自宅ＦＡＸ");
    head(colC, 2 * lh, colD - colC, "会社ＴＥＬ");
    head(colC, 3 * lh, colD - colC, "会社ＦＡＸ");
    head(colD, 0, 2000, "自宅住所");
    head(colD, 2 * lh, 2000, "会社住所");
    ph.label(kWidth - 2000, 0, 2000, lh, s("%p / %P")).colour(Qt::white).size(8.25).rightAligned();
    head(0, 5 * lh, kWidth / 3, "E-MAIL");
    head(kWidth / 3, 5 * lh, kWidth / 3, "URL");
    head(kWidth * 2 / 3, 5 * lh, kWidth / 3, "備考");
    ph.rule(0, 6 * lh + 90, kWidth);

    auto& c = r.add(SectionKind::GroupHeader, s("ユーザー_Header"), 6 * lh + 60, s("ユーザーリスト"));
    c.heading = true;
    // Every name continues on the next lines where it is too long for its column: the
    // band grows with it. Columns B and C touch, so that their rows move together and a
    // name stays beside its numbers.
    c.field(0, 0, colB - 60, lh, s("表示名ﾌﾘｶﾞﾅ")).size(8.25).canGrow();
    c.field(0, lh, colB - 60, 3 * 330, s("表示名")).size(14.25).bold().canGrow();
    c.field(colB, 0, colC - colB - 30, lh, s("ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ")).size(8.25).canGrow();
    c.field(colB, lh, colC - colB - 30, lh, s("ﾕｰｻﾞｰ名")).canGrow();
    // The rule parts company from person in columns B and C and, apart, in column D,
    // so that a grown home address moves only column D's rule and company address.
    c.rule(colB, 2 * lh, colD - colB - 60);
    c.rule(colD, 2 * lh, kWidth - colD);
    c.field(colB, 2 * lh + 30, colC - colB - 30, lh, s("会社名ﾌﾘｶﾞﾅ")).size(8.25).canGrow();
    c.field(colB, 3 * lh + 30, colC - colB - 30, lh, s("会社名")).canGrow();
    c.field(colB, 4 * lh + 30, colC - colB - 30, lh, s("部署")).canGrow();
    c.field(colC, 0, colD - colC - 60, lh, s("自宅ＴＥＬ"));
    c.field(colC, lh, colD - colC - 60, lh, s("自宅ＦＡＸ"));
    c.field(colC, 2 * lh + 30, colD - colC - 60, lh, s("会社ＴＥＬ"));
    c.field(colC, 3 * lh + 30, colD - colC - 60, lh, s("会社ＦＡＸ"));
    c.field(colD, 0, kWidth - colD, 2 * lh, s("自宅住所")).canGrow();
    c.field(colD, 2 * lh + 30, kWidth - colD, lh, s("会社住所")).canGrow();
    // The bottom line's fields touch: pushed down, they move as one line.
    c.field(0, 5 * lh + 30, kWidth / 3 - 30, lh, s("E-MAIL")).canGrow();
    c.field(kWidth / 3, 5 * lh + 30, kWidth / 3 - 30, lh, s("URL")).canGrow();
    c.field(kWidth * 2 / 3, 5 * lh + 30, kWidth / 3, lh, s("備考")).canGrow();

    auto& items = r.add(SectionKind::Detail, s("印刷用_Detail"), lh + 30, s("印刷自由項目内容リスト"));
    items.keepTogether = true;
    parts::freeItemRow(items, 200, kWidth - 200, lh);
    r.add(SectionKind::GroupFooter, s("ユーザー_Footer"), 60, s("ユーザーリスト")).rule(0, 30, kWidth);
    emptySection(r, SectionKind::PageFooter, "PageFooter");
    emptySection(r, SectionKind::ReportFooter, "ReportFooter");
    return r;
}

report::Layout dataReport3() {
    report::Layout r(s("DataReport3"), s("件名リスト印刷"), s("件名一覧"));
    r.width = kWidth;
    emptySection(r, SectionKind::ReportHeader, "ReportHeader");
    auto& ph = r.add(SectionKind::PageHeader, s("PageHeader"), 420);
    ph.label(0, 0, 2800, kLine, s("%D / %T"));
    ph.label(3000, 0, 4600, 330, s("%i")).styled(Style::TitleBand).size(11.25);
    ph.label(kWidth - 2800, 0, 2800, kLine, s("%p / %P")).rightAligned();
    ph.rule(0, 380, kWidth);

    auto& k = r.add(SectionKind::GroupHeader, s("件名一覧_Header"), 4 * kLine + 60, s("件名一覧"));
    k.heading = true;
    k.label(0, 0, 300, 4 * kLine, s("件名情報")).styled(Style::HeadingBand).size(9);
    subjectDates(k, 360, 0, kLine, 9);
    const int step = (kWidth - 360) / 3;
    // A long name continues on the next line; the telephone numbers beside it keep their
    // line, and the rows below move down.
    pair(k, 360, kLine, 600, step - 600, kLine, "表示", "表示名").canGrow();
    pair(k, 360 + step, kLine, 1000, step - 1000, kLine, "自宅ＴＥＬ", "自宅ＴＥＬ");
    pair(k, 360 + 2 * step, kLine, 1000, kWidth - 360 - 2 * step - 1000, kLine, "会社ＴＥＬ", "会社ＴＥＬ");
    pair(k, 360, 2 * kLine, 600, kWidth - 960, kLine, "件名", "件名").canGrow();
    pair(k, 360, 3 * kLine, 600, kWidth - 960, kLine, "備考", "備考").canGrow();

    auto& log = r.add(SectionKind::Detail, s("ログ一覧用_Detail"), 630, s("ログ一覧用"));
    logBand(log, 9);
    r.add(SectionKind::GroupFooter, s("件名一覧_Footer"), 60, s("件名一覧")).rule(0, 30, kWidth);
    emptySection(r, SectionKind::PageFooter, "PageFooter");
    emptySection(r, SectionKind::ReportFooter, "ReportFooter");
    return r;
}

report::Layout dataReport9() {
    report::Layout r(s("DataReport9"), s("今月終了リース"), s("終了リース"));
    r.width = kWidth;
    emptySection(r, SectionKind::ReportHeader, "Section4");
    auto& ph = r.add(SectionKind::PageHeader, s("Section2"), 480);
    ph.label(0, 0, 2800, kLine, s("%D / %T"));
    ph.label(3000, 0, 4600, 390, s("%i")).styled(Style::TitleBand).size(14.25);
    ph.label(kWidth - 2800, 0, 2800, kLine, s("%p / %P")).rightAligned();
    ph.bar(0, 430, kWidth);

    auto& c = r.add(SectionKind::GroupHeader, s("Section6"), 660, s("終了リース"));
    c.heading = true;
    c.field(0, 0, kWidth, 240, s("表示名ﾌﾘｶﾞﾅ")).size(8.25);
    c.field(0, 250, kWidth, 390, s("表示名")).size(14.25).bold();

    const int x0 = kWidth / 30, w = kWidth - x0, h = 330, lw = 800;
    auto& d = r.add(SectionKind::Detail, s("Section1"), 60 + 5 * h + 30, s("終了品"));
    d.keepTogether = true;
    d.rule(x0, 0, w);
    // Row 1: the date holds "yyyy/mm/dd(aaa)", the maker nine full-width characters;
    // the product, of two parts as often as not, has the rest.
    const int dateCell = lw + 1800, makerCell = lw + 2100;
    pair(d, x0, 60, lw, dateCell - lw, h, "納入日", "納入日").size(11.25);
    pair(d, x0 + dateCell, 60, lw, makerCell - lw, h, "ﾒｰｶｰ", "ﾒｰｶｰ").size(11.25);
    pair(d, x0 + dateCell + makerCell, 60, lw, w - dateCell - makerCell - lw, h, "品名", "品名").size(11.25);
    // Row 2: the three prices hold "¥99,999,999" whole; model and serial share the rest,
    // the model the larger part ("LCD-156FHD-N01" is longer than "SN12345678").
    const int priceLabel = 500, price = 1460, prices = x0 + w - 3 * (priceLabel + price);
    const int model = priceLabel + (prices - x0 - 2 * priceLabel) * 4 / 7;
    pair(d, x0, 60 + h, priceLabel, model - priceLabel, h, "型番", "型番").size(11.25).asCode();
    pair(d, x0 + model, 60 + h, priceLabel, prices - x0 - model - priceLabel, h, "ｼﾘｱﾙ", "ｼﾘｱﾙ").size(11.25).asCode();
    for (int i = 0; i < 3; ++i) {
        const char* names[] = {"定価", "売値", "仕切"};
        pair(d, prices + i * (priceLabel + price), 60 + h, priceLabel, price, h, names[i], names[i])
            .size(11.25)
            .format(report::kYenFormat)
            .rightAligned();
    }
    pair(d, x0, 60 + 2 * h, lw, w - lw, h, "備考", "備考").size(11.25).canGrow();
    // Row 4: both dates hold "yyyy/mm/dd(aaa)" whole, the payment "¥9,999,999".
    const int dateLabel = 720, date = 1770, payLabel = 1000, pay = 1200;
    const int start = x0 + w - payLabel - pay - 2 * (dateLabel + date);
    pair(d, x0, 60 + 3 * h, lw, start - x0 - lw, h, "ﾘｰｽ名", "リース名").size(11.25);
    pair(d, start, 60 + 3 * h, dateLabel, date, h, "開始日", "開始日").size(11.25);
    pair(d, start + dateLabel + date, 60 + 3 * h, dateLabel, date, h, "終了日", "終了日").size(11.25);
    pair(d, x0 + w - payLabel - pay, 60 + 3 * h, payLabel, pay, h, "月々支払", "月々支払")
        .size(11.25)
        .format(report::kYenFormat)
        .rightAligned();
    pair(d, x0, 60 + 4 * h, lw, w - lw, h, "備考", "備考2").size(11.25);
    for (auto& ctl : d.controls)
        if (ctl.kind == report::ControlKind::Label) ctl.size(11.25);

    r.add(SectionKind::GroupFooter, s("Section7"), 60, s("終了リース")).bar(0, 20, kWidth);
    emptySection(r, SectionKind::PageFooter, "Section3");
    emptySection(r, SectionKind::ReportFooter, "Section5");
    return r;
}

report::Layout dataReport10() {
    report::Layout r(s("DataReport10"), s("予定"), s("予定"));
    r.width = kWidth;
    r.defaultFont.size = 12;
    auto& rh = r.add(SectionKind::ReportHeader, s("Section4"), 480);
    rh.label(0, 0, 2800, kLine, s("%D / %T")).size(9);
    // Wide enough for two dates with their weekdays: "yyyy/MM/dd(aaa)～yyyy/MM/dd(aaa)の予定".
    rh.label(2900, 0, kWidth - 2900, 390, s("%i")).styled(Style::TitleBand).size(14.25);

    // The date column holds a whole stored date with its weekday ("yyyy/MM/dd(aaa)").
    const int dateW = 2300, timeW = 1200, textX = dateW + timeW, h = 330;
    auto& ph = r.add(SectionKind::PageHeader, s("Section2"), h + 90);
    ph.label(0, 0, dateW - 30, h, s("日　　付")).styled(Style::FieldLabel).centred();
    ph.label(dateW, 0, timeW - 30, h, s("時　　刻")).styled(Style::FieldLabel).centred();
    ph.label(textX, 0, kWidth - textX, h, s("予　　定")).styled(Style::FieldLabel).centred();
    ph.label(kWidth - 2000, 30, 1960, h - 30, s("%p / %P")).size(9).rightAligned();
    ph.rule(0, h + 45, kWidth);

    auto& d = r.add(SectionKind::Detail, s("Section1"), h + 60, s("予定"));
    d.keepTogether = true;
    d.field(0, 0, dateW - 30, h, s("日付"));
    d.field(dateW, 0, timeW - 30, h, s("時刻")).centred();
    d.field(textX, 0, kWidth - textX, h, s("予定")).canGrow();
    d.rule(0, h + 30, kWidth);
    emptySection(r, SectionKind::PageFooter, "Section3");
    emptySection(r, SectionKind::ReportFooter, "Section5");
    return r;
}

}  // namespace printing
