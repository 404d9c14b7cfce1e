/*
 * Builds the benchmark database once per process: a fresh temporary folder, setup_database pointed
 * at bench.db inside it through a stubbed environment lookup, then 100 sites of 10 boreholes of 50
 * layers each, written under the database lock. Benchmarks construct a Dataset and reach the
 * opened DbState through state(). Any failure in setup or filling prints a message and aborts, so
 * a constructed Dataset always holds the full data.
 */
#pragma once
// The benchmark data set: 100 sites x 10 boreholes x 50 layers saved into a
// database in a temporary folder through the real setup step.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "db/save.hpp"
#include "db_bench_util.hpp"
#include "lib/setup/app_setup.hpp"

namespace stralo::bench {

class Dataset {
public:
    Dataset() {
        // TempFolder leaves its path empty when mkdtemp fails, so there is no folder to hold the
        // database.
        if (dir_.path().empty()) std::abort();
        db::LocationInputs inputs;
        std::string path = (dir_.path() / "bench.db").string();
        // The lookup answers only STRALO_DB and reports every other variable as unset, so no
        // variable of the real process environment reaches setup through it.
        inputs.env = [path](const std::string& name) -> std::optional<std::string> {
            if (name == "STRALO_DB") return path;
            return std::nullopt;
        };
        auto opened = setup_database(std::nullopt, inputs);
        if (!opened) {
            std::fprintf(stderr, "%s\n", opened.message().c_str());
            std::abort();
        }
        state_ = std::move(opened).value();
        fill();
    }
    DbState& state() { return *state_; }

private:
    // All writes run inside one run_locked call. The first save that fails returns its Status from
    // the lambda, which ends both loops, and the process then aborts.
    void fill() {
        static const char* lithologies[] = {"TOPSOIL", "CLAY", "SILT", "SAND", "GRAVEL", "SANDSTONE"};
        Status status = state_->run_locked([&](db::Connection& conn) -> Status {
            for (int s = 0; s < 100; ++s) {
                Site site;
                site.id = "site-" + std::to_string(s);
                site.code = "Z-2026/" + std::to_string(s);
                site.name = "Průzkum obchvatu " + std::to_string(s);
                site.client = "Ředitelství silnic a dálnic";
                site.locality = "Česká Třebová";
                site.coordSystem = "S-JTSK";
                site.heightSystem = "Bpv";
                if (Status st = db::save_site(conn, site, s); !st) return st;
                for (int b = 0; b < 10; ++b) {
                    Borehole bh;
                    bh.id = site.id + "-b" + std::to_string(b);
                    bh.name = "J-" + std::to_string(b + 1);
                    bh.purpose = "inženýrskogeologický vrt";
                    // Coordinates differ per site and borehole. For example, s = 2 and b = 3 give
                    // x = -742029.74 and y = -1042978.95.
                    bh.x = -742000.0 - s * 13.37 - b;
                    bh.y = -1043000.25 + b * 7.1;
                    bh.elevation = 312.45 + b * 0.1;
                    bh.dateStart = "2026-03-01";
                    bh.method = "jádrové vrtání";
                    bh.diameter = "146 mm";
                    bh.loggedBy = "Dvořák";
                    for (int l = 0; l < 50; ++l) {
                        Layer layer;
                        layer.id = bh.id + "-l" + std::to_string(l);
                        // Depths grow by 0.45 from 0.3, so layer 49 ends at 22.35. Lithologies
                        // cycle through the six names by l % 6.
                        layer.to = 0.3 + l * 0.45;
                        layer.lithology = lithologies[l % 6];
                        layer.description = "jíl prachovitý, šedohnědý, tuhé konzistence, s úlomky pískovce do 2 cm";
                        layer.classification = "F6 CI";
                        layer.consistency = "tuhá";
                        layer.weathering = "R4";
                        layer.stratigraphy = "kvartér";
                        bh.layers.push_back(std::move(layer));
                    }
                    if (Status st = db::save_borehole(conn, site.id, bh, b); !st) return st;
                }
            }
            return {};
        });
        if (!status) {
            std::fprintf(stderr, "filling the benchmark database failed: %s\n", status.message().c_str());
            std::abort();
        }
    }

    // Declared first, so the database closes before its folder is removed.
    TempFolder dir_;
    std::unique_ptr<DbState> state_;
};

}  // namespace stralo::bench
