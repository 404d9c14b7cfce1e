// Reading the whole database into records: sites by position then rowid, each
// with its boreholes (same order) and their child lists by position. Read-only;
// the first error ends the load and discards everything read.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "db/records.hpp"
#include "db/result.hpp"
#include "db/sqlite.hpp"

namespace stralo::db {

Result<std::vector<Site>> load_all(Connection& conn);

// The start of a load in two reads: first every site with its boreholes'
// heads (own fields and depth, no list read), in load_all's order, in one
// read transaction; then the lists of the boreholes a few at a time, so that
// the caller can let others use the connection in between. Across the reads
// the caller sees to consistency (PRAGMA data_version).
Result<std::vector<SiteHeads>> load_heads(Connection& conn);
// Fills the seven lists of each given borehole, found by its id.
Status load_lists(Connection& conn, std::span<Borehole> boreholes);
Result<std::vector<Borehole>> load_boreholes(Connection& conn, std::string_view site_id);

Result<std::vector<Layer>> load_layers(Connection& conn, std::string_view borehole_id);
Result<std::vector<Sample>> load_samples(Connection& conn, std::string_view borehole_id);
Result<std::vector<WaterLevel>> load_water_levels(Connection& conn, std::string_view borehole_id);
Result<std::vector<InSituTest>> load_in_situ_tests(Connection& conn, std::string_view borehole_id);
Result<std::vector<CoreRun>> load_core_runs(Connection& conn, std::string_view borehole_id);
Result<std::vector<WellElement>> load_well_elements(Connection& conn, std::string_view borehole_id);
Result<std::vector<Remark>> load_remarks(Connection& conn, std::string_view borehole_id);

}  // namespace stralo::db
