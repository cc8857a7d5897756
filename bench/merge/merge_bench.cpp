// How quickly one customer file merges into another: the generated file (bench/run
// makes it: 100,000 customers, 300,000 subjects, 1,000,000 logs) merged into a copy
// of itself, every table ticked, as the conversion window runs it. Prints the time,
// the rows appended and the peak memory, each beside its target; exits 1 when a
// target is missed.
//   bench/run merge [build-dir]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

#include "../measure.h"
#include "conversion/merge.h"
#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"

namespace {

long long rowsOf(db::Connection& cn, const char* table) {
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT count(*) FROM [") + table + "]";
    if (sqlite3_prepare_v2(cn.handle(), sql.constData(), -1, &st, nullptr) != SQLITE_OK) return -1;
    const long long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: varlo_bench_merge <customer file.mdb>\n");
        return 2;
    }
    // The generator records the database password of the tests' program folder when
    // it knows that folder, and its own otherwise.
    QString password = QStringLiteral("bench");
    if (!qEnvironmentVariable("VARLO_PRISTINE_DIR").isEmpty()) {
        core::setProgramFolder(qEnvironmentVariable("VARLO_PRISTINE_DIR"));
        if (const QString pw = core::databasePassword(); !pw.isEmpty()) password = pw;
    }
    const QString original = QString::fromLocal8Bit(argv[1]);
    // In the temporary folder (bench/run gives one of its own beside the file, which it
    // removes however the run ends).
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/merge-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("source.mdb"));
    const QString destination = dir.filePath(QStringLiteral("destination.mdb"));
    if (!dir.isValid() || !QFile::copy(original, source) || !QFile::copy(original, destination)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(original));
        return 2;
    }
    try {
        db::Connection cn;
        cn.open(destination, password);
        const long long before = rowsOf(cn, "ユーザー") + rowsOf(cn, "件名") + rowsOf(cn, "ログ");
        const auto& side = conversion::customerMerge();
        conversion::MergeRequest r;
        r.sourcePath = source;
        r.password = password;
        r.sourceNo = 1;
        r.sourceName = QStringLiteral("source");
        r.ticked.assign(side.tables.size(), true);
        QElapsedTimer t;
        t.start();
        const conversion::MergeResult res = conversion::mergeDataFile(side, cn, r);
        const double seconds = t.elapsed() / 1000.0;
        if (!res.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(res.message));
            return 1;
        }
        const long long after = rowsOf(cn, "ユーザー") + rowsOf(cn, "件名") + rowsOf(cn, "ログ");
        std::printf("merged %lld customer, subject and log rows into a file of %lld (file %.0f MB)\n", after - before,
                    before, QFileInfo(original).size() / 1048576.0);
        bool ok = bench::check("merge of the file into a copy of itself", seconds, 30.0, "s");
        ok = bench::check("peak memory", double(bench::peakMb()), 300.0, "MB") && ok;
        return ok ? 0 : 1;
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
}
