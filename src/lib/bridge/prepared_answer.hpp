#pragma once
// The answer of db_load_all worked out ahead. The window starts it as soon as
// the database is open, on a thread of its own, so that reading and encoding
// the whole file overlaps the start of the web process; the page's first
// request for it then takes the prepared answer instead of running the
// command. It is handed over once, and only while it is still the file's:
// any request other than a read drops it first, and a commit by another
// connection since the load began (PRAGMA data_version) has the command run
// anew.
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "lib/commands.hpp"
#include "lib/db_state.hpp"

namespace stralo {

class PreparedAnswer {
public:
    // Turns the command's JSON text into the form it is sent in; runs on the
    // worker thread too.
    using Finish = std::function<std::string(std::string)>;
    // Called on the worker thread as its work ends; before() then waits no
    // longer than the worker takes to return.
    using Done = std::function<void()>;

    // Starts the load of `db`, which must outlive this object.
    PreparedAnswer(DbState& db, Finish finish, Done done = {});
    // Waits for the worker.
    ~PreparedAnswer();
    PreparedAnswer(const PreparedAnswer&) = delete;
    PreparedAnswer& operator=(const PreparedAnswer&) = delete;

    // Called before every request of the page, on the thread that runs them.
    // For the first db_load_all: the prepared answer, already finished, when
    // it is still the file's; otherwise none, and the command runs as usual.
    // db_info and db_get_setting keep the answer; every other request drops
    // it. Waits for the worker when it has not finished. Never throws.
    std::optional<CommandAnswer> before(std::string_view cmd);

    // True until the answer has been handed over or dropped.
    bool waiting() const { return work_.valid(); }

private:
    struct Work {
        CommandAnswer answer;
        std::optional<std::int64_t> data_version;  // as read before the load
    };
    static Work run(DbState& db, const Finish& finish, const Done& done) noexcept;
    static Work load(DbState& db, const Finish& finish) noexcept;

    DbState& db_;
    std::future<Work> work_;
};

}  // namespace stralo
