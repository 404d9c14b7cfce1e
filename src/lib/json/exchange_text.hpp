#pragma once
// The records as they stand in the exchange file, which is the page's
// JSON.stringify(document, null, 2): two-space indentation, one member or
// element per line, `"key": value`, empty lists as [], strings escaped as
// the script escapes them and numbers in the script's form (js_number). The
// host writes a project's sites from the database in exactly this text, so
// the file does not depend on who wrote it.
#include <optional>
#include <string>
#include <vector>

#include "db/records.hpp"

namespace stralo::json_text {

// A site to write: its own fields as the page's record has them, in its key
// order (a site made in the window orders them differently from one loaded
// from storage, and carries the storage keys only when it came from there),
// with its boreholes, read from the database, where `boreholes` stands.
struct ExchangeSite {
    struct Field {
        std::string key;
        std::optional<std::string> value;  // a text or null; unused for the boreholes
        bool boreholes = false;
    };
    std::string id;
    std::vector<Field> fields;
    // The boreholes the page shows in the site, in order: the database must
    // hold exactly these.
    std::vector<std::string> borehole_ids;
};

// Appends a record whose opening brace stands at nesting `depth` (its
// members at depth + 1, each indented by two spaces per level).
void append_exchange_borehole(std::string& out, const Borehole& borehole, int depth);
void append_exchange_site(std::string& out, const ExchangeSite& site, const std::vector<Borehole>& boreholes,
                          int depth);

}  // namespace stralo::json_text
