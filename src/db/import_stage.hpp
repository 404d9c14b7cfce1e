// An import as one unit in the file. Its records are first written, batch by
// batch, into staging tables of the same shape in a private temporary
// database attached to the connection: nothing that reads the file sees
// them, and they vanish with the connection however the program ends. One
// short transaction then publishes them all into the file's tables, or they
// are dropped. The file therefore holds every record of an import or none,
// while the connection stays free for the user's other saves in between.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/result.hpp"
#include "db/save.hpp"
#include "db/sqlite.hpp"

namespace stralo::db {

// The schema name of the staging tables on the connection.
inline constexpr std::string_view IMPORT_STAGE = "import_stage";

// The text with which a call for an import that is no longer the open one
// fails (another import began since, or this one ended).
inline constexpr std::string_view IMPORT_GONE_TEXT = "import už neprobíhá: mezitím začal jiný nebo skončil";

// Opens empty staging for a new import and answers its id. An import left
// open on the connection (by a page that was reloaded) is dropped first.
Result<std::string> begin_import(Connection& conn);

// Writes the records into the staging of import `id`, as save_batch writes
// them into the file: all of the batch or none.
Status stage_import(Connection& conn, std::string_view id, const std::vector<SiteAt>& sites,
                    const std::vector<BoreholeAt>& boreholes);

// Writes every staged record into the file in one transaction, as save_site
// and save_borehole would (upserts, child lists replaced, tombstones
// removed), and ends the import whether that succeeded or not.
Status publish_import(Connection& conn, std::string_view id);

// Drops the staging of import `id`; the file is not touched. An id that is
// not the open import (already ended, or replaced) is left alone.
Status abort_import(Connection& conn, std::string_view id);

}  // namespace stralo::db
