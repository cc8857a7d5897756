#pragma once
// The program's own preparation of a customer file at its first open by this version
// (common::checkVersion, which every open runs: the version's upgrade, the indexes, the
// search texts and their stale blocks), timed and printed on one line with what it made.
// A person's first open of such a file waits for all of it; every later open finds the
// file prepared. Every benchmark that opens a file prepares it here, once, where the file
// lies, so that what it times is a later open's work.
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QElapsedTimer>
#include <cstdio>

#include "common/sides.h"
#include "common/upgrade.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/searchtext.h"

namespace bench {

// What a preparation adds to a file.
struct Prepared {
    double mb = 0;
    long long indexes = 0, texts = 0, textRows = 0, staleBlocks = 0;
};

inline Prepared prepared(db::Connection& cn) {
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

// Prepares the open file as its first open does and prints the line to `out`; false
// (and a line on the standard error) when the preparation refuses the file.
inline bool prepareAsTheFirstOpenDoes(db::Connection& cn, std::FILE* out) {
    const Prepared before = prepared(cn);
    QElapsedTimer t;
    t.start();
    const bool opens = common::checkVersion(cn, common::customerSide());
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (!opens) {
        std::fprintf(stderr, "the first open's preparation refused %s\n", qPrintable(cn.path()));
        return false;
    }
    const Prepared after = prepared(cn);
    const QLocale en(QLocale::English);
    QStringList made;
    if (after.indexes > before.indexes) made << QStringLiteral("%1 indexes").arg(after.indexes - before.indexes);
    if (after.texts > before.texts)
        made << QStringLiteral("%1 search texts (of %2 rows)")
                    .arg(after.texts - before.texts)
                    .arg(en.toString(after.textRows - before.textRows));
    if (before.staleBlocks > after.staleBlocks)
        made << QStringLiteral("%1 stale blocks of search texts").arg(en.toString(before.staleBlocks - after.staleBlocks));
    std::fprintf(out, "%-44s %9.2f ms   once per file: %s\n", "first open's preparation of the file", ms,
                 made.isEmpty() ? "nothing to make (prepared before)"
                                : qPrintable(made.join(QStringLiteral(", ")) + QStringLiteral(" made; %1 MB -> %2 MB")
                                                                                  .arg(before.mb, 0, 'f', 0)
                                                                                  .arg(after.mb, 0, 'f', 0)));
    std::fflush(out);
    return true;
}

}  // namespace bench
