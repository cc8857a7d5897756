#pragma once
// A program folder with a catalogue open on Module1::MainCn and customer files
// made from the template, for the tests that open a customer file into its window
// through the open dialog as a person does.
#include <QtTest>
#include <memory>

#include "common/sides.h"
#include "customer/records/kokyakuconnect.h"
#include "customer/window/kokyaku.h"
#include "customer/window/module2_lists.h"
#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/ui/testing.h"
#include "shell/dopen.h"
#include "shell/info.h"
#include "shell/module1.h"
#include "support/fixture.h"

namespace kwin {

struct Shop {
    testsupport::ProgramFolder folder;

    Shop() {
        ui::testing::reset();
        Module2::registerKokyakuWindow();
        Module2::registerKokyakuRecords();
        Module1::MainCn = std::make_unique<db::Connection>();
        Module1::MainCn->open(core::programPath(QStringLiteral("main.mdb")), core::databasePassword());
        Module1::MainCn->execute(QStringLiteral("DELETE FROM main WHERE 種類 = '顧客管理' OR 種類 = '修理管理'"));
    }
    ~Shop() {
        ui::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Module2::CloseKyakuDb();
        Module2::KyakuDbPath.clear();
        Module2::DataName.clear();
        Module1::MainCn.reset();
        Module1::BackToMenu = false;
    }

    // Lists a data file in the catalogue; a customer file is made from the template
    // unless `makeFile` is false.
    QString add(const QString& name, const QString& kind = QStringLiteral("顧客管理"), const QString& lock = {},
                bool makeFile = true) {
        Module1::MainCn->execute(QStringLiteral("INSERT INTO main (種類, ﾃﾞｰﾀ, ﾊﾟｽﾜｰﾄﾞ) VALUES (?, ?, ?)"),
                                 {kind, name, lock.isEmpty() ? db::Value() : db::Value(lock)});
        if (!makeFile) return {};
        return folder.addDataFile(kind == QStringLiteral("顧客管理") ? testsupport::DataKind::Customer
                                                                     : testsupport::DataKind::Repair,
                                  name);
    }

    // Runs statements on a file before it is opened.
    static void exec(const QString& path, const QStringList& statements) {
        db::Connection cn;
        cn.open(path, core::databasePassword());
        cn.beginTrans();
        for (const QString& s : statements) cn.execute(s);
        cn.commitTrans();
        cn.close();
    }

    // The menu's 顧客管理 button, then "データを開く" on the named file.
    static void openFromMenu(const QString& name) {
        shell::openDopenFromMenu(0);
        dopen& d = dopen::instance();
        for (int i = 1; i <= d.ListView1->count(); ++i)
            if (d.ListView1->item(i).text() == name) d.ListView1->item(i).setSelected();
        d.Command1->click();
    }
};

inline QStringList texts(ui::ListView* list) {
    QStringList out;
    for (int i = 1; i <= list->count(); ++i) out << list->item(i).text();
    return out;
}

inline db::Value cell(const QString& sql, const QString& column) {
    db::Recordset rs;
    rs.open(sql, *Module2::KyakuCn);
    if (rs.eof()) return db::Value();
    return rs.field(column);
}

}  // namespace kwin
