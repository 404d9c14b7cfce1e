// Writing the sites of load_all (100 sites x 10 boreholes x 50 layers) with
// the streaming writer, side by side with nlohmann's dump of the same content
// built as a json value beforehand.
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "../bench/commands_dataset.hpp"
#include "db/load.hpp"
#include "lib/json/json_write.hpp"

namespace {

template <class F>
double median_seconds(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(stralo::bench::time_ms(f) / 1000);
    return stralo::bench::median(times);
}

}  // namespace

int main() {
    stralo::bench::Dataset data;
    auto sites = data.state().run_locked([](stralo::db::Connection& c) { return stralo::db::load_all(c); });
    if (!sites) {
        std::fprintf(stderr, "load_all failed: %s\n", sites.message().c_str());
        return 1;
    }

    auto first = stralo::encode_site_list(sites.value());
    if (!first) return 1;
    // The same content as a json value, keys in the writer's order.
    auto doc = nlohmann::ordered_json::parse(first.value());
    const double bytes = static_cast<double>(first.value().size());

    std::size_t sink = 0;
    double ours = median_seconds(15, [&] {
        auto text = stralo::encode_site_list(sites.value());
        sink += text.value().size();
    });
    double theirs = median_seconds(15, [&] { sink += doc.dump().size(); });
    if (sink == 0) return 1;

    std::printf("BENCH\tjson_write: streaming writer, load_all sites (%.1f MB)\t%.1f\tMB/s\t\n", bytes / 1e6,
                bytes / ours / 1e6);
    std::printf("BENCH\tjson_write: nlohmann dump of the same content\t%.1f\tMB/s\t\n", bytes / theirs / 1e6);
    std::printf("BENCH\tjson_write: speed ratio writer / nlohmann dump\t%.2f\tx\t>= 2\n", theirs / ours);
    return 0;
}
