#pragma once
// The storage commands run on a thread of their own, so a slow or locked
// database (another program's write lock makes a statement wait up to the
// busy timeout) never holds the window's thread: the window keeps painting
// and taking keys while a save waits. One thread owns the work, so requests
// run one at a time in the order they were posted.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "lib/commands.hpp"
#include "lib/db_state.hpp"

namespace stralo {

class StorageWorker {
public:
    // Called on the worker thread with the command's answer; it hands the
    // answer on to wherever it is awaited.
    using Done = std::function<void(CommandAnswer)>;

    explicit StorageWorker(DbState& db);
    ~StorageWorker();
    StorageWorker(const StorageWorker&) = delete;
    StorageWorker& operator=(const StorageWorker&) = delete;

    // Work on the connection that is not one of the storage commands; it
    // returns its answer, and a fault escaping it becomes an error answer.
    using Job = std::function<CommandAnswer(DbState&)>;

    // Queues one storage command (a name is_storage_command accepts).
    void post(std::string name, nlohmann::json args, Done done);

    // Queues other work on the connection, in the same order as the
    // commands: it runs after everything posted before it.
    void post_job(Job job, Done done);

    // Runs what is queued, then ends the thread. Nothing posted afterwards runs.
    void finish();

private:
    struct Request {
        Job job;
        Done done;
    };
    void loop();
    CommandAnswer run_job(const Job& job);

    DbState& db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> queue_;  // guarded by mutex_
    bool finishing_ = false;     // guarded by mutex_
    std::thread thread_;
};

}  // namespace stralo
