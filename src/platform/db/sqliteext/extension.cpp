// A loadable SQLite extension with the collation and SQL functions the data
// files rely on, so that standard tools (the sqlite3 shell, SQLite browsers) can
// check and read them:
//   sqlite3 Varlo/店.mdb
//   sqlite> .load ./varlo3sqlite
//   sqlite> PRAGMA integrity_check;
// (SQLite finds the entry point sqlite3_varlosqlite_init from the file name.)
// It registers the same code the program uses: the folded comparison JETTEXT,
// jet_like, jet_concat and jet_datetime.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "platform/db/internal.h"

extern "C" __attribute__((visibility("default"))) int sqlite3_varlosqlite_init(
    sqlite3* db, char** errorMessage, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    (void)errorMessage;
    db::internal::registerJetFunctions(db);
    return SQLITE_OK;
}
