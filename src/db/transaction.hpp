// A write transaction as a scoped object, shared by the store's writes.
#pragma once

#include "db/result.hpp"
#include "db/sqlite.hpp"

namespace stralo::db {

// A "BEGIN DEFERRED" transaction that is rolled back when it goes out of scope
// uncommitted, so every early error return undoes the partial write. The
// rollback's own error is ignored: the first error is what the caller reports.
class Transaction {
public:
    explicit Transaction(Connection& conn) : conn_(conn) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (begun_ && conn_.in_transaction()) (void)conn_.exec_batch("ROLLBACK");
    }

    Status begin() {
        auto st = conn_.exec_batch("BEGIN DEFERRED");
        begun_ = st.ok();
        return st;
    }
    // On failure the transaction is still open and the destructor rolls it back.
    Status commit() { return conn_.exec_batch("COMMIT"); }

private:
    Connection& conn_;
    bool begun_ = false;
};

}  // namespace stralo::db
