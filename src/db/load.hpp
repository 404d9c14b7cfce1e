// Reading the whole database into records: sites by position then rowid, each
// with its boreholes (same order) and their child lists by position. Read-only;
// the first error ends the load and discards everything read.
#pragma once

#include <string_view>
#include <vector>

#include "db/records.hpp"
#include "db/result.hpp"
#include "db/sqlite.hpp"

namespace stralo::db {

Result<std::vector<Site>> load_all(Connection& conn);
Result<std::vector<Borehole>> load_boreholes(Connection& conn, std::string_view site_id);

Result<std::vector<Layer>> load_layers(Connection& conn, std::string_view borehole_id);
Result<std::vector<Sample>> load_samples(Connection& conn, std::string_view borehole_id);
Result<std::vector<WaterLevel>> load_water_levels(Connection& conn, std::string_view borehole_id);
Result<std::vector<InSituTest>> load_in_situ_tests(Connection& conn, std::string_view borehole_id);
Result<std::vector<CoreRun>> load_core_runs(Connection& conn, std::string_view borehole_id);
Result<std::vector<WellElement>> load_well_elements(Connection& conn, std::string_view borehole_id);
Result<std::vector<Remark>> load_remarks(Connection& conn, std::string_view borehole_id);

}  // namespace stralo::db
