// The start-up load in two parts on the benchmark data set (100 sites x 10
// boreholes x 50 layers): the heads (one read under the lock, then encoded)
// and the lists (read a chunk at a time), and how long a command sent
// meanwhile (another thread taking the lock every millisecond) waits for it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "db/open.hpp"

#include "../bench/commands_dataset.hpp"
#include "db/load.hpp"
#include "lib/bridge/prepared_answer.hpp"
#include "lib/json/json_write.hpp"

// Runs 15 rounds. Each round first times the heads step. It then times read_start_lists over the
// borehole ids the heads gave, while a second thread asks for the lock about every millisecond and
// records how long each ask took. The medians and the longest wait are printed after all rounds.
int main() {
    using Clock = std::chrono::steady_clock;
    stralo::bench::Dataset data;
    stralo::DbState& db = data.state();
    std::vector<double> heads_times;
    std::vector<double> lists_times;
    std::vector<std::string> ids;
    std::size_t heads_bytes = 0;
    std::size_t lists_bytes = 0;
    std::vector<double> waits;
    for (int i = 0; i < 15; ++i) {
        bool ok = true;
        heads_times.push_back(stralo::bench::time_ms([&] {
            auto heads = db.run_locked([](stralo::db::Connection& c) { return stralo::db::load_heads(c); });
            if (!heads) {
                ok = false;
                return;
            }
            // Cleared each round so that the lists step reads exactly the ids from this round's
            // heads.
            ids.clear();
            for (const auto& site : heads.value())
                for (const auto& head : site.boreholes) ids.push_back(head.borehole.id);
            auto text = stralo::encode_start_heads(heads.value());
            ok = text.ok();
            if (ok) heads_bytes = text.value().size();
        }));
        // Set before the thread starts and cleared once the lists are read, so the other thread
        // asks for the lock mainly while the lists are being read.
        std::atomic<bool> reading = true;
        std::thread other([&] {
            while (reading) {
                Clock::time_point asked = Clock::now();
                (void)db.run_locked([](stralo::db::Connection& c) { return stralo::db::read_data_version(c); });
                // Only this thread appends to waits while it runs, and the main thread reads waits
                // only after join.
                waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        lists_times.push_back(stralo::bench::time_ms([&] {
            auto lists = stralo::read_start_lists(db, ids, [] { return true; });
            // Keeps any failure from the heads step, so a single failing round ends the run.
            ok = ok && lists.ok();
            if (lists) lists_bytes = lists.value().size();
        }));
        reading = false;
        // Joined before the failure check and before the next round, so no two lock-asking threads
        // ever run at once, and waits is read only after the thread has ended.
        other.join();
        if (!ok) {
            std::fprintf(stderr, "the start-up load failed\n");
            return 1;
        }
    }
    std::printf("BENCH\tstart load: heads read and encoded, 100x10x50 (%.2f MB, median)\t%.1f\tms\t<= 30\n",
                static_cast<double>(heads_bytes) / 1e6, stralo::bench::median(heads_times));
    std::printf("BENCH\tstart load: lists read in chunks and encoded, 100x10x50 (%.1f MB, median)\t%.1f\tms\t<= 150\n",
                static_cast<double>(lists_bytes) / 1e6, stralo::bench::median(lists_times));
    std::printf("BENCH\tstart load: a command's wait for the lock while the lists are read (median)\t%.2f\tms\t<= 1\n",
                stralo::bench::median(waits));
    std::printf("BENCH\tstart load: a command's wait for the lock while the lists are read (longest of %zu)\t%.2f\tms\t<= 5\n",
                waits.size(), *std::max_element(waits.begin(), waits.end()));
    return 0;
}
