// How quickly the customer list prints from a large file, on the program's own path:
// the file bench/run makes (100,000 customers, every column filled) is opened in the
// customer window from the menu, F4 opens the print form, "ユーザー 一覧" with every
// kana row is printed with the preview's first page shown, then the whole report is
// written as a PDF. Once without free items (自由項目 cleared) and once with four free
// items per customer. Prints one line per figure beside its target; exits 1 when a
// target is missed.
//   bench/run report [build-dir]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

#include "../measure.h"
#include "customer/window/kokyaku_fixture.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "printing/kprint.h"
#include "printing/printrun.h"

namespace {

using bench::check;
using bench::peakMb;

double cpuMs() { return std::clock() * 1000.0 / CLOCKS_PER_SEC; }

// Four free items for every customer, with values as a shop keeps them.
void addFreeItems(const QString& path) {
    db::Connection cn;
    cn.open(path, core::databasePassword());
    const char* sql =
        "BEGIN;"
        "DELETE FROM 項目内容; DELETE FROM 自由項目名;"
        "INSERT INTO 自由項目名 (項目ID, 項目識別ID, 項目名, 順位, 通常表示, 印字表示) VALUES "
        "(1, 0, '担当営業', 1, 'する', 'する'), (2, 0, '紹介者', 2, 'する', 'する'), "
        "(3, 0, '次回点検日', 3, 'する', 'する'), (4, 0, '保守契約番号', 4, 'する', 'しない');"
        "INSERT INTO 項目内容 (ユーザーID, ユーザー識別ID, 項目ID, 内容識別ID, 項目内容) "
        "SELECT u.ユーザーID, u.ユーザー識別ID, i.項目ID, 0, CASE i.項目ID "
        "WHEN 1 THEN '営業部 ' || substr('佐藤鈴木高橋田中伊藤渡辺', 1 + (u.ユーザーID % 6) * 2, 2) || ' 一郎' "
        "WHEN 2 THEN '株式会社サンプル電機 東京営業所 ' || (u.ユーザーID % 97) || '課' "
        "WHEN 3 THEN printf('2026/%02d/%02d(月)', 1 + u.ユーザーID % 12, 1 + u.ユーザーID % 28) "
        "ELSE printf('HS-2024-%06d', u.ユーザーID) END "
        "FROM ユーザー AS u, 自由項目名 AS i;"
        "COMMIT;";
    if (sqlite3_exec(cn.handle(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot add the free items: %s\n", sqlite3_errmsg(cn.handle()));
        std::exit(2);
    }
}

struct Run {
    double preparedMs = 0, firstPageMs = 0, firstPageCpuMs = 0, pdfMs = 0, pdfCpuMs = 0;
    int pages = 0, previews = 0;
    qint64 pdfBytes = 0;
    QString firstPageText;
    QStringList messages;
};

// F4 on the customer list, "ユーザー 一覧", every kana row, 自由項目 as asked, the print
// button; the preview's first page, then the whole report as a PDF.
Run printList(bool freeItems, const QString& pdfPath) {
    Run out;
    QElapsedTimer t;
    double cpu = 0;
    printing::testing::setAfterPreparation([&] { out.preparedMs = t.nsecsElapsed() / 1e6; });
    ui::testing::onModal<kprint>([&](kprint& f) {
        f.Option1[1]->click();
        f.Check2[12]->setChecked(freeItems);
        cpu = cpuMs();
        t.start();
        f.Command1->click();
    });
    ui::testing::onModal<report::Preview>([&](report::Preview& p) {
        // The preview has painted its first page when its window is made.
        out.firstPageMs = t.nsecsElapsed() / 1e6;
        out.firstPageCpuMs = cpuMs() - cpu;
        ++out.previews;
        out.pages = p.document().pageCount();
        cpu = cpuMs();
        t.restart();
        report::writePdf(p.document(), pdfPath);
        out.pdfMs = t.nsecsElapsed() / 1e6;
        out.pdfCpuMs = cpuMs() - cpu;
        p.unload();
    });
    const size_t shownBefore = ui::testing::messages().size();
    QTest::keyClick(kokyaku::instance().ListView1, Qt::Key_F4);
    printing::testing::setAfterPreparation({});
    for (size_t i = shownBefore; i < ui::testing::messages().size(); ++i) out.messages << ui::testing::messages()[i].prompt;
    out.pdfBytes = QFileInfo(pdfPath).size();
    return out;
}

// Another user of the file saving a customer every 100 ms while `work` runs: the
// longest a save waited for the file's lock, and the saves that failed.
struct Saves {
    double longestMs = 0;
    int made = 0, failed = 0;
};
template <typename F>
Saves whileAnotherUserSaves(const QString& path, F work) {
    Saves out;
    std::atomic<bool> running{true};
    std::thread saver([&] {
        db::Connection cn;
        cn.open(path, core::databasePassword());
        while (running) {
            QElapsedTimer t;
            t.start();
            try {
                cn.beginTrans();
                cn.executeNative(QStringLiteral("UPDATE ユーザー SET 表示名 = 表示名 WHERE ユーザーID = 2"));
                cn.commitTrans();
                ++out.made;
            } catch (const db::Error&) {
                if (cn.inTransaction()) cn.rollbackTrans();
                ++out.failed;
            }
            out.longestMs = std::max(out.longestMs, t.nsecsElapsed() / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    work();
    running = false;
    saver.join();
    return out;
}

bool printFigures(const char* heading, const Run& r, double firstPageTarget) {
    if (r.previews != 1) {
        std::printf("%s: no preview (%s)\n", heading, qPrintable(r.messages.join(QStringLiteral(" / "))));
        return false;
    }
    std::printf("%s: %d pages, PDF %.1f MB\n", heading, r.pages, r.pdfBytes / 1048576.0);
    std::printf("%-52s %10.1f ms\n", "  work tables prepared", r.preparedMs);
    bool ok = check("  first page shown in the preview", r.firstPageMs, firstPageTarget, "ms");
    ok &= check("  whole PDF written", r.pdfMs, 20000, "ms");
    std::printf("%-52s %10.1f ms / %.1f ms\n", "  processor time: first page / PDF", r.firstPageCpuMs, r.pdfCpuMs);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: varlo_bench_report <customer-bench.mdb>\n");
        return 2;
    }
    kwin::Shop shop;
    if (!shop.folder.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(shop.folder.errorString()));
        return 2;
    }
    printing::registerKokyakuPrint(kokyaku::hooks().print);
    const QString path = shop.add(QStringLiteral("大"));
    QFile::remove(path);
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), path)) {
        std::fprintf(stderr, "cannot copy %s\n", argv[1]);
        return 2;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    addFreeItems(path);
    kwin::Shop::openFromMenu(QStringLiteral("大"));
    if (!kokyaku::loaded() || !Module2::KyakuCn) {
        std::fprintf(stderr, "the file did not open: %s\n",
                     ui::testing::messages().empty() ? "" : qPrintable(ui::testing::messages().back().prompt));
        return 2;
    }
    // VARLO_BENCH_PDF_DIR keeps the PDFs there, to look at; else they are deleted.
    QTemporaryDir tmp;
    const QString pdfDir = qEnvironmentVariableIsSet("VARLO_BENCH_PDF_DIR")
                               ? QString::fromLocal8Bit(qgetenv("VARLO_BENCH_PDF_DIR"))
                               : tmp.path();
    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray loadAverage = load.open(QIODevice::ReadOnly) ? load.readLine().trimmed() : QByteArray();
    std::printf("load average: %s on %d cores\n", loadAverage.constData(), QThread::idealThreadCount());
    bool ok = true;
    ok &= printFigures("customer list, 100,000 customers, 自由項目 cleared",
                 printList(false, pdfDir + QStringLiteral("/list.pdf")), 1500);
    ok &= printFigures("customer list, 100,000 customers, four free items each",
                 printList(true, pdfDir + QStringLiteral("/items.pdf")), 3000);
    ok &= check("peak memory", static_cast<double>(peakMb()), 300, "MB");
    // Once more, while another user saves: a save never waits for the print.
    Run busy;
    const Saves saves = whileAnotherUserSaves(path, [&] { busy = printList(true, pdfDir + QStringLiteral("/busy.pdf")); });
    std::printf("four free items again, another user saving every 100 ms: %d saves, %d failed\n", saves.made,
                saves.failed);
    std::printf("%-52s %10.1f ms\n", "  work tables prepared", busy.preparedMs);
    ok &= check("  longest wait of a save", saves.longestMs, 1000, "ms");
    ok &= saves.failed == 0 && busy.previews == 1;
    return ok ? 0 : 1;
}
