#pragma once
// The start-up load worked out ahead, in two parts. The window starts it as
// soon as the database is open, on a thread of its own, so that reading and
// encoding overlap the start of the web process. The first part, the heads
// (every site and its boreholes' own fields and depth, encode_start_heads),
// is ready soon and lets the page show the overview; the second, the
// boreholes' lists (write_borehole_lists_line), is read afterwards a few
// boreholes at a time, so that the page's own requests get the connection in
// between. Each part is handed over once, and only while it is still the
// file's: any request other than a read drops what is left, and a commit by
// another connection since the heads read began (PRAGMA data_version,
// compared at each hand-over and once the lists are read) refuses it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/result.hpp"
#include "lib/commands.hpp"
#include "lib/db_state.hpp"

namespace stralo {

// The lists part of the start-up load for the boreholes `ids` (in that
// order): one line per borehole joined by "\n", read a chunk of boreholes at
// a time, each chunk under the connection's lock on its own. `go_on` is
// asked after each chunk, without the lock; false ends the read with an
// error. Consistency across the chunks is the caller's to check.
Result<std::string> read_start_lists(DbState& db, const std::vector<std::string>& ids,
                                     const std::function<bool()>& go_on);

class PreparedAnswer {
public:
    // Turns a part's text into the form it is sent in; runs on the worker
    // thread too.
    using Finish = std::function<std::string(std::string)>;
    // Called on the worker thread as a part's work ends, once each, heads
    // first, whether the part was worked out or not.
    using Done = std::function<void()>;

    // Starts the reads of `db`, which must outlive this object.
    PreparedAnswer(DbState& db, Finish finish, Done heads_done = {}, Done lists_done = {});
    // Stops the lists read at its next chunk and waits for the worker.
    ~PreparedAnswer();
    PreparedAnswer(const PreparedAnswer&) = delete;
    PreparedAnswer& operator=(const PreparedAnswer&) = delete;

    // Called before every command of the page, on the thread that runs them.
    // db_info and db_get_setting keep what is prepared; every other command
    // (db_load_all too, which always runs) drops it, waiting for the worker,
    // which stops at its next chunk. Never throws.
    void before(std::string_view cmd);

    // The heads, finished, when they are still the file's; once. Waits for
    // them when they are not ready. None drops everything, so the full load
    // runs instead.
    std::optional<CommandAnswer> take_heads();
    // The lists, finished, once, after the heads were handed over and while
    // both are still the file's; an error answer otherwise. Waits for them
    // when they are not ready.
    CommandAnswer take_lists();

    // Whether the part's read has ended (or there is none to wait for), so
    // that taking it does not wait.
    bool heads_ready() const;
    bool lists_ready() const;
    // True between the heads' hand-over and the lists'.
    bool lists_pending() const { return heads_taken_ && lists_.valid(); }
    // True until both parts have been handed over or dropped.
    bool waiting() const { return heads_.valid() || lists_.valid(); }

private:
    struct Part {
        CommandAnswer answer;
        std::optional<std::int64_t> data_version;  // as read before the heads read
    };
    void run(const Finish& finish, const Done& heads_done, const Done& lists_done) noexcept;
    Part read_heads(const Finish& finish, std::vector<std::string>& ids) noexcept;
    Part read_lists(const Finish& finish, std::int64_t version, const std::vector<std::string>& ids) noexcept;
    static void settle(std::promise<Part>& promise, Part part) noexcept;
    void drop() noexcept;

    DbState& db_;
    std::promise<Part> heads_promise_;
    std::promise<Part> lists_promise_;
    std::future<Part> heads_;
    std::future<Part> lists_;
    std::atomic<bool> stop_{false};
    bool heads_taken_ = false;
    std::future<void> worker_;
};

}  // namespace stralo
