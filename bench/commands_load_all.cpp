// db_load_all end to end through dispatch_command on the benchmark data set
// (100 sites x 10 boreholes x 50 layers): lock, load, unlock, encode.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "../bench/commands_dataset.hpp"
#include "lib/commands.hpp"

int main() {
    stralo::bench::Dataset data;
    const nlohmann::json args = nlohmann::json::object();
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int i = 0; i < 15; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto answer = stralo::dispatch_command(data.state(), "db_load_all", args);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!answer || !answer->ok) {
            std::fprintf(stderr, "db_load_all failed: %s\n", answer ? answer->text.c_str() : "declined");
            return 1;
        }
        bytes = answer->text.size();
    }
    std::sort(times.begin(), times.end());
    std::printf("BENCH\tcommands: db_load_all via dispatch_command, 100x10x50 (%.1f MB, median)\t%.1f\tms\t<= 100\n",
                static_cast<double>(bytes) / 1e6, times[times.size() / 2]);
    return 0;
}
