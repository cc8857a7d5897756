/*
 * Opens a temporary customer file through Module2's global connection and builds a window with
 * three paged lists over it. Editors reach those lists through the callbacks in kokyakuLink, which
 * lead back into this object. A test calls open() first, adds rows, requeries, selects a row and
 * then drives an editor. The path, connection and link are shared globals, so only one
 * CustomerFile can be in use at a time.
 */
#pragma once
// A customer file open as the customer window would have it, for driving the
// record editors: three lists on the shared list engine (customers, subjects,
// logs) filled from the file, connected to the editors through the window link.
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>
#include <array>
#include <memory>

#include "common/listengine.h"
#include "customer/window/kokyakulink.h"
#include "customer/window/module2_core.h"
#include "platform/core/settings.h"
#include "platform/db/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/testing.h"
#include "support/fixture.h"

namespace editortest {

// Long past, so a time stamp written by an editor can be told from the one a row started with.
inline QDateTime oldStamp() { return QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)); }

// The list engines hold pointers to members, and the link's callbacks capture this, so the object
// must stay where it was created.
struct CustomerFile {
    testsupport::ProgramFolder folder;
    QString path;
    QWidget window;
    struct List {
        ui::ListView* view;
        ui::ScrollBar* scroll;
        QRadioButton* whole;
        QRadioButton* paged;
        QLabel *current, *pages, *total;
        long pageSize = 0;
        bool busy = false;
        std::unique_ptr<common::PagedList> engine;
    };
    // Index 0 is customers, 1 subjects, 2 logs; keys, texts, subs, checks and sql all follow this
    // order.
    std::array<List, 3> lists;
    int tab = 0;
    int weekPaneRefreshes = 0;
    QString subjectHeading, logHeading = QStringLiteral("件名のログ");
    // The subject query renames 備考 and 更新日時 because ユーザー.* brings columns of the same names. The
    // subject list's key fields rely on 件更新日時.
    QStringList sql = {
        QStringLiteral("SELECT * FROM ユーザー ORDER BY ユーザー更新ID"),
        QStringLiteral("SELECT 件名.件名更新ID, 件名.件名ID, 件名.件名識別ID, 件名.登録日, 件名.予定日, 件名.件名, "
                       "件名.備考 as 件備考, 件名.判定, 件名.K印字, 件名.更新日時 as 件更新日時, ユーザー.* "
                       "FROM ユーザー INNER JOIN 件名 ON (ユーザー.ﾕｰｻﾞｰ識別ID = 件名.件名識別ID) AND "
                       "(ユーザー.ﾕｰｻﾞｰID = 件名.ﾕｰｻﾞｰID) ORDER BY 件名.件名更新ID"),
        QStringLiteral("SELECT * FROM ログ ORDER BY ログ更新ID"),
    };

