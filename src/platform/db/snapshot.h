#pragma once
// Statements of one connection that see one moment of the file: from the first read
// after a Snapshot is made to its end they read in one read transaction, so that no
// other user's commit falls between them. Another user's save waits for it to end (as
// for any read): keep it to a few short reads. Inside a transaction of the connection
// nothing is done; that transaction holds the file's lock already.
//
//   {
//       db::Snapshot oneMoment(cn);
//       ...  // reads that must agree with each other
//   }
#include "platform/db/connection.h"

namespace db {

class Snapshot {
public:
    explicit Snapshot(Connection& cn);
    explicit Snapshot(sqlite3* db);
    // Ends the read; one whose end fails is rolled back (it wrote nothing to the file),
    // so that the connection is never left holding the file's read lock.
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

private:
    sqlite3* db_;
    bool own_;
};

}  // namespace db
