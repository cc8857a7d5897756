/*
 * Configures the shared free-item editor for the customer file. The SQL that finds the owner and
 * the columns that identify it both use parts 2 and 1 of the same key, so they must change
 * together.
 */
#include "customer/records/upknaiyo.h"

#include "common/recordeditor.h"
#include "customer/records/johokokyaku.h"
#include "customer/window/module2_core.h"

namespace {
common::FreeItemEditorConfig customerConfig() {
    common::FreeItemEditorConfig c;
    c.file = &Module2::KyakuFile();
    c.ownerSql = [](const QStringList& t) {
        return QStringLiteral("SELECT * From ユーザー WHERE ﾕｰｻﾞｰID = ") + t.value(2) +
               QStringLiteral(" AND ﾕｰｻﾞｰ識別ID = ") + t.value(1);
    };
    c.ownerColumns = [](const QStringList& t) {
        return std::vector<std::pair<QString, db::Value>>{{QStringLiteral("ﾕｰｻﾞｰID"), db::Value(t.value(2))},
                                                          {QStringLiteral("ﾕｰｻﾞｰ識別ID"), db::Value(t.value(1))}};
    };
    c.refill = [] { return Module2::NaiyoListHyouzi(); };
    return c;
}
}  // namespace

// The configuration is built before the base class exists, so customerConfig is a free function
// that needs no object.
upknaiyo::upknaiyo() : FreeItemEditorOf(customerConfig()) {}
