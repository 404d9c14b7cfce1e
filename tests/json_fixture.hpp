/*
 * Builds sample borehole and site records with every field filled and turns records into JSON text
 * for the tests. full_borehole prefixes every child row id with the borehole's own id, so records
 * built from different ids carry different child ids. full_site nests one such borehole beside a
 * default-constructed one. The *_text helpers write into a fresh string and ignore the value the
 * writer returns.
 */
#pragma once
// Records with every field set, shared by the JSON tests.
#include <string>

#include "db/records.hpp"
#include "lib/json/json_write.hpp"

namespace stralo::test {

inline Borehole full_borehole(const std::string& id = "b1") {
    Borehole b;
    b.id = id;
    b.name = "V-1";
    b.purpose = "průzkum";
    b.x = -742123.5;
    b.y = 1043210.25;
    b.elevation = 312.0;
    b.dateStart = "2026-03-01";
    b.dateEnd = "2026-03-02";
    b.method = "jádrové";
    b.diameter = "146 mm";
    b.inclination = "0°";
    b.contractor = "Vrty s.r.o.";
    b.driller = "Novák";
    b.loggedBy = "Dvořák";
    b.checkedBy = "Svoboda";
    // A newline, double quotes, a tab and a backslash in one string, so the writer's escaping of
    // each is exercised.
    b.notes = "řádek 1\nřádek \"2\"\t\\";
    // The second layer has no value in its second field and several empty strings, covering both
    // an absent number and empty text.
    b.layers = {{id + "-l1", 0.3, "TOPSOIL", "ornice", "", "", "", "holocén"},
                {id + "-l2", std::nullopt, "CLAY", "jíl", "F6", "tuhá", "", ""}};
    b.samples = {{id + "-s1", 1.0, 1.2, "undisturbed", "A1"}};
    b.water = {{id + "-w1", 2.4, "struck", "2026-03-01"}};
    b.tests = {{id + "-t1", 3.0, "SPT", 17.0}};
    b.coreRuns = {{id + "-c1", 0.0, 1.5, 100.0, std::nullopt}};
    b.well = {{id + "-e1", 0.0, 4.0, "casing"}};
    // 0.1 + 0.2 is not exactly 0.3 in binary floating point, so the written number must carry a
    // value whose shortest decimal form is long.
    b.remarks = {{id + "-r1", 0.1 + 0.2, "voda / pramen"}};
    return b;
}

inline Site full_site(const std::string& id = "s1") {
    Site s;
    s.id = id;
    s.code = "Z-2026/01";
    s.name = "Obchvat";
    s.client = "Kraj";
    s.locality = "Brno";
    s.coordSystem = "S-JTSK";
    s.heightSystem = "Bpv";
    s.notes = "";
    s.origin = "local";
    s.remoteId = "r-9";
    // An absent revision and an empty pull time, next to the empty notes above, cover both kinds
    // of missing value in a site.
    s.remoteRev = std::nullopt;
    s.pulledAt = "";
    s.updatedAt = "2026-03-09T07:05:41.127Z";
    // A default-constructed borehole is written next to the full one, so a record with nothing set
    // is in the same output.
    s.boreholes = {full_borehole(id + "-b1"), Borehole{}};
    return s;
}

inline std::string site_text(const Site& site) {
    std::string out;
    (void)write_site(out, site);
    return out;
}

inline std::string borehole_text(const Borehole& borehole) {
    std::string out;
    (void)write_borehole(out, borehole);
    return out;
}

inline std::string layer_text(const Layer& layer) {
    std::string out;
    (void)write_layer(out, layer);
    return out;
}

}  // namespace stralo::test