    // Returns false if the folder or the file cannot be opened, and the lists then have no
    // engines. It does not fill the lists; call requery or requeryAll after adding rows.
    bool open() {
        if (!folder.isValid()) return false;
        path = folder.addDataFile(testsupport::DataKind::Customer, QStringLiteral("店A"));
        Module2::KyakuDbPath = path;
        if (!Module2::OpenKyakuDb(QStringLiteral("店A"))) return false;
        Module2::DataName = QStringLiteral("店A");
        const std::array<QStringList, 3> keys = {
            QStringList{"ユーザー更新ID", "ユーザー識別ID", "ユーザーID", "更新日時"},
            QStringList{"件名更新ID", "件名識別ID", "ユーザーID", "件名ID", "件更新日時"},
            QStringList{"ログ更新ID", "ログ識別ID", "ユーザーID", "件名ID", "ログID", "更新日時"}};
        const std::array<QString, 3> texts = {"表示名", "登録日", "登録日"};
        const std::array<QStringList, 3> subs = {QStringList{}, QStringList{"表示名", "件名"}, QStringList{"記録者"}};
        const std::array<QString, 3> checks = {"Y印字", "K印字", ""};
        for (int i = 0; i < 3; ++i) {
            List& l = lists[i];
            l.view = new ui::ListView(&window);
            // One column for the main text and one for each sub item, so subjects get 1 + 2 = 3.
            for (int c = 0; c <= subs[i].size(); ++c) l.view->addColumn(QString::number(c), 1500);
            l.scroll = new ui::ScrollBar(Qt::Horizontal, &window);
            l.whole = new QRadioButton(&window);
            l.paged = new QRadioButton(&window);
            // Lists start showing the whole result, so a test's row numbers are not split into
            // pages.
            l.whole->setChecked(true);
            l.current = new QLabel(&window);
            l.pages = new QLabel(&window);
            l.total = new QLabel(&window);
            common::PagedListControls c{l.view, l.scroll, l.whole, l.paged, l.current, l.pages, l.total, &window};
            common::PagedListConfig cfg;
            cfg.file = &Module2::KyakuFile();
            cfg.list = i;
            cfg.pageSize = &l.pageSize;
            cfg.busy = &l.busy;
            cfg.row.keyFields = keys[i];
            const QString text = texts[i];
            // Captures a copy, since the callback outlives the local array of names.
            cfg.row.textField = [text] { return text; };
            cfg.row.subItemFields = subs[i];
            cfg.row.checkField = checks[i];
            l.engine = std::make_unique<common::PagedList>(c, std::move(cfg));
        }
        Module2::KokyakuLink& link = Module2::kokyakuLink();
        // Clears the shared link first, so no callback from an earlier user stays behind.
        link = {};
        link.customerList = [this] { return lists[0].engine.get(); };
        link.subjectList = [this] { return lists[1].engine.get(); };
        link.logList = [this] { return lists[2].engine.get(); };
        link.tab = [this] { return tab; };
        link.customerListRequery = [this] { requery(0); };
        link.subjectListRequery = [this] { requery(1); };
        link.logListRequery = [this] { requery(2); };
        // Only counts the calls, so a test can check that an editor asked for the refresh.
        link.weekPaneRefresh = [this] { ++weekPaneRefreshes; };
        link.setLogHeading = [this](const QString& t) { logHeading = t; };
        link.setSubjectHeading = [this](const QString& t) { subjectHeading = t; };
        link.userNames = [] { return QStringList{QStringLiteral("店A"), QStringLiteral("店B")}; };
        return true;
    }
    // The order matters. The link goes first because its callbacks use this object, then the open
    // forms, then the engines, which refer to the data file, and only then the file itself. The
    // last line carries out pending deleteLater calls, which would otherwise wait for an event
    // loop.
    ~CustomerFile() {
        Module2::kokyakuLink() = {};
        ui::unloadAll();
        for (List& l : lists) l.engine.reset();
        Module2::CloseKyakuDb();
        Module2::KyakuDbPath.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the list's SQL again from the start, so rows added since the last fill appear.
    void requery(int i) {
        lists[i].engine->close();
        lists[i].engine->query(sql[i]);
        lists[i].engine->fill();
    }
    void requeryAll() {
        for (int i = 0; i < 3; ++i) requery(i);
    }
    // Selects row `row` (1-based) of list i.
    void select(int i, int row) { lists[i].view->setSelectedItem(lists[i].view->item(row)); }
    ui::ListView& view(int i) { return *lists[i].view; }

    db::Connection& cn() { return *Module2::KyakuCn; }
    // Returns the new row's SQLite row ID, not the business ID passed in the parameters.
    qint64 insert(const QString& sql, const std::vector<db::Value>& params = {}) {
        cn().execute(sql, params);
        return cn().lastInsertId();
    }
    // Reads one column of the first row, or a null value if there is no row. The query must name
    // its column v unless another name is given.
    db::Value cell(const QString& sql, const QString& column = QStringLiteral("v")) {
        db::Recordset rs;
        rs.open(sql, cn());
        if (rs.eof()) return db::Value();
        return rs.field(column);
    }
    qint64 count(const QString& table, const QString& where = QString()) {
        return cell(QStringLiteral("SELECT count(*) as v FROM ") + table + (where.isEmpty() ? QString() : " WHERE " + where))
            .toInt();
    }
    // A customer with its ID and 識別ID, stamped long ago.
    qint64 addCustomer(int id, int origin, const QString& name) {
        // The name also serves as its reading, and both time stamps are the old one.
        return insert(QStringLiteral("INSERT INTO ユーザー (ユーザーID, ユーザー識別ID, 表示名フリガナ, 表示名, Y印字, 更新日時, "
                                     "最近更新日時) VALUES (?, ?, ?, ?, 1, ?, ?)"),
                      {db::Value(id), db::Value(origin), db::Value(name), db::Value(name), db::Value(oldStamp()),
                       db::Value(oldStamp())});
    }
    qint64 addSubject(int id, int origin, int customerId, const QString& title) {
        // The customer is given by business ID; the subject list finds it only if a customer has
        // that ID and the same origin number.
        return insert(QStringLiteral("INSERT INTO 件名 (件名ID, 件名識別ID, ユーザーID, 登録日, 件名, 判定, K印字, 更新日時, "
                                     "最近更新日時) VALUES (?, ?, ?, '2024/05/06(月)', ?, '続行', 1, ?, ?)"),
                      {db::Value(id), db::Value(origin), db::Value(customerId), db::Value(title),
                       db::Value(oldStamp()), db::Value(oldStamp())});
    }
};

// The object name of the field that has the focus (the nearest named widget
// holding the focus widget: a date box's inner line edit counts as the box).
inline QString focusedField() {
    // Names beginning with qt_ belong to Qt's inner widgets and are passed over on the way up.
    // With no focus, or no named parent, the result is empty.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        const QString n = w->objectName();
        if (!n.isEmpty() && !n.startsWith(QLatin1String("qt_"))) return n;
    }
    return {};
}

inline void pressEnter() {
    QWidget* w = QApplication::focusWidget();
    // On failure QVERIFY returns from this helper only; the calling test goes on, though it is
    // marked as failed.
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key_Return);
}

}  // namespace editortest
