#pragma once
// One transaction on a connection that is rolled back unless it was committed:
// an exception or an early return between begin and commit undoes everything
// written since begin. Transactions nest as the connection's do. A failure that ends
// the whole transaction under an inner one (an inner commit that failed, SQLite's own
// rollback after a full disk or an I/O error) leaves the outer ones refusing every
// statement and commit with that failure until the outermost is rolled back (which its
// destructor does), so that nothing written after it reaches the file on its own.
#include "platform/db/connection.h"

namespace db {

class Transaction {
public:
    // Begins a transaction on `cn`; with nullptr there is none and nothing happens.
    explicit Transaction(Connection* cn) : cn_(cn) {
        if (cn_) cn_->beginTrans();
    }
    explicit Transaction(Connection& cn) : Transaction(&cn) {}
    ~Transaction() { rollback(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Makes the writes lasting. A commit that fails throws, the transaction rolled
    // back whole already (Connection::commitTrans).
    void commit() {
        if (!cn_) return;
        Connection* cn = cn_;
        cn_ = nullptr;
        cn->commitTrans();
    }
    // Undoes the writes now (also what the destructor does when commit was not reached).
    void rollback() noexcept {
        if (!cn_) return;
        Connection* cn = cn_;
        cn_ = nullptr;
        try {
            cn->rollbackTrans();
        } catch (...) {
            // A rollback that failed is tried again before the connection's next
            // statement, which is refused with this failure while it still fails.
        }
    }

private:
    Connection* cn_;
};

}  // namespace db
