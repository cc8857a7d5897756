#pragma once
// A program folder with a catalogue and repair (and customer) files, for the tests
// that open a repair file into its window through the open dialog as a person does.
#include <QtTest>

#include "customer/window/kokyaku_fixture.h"
#include "platform/ui/msgbox.h"
#include "repair/records/module3_masters.h"
#include "repair/window/care.h"
#include "repair/window/module3_lists.h"
#include "support/listview.h"

namespace cwin {

inline const QString kStamp = "#2024/01/02 03:04:05#";

struct Repair {
    int id;
    QString state = "続行";
    QString kind = "持込";
    QString received;
    QString customer;
    QString company;  // empty: NULL
    QString paid = "未入";
    QString mark = "1";  // S印字; "NULL" for none
    int shikiri = 0;
    int urine = 0;
};

inline QString quoted(const QString& s) { return s.isEmpty() ? QString("NULL") : "'" + s + "'"; }

inline QString insert(const Repair& r) {
    return QString("INSERT INTO 修理 (修理ID, 修理識別ID, 状況, 区分, 受付日, お客様名, 会社名, メーカー名, 品名, 型番, "
                   "受付者, 担当者, 仕切, 売値, 入金, 有無償, S印字, 更新日時) VALUES (%1, 0, '%2', '%3', %4, %5, %6, "
                   "'ﾒｰｶｰ%1', '品%1', '型%1', '受%1', '担%1', %7, %8, '%9', '有償', %10, %11)")
        .arg(r.id)
        .arg(r.state, r.kind, quoted(r.received), quoted(r.customer), quoted(r.company))
        .arg(r.shikiri)
        .arg(r.urine)
        .arg(r.paid, r.mark, kStamp);
}

inline QString log(int id, int repair, int origin, const QString& day, const QString& who, const QString& text) {
    return QString("INSERT INTO 修理ログ (修理ログID, 修理ログ識別ID, 修理ID, 記録日, 記録者, ログ, 更新日時) "
                   "VALUES (%1, %2, %3, '%4', '%5', '%6', %7)")
        .arg(id)
        .arg(origin)
        .arg(repair)
        .arg(day, who, text, kStamp);
}

inline QString dayText(int offset) { return db::dateText(QDate::currentDate().addDays(offset)); }

struct Shop : kwin::Shop {
    Shop() {
        Module3::registerCareWindow();
        Module3::registerCareRecordWindows();
    }
    ~Shop() {
        ui::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Module3::CloseCareDb();
        Module3::CareDbPath.clear();
        Module3::CareDataName.clear();
        care::hooks() = {};
    }

    // A repair file listed in the catalogue, made from the template, with rows.
    QString addRepairFile(const QString& name, const QStringList& statements) {
        const QString path = add(name, QStringLiteral("修理管理"));
        if (!statements.isEmpty()) exec(path, statements);
        return path;
    }

    // The menu's 修理管理 button, then "データを開く" on the named file.
    static care& openRepair(const QString& name) {
        shell::openDopenFromMenu(1);
        dopen& d = dopen::instance();
        for (int i = 1; i <= d.ListView1->count(); ++i)
            if (d.ListView1->item(i).text() == name) d.ListView1->item(i).setSelected();
        d.Command1->click();
        return care::instance();
    }
};

inline db::Value cell(const QString& sql, const QString& column) {
    db::Recordset rs;
    rs.open(sql, *Module3::CareCn);
    if (rs.eof()) return db::Value();
    return rs.field(column);
}

using testsupport::colours;
using testsupport::selectedRow;

}  // namespace cwin
