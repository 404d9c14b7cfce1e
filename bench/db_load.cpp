// load_all of 100 sites x 10 boreholes x 50 layers (plus three samples and a
// water level per borehole), without the JSON writing that the command adds.
#include <cstdio>
#include <string>

#include "db/load.hpp"
#include "db/open.hpp"
#include "db/save.hpp"
#include "db_bench_util.hpp"

using namespace stralo;
using namespace stralo::db;

// Fills a fresh database by calling save_site and save_borehole directly, without the setup step.
// It then times load_all eleven times and checks the layer count of the last load before printing
// the median.
int main() {
    bench::TempFolder dir;
    auto opened = open_db(dir.path() / "load.db");
    if (!opened) {
        std::fprintf(stderr, "open failed: %s\n", opened.message().c_str());
        return 1;
    }
    Connection& conn = opened.value();

    // 100 x 10 x 50 gives 50,000 layers, which is the count checked after the timed loads.
    constexpr int kSites = 100, kBoreholes = 10, kLayers = 50;
    for (int s = 0; s < kSites; ++s) {
        Site site;
        site.id = "site-" + std::to_string(s);
        site.code = "Z-2026/" + std::to_string(s);
        site.name = "Lokalita " + std::to_string(s);
        site.client = "Město Kolín";
        site.locality = "Kolín";
        site.coordSystem = "S-JTSK";
        site.heightSystem = "Bpv";
        if (auto st = save_site(conn, site, s); !st) {
            std::fprintf(stderr, "save_site: %s\n", st.message().c_str());
            return 1;
        }
        for (int b = 0; b < kBoreholes; ++b) {
            Borehole bh;
            bh.id = site.id + "-b" + std::to_string(b);
            bh.name = "HV-" + std::to_string(b + 1);
            bh.x = -743210.25 - b;
            bh.y = -1043567.5 - s;
            bh.elevation = 231.4;
            bh.dateStart = "2026-03-09";
            bh.method = "jádrové vrtání";
            bh.loggedBy = "Dvořáková";
            for (int l = 0; l < kLayers; ++l) {
                // Layer ends run 0.4, 0.8 and so on, up to 20.0 at l = 49.
                bh.layers.push_back({bh.id + "-l" + std::to_string(l), 0.4 * (l + 1), "CL",
                                     "jíl písčitý, tuhý, hnědý, s úlomky pískovce do 2 cm",
                                     "F4", "tuhá", "W2", "kvartér"});
            }
            // Three samples per borehole, spanning 1.0 to 1.3, 4.0 to 4.3 and 7.0 to 7.3.
            for (int k = 0; k < 3; ++k) {
                bh.samples.push_back({bh.id + "-s" + std::to_string(k), 1.0 + 3 * k, 1.3 + 3 * k,
                                      "undisturbed", "A" + std::to_string(k)});
            }
            bh.water.push_back({bh.id + "-w", 4.2, "struck", "2026-03-09"});
            if (auto st = save_borehole(conn, site.id, bh, b); !st) {
                std::fprintf(stderr, "save_borehole: %s\n", st.message().c_str());
                return 1;
            }
        }
    }

    std::size_t layers = 0;
    std::vector<double> runs;
    // With an odd run count, the median is the sixth sorted time itself.
    for (int i = 0; i < 11; ++i) {
        // Starts as an empty list because the Result must exist before the lambda assigns to it.
        // The timed lambda holds only the load_all call.
        Result<std::vector<Site>> loaded = std::vector<Site>{};
        runs.push_back(bench::time_ms([&] { loaded = load_all(conn); }));
        if (!loaded) {
            std::fprintf(stderr, "load_all: %s\n", loaded.message().c_str());
            return 1;
        }
        // Reset each run, so after the loop it holds the count from the final load only.
        layers = 0;
        for (const auto& s : loaded.value())
            for (const auto& b : s.boreholes) layers += b.layers.size();
    }
    // Guards against timing a load that returned less or more than all the saved data.
    if (layers != static_cast<std::size_t>(kSites * kBoreholes * kLayers)) {
        std::fprintf(stderr, "load_all returned %zu layers\n", layers);
        return 1;
    }
    bench::print_bench("db.load_all_100x10x50_without_json", bench::median(runs), "ms",
                       "<= 100 with JSON");
    return 0;
}
