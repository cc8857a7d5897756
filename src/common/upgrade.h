#pragma once
// The schema version of a data file and the upgrade from "3.0.0" to "3.1.1".
#include <QString>
#include <QStringList>
#include <vector>

#include "common/sides.h"
#include "platform/db/connection.h"
#include "platform/db/searchtext.h"

namespace common {

// Whether the table has the column; names in any width or case, as in the program's SQL.
bool columnExists(db::Connection& cn, const QString& table, const QString& column);

// The version text of row [No] = 1 of バージョン情報; empty when there is no such row.
// Throws on a database error.
QString readVersion(db::Connection& cn);

// Reads the version and brings a "3.0.0" file to "3.1.1": the side's columns
// are added, the new settings get their first values and the version row is
// rewritten, all in one transaction. "3.1.1" is written only when every added
// column exists afterwards. Returns false when the file could not be upgraded:
// the failure has been reported, nothing of the upgrade stays, and the file must
// not be opened. A version that cannot be read is reported and returns true (the
// open goes on, as with any version other than "3.0.0").
// Before that, creates every print work table of the side that the file lacks
// (a file made before the table existed); a failure there is reported and the
// open goes on. A "3.1.1" file (also one just upgraded) gets every index and search
// text of the side's schema it lacks (ensureIndexes, ensureSearchTexts); a failure
// there is reported and the open goes on (the lists and searches work without).
// All this is done with the file's turn (db::Connection::takeTurn; taken here unless
// the open took it): while another user's open prepares the file this one waits for
// it, shown as waiting (waitForTurn), and then finds it prepared. With the turn, a
// lock that another user holds longer than the busy time-out is that user's long
// write: the file is not opened (false) and the person is told that once. The turn
// is given back before anything is told and before the search blocks that rows
// written since made stale are made again (in short writes; another user's lock only
// leaves them for the next open). A progress window says that the file is being
// prepared once this has taken more than a second.
bool checkVersion(db::Connection& cn, const SideSpec& sideDef);

// The version a data file of this program is at once opened: "3.1.1"; and the
// previous schema's, which opening upgrades: "3.0.0".
QString currentVersion();
QString previousVersion();
// Brings a file read as "3.0.0" to the current version inside the caller's
// transaction, without reporting anything: the side's missing print work tables,
// the added columns, their settings, the version row and the indexes. Throws on
// failure (the caller's rollback then undoes all of it).
void upgradeInTransaction(db::Connection& cn, const SideSpec& sideDef);

// Whether the file holds the table; names in any width or case.
bool tableExists(db::Connection& cn, const QString& table);

// Creates the side's missing print work tables in one transaction; throws on failure.
void ensureWorkTables(db::Connection& cn, const SideSpec& sideDef);

// One index of a side's schema (resources/schema), as the template has it.
struct SchemaIndex {
    QString name, table;
    QStringList columns;
    QString statement;  // "CREATE INDEX ...", in the schema's own words
};
// The indexes of the side's current schema, in statement order.
const std::vector<SchemaIndex>& schemaIndexes(Side side);

// Creates the indexes of the side's schema that the file lacks (a file made
// before they were added; the lists' orders and joins walk them), each only when
// its table and columns are there. Looks at the file's index names once and
// writes nothing when none is missing; else creates each in a transaction of its
// own (or inside the caller's), where it is looked for again (another user may
// have made it meanwhile). Throws on failure, the ones made before kept (outside a
// caller's transaction). Returns how many it created.
int ensureIndexes(db::Connection& cn, Side side);

// The search texts of the side (db/searchtext.h): the columns each F6 search of
// a table joins and matches, in the same order as the search joins them.
const std::vector<db::SearchTextDef>& searchTextDefs(Side side);
// Makes the side's search texts the file lacks (or holds under another
// definition), each only when its tables are there. Inside the caller's
// transaction, else each in one of its own, as ensureIndexes. Throws on failure;
// returns how many it made.
int ensureSearchTexts(db::Connection& cn, Side side);

}  // namespace common
