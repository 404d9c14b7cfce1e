#pragma once
// The host's application state: the database chosen at start-up and its one
// connection. Every use of the connection goes through run_locked, which holds
// the mutex for the whole storage call and poisons the lock when a fault
// escapes that call, so later commands refuse to touch a connection left in an
// unknown state.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "db/file_identity.hpp"
#include "db/result.hpp"
#include "db/sqlite.hpp"

namespace stralo {

inline constexpr std::string_view POISONED_LOCK_TEXT = "poisoned lock: another task failed inside";
inline constexpr std::string_view CLOSED_TEXT = "the database has been closed: the program is ending";

class DbState {
public:
    DbState(std::filesystem::path db_path, bool next_to_exe_flag, bool in_user_folder_flag, db::Connection connection)
        : path(std::move(db_path)),
          next_to_exe(next_to_exe_flag),
          in_user_folder(in_user_folder_flag),
          identity_(db::FileIdentity::of(connection)),
          conn_(std::move(connection)) {}
    DbState(const DbState&) = delete;
    DbState& operator=(const DbState&) = delete;

    // The path as chosen and opened (verbatim $STRALO_DB, or stralo.db beside
    // the executable or in the per-user data directory).
    const std::filesystem::path path;
    // True only when the file lies beside the executable.
    const bool next_to_exe;
    // True only when the file lies in the per-user data directory because the
    // executable's folder could not be used.
    const bool in_user_folder;

    // Runs `body(connection)` under the lock. `body` returns a Result<T> or
    // Status; a poisoned lock answers the poisoned-lock error instead of
    // running it. An exception escaping `body` poisons the lock and then
    // propagates to the caller (after the lock has been released).
    template <class Body>
    auto run_locked(Body&& body) -> decltype(body(std::declval<db::Connection&>())) {
        std::lock_guard guard(mutex_);
        if (poisoned_) return Error{std::string(POISONED_LOCK_TEXT)};
        if (!conn_.is_open()) return Error{std::string(CLOSED_TEXT)};
        try {
            return body(conn_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

    // The orderly end: waits for the running storage call, then checkpoints
    // and closes the connection; later calls answer CLOSED_TEXT.
    Status close() {
        std::lock_guard guard(mutex_);
        return conn_.checkpoint_and_close();
    }

    // Nothing while the database file still has a name; the text of a
    // refused write once it has been deleted. Asked before every write.
    Status file_still_there() const {
        return identity_ ? identity_->still_linked() : Status{};
    }

    bool poisoned() {
        std::lock_guard guard(mutex_);
        return poisoned_;
    }

private:
    std::mutex mutex_;
    // Declared before the connection: its descriptor is closed after it.
    const std::optional<db::FileIdentity> identity_;
    db::Connection conn_;  // guarded by mutex_
    bool poisoned_ = false;  // guarded by mutex_; never cleared once set
};

}  // namespace stralo
