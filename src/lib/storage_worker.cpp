/*
 * Runs storage work on one thread that the constructor starts. post wraps a named command as a
 * job, and post_job queues the job under the mutex and wakes the loop. The loop runs jobs one at a
 * time in queue order and hands each answer to its callback on the worker thread. finish sets the
 * flag, lets the loop drain the queue, then joins.
 */
#include "lib/storage_worker.hpp"

#include <exception>
#include <optional>
#include <utility>

namespace stralo {

StorageWorker::StorageWorker(DbState& db) : db_(db), thread_([this] { loop(); }) {}

StorageWorker::~StorageWorker() { finish(); }

void StorageWorker::post(std::string name, nlohmann::json args, Done done) {
    post_job(
        [name = std::move(name), args = std::move(args)](DbState& db) {
            std::optional<CommandAnswer> answer = dispatch_command(db, name, args);
            return answer ? std::move(*answer) : CommandAnswer::error(command_not_found_text(name));
        },
        std::move(done));
}

void StorageWorker::post_job(Job job, Done done) {
    {
        std::lock_guard guard(mutex_);
        // Once finishing, new work is dropped and its callback is never called.
        if (finishing_) return;
        queue_.push_back({std::move(job), std::move(done)});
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
            // The loop returns only when the queue is empty and finishing_ is set, so work queued
            // before finish still runs.
            if (queue_.empty()) return;
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        // The lock is released first, so a callback can post again without deadlocking on mutex_.
        request.done(run_job(request.job));
    }
}

}  // namespace stralo
