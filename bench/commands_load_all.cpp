// db_load_all end to end through dispatch_command on the benchmark data set
// (100 sites x 10 boreholes x 50 layers): lock, load, unlock, encode.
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
        std::optional<stralo::CommandAnswer> answer;
        times.push_back(stralo::bench::time_ms([&] { answer = stralo::dispatch_command(data.state(), "db_load_all", args); }));
        if (!answer || !answer->ok) {
            std::fprintf(stderr, "db_load_all failed: %s\n", answer ? answer->text.c_str() : "declined");
            return 1;
        }
        bytes = answer->text.size();
    }
    std::printf("BENCH\tcommands: db_load_all via dispatch_command, 100x10x50 (%.1f MB, median)\t%.1f\tms\t<= 100\n",
                static_cast<double>(bytes) / 1e6, stralo::bench::median(times));
    return 0;
}
