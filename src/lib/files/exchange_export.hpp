#pragma once
// The exchange file of a project, written by the host from the database:
//   db_export_file {path, maxBytes, head, tail, sites: [{fields: [[key, value], ...]}]}
//     -> null
// `head` is the document's text up to the opening of its list of sites and
// `tail` the text after that list; the page makes both. Each site comes as
// its own fields in its record's key order, its boreholes as the list of
// their ids under the key "boreholes"; the host reads those boreholes from
// the database one site at a time and writes the site as the page's
// JSON.stringify would (exchange_text.hpp). So the project's text never
// crosses the bridge or sits whole in either process.
//
// Run on the storage thread, after every save the page sent before it. The
// file is an AtomicFile: any failure leaves the chosen file as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/result.hpp"
#include "lib/db_state.hpp"
#include "lib/json/exchange_text.hpp"

namespace stralo::shell {

inline constexpr std::string_view EXPORT_FILE_COMMAND = "db_export_file";

// The start of the error text when the database does not hold the
// boreholes the page names: the page then writes the file itself.
inline constexpr std::string_view NOT_SAVED_PREFIX = "not saved:";

struct ExchangeExport {
    std::string path;  // as the page gave it; the caller checks it
    std::uint64_t max_bytes = 0;
    std::string head;
    std::string tail;
    std::vector<json_text::ExchangeSite> sites;
};

// Reads the arguments, or gives the argument error text.
Result<ExchangeExport> read_exchange_export(const nlohmann::json& args);

// Writes the file to `path` (already checked). Nothing on success, else the
// error text: too_large_text past max_bytes, NOT_SAVED_PREFIX when a site's
// boreholes in the database are not the ones named, or the failure's own.
std::optional<std::string> write_exchange_file(DbState& db, const std::filesystem::path& path,
                                               const ExchangeExport& request);

}  // namespace stralo::shell
