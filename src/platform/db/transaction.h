#pragma once
// One transaction on a connection that is rolled back unless it was committed:
// an exception or an early return between begin and commit undoes everything
// written since begin. Transactions nest as the connection's do.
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
            // The connection reports the failure the next time it is used.
        }
    }

private:
    Connection* cn_;
};

}  // namespace db
