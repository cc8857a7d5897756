// How quickly the report engine prints the customer list of a large file: 100,000
// customers, laid out like the customer list report (one band per customer, can-grow
// name and addresses, the free-item rows below each). Prints one line per measurement
// with its target; exits 1 when a target is missed.
//   bench/run report [build-dir]        (uses the file bench/run makes for the db bench)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFileInfo>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sqlite3.h>

#include "../measure.h"

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/report/document.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"

namespace {

using bench::check;
using bench::peakMb;

const QString kCommand = QStringLiteral(
    "SHAPE {SELECT * FROM ユーザー WHERE Y印字 = 1 ORDER BY 表示名ﾌﾘｶﾞﾅ ,ユーザー.ﾕｰｻﾞｰID}  AS ユーザーリスト APPEND "
    "({SELECT * FROM `２印刷自由項目内容`}  AS 印刷自由項目内容リスト RELATE 'ﾕｰｻﾞｰID' TO '上部連結','ﾕｰｻﾞｰ識別ID' TO "
    "'上部連結識別') AS 印刷自由項目内容リスト");

// The customer list's bands: headings on every page, one band per customer.
report::Layout customerList() {
    using report::SectionKind;
    report::Layout r(QStringLiteral("DataReport2"), QStringLiteral("ユーザーリスト印刷"), QStringLiteral("ユーザーリスト"));
    const int w = r.width, a = 0, b = 2100, c = 4300, d = 5900;
    auto& rh = r.add(SectionKind::ReportHeader, QStringLiteral("ReportHeader"), 360);
    rh.label(0, 0, 2600, 300, QStringLiteral("%D / %T")).size(12).bold();
    rh.label(w / 4, 0, w / 2, 300, QStringLiteral("%i")).size(12).bold();
    auto& ph = r.add(SectionKind::PageHeader, QStringLiteral("PageHeader"), 1460);
    ph.band(0, 0, w, 1420, report::kSilver);
    auto head = [&](int x, int y, int width, const char* text) {
        return &ph.label(x, y, width, 220, QString::fromUtf8(text)).colour(Qt::white).size(8.25);
    };
    head(a, 0, b, "ﾌﾘｶﾞﾅ");
    ph.label(a, 200, b, 480, QStringLiteral("表示名")).colour(Qt::white).size(20.25).bold();
    head(b, 0, c - b, "ﾌﾘｶﾞﾅ");
    head(b, 220, c - b, "ﾕｰｻﾞｰ名");
    head(b, 500, c - b, "ﾌﾘｶﾞﾅ");
    head(b, 720, c - b, "会社名");
    head(b, 940, c - b, "部署");
    head(c, 0, d - c, "自宅ＴＥＬ");
    head(c, 220, d - c, "自宅ＦＡＸ");
    head(c, 500, d - c, "会社ＴＥＬ");
    head(c, 720, d - c, "会社ＦＡＸ");
    head(d, 0, w - d - 1400, "自宅住所");
    head(d, 500, w - d, "会社住所");
    head(0, 1180, 3500, "E-MAIL");
    head(w / 3, 1180, 3500, "URL");
    head(2 * w / 3, 1180, 3500, "備考");
    ph.label(w - 1400, 0, 1400, 220, QStringLiteral("%p / %P")).colour(Qt::white).rightAligned();
    ph.rule(b, 470, w - b);
    ph.rule(0, 1430, w);

    auto& cu = r.add(SectionKind::GroupHeader, QStringLiteral("ユーザー_Header"), 1420, QStringLiteral("ユーザーリスト"));
    cu.keepTogether = true;
    cu.field(a, 0, b, 200, QStringLiteral("表示名ﾌﾘｶﾞﾅ")).size(8.25);
    cu.field(a, 200, b, 870, QStringLiteral("表示名")).size(14.25).bold().canGrow();
    cu.field(b, 0, c - b, 200, QStringLiteral("ﾕｰｻﾞｰ名ﾌﾘｶﾞﾅ")).size(8.25);
    cu.field(b, 200, c - b, 240, QStringLiteral("ﾕｰｻﾞｰ名"));
    cu.field(c, 0, d - c, 240, QStringLiteral("自宅ＴＥＬ"));
    cu.field(c, 240, d - c, 240, QStringLiteral("自宅ＦＡＸ"));
    cu.field(d, 0, w - d, 440, QStringLiteral("自宅住所")).canGrow();
    cu.rule(b, 480, w - b);
    cu.field(b, 500, c - b, 200, QStringLiteral("会社名ﾌﾘｶﾞﾅ")).size(8.25);
    cu.field(b, 700, c - b, 240, QStringLiteral("会社名"));
    cu.field(b, 940, c - b, 240, QStringLiteral("部署"));
    cu.field(c, 500, d - c, 240, QStringLiteral("会社ＴＥＬ"));
    cu.field(c, 740, d - c, 240, QStringLiteral("会社ＦＡＸ"));
    cu.field(d, 500, w - d, 440, QStringLiteral("会社住所")).canGrow();
    cu.field(0, 1180, w / 3, 240, QStringLiteral("E-MAIL"));
    cu.field(w / 3, 1180, w / 3, 240, QStringLiteral("URL"));
    cu.field(2 * w / 3, 1180, w / 3, 240, QStringLiteral("備考"));

    auto& fi = r.add(SectionKind::Detail, QStringLiteral("印刷用_Detail"), 260, QStringLiteral("印刷自由項目内容リスト"));
    fi.keepTogether = true;
    for (int k = 0; k < 3; ++k) {
        const int x = 200 + k * 3450;
        fi.field(x, 0, 1100, 240, QStringLiteral("印刷項目%1").arg(k + 1)).styled(report::Style::FieldLabel);
        fi.field(x + 1120, 0, 2300, 240, QStringLiteral("印刷内容%1").arg(k + 1));
    }
    auto& foot = r.add(SectionKind::GroupFooter, QStringLiteral("ユーザー_Footer"), 40, QStringLiteral("ユーザーリスト"));
    foot.rule(0, 10, w);
    r.add(SectionKind::PageFooter, QStringLiteral("PageFooter"), 0);
    r.add(SectionKind::ReportFooter, QStringLiteral("ReportFooter"), 0);
    r.margins = {720, 720, 720, 720};
    r.title = QStringLiteral("ユーザーリスト（全件）");
    return r;
}

double cpuMs() { return std::clock() * 1000.0 / CLOCKS_PER_SEC; }

// Wall-clock figures are checked against the targets; the processor time beside them
// tells how much of the wall clock a busy machine added.
struct Run {
    double readMs = 0, layoutMs = 0, firstPageMs = 0, pdfMs = 0, firstPageCpuMs = 0, pdfCpuMs = 0;
    int pages = 0;
    qint64 pdfBytes = 0;
};

Run runOnce(db::Connection& cn, const QString& pdfPath) {
    Run out;
    report::DataEnvironment env(cn);
    env.addCommand(QStringLiteral("ユーザーリスト"), kCommand);
    const report::Layout layout = customerList();
    QElapsedTimer t;
    t.start();
    double cpu = cpuMs();
    auto rows = env.execute(layout.command);
    out.readMs = t.nsecsElapsed() / 1e6;
    auto doc = std::make_unique<report::Document>(layout, std::move(rows));
    out.layoutMs = t.nsecsElapsed() / 1e6 - out.readMs;
    out.pages = doc->pageCount();
    auto* preview = new report::Preview(std::move(doc));
    preview->resize(1920, 1050);
    preview->show();
    QApplication::processEvents();
    out.firstPageMs = t.nsecsElapsed() / 1e6;
    out.firstPageCpuMs = cpuMs() - cpu;
    cpu = cpuMs();
    t.restart();
    report::writePdf(preview->document(), pdfPath);
    out.pdfMs = t.nsecsElapsed() / 1e6;
    out.pdfCpuMs = cpuMs() - cpu;
    out.pdfBytes = QFileInfo(pdfPath).size();
    delete preview;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: varlo_bench_report <customer-bench.mdb>\n");
        return 2;
    }
    QTemporaryDir tmp;
    db::Connection cn;
    try {
        cn.open(QString::fromLocal8Bit(argv[1]), QStringLiteral("bench"));
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 2;
    }
    bool ok = true;
    try {
        {
            // What the top level's query alone costs in the database layer.
            QElapsedTimer t;
            t.start();
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM ユーザー WHERE Y印字 = 1 ORDER BY 表示名ﾌﾘｶﾞﾅ ,ユーザー.ﾕｰｻﾞｰID"), cn);
            std::printf("%-52s %10.1f ms (%lld rows)\n", "the customer query alone (database layer)",
                        t.nsecsElapsed() / 1e6, rs.recordCount());
        }
        const Run plain = runOnce(cn, tmp.filePath(QStringLiteral("list.pdf")));
        std::printf("customer list, 100,000 customers, no free items: %d pages, PDF %.1f MB\n", plain.pages,
                    plain.pdfBytes / 1048576.0);
        std::printf("%-52s %10.1f ms\n", "  read the hierarchy", plain.readMs);
        std::printf("%-52s %10.1f ms\n", "  lay out every page", plain.layoutMs);
        ok &= check("first page shown in the preview", plain.firstPageMs, 2000, "ms");
        ok &= check("whole PDF written", plain.pdfMs, 20000, "ms");
        std::printf("%-52s %10.1f ms / %.1f ms\n", "  processor time: first page / PDF", plain.firstPageCpuMs, plain.pdfCpuMs);

        // The same list with one row of free items under every customer (the work table
        // is filled inside a transaction that is rolled back: the file stays as it was).
        cn.beginTrans();
        sqlite3_exec(cn.handle(),
                     "INSERT INTO [2印刷自由項目内容] (上部連結, 上部連結識別, 順位, 印刷項目1, 印刷内容1, 印刷項目2, "
                     "印刷内容2, 印刷項目3, 印刷内容3) SELECT ユーザーID, ユーザー識別ID, 1, '誕生日', '1970/01/01', '趣味', "
                     "'釣り', '紹介者', '山田様' FROM ユーザー",
                     nullptr, nullptr, nullptr);
        const Run items = runOnce(cn, tmp.filePath(QStringLiteral("items.pdf")));
        cn.rollbackTrans();
        std::printf("customer list with a free-item row per customer: %d pages, PDF %.1f MB\n", items.pages,
                    items.pdfBytes / 1048576.0);
        std::printf("%-52s %10.1f ms\n", "  read the hierarchy", items.readMs);
        std::printf("%-52s %10.1f ms\n", "  lay out every page", items.layoutMs);
        ok &= check("first page shown in the preview", items.firstPageMs, 2000, "ms");
        ok &= check("whole PDF written", items.pdfMs, 20000, "ms");
        std::printf("%-52s %10.1f ms / %.1f ms\n", "  processor time: first page / PDF", items.firstPageCpuMs, items.pdfCpuMs);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 2;
    }
    ok &= check("peak memory", static_cast<double>(peakMb()), 500, "MB");
    return ok ? 0 : 1;
}
