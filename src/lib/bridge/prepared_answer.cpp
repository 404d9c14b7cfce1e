#include "lib/bridge/prepared_answer.hpp"

#include <exception>
#include <utility>

#include "db/load.hpp"
#include "db/open.hpp"
#include "lib/json/json_write.hpp"

namespace stralo {

namespace {

// Boreholes whose lists are read under one hold of the lock: about a
// millisecond of reading with fifty layers each, so a command of the page
// waits no longer than that.
constexpr std::size_t kListsChunk = 16;

constexpr std::string_view kNotPrepared = "the start lists are not prepared";
constexpr std::string_view kStopped = "the start lists read was stopped";
constexpr std::string_view kStale = "the start lists are stale: the database changed since the start load was read";

bool keeps_answer(std::string_view cmd) { return cmd == "db_info" || cmd == "db_get_setting"; }

std::optional<std::int64_t> data_version(DbState& db) {
    try {
        Result<std::int64_t> version = db.run_locked([](db::Connection& c) { return db::read_data_version(c); });
        if (version) return version.value();
    } catch (...) {
        // A fault here only costs the prepared answer.
    }
    return std::nullopt;
}

void notify(const PreparedAnswer::Done& done) noexcept {
    if (!done) return;
    try {
        done();
    } catch (...) {
        // The part is still handed over when asked for.
    }
}

// The first site is the one the overview shows at once: its boreholes go
// whole with the heads, so the first frame draws their strips. Their lines
// are in the lists all the same.
Status read_first_site_whole(db::Connection& c, std::vector<SiteHeads>& sites) {
    if (sites.empty()) return {};
    std::vector<BoreholeHead>& heads = sites.front().boreholes;
    std::vector<Borehole> whole;
    whole.reserve(heads.size());
    for (BoreholeHead& head : heads) whole.push_back(std::move(head.borehole));
    Status read = db::load_lists(c, whole);
    for (std::size_t i = 0; i < heads.size(); ++i) {
        heads[i].borehole = std::move(whole[i]);
        heads[i].whole = true;
    }
    return read;
}

}  // namespace

Result<std::string> read_start_lists(DbState& db, const std::vector<std::string>& ids,
                                     const std::function<bool()>& go_on) {
    // Each chunk's lines are written after the lock has been released, into
    // one buffer used again for every chunk (the writer makes room ahead of
    // what it writes), kept as a piece of exact size, and the pieces joined
    // once at the end: growing one text of tens of megabytes as it goes
    // copies it again and again, tens of milliseconds each time, which also
    // delays a stop.
    std::vector<std::string> pieces;
    std::size_t size = 0;
    std::string lines;
    std::vector<Borehole> chunk;
    for (std::size_t at = 0; at < ids.size(); at += kListsChunk) {
        if (at > 0 && !go_on()) return Error{std::string(kStopped)};
        chunk.clear();
        for (std::size_t i = at; i < ids.size() && i < at + kListsChunk; ++i) chunk.emplace_back().id = ids[i];
        Status read = db.run_locked([&chunk](db::Connection& c) { return db::load_lists(c, chunk); });
        if (!read) return read.error();
        lines.clear();
        if (Status written = write_borehole_lists_lines(lines, chunk); !written) return written.error();
        pieces.push_back(lines);
        size += lines.size() + 1;
    }
    std::string out;
    out.reserve(size);
    for (std::string& piece : pieces) {
        if (!out.empty()) out += '\n';
        out += piece;
        piece = std::string();
    }
    return out;
}

PreparedAnswer::PreparedAnswer(DbState& db, Finish finish, Done heads_done, Done lists_done)
    : db_(db), heads_(heads_promise_.get_future()), lists_(lists_promise_.get_future()) {
    try {
        worker_ = std::async(std::launch::async,
                             [this, finish = std::move(finish), heads_done = std::move(heads_done),
                              lists_done = std::move(lists_done)] { run(finish, heads_done, lists_done); });
    } catch (...) {
        // No thread to be had: nothing is prepared, and the full load runs
        // when the page asks.
        heads_ = {};
        lists_ = {};
    }
}

PreparedAnswer::~PreparedAnswer() {
    stop_ = true;
    if (worker_.valid()) worker_.wait();
}

void PreparedAnswer::run(const Finish& finish, const Done& heads_done, const Done& lists_done) noexcept {
    std::vector<std::string> ids;
    Part heads = read_heads(finish, ids);
    // The lists go only with heads that were read, and stand against the
    // same version.
    const std::optional<std::int64_t> version = heads.answer.ok ? heads.data_version : std::nullopt;
    settle(heads_promise_, std::move(heads));
    notify(heads_done);
    settle(lists_promise_, version ? read_lists(finish, *version, ids)
                                   : Part{CommandAnswer::error(std::string(kNotPrepared)), std::nullopt});
    ids = {};
    notify(lists_done);
}

void PreparedAnswer::settle(std::promise<Part>& promise, Part part) noexcept {
    try {
        promise.set_value(std::move(part));
    } catch (...) {
        // Only a second setting throws, and each is set once.
    }
}

PreparedAnswer::Part PreparedAnswer::read_heads(const Finish& finish, std::vector<std::string>& ids) noexcept {
    try {
        if (stop_) return {CommandAnswer::error(std::string(kStopped)), std::nullopt};
        // Read before the heads: a commit by another connection after this
        // reading, even one the read already saw, changes the version.
        std::optional<std::int64_t> version = data_version(db_);
        Result<std::vector<SiteHeads>> sites = db_.run_locked([](db::Connection& c) -> Result<std::vector<SiteHeads>> {
            Result<std::vector<SiteHeads>> heads = db::load_heads(c);
            if (!heads) return heads;
            if (Status whole = read_first_site_whole(c, heads.value()); !whole) return whole.error();
            return heads;
        });
        if (!sites) return {CommandAnswer::error(sites.message()), std::nullopt};
        for (const SiteHeads& site : sites.value())
            for (const BoreholeHead& head : site.boreholes) ids.push_back(head.borehole.id);
        Result<std::string> text = encode_start_heads(sites.value());
        sites = std::vector<SiteHeads>{};
        if (!text) return {CommandAnswer::error(text.message()), std::nullopt};
        return {CommandAnswer::json(finish(std::move(text).value())), version};
    } catch (const std::exception& e) {
        return {CommandAnswer::error(e.what()), std::nullopt};
    } catch (...) {
        return {CommandAnswer::error("not loaded"), std::nullopt};
    }
}

PreparedAnswer::Part PreparedAnswer::read_lists(const Finish& finish, std::int64_t version,
                                                const std::vector<std::string>& ids) noexcept {
    try {
        Result<std::string> text = read_start_lists(db_, ids, [this] { return !stop_; });
        if (!text) return {CommandAnswer::error(text.message()), std::nullopt};
        // A commit by another connection since the heads read began may have
        // come between two chunks.
        if (data_version(db_) != version) return {CommandAnswer::error(std::string(kStale)), std::nullopt};
        // Dropped meanwhile: packing would only keep the dropper waiting.
        if (stop_) return {CommandAnswer::error(std::string(kStopped)), std::nullopt};
        return {CommandAnswer::json(finish(std::move(text).value())), version};
    } catch (const std::exception& e) {
        return {CommandAnswer::error(e.what()), std::nullopt};
    } catch (...) {
        return {CommandAnswer::error("not loaded"), std::nullopt};
    }
}

void PreparedAnswer::drop() noexcept {
    stop_ = true;
    if (worker_.valid()) worker_.wait();
    heads_ = {};
    lists_ = {};
}

void PreparedAnswer::before(std::string_view cmd) {
    if (!waiting() || keeps_answer(cmd)) return;
    drop();
}

bool PreparedAnswer::heads_ready() const {
    return !heads_.valid() || heads_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool PreparedAnswer::lists_ready() const {
    return !lists_.valid() || lists_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::optional<CommandAnswer> PreparedAnswer::take_heads() {
    if (!heads_.valid()) return std::nullopt;
    // Handed over or dropped, the heads leave this object here.
    Part heads = heads_.get();
    if (!heads.answer.ok || !heads.data_version || data_version(db_) != heads.data_version) {
        drop();
        return std::nullopt;
    }
    heads_taken_ = true;
    return std::move(heads.answer);
}

CommandAnswer PreparedAnswer::take_lists() {
    if (!lists_pending()) return CommandAnswer::error(std::string(kNotPrepared));
    Part lists = lists_.get();
    // The worker has nothing left to do but return.
    if (worker_.valid()) worker_.wait();
    if (!lists.answer.ok) return std::move(lists.answer);
    if (!lists.data_version || data_version(db_) != lists.data_version) return CommandAnswer::error(std::string(kStale));
    return std::move(lists.answer);
}

}  // namespace stralo
