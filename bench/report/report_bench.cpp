// How quickly the customer list prints from a large file, on the program's own path:
// the file bench/run makes (every column filled) is opened in the customer window from
// the menu, F4 opens the print form, "ユーザー 一覧" with every kana row is printed with
// the preview's first page shown, then the whole report is written as a PDF. Once
// without free items (自由項目 cleared) and once with four free items per customer;
// then once more while another user, in a process of its own, saves a customer every
// 100 ms (and while the file opens): the longest a save waited for the file's lock.
// Then the leases ending this month (今月終了リース): 60,000 of them, over 20,000
// customers, beside as many ending in other months, printed while another user saves.
// Prints one line per figure beside its target; exits 1 when a target is missed.
//   varlo_bench_report <file.mdb> [--busy-only]   (--busy-only: only the print while
//   another user saves, for a file too large to print three times)
// VARLO_BENCH_SUBJECTS=1 adds the subjects done (完了の件名) with their logs, printed
// while another user saves; VARLO_BENCH_LOCKS=<ms> prints this process's lock holds
// longer than that (locktrace.cpp).
//   bench/run report [100k] [1M] [build-dir]
#include <QApplication>
#include <QDate>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sqlite3.h>
#include <sys/resource.h>

#include "../measure.h"
#include "locktrace.h"
#include "common/upgrade.h"
#include "customer/window/kokyaku_fixture.h"
#include "platform/db/recordset.h"
#include "platform/report/output.h"
#include "platform/report/preview.h"
#include "printing/kprint.h"
#include "printing/printrun.h"

namespace {

using bench::check;
using bench::peakMb;

double cpuMs() { return std::clock() * 1000.0 / CLOCKS_PER_SEC; }
// This process's page faults and processor time in the kernel so far: memory given
// back to the system and touched again costs a fault a page, and can take a large
// share of a print's time that its own code does not show.
struct KernelShare {
    long faults = 0;
    double kernelMs = 0;
    static KernelShare now() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return {u.ru_minflt + u.ru_majflt, u.ru_stime.tv_sec * 1000.0 + u.ru_stime.tv_usec / 1000.0};
    }
    KernelShare since(const KernelShare& before) const { return {faults - before.faults, kernelMs - before.kernelMs}; }
};
// The system's monotonic clock (the same in every process), in ms.
double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

