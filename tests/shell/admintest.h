#pragma once
// Helpers of the administration tests: a temporary program folder with the
// catalogue open on Module1::MainCn, and the ways a person works the windows.
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include "platform/core/programfolder.h"
#include "platform/core/settings.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/testing.h"
#include "shell/module1.h"
#include "support/fixture.h"

namespace admintest {

// A program folder whose catalogue is open as the program opens it.
struct Catalogue {
    testsupport::ProgramFolder folder;
    bool open() {
        if (!folder.isValid()) return false;
        Module1::MsgTitle = QStringLiteral("ヴァルロ３");
        Module1::OpenMainDb();
        return Module1::MainCn && Module1::MainCn->isOpen();
    }
    ~Catalogue() {
        ui::unloadAll();
        QCoreApplication::processEvents();
        Module1::CloseMainDb();
    }
};

inline db::Value cell(const QString& sql, const QString& column, const std::vector<db::Value>& params = {}) {
    db::Recordset rs;
    rs.open(sql, *Module1::MainCn, params);
    return rs.eof() ? db::Value() : rs.field(column);
}

inline int count(const QString& sql, const std::vector<db::Value>& params = {}) {
    return static_cast<int>(cell(sql, QStringLiteral("n"), params).toInt());
}

// The rows of a list as "text|sub1|sub2...".
inline QStringList rows(const ui::ListView& list) {
    QStringList out;
    for (int i = 1; i <= list.count(); ++i) {
        QStringList cells{list.item(i).text()};
        for (int c = 1; c < list.columnCount(); ++c) cells << list.item(i).subItem(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A left click on the row whose text is `text`; false when there is none.
inline bool clickRow(ui::ListView& list, const QString& text) {
    for (int i = 1; i <= list.count(); ++i) {
        if (list.item(i).text() != text) continue;
        list.item(i).ensureVisible();
        const QRect r = list.visualRect(list.model()->index(i - 1, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
        return true;
    }
    return false;
}

// Types into a box as a person does: empties it, then key by key; what a keyboard
// has no key for (kana, kanji, full-width letters) comes committed by the input method.
inline void type(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(box, &commit);
        }
    }
}

// Another program reading the catalogue: a read begun on main.mdb (SQLite's shared
// lock, which keeps every writer's commit waiting) and held until end(). Or, with
// hold(), another program's transaction that has taken the catalogue's exclusive lock
// (as a commit does): every other read of it is refused until end().
class CatalogueReader {
public:
    bool begin() { return start("BEGIN;\nSELECT count(*) FROM sqlite_master;\nSELECT 'reading';\n"); }
    bool hold() { return start(".bail on\nBEGIN EXCLUSIVE;\nSELECT 'reading';\n"); }
    bool end() {
        p_.write("COMMIT;\n.quit\n");
        p_.closeWriteChannel();
        return p_.waitForFinished(30000) && p_.exitStatus() == QProcess::NormalExit;
    }
    ~CatalogueReader() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.kill();
        p_.waitForFinished(30000);
    }

private:
    bool start(const QByteArray& statements) {
        p_.start(QStringLiteral("sqlite3"), {core::programPath("main.mdb")});
        if (!p_.waitForStarted()) return false;
        p_.write(statements);
        QByteArray told;
        while (!told.contains("reading") && p_.waitForReadyRead(30000)) told += p_.readAllStandardOutput();
        return told.contains("reading");
    }
    QProcess p_;
};

inline QStringList prompts() {
    QStringList out;
    for (const auto& m : ui::testing::messages()) out << m.prompt;
    return out;
}

inline int lastStyle() {
    const auto& m = ui::testing::messages();
    return m.empty() ? -1 : m.back().style;
}

}  // namespace admintest
