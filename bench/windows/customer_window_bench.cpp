// How quickly the customer window opens and works on a large file: 100,000
// customers, 300,000 subjects (50,000 open) and 1,000,000 logs, or a file made by
// varlo_bench generate. The file is first prepared as its first open by this
// version prepares it (indexes, search texts: ../prepare.h), a one-time step printed
// on a line of its own; the open timed after it is any later one's. Prints one line
// per measurement with its target; exits 1 when a target is missed.
//   bench/run windows [size] [build-dir]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <sqlite3.h>

#include "../measure.h"
#include "../prepare.h"
#include "customer/window/kokyaku_fixture.h"

namespace {
using bench::peakMb;

bool report(const char* what, double ms, double targetMs) {
    const bool ok = ms <= targetMs;
    std::printf("%-44s %9.2f ms   target %7.1f ms   %s\n", what, ms, targetMs, ok ? "ok" : "MISSED");
    return ok;
}

void fill(const QString& path) {
    db::Connection cn;
    cn.open(path, core::databasePassword());
    const char* sql =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100000) "
        "INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, 自宅TEL, Y印字) "
        "SELECT i, 0, printf('ｶ%06d', (i*7919)%100000), printf('客%06d', i), '03-1', 1 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300000) "
        "INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 登録日, 件名, 判定, K印字) "
        "SELECT i, 0, 1+(i%100000), printf('2023/%02d/%02d(月)', 1+i%12, 1+i%28), printf('件%06d', i), "
        "CASE WHEN i%6=0 THEN '続行' ELSE '完了' END, 1 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000000) "
        "INSERT INTO ログ (ログID, ログ識別ID, 件名ID, ユーザーID, 登録日, 記録者, Rログ) "
        "SELECT i, 0, 1+(i%300000), 1, '2023/01/01(日)', '担当', printf('ログ%07d', i) FROM n;"
        "COMMIT;";
    if (sqlite3_exec(cn.handle(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot fill the benchmark file: %s\n", sqlite3_errmsg(cn.handle()));
        std::exit(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kwin::Shop shop;
    if (!shop.folder.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(shop.folder.errorString()));
        return 2;
    }
    const QString path = shop.add(QStringLiteral("大"));
    // The file is prepared where it lies, once (a file of varlo_bench's is kept and
    // prepared already when it has been opened before); the copy the window opens is
    // then as a later open finds it.
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : path;
    if (argc <= 1) fill(path);
    {
        db::Connection cn;
        cn.open(file, core::databasePassword());
        if (!bench::prepareAsTheFirstOpenDoes(cn, stdout)) return 2;
    }
    if (argc > 1) {
        QFile::remove(path);
        if (!QFile::copy(file, path)) {
            std::fprintf(stderr, "cannot copy %s\n", argv[1]);
            return 2;
        }
    }

    bool ok = true;
    QElapsedTimer t;
    t.start();
    kwin::Shop::openFromMenu(QStringLiteral("大"));
    kokyaku& k = kokyaku::instance();
    ok &= report("open from the menu to the window (open subjects)", t.elapsed(), 1000);

    t.restart();
    Module2::KyakuSqlWhere.clear();
    Module2::KyakuListClose();
    Module2::KyakuListQuery();
    Module2::KyakuListHyouzi();
    ok &= report("whole customer list shown", t.elapsed(), 1000);

    k.optKokya[1]->setChecked(true);
    {
        // One page a call, through the pages that exist (from the last back to the first).
        const int lo = k.HScroll1->min(), hi = k.HScroll1->max();
        int page = k.HScroll1->value(), turns = 0;
        QElapsedTimer pt;
        pt.start();
        for (int i = 0; i < 100 && hi > lo; ++i) {
            page = page < hi ? page + 1 : lo;
            k.HScroll1->setValue(page);
            ++turns;
        }
        if (turns)
            ok &= report("page turn (mean of 100, one page each)", static_cast<double>(pt.nsecsElapsed()) / 1e6 / turns, 20);
        else
            std::printf("page turn: the list has one page only\n");
    }

    k.ListView2->item(1).setSelected();
    t.restart();
    for (int i = 0; i < 50; ++i) QTest::keyClick(k.ListView2, i % 2 ? Qt::Key_Up : Qt::Key_Down);
    ok &= report("arrow key in the subject list, logs re-read", t.elapsed() / 50.0, 20);

    std::printf("%-44s %9ld MB   target   300 MB   %s\n", "peak memory", peakMb(),
                peakMb() <= 300 ? "ok" : "MISSED");
    ok &= peakMb() <= 300;
    return ok ? 0 : 1;
}
