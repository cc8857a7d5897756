/*
 * Brackets reads in one transaction; a nested Snapshot finds autocommit off and leaves the ending
 * to the outer one.
 */
#include "platform/db/snapshot.h"

#include <sqlite3.h>

#include "platform/db/internal.h"

namespace db {

Snapshot::Snapshot(Connection& cn) : Snapshot(cn.handle()) {}

Snapshot::Snapshot(sqlite3* db) : db_(db), own_(db && sqlite3_get_autocommit(db) != 0) {
    if (own_ && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) own_ = false;
}

Snapshot::~Snapshot() {
    // Some errors make SQLite roll back by itself, and COMMIT would then fail.
    if (own_ && !sqlite3_get_autocommit(db_) && internal::endTransaction(db_, "COMMIT") != SQLITE_OK)
        internal::rollBackAll(db_);
}

}  // namespace db
