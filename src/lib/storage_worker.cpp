#include "lib/storage_worker.hpp"

#include <exception>
#include <utility>

namespace stralo {

StorageWorker::StorageWorker(DbState& db) : db_(db), thread_([this] { loop(); }) {}

StorageWorker::~StorageWorker() { finish(); }

void StorageWorker::post(std::string name, nlohmann::json args, Done done) {
    {
        std::lock_guard guard(mutex_);
        if (finishing_) return;
        queue_.push_back({std::move(name), std::move(args), std::move(done), nullptr});
    }
    wake_.notify_one();
}

void StorageWorker::post_job(Job job, Done done) {
    {
        std::lock_guard guard(mutex_);
        if (finishing_) return;
        queue_.push_back({std::string(), nlohmann::json(), std::move(done), std::move(job)});
    }
    wake_.notify_one();
}

void StorageWorker::finish() {
    {
        std::lock_guard guard(mutex_);
        finishing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

CommandAnswer StorageWorker::run_job(const Job& job) {
    // Nothing may end the thread that every later save depends on.
    try {
        return job(db_);
    } catch (const std::exception& e) {
        return CommandAnswer::error(std::string("storage work failed: ") + e.what());
    } catch (...) {
        return CommandAnswer::error("storage work failed: unexpected fault");
    }
}

void StorageWorker::loop() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
            if (queue_.empty()) return;
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        if (request.job) {
            request.done(run_job(request.job));
            continue;
        }
        std::optional<CommandAnswer> answer = dispatch_command(db_, request.name, request.args);
        request.done(answer ? std::move(*answer) : CommandAnswer::error(command_not_found_text(request.name)));
    }
}

}  // namespace stralo
