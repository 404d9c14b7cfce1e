// Writing and deleting sites and boreholes. A borehole is always written whole
// (row, then all seven child lists) in one transaction; deletes leave a
// tombstone row in `deleted` for a later synchronisation. Any failure inside a
// transaction rolls it back, so the file keeps exactly its previous rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "db/records.hpp"
#include "db/result.hpp"
#include "db/sqlite.hpp"

namespace stralo::db {

// Upserts the site row (its `boreholes` and `updatedAt` are ignored) and
// removes its tombstone.
Status save_site(Connection& conn, const Site& site, std::int64_t position);

// Upserts the borehole under `site_id` (moving it there if it was elsewhere),
// rewrites its child rows and removes its tombstone.
Status save_borehole(Connection& conn, std::string_view site_id, const Borehole& borehole,
                     std::int64_t position);

// A site or a borehole with the position it is written at.
struct SiteAt {
    Site site;
    std::int64_t position;
};
struct BoreholeAt {
    std::string site_id;
    Borehole borehole;
    std::int64_t position;
};

// Writes the sites (as save_site), then the boreholes (as save_borehole), all
// in one transaction: either every record is stored or none is. `schema` is
// the database they go to: the file's own ("main"), or an import's staging
// tables of the same shape (import_stage.hpp).
Status save_batch(Connection& conn, const std::vector<SiteAt>& sites, const std::vector<BoreholeAt>& boreholes,
                  std::string_view schema = "main");

// Writes each site as save_site does, all in one transaction: either every
// site is stored or none is. One call for many sites spares a write (and a
// sync of the file) per site when their positions all shift at once.
Status save_sites(Connection& conn, const std::vector<SiteAt>& sites);

// Deleting an id that is not stored succeeds and writes nothing.
Status delete_site(Connection& conn, std::string_view id);
Status delete_borehole(Connection& conn, std::string_view id);

}  // namespace stralo::db
