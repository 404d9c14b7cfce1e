// An import of 3,000 and 10,000 boreholes (50 layers each) stored as the
// window stores it: staged in batches, then published in one transaction.
// The publish is the one stretch in which the connection serves nothing
// else (the user's saves wait for it), so it is reported on its own.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "db/import_stage.hpp"
#include "db/open.hpp"
#include "db_bench_util.hpp"

using namespace stralo;
using namespace stralo::db;

namespace {

Borehole borehole(int s, int b) {
    Borehole out;
    out.id = "b-" + std::to_string(s) + "-" + std::to_string(b);
    out.name = "J-" + std::to_string(b + 1);
    out.method = "jádrové vrtání";
    for (int l = 0; l < 50; ++l)
        out.layers.push_back({out.id + "-L" + std::to_string(l), 0.3 + 0.45 * l, "CL",
                              "jíl prachovitý " + out.id + "/" + std::to_string(l) + ", šedohnědý, tuhý",
                              "F6 CI", "tuhá", "R4", "kvartér"});
    return out;
}

bool run(int boreholes) {
    bench::TempFolder dir;
    auto opened = open_db(dir.path() / "stralo.db");
    if (!opened) return std::fprintf(stderr, "open: %s\n", opened.message().c_str()), false;
    Connection& conn = opened.value();
    auto id = begin_import(conn);
    if (!id) return std::fprintf(stderr, "begin: %s\n", id.message().c_str()), false;
    bool ok = true;
    const double staged = bench::time_ms([&] {
        // About as many records a batch as the page sends (2,500).
        constexpr int kBoreholesABatch = 49;
        for (int done = 0; done < boreholes;) {
            std::vector<SiteAt> sites;
            std::vector<BoreholeAt> batch;
            for (; done < boreholes && static_cast<int>(batch.size()) < kBoreholesABatch; ++done) {
                const int s = done / 10;
                if (done % 10 == 0) {
                    Site site;
                    site.id = "s-" + std::to_string(s);
                    site.name = "Lokalita " + std::to_string(s);
                    sites.push_back({site, s});
                }
                batch.push_back({"s-" + std::to_string(s), borehole(s, done % 10), done % 10});
            }
            if (auto st = stage_import(conn, id.value(), sites, batch); !st) {
                std::fprintf(stderr, "stage: %s\n", st.message().c_str());
                ok = false;
                return;
            }
        }
    });
    if (!ok) return false;
    const double published = bench::time_ms([&] {
        if (auto st = publish_import(conn, id.value()); !st) {
            std::fprintf(stderr, "publish: %s\n", st.message().c_str());
            ok = false;
        }
    });
    if (!ok) return false;
    const std::string n = std::to_string(boreholes);
    bench::print_bench("db_import_stage_" + n, staged, "ms", "");
    bench::print_bench("db_import_publish_" + n, published, "ms", "");
    return true;
}

}  // namespace

int main() { return run(3000) && run(10000) ? 0 : 1; }
