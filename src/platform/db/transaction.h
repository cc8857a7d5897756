#pragma once
// A transaction that ends with its scope: rolled back unless commit() was called.
#include "platform/db/connection.h"

namespace db {

class Transaction {
public:
    explicit Transaction(Connection& cn) : cn_(cn) { cn_.beginTrans(); }
    ~Transaction() {
        if (open_) {
            try {
                cn_.rollbackTrans();
            } catch (...) {
                // The connection is gone or the transaction ended already; nothing to undo.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        cn_.commitTrans();
        open_ = false;
    }
    void rollback() {
        open_ = false;
        cn_.rollbackTrans();
    }

private:
    Connection& cn_;
    bool open_ = true;
};

}  // namespace db
