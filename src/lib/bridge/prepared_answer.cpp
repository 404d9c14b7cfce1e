#include "lib/bridge/prepared_answer.hpp"

#include <utility>

#include "db/open.hpp"

namespace stralo {

namespace {

constexpr std::string_view LOAD = "db_load_all";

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

}  // namespace

PreparedAnswer::PreparedAnswer(DbState& db, Finish finish, Done done) : db_(db) {
    try {
        work_ = std::async(std::launch::async, [&db, finish = std::move(finish), done = std::move(done)] {
            return run(db, finish, done);
        });
    } catch (...) {
        // No thread to be had: the command runs when the page asks.
    }
}

PreparedAnswer::~PreparedAnswer() {
    if (work_.valid()) work_.wait();
}

PreparedAnswer::Work PreparedAnswer::run(DbState& db, const Finish& finish, const Done& done) noexcept {
    Work work = load(db, finish);
    if (done) {
        try {
            done();
        } catch (...) {
            // The answer is still handed over when asked for.
        }
    }
    return work;
}

PreparedAnswer::Work PreparedAnswer::load(DbState& db, const Finish& finish) noexcept {
    try {
        // Read before the load: a commit by another connection after this
        // reading, even one the load already saw, changes the version.
        std::optional<std::int64_t> version = data_version(db);
        std::optional<CommandAnswer> answer = dispatch_command(db, LOAD, nlohmann::json::object());
        if (!answer || !answer->ok) return {answer.value_or(CommandAnswer::error("not loaded")), std::nullopt};
        answer->text = finish(std::move(answer->text));
        return {std::move(*answer), version};
    } catch (const std::exception& e) {
        return {CommandAnswer::error(e.what()), std::nullopt};
    } catch (...) {
        return {CommandAnswer::error("not loaded"), std::nullopt};
    }
}

std::optional<CommandAnswer> PreparedAnswer::before(std::string_view cmd) {
    if (!work_.valid() || keeps_answer(cmd)) return std::nullopt;
    // Handed over or dropped, the worker's result leaves this object here.
    Work work = work_.get();
    if (cmd != LOAD || !work.answer.ok || !work.data_version) return std::nullopt;
    if (data_version(db_) != work.data_version) return std::nullopt;
    return std::move(work.answer);
}

}  // namespace stralo