// Deliveries with their leases as a shop keeps them: 60,000 leases ending this month,
// three for each of 20,000 customers (every fifth customer), on days that repeat so that
// a customer has leases ending on the same day; and as many deliveries whose lease ends
// in another month.
constexpr int kEndingLeases = 60000;
void addLeases(const QString& path) {
    db::Connection cn;
    cn.open(path, core::databasePassword());
    const QDate today = QDate::currentDate();
    const std::string month = today.toString(QStringLiteral("yyyy/MM/")).toStdString();
    const std::string other = today.addMonths(3).toString(QStringLiteral("yyyy/MM/")).toStdString();
    const std::string ending = std::to_string(kEndingLeases), all = std::to_string(2 * kEndingLeases);
    const std::string sql =
        "BEGIN;"
        "DELETE FROM 納品リスト; DELETE FROM リースリスト;"
        // n: 0 .. 2 * kEndingLeases - 1; the first half's leases end this month.
        "WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n + 1 < " + all + ") "
        "INSERT INTO 納品リスト (納品ID, 納品識別ID, ユーザーID, 納入日, メーカー, 品名, 型番, シリアル, 定価, 売値, 仕切, 備考) "
        "SELECT n + 1, 0, 5 * ((n % " + ending + ") / 3) + 1 + n / " + ending + ", "
        "printf('20%02d/%02d/%02d(月)', 19 + n % 5, 1 + n % 12, 1 + n % 28), "
        "substr('サンプル電機東和工業北星精機', 1 + (n % 3) * 4, 4), '複合機 ' || (n % 40) || '型', "
        "printf('MX-%04d', n % 997), printf('SN%08d', n), 500000 + (n % 7) * 10000, 450000, 300000, "
        "CASE WHEN n % 4 = 0 THEN '設置場所：本社 2F' ELSE NULL END FROM k;"
        // A customer's first two leases end on the same day.
        "INSERT INTO リースリスト (リースID, リース識別ID, 納品ID, ユーザーID, リース名, 開始日, 終了日, 月々支払, 備考) "
        "SELECT 納品ID, 0, 納品ID, ユーザーID, '五年リース', '2021/04/01(木)', "
        "CASE WHEN 納品ID <= " + ending + " THEN '" + month + "' ELSE '" + other + "' END || "
        "printf('%02d(x)', 1 + ((納品ID - 1) / 3 + ((納品ID - 1) % 3) / 2) % 28), "
        "12000 + (納品ID % 5) * 1000, CASE WHEN 納品ID % 3 = 0 THEN '更新の案内済み' ELSE NULL END FROM 納品リスト;"
        "COMMIT;";
    if (sqlite3_exec(cn.handle(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot add the leases: %s\n", sqlite3_errmsg(cn.handle()));
        std::exit(2);
    }
    // The deliveries' search texts made again now, as the program's own writes keep
    // them, not by the open measured below.
    common::checkVersion(cn, common::sideSpec(common::Side::Customer));
}

struct Run {
    double startedAt = 0;  // nowMs() at the print button
    double keysFrom = 0, keysTo = 0;  // nowMs() at the first and last key the report read
    double preparedMs = 0, firstPageMs = 0, firstPageCpuMs = 0, pdfMs = 0, pdfCpuMs = 0;
    KernelShare firstPageKernel, pdfKernel;
    int pages = 0, previews = 0;
    qint64 pdfBytes = 0;
    QString firstPageText;
    QStringList messages;
};

// F4 on the customer list, `choose` sets the print form and names the print button
// pressed; the preview's first page, then the whole report as a PDF.
Run printFromForm(const std::function<QPushButton*(kprint&)>& choose, const QString& pdfPath);

// "ユーザー 一覧", every kana row, 自由項目 as asked, the print button.
Run printList(bool freeItems, const QString& pdfPath) {
    return printFromForm(
        [freeItems](kprint& f) {
            f.Option1[1]->click();
            f.Check2[12]->setChecked(freeItems);
            return f.Command1;
        },
        pdfPath);
}

// The leases ending this month (今月終了リース): the その他リスト page's print button.
Run printEndingLeases(const QString& pdfPath) {
    return printFromForm(
        [](kprint& f) {
            f.SSTab1->setTab(2);
            f.Option7[0]->click();
            return f.Command8;
        },
        pdfPath);
}

// The subjects done (完了の件名), with their logs: the subject print button.
Run printSubjects(const QString& pdfPath) {
    return printFromForm(
        [](kprint& f) {
            f.Option2[1]->click();
            f.Check3->setChecked(true);
            return f.Command2;
        },
        pdfPath);
}

Run printFromForm(const std::function<QPushButton*(kprint&)>& choose, const QString& pdfPath) {
    Run out;
    QElapsedTimer t;
    double cpu = 0;
    KernelShare kernel;
    printing::testing::setAfterPreparation([&] { out.preparedMs = t.nsecsElapsed() / 1e6; });
    static std::atomic<double> keysFrom, keysTo;  // the key read's rows come from several threads
    keysFrom = 0;
    keysTo = 0;
    db::testing::setKeyRowHook([] {
        const double now = nowMs();
        double none = 0;
        keysFrom.compare_exchange_strong(none, now);
        keysTo = now;
    });
    ui::testing::onModal<kprint>([&](kprint& f) {
        QPushButton* print = choose(f);
        cpu = cpuMs();
        kernel = KernelShare::now();
        out.startedAt = nowMs();
        t.start();
        print->click();
    });
    ui::testing::onModal<report::Preview>([&](report::Preview& p) {
        // The preview has painted its first page when its window is made.
        out.firstPageMs = t.nsecsElapsed() / 1e6;
        out.firstPageCpuMs = cpuMs() - cpu;
        out.firstPageKernel = KernelShare::now().since(kernel);
        ++out.previews;
        out.pages = p.document().pageCount();
        cpu = cpuMs();
        kernel = KernelShare::now();
        t.restart();
        report::writePdf(p.document(), pdfPath);
        out.pdfMs = t.nsecsElapsed() / 1e6;
        out.pdfCpuMs = cpuMs() - cpu;
        out.pdfKernel = KernelShare::now().since(kernel);
        p.unload();
    });
    const size_t shownBefore = ui::testing::messages().size();
    QTest::keyClick(kokyaku::instance().ListView1, Qt::Key_F4);
    printing::testing::setAfterPreparation({});
    db::testing::setKeyRowHook({});
    out.keysFrom = keysFrom;
    out.keysTo = keysTo;
    for (size_t i = shownBefore; i < ui::testing::messages().size(); ++i) out.messages << ui::testing::messages()[i].prompt;
    out.pdfBytes = QFileInfo(pdfPath).size();
    return out;
}

// Another user of the file, in a process of its own, saving a customer every 100 ms
// while `work` runs: the longest a save waited for the file's lock (the time its
// lock waits slept, on SQLite's own schedule of waits), the longest save as a whole
// (with writing the file), and the saves that failed.
struct Saves {
    double longestLockMs = 0, longestSaveMs = 0;
    double longestAt = 0;  // nowMs() when the longest lock wait began
    int made = 0, failed = 0;
    bool ran = false;
};

// The saving process: `varlo_bench_report --saver <file>`, the password on its first
// input line; it saves until its input says "stop" (or ends), then prints its figures.
struct LockWaits {
    std::chrono::steady_clock::duration slept{};
};
int waitForLock(void* p, int count) {
    // SQLite's own waits (its busy timeout), up to 5 s.
    static const int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static const int totals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    constexpr int n = sizeof delays / sizeof delays[0];
    const int delay = count < n ? delays[count] : delays[n - 1];
    const int prior = count < n ? totals[count] : totals[n - 1] + delays[n - 1] * (count - (n - 1));
    if (prior + delay > 5000) return 0;
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    static_cast<LockWaits*>(p)->slept += std::chrono::steady_clock::now() - start;
    return 1;
}
int saverMain(const QString& path) {
    char password[512] = {};
    if (!std::fgets(password, sizeof password, stdin)) return 2;
    password[std::strcspn(password, "\n")] = 0;
    db::Connection cn;
    try {
        cn.open(path, QString::fromUtf8(password));
    } catch (const db::Error& e) {
        std::fprintf(stderr, "saver: %s\n", qPrintable(e.description()));
        return 2;
    }
    LockWaits waits;
    sqlite3_busy_handler(cn.handle(), waitForLock, &waits);
    std::atomic<bool> running{true};
    std::thread stop([&] {
        char line[64];
        while (std::fgets(line, sizeof line, stdin) && std::strncmp(line, "stop", 4) != 0) {
        }
        running = false;
    });
    std::printf("ready\n");
    std::fflush(stdout);
    Saves out;
    while (running) {
        waits.slept = {};
        const double began = nowMs();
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
        out.longestSaveMs = std::max(out.longestSaveMs, t.nsecsElapsed() / 1e6);
        const double waited = std::chrono::duration<double, std::milli>(waits.slept).count();
        if (waited > out.longestLockMs) {
            out.longestLockMs = waited;
            out.longestAt = began;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop.join();
    std::printf("%d %d %.1f %.1f %.1f\n", out.made, out.failed, out.longestLockMs, out.longestSaveMs, out.longestAt);
    return 0;
}

template <typename F>
Saves whileAnotherProcessSaves(const QString& path, F work) {
    Saves out;
    QProcess saver;
    saver.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--saver"), path});
    if (!saver.waitForStarted(10000)) return out;
    saver.write(core::databasePassword().toUtf8() + "\n");
    saver.waitForBytesWritten(10000);
    while (!saver.canReadLine() && saver.waitForReadyRead(10000)) {
    }
    if (saver.readLine().trimmed() != "ready") return out;
    work();
    saver.write("stop\n");
    saver.closeWriteChannel();
    saver.waitForFinished(30000);
    const QList<QByteArray> figures = saver.readAll().trimmed().split(' ');
    if (figures.size() == 5) {
        out.longestAt = figures[4].toDouble();
        out.made = figures[0].toInt();
        out.failed = figures[1].toInt();
        out.longestLockMs = figures[2].toDouble();
        out.longestSaveMs = figures[3].toDouble();
        out.ran = true;
    }
    return out;
}

// The print's figures; beside their targets unless firstPageTarget is 0.
bool printFigures(const char* heading, const Run& r, double firstPageTarget) {
    if (r.previews != 1) {
        std::printf("%s: no preview (%s)\n", heading, qPrintable(r.messages.join(QStringLiteral(" / "))));
        return false;
    }
    std::printf("%s: %d pages, PDF %.1f MB\n", heading, r.pages, r.pdfBytes / 1048576.0);
    std::printf("%-52s %10.1f ms\n", "  work tables prepared", r.preparedMs);
    bool ok = true;
    if (firstPageTarget > 0) {
        ok &= check("  first page shown in the preview", r.firstPageMs, firstPageTarget, "ms");
        ok &= check("  whole PDF written", r.pdfMs, 20000, "ms");
    } else {
        std::printf("%-52s %10.1f ms\n", "  first page shown in the preview", r.firstPageMs);
        std::printf("%-52s %10.1f ms\n", "  whole PDF written", r.pdfMs);
    }
    std::printf("%-52s %10.1f ms / %.1f ms\n", "  processor time: first page / PDF", r.firstPageCpuMs, r.pdfCpuMs);
    std::printf("%-52s %10.1f ms / %.1f ms\n", "    of it in the kernel", r.firstPageKernel.kernelMs, r.pdfKernel.kernelMs);
    std::printf("%-52s %10ld / %ld\n", "  page faults: first page / PDF", r.firstPageKernel.faults, r.pdfKernel.faults);
    return ok;
}

// The saves another user made during a print, beside the target of the longest wait;
// true when none failed, the wait is within its target and the print was shown.
bool saveFigures(const Saves& saves, const Run& print) {
    std::printf("  %d saves, %d failed\n", saves.made, saves.failed);
    const bool ok = check("  longest lock wait of a save", saves.longestLockMs, 100, "ms");
    std::printf("%-52s %10.1f ms\n", "  longest save", saves.longestSaveMs);
    return ok && saves.ran && saves.failed == 0 && print.previews == 1;
}

// One figure for bench/run's table (VARLO_BENCH_SUMMARY names the file), beside
// the same figure of the other sizes.
void summary(const char* figure, double value, const char* unit) {
    static const QByteArray file = qgetenv("VARLO_BENCH_SUMMARY");
    if (file.isEmpty()) return;
    if (FILE* f = std::fopen(file.constData(), "a")) {
        std::fprintf(f, "%s\t%.1f %s\n", figure, value, unit);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--saver") == 0) {
        QCoreApplication app(argc, argv);
        return saverMain(QString::fromLocal8Bit(argv[2]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::traceLocks();
    // --busy-only: only the print while another user saves (a file too large to print
    // three times in a run).
    const bool busyOnly = argc >= 3 && std::strcmp(argv[2], "--busy-only") == 0;
    if (argc < 2) {
        std::fprintf(stderr, "usage: varlo_bench_report <customer-bench.mdb> [--busy-only]\n");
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
    addLeases(path);
    long long customers = 0;
    {
        db::Connection cn;
        cn.open(path, core::databasePassword());
        customers = cn.scalarNative(QStringLiteral("SELECT count(*) FROM ユーザー")).toInt();
    }
    const QByteArray size = QLocale(QLocale::English).toString(customers).toUtf8();
    // The file's open, while another user saves: what its checks hold the lock for.
    const Saves opening = whileAnotherProcessSaves(path, [] { kwin::Shop::openFromMenu(QStringLiteral("大")); });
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
    std::printf("the file opened in the window while another user saved every 100 ms: %d saves, %d failed\n",
                opening.made, opening.failed);
    ok &= check("  longest lock wait of a save", opening.longestLockMs, 100, "ms");
    std::printf("%-52s %10.1f ms\n", "  longest save", opening.longestSaveMs);
    ok &= opening.ran && opening.failed == 0;
    summary("open: longest lock wait of a save", opening.longestLockMs, "ms");
    summary("open: saves failed", opening.failed, "");
    if (!busyOnly) {
        const QByteArray plain = "customer list, " + size + " customers, 自由項目 cleared";
        const Run list = printList(false, pdfDir + QStringLiteral("/list.pdf"));
        ok &= printFigures(plain.constData(), list, 1500);
        summary("自由項目 cleared: first page", list.firstPageMs, "ms");
        summary("自由項目 cleared: whole PDF", list.pdfMs, "ms");
        const QByteArray items = "customer list, " + size + " customers, four free items each";
        const Run withItems = printList(true, pdfDir + QStringLiteral("/items.pdf"));
        ok &= printFigures(items.constData(), withItems, 3000);
        summary("four free items: first page", withItems.firstPageMs, "ms");
        summary("four free items: whole PDF", withItems.pdfMs, "ms");
        ok &= check("peak memory", static_cast<double>(peakMb()), 300, "MB");
    }
    // Once more, while another user saves: a save never waits long for the print.
    Run busy;
    const Saves saves =
        whileAnotherProcessSaves(path, [&] { busy = printList(true, pdfDir + QStringLiteral("/busy.pdf")); });
    const QByteArray heading = "customer list, " + size +
                               " customers, four free items each, another user saving every 100 ms";
    ok &= printFigures(heading.constData(), busy, busyOnly ? 0 : 3000);
    ok &= saveFigures(saves, busy);
    std::printf("    (the longest wait began %.0f ms after the print button; work tables prepared at %.0f, keys read "
                "from %.0f to %.0f, first page at %.0f)\n",
                saves.longestAt - busy.startedAt, busy.preparedMs, busy.keysFrom - busy.startedAt,
                busy.keysTo - busy.startedAt, busy.firstPageMs);
    summary("saving meanwhile: work tables prepared", busy.preparedMs, "ms");
    summary("saving meanwhile: first page", busy.firstPageMs, "ms");
    summary("saving meanwhile: whole PDF", busy.pdfMs, "ms");
    summary("saving meanwhile: saves", saves.made, "");
    summary("saving meanwhile: saves failed", saves.failed, "");
    summary("saving meanwhile: longest lock wait of a save", saves.longestLockMs, "ms");
    summary("saving meanwhile: longest save", saves.longestSaveMs, "ms");
    // The leases ending this month, while another user saves.
    Run leases;
    const Saves leaseSaves =
        whileAnotherProcessSaves(path, [&] { leases = printEndingLeases(pdfDir + QStringLiteral("/leases.pdf")); });
    const QByteArray leaseHeading = QByteArray::number(kEndingLeases) +
                                    " leases ending this month (今月終了リース), another user saving every 100 ms";
    ok &= printFigures(leaseHeading.constData(), leases, 0);
    ok &= saveFigures(leaseSaves, leases);
    std::printf("    (the longest wait began %.0f ms after the print button; work tables prepared at %.0f, first page at "
                "%.0f)\n",
                leaseSaves.longestAt - leases.startedAt, leases.preparedMs, leases.firstPageMs);
    summary("ending leases: work tables prepared", leases.preparedMs, "ms");
    summary("ending leases: first page", leases.firstPageMs, "ms");
    summary("ending leases: saves failed", leaseSaves.failed, "");
    summary("ending leases: longest lock wait of a save", leaseSaves.longestLockMs, "ms");
    // VARLO_BENCH_SUBJECTS=1: then the subjects done, with their logs, while another
    // user saves (a long print: more than ten minutes at 100,000 customers).
    if (!qEnvironmentVariableIsSet("VARLO_BENCH_SUBJECTS")) {
        summary("peak memory", static_cast<double>(peakMb()), "MB");
        return ok ? 0 : 1;
    }
    Run subjects;
    const Saves subjectSaves =
        whileAnotherProcessSaves(path, [&] { subjects = printSubjects(pdfDir + QStringLiteral("/subjects.pdf")); });
    const QByteArray subjectHeading = "subjects done (完了の件名) with their logs, " + size +
                                      " customers, another user saving every 100 ms";
    ok &= printFigures(subjectHeading.constData(), subjects, 0);
    std::printf("  %d saves, %d failed\n", subjectSaves.made, subjectSaves.failed);
    ok &= check("  longest lock wait of a save", subjectSaves.longestLockMs, 100, "ms");
    std::printf("    (it began %.0f ms after the print button; first page at %.0f)\n",
                subjectSaves.longestAt - subjects.startedAt, subjects.firstPageMs);
    ok &= subjectSaves.ran && subjectSaves.failed == 0 && subjects.previews == 1;
    summary("subjects done: first page", subjects.firstPageMs, "ms");
    summary("subjects done: whole PDF", subjects.pdfMs, "ms");
    summary("subjects done: saves failed", subjectSaves.failed, "");
    summary("subjects done: longest lock wait of a save", subjectSaves.longestLockMs, "ms");
    summary("peak memory", static_cast<double>(peakMb()), "MB");
    return ok ? 0 : 1;
}
