// How quickly the customer window opens and works on a large file: 100,000
// customers, 300,000 subjects (50,000 open) and 1,000,000 logs, or a file made by
// varlo_bench generate. The file is first prepared as its first open by this
// version prepares it (indexes, search texts), a one-time step printed on a line of
// its own; the open timed after it is any later one's. Prints one line per
// measurement with its target; exits 1 when a target is missed.
//   bench/run windows [size] [build-dir]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <sqlite3.h>

#include "../measure.h"
#include "common/sides.h"
#include "common/upgrade.h"
#include "customer/window/kokyaku_fixture.h"
#include "platform/db/searchtext.h"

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

// What a preparation adds to a file.
struct Prepared {
    double mb = 0;
    long long indexes = 0, texts = 0, textRows = 0, staleBlocks = 0;
};
Prepared prepared(db::Connection& cn) {
    Prepared p;
    p.mb = static_cast<double>(QFileInfo(cn.path()).size()) / 1048576.0;
    p.indexes = static_cast<long long>(cn.indexNames().size());
    for (const db::SearchTextDef& d : common::searchTextDefs(common::Side::Customer)) {
        if (!db::hasSearchText(cn, d)) continue;
        ++p.texts;
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT count(*) AS n FROM ") + d.table, cn);
        p.textRows += rs.field(QStringLiteral("n")).toInt();
        p.staleBlocks += db::staleSearchBlocks(cn, d);
    }
    return p;
}

// The program's own preparation of a file at its first open (common::checkVersion,
// which the open runs on every file), timed and printed with what it made. A
// person's first open of such a file waits for all of it; every later open finds
// the file prepared, as the open timed after this does.
void prepareAsTheFirstOpenDoes(const QString& path) {
    db::Connection cn;
    cn.open(path, core::databasePassword());
    const Prepared before = prepared(cn);
    QElapsedTimer t;
    t.start();
    const bool opens = common::checkVersion(cn, common::customerSide());
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const Prepared after = prepared(cn);
    if (!opens) {
        std::fprintf(stderr, "the first open's preparation refused the benchmark file\n");
        std::exit(2);
    }
    const QLocale en(QLocale::English);
    QStringList made;
    if (after.indexes > before.indexes) made << QStringLiteral("%1 indexes").arg(after.indexes - before.indexes);
    if (after.texts > before.texts)
        made << QStringLiteral("%1 search texts (of %2 rows)")
                    .arg(after.texts - before.texts)
                    .arg(en.toString(after.textRows - before.textRows));
    if (before.staleBlocks > after.staleBlocks)
        made << QStringLiteral("%1 stale blocks of search texts").arg(en.toString(before.staleBlocks - after.staleBlocks));
    std::printf("%-44s %9.2f ms   once per file: %s\n", "first open's preparation of the file", ms,
                made.isEmpty() ? "nothing to make (prepared before)"
                               : qPrintable(made.join(QStringLiteral(", ")) +
                                            QStringLiteral(" made; %1 MB -> %2 MB").arg(before.mb, 0, 'f', 0).arg(after.mb, 0, 'f', 0)));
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
    if (argc > 1) {
        QFile::remove(path);
        if (!QFile::copy(QString::fromLocal8Bit(argv[1]), path)) {
            std::fprintf(stderr, "cannot copy %s\n", argv[1]);
            return 2;
        }
    } else {
        fill(path);
    }
    prepareAsTheFirstOpenDoes(path);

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
