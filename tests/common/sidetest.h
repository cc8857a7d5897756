#pragma once
// Helpers of the data-core tests: each test runs for both sides on a fresh copy
// of the side's template in a temporary program folder.
#include <QtTest>
#include <memory>

#include "common/sides.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"
#include "support/fixture.h"

Q_DECLARE_METATYPE(common::Side)
Q_DECLARE_METATYPE(db::Value)

namespace sidetest {

inline void addSideColumn() { QTest::addColumn<common::Side>("side"); }

inline const char* sideName(common::Side s) { return s == common::Side::Customer ? "customer" : "repair"; }

inline testsupport::DataKind kindOf(common::Side s) {
    return s == common::Side::Customer ? testsupport::DataKind::Customer : testsupport::DataKind::Repair;
}

// A program folder with one data file of the side, open on `cn`.
struct OpenFile {
    testsupport::ProgramFolder folder;
    QString path;
    db::Connection cn;
    bool open(common::Side side, bool version300 = false, const QString& name = QStringLiteral("店A")) {
        if (!folder.isValid()) return false;
        path = folder.addDataFile(kindOf(side), name, version300);
        if (path.isEmpty()) return false;
        cn.open(path, core::databasePassword());
        return true;
    }
};

inline db::Value cell(db::Connection& cn, const QString& sql, const QString& column) {
    db::Recordset rs;
    rs.open(sql, cn);
    if (rs.eof()) return db::Value();
    return rs.field(column);
}

}  // namespace sidetest
