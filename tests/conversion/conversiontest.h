#pragma once
// Helpers of the conversion tests: rows put into a data file, every row of a query
// as text, and a hash of a whole file to show that nothing was written.
#include <QComboBox>
#include <QCryptographicHash>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <sqlite3.h>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/value.h"

namespace conversiontest {

inline void put(db::Connection& cn, const QString& table, const QStringList& cols, const std::vector<db::Value>& values) {
    QStringList names, marks;
    for (const QString& c : cols) {
        names << QLatin1Char('[') + c + QLatin1Char(']');
        marks << QStringLiteral("?");
    }
    cn.execute(QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)").arg(table, names.join(QStringLiteral(", ")),
                                                                         marks.join(QStringLiteral(", "))),
               values);
}

// Every row of a query as text, one line per row.
inline QStringList rows(db::Connection& cn, const QString& sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(cn.handle(), sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("ERROR ") + QString::fromUtf8(sqlite3_errmsg(cn.handle()))};
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cells << (sqlite3_column_type(st, i) == SQLITE_NULL
                          ? QStringLiteral("<null>")
                          : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        out << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return out;
}

// Picks the entry of a list as a person does (also when it is the entry shown).
inline bool choose(QComboBox* list, const QString& text) {
    const int i = list->findText(text, Qt::MatchExactly);
    if (i < 0) return false;
    list->setCurrentIndex(i);
    Q_EMIT list->activated(i);
    return true;
}

inline int count(db::Connection& cn, const QString& sql) { return rows(cn, sql).value(0).toInt(); }

// A hash of every row of every table of the file.
inline QByteArray fileHash(db::Connection& cn) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& t : cn.tableNames()) {
        h.addData(t.toUtf8());
        h.addData(rows(cn, QStringLiteral("SELECT * FROM [%1]").arg(t)).join(QLatin1Char('\n')).toUtf8());
    }
    return h.result();
}

// Every text the status line showed, in order (it is repainted at each step).
struct StatusWatch : QObject {
    QLabel* label;
    QStringList seen;
    explicit StatusWatch(QLabel* l) : label(l) { l->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && (seen.isEmpty() || seen.back() != label->text())) seen << label->text();
        return false;
    }
};

}  // namespace conversiontest
