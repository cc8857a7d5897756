#pragma once
// Tables private to one connection that stand in for tables of the same names in the
// file (SQLite TEMP tables). While they exist, every statement of that connection that
// names such a table, the translated Jet SQL and the schema look-ups included, reads
// and writes the private copy; other connections see only the file's own table.
// Making, filling and dropping them takes no write lock on the file, so a long piece
// of work in them keeps no other user of the file waiting (reading the file's own
// tables takes its read lock for each statement, as always).
//
//   {
//       db::PrivateTables work(cn, {QStringLiteral("２印刷自由項目内容")});
//       cn.execute(QStringLiteral("INSERT INTO ２印刷自由項目内容 ..."));   // private rows
//       ...                                                                // read them
//   }                                                                      // dropped
#include <QStringList>

#include "platform/db/connection.h"

namespace db {

class PrivateTables {
public:
    // An empty private copy of each table (same columns, types and comparison; no
    // indexes); a table also named in `withRows` starts with the file's rows. Names
    // may be spelt in any width or case. Throws db::Error (NoSuchTable, or the
    // database's failure); copies made before a failure are dropped again.
    PrivateTables(Connection& cn, const QStringList& tables, const QStringList& withRows = {});
    // Drops the copies; the file's tables are seen again. While a statement of the
    // connection is still stepping, SQLite refuses to drop a table: the copy is then
    // put aside under a hidden name (the file's table is seen again at once) and
    // dropped at the connection's next statement that finds none stepping. A drop
    // (or a putting aside) that a rollback undoes is done again before the
    // connection's next statement: the copy never stands in for the file's table
    // after its work has ended.
    ~PrivateTables();
    PrivateTables(const PrivateTables&) = delete;
    PrivateTables& operator=(const PrivateTables&) = delete;

    // The copies, as the schema spells them.
    const QStringList& tables() const { return made_; }

private:
    void dropAll() noexcept;
    Connection& cn_;
    QStringList made_;
};

}  // namespace db
