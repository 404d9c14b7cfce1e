/*
 * Parses the arguments of db_export_file into an ExchangeExport and writes the exchange file they
 * describe. read_exchange_export checks every argument and each site's fields before anything is
 * opened. write_exchange_file then builds the file from the page's head, then each site with its
 * boreholes loaded from the database, then the page's tail. The text gathers in memory and goes in
 * chunks into one AtomicFile, which is committed only after the last write, so an error at any
 * step leaves the chosen file untouched.
 */
#include "lib/files/exchange_export.hpp"

#include <memory>
#include <utility>

#include "db/load.hpp"
#include "lib/files/fs_commands.hpp"

namespace stralo::shell {

using nlohmann::json;

namespace {

// Gives the same "invalid args `key` for command `…`: what" shape as string_arg, so every argument
// error of this command reads alike.
Error arg_error(std::string_view key, std::string_view what) {
    return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(EXPORT_FILE_COMMAND) +
                 "`: " + std::string(what)};
}

// A required text argument, read as the file commands read theirs.
Result<std::string> text_arg(const json& args, const char* key) {
    std::string error;
    std::optional<std::string> value = string_arg(args, EXPORT_FILE_COMMAND, key, &error);
    if (!value) return Error{std::move(error)};
    return std::move(*value);
}

// One site: [[key, value], ...], each value a text or null, and the
// boreholes as a list of ids; "id" and "boreholes" must be there.
Result<json_text::ExchangeSite> read_site(const json& raw, std::size_t index) {
    const std::string where = "site " + std::to_string(index) + ": ";
    // find is only called on an object; any other value takes end() and fails the check below.
    auto fields = raw.is_object() ? raw.find("fields") : raw.end();
    if (!raw.is_object() || fields == raw.end() || !fields->is_array())
        return arg_error("sites", where + "expected {fields: [[key, value], ...]}");
    json_text::ExchangeSite site;
    bool has_boreholes = false;
    for (const json& pair : *fields) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string())
            return arg_error("sites", where + "expected [key, value] pairs");
        // A field starts with no value and is not the boreholes, so a null value stays empty and
        // is still kept in its place.
        json_text::ExchangeSite::Field field{pair[0].get<std::string>(), std::nullopt, false};
        const json& value = pair[1];
        // The ids keep their given order, because same_boreholes later compares them position by
        // position.
        if (field.key == "boreholes") {
            if (!value.is_array()) return arg_error("sites", where + "expected the boreholes as a list of ids");
            for (const json& id : value) {
                if (!id.is_string()) return arg_error("sites", where + "expected the boreholes as a list of ids");
                site.borehole_ids.push_back(id.get<std::string>());
            }
            field.boreholes = true;
            has_boreholes = true;
        } else if (value.is_string()) {
            field.value = value.get<std::string>();
            // Only a text value sets the id; a later "id" pair overrides an earlier one.
            if (field.key == "id") site.id = *field.value;
        } else if (!value.is_null()) {
            return arg_error("sites", where + "expected a text or null for `" + field.key + "`");
        }
        // Every pair is kept in the order given, the null and boreholes ones included, so the site
        // is written back in its record's key order.
        site.fields.push_back(std::move(field));
    }
    // For example, fields [["id","S1"]] alone fail here for lack of "boreholes", and so does a
    // null or empty id.
    if (site.id.empty() || !has_boreholes) return arg_error("sites", where + "expected an id and the boreholes");
    return site;
}

// Equal only with the same count and the same id at each position: stored [a, b] against named [b,
// a] is false.
bool same_boreholes(const std::vector<Borehole>& stored, const std::vector<std::string>& named) {
    if (stored.size() != named.size()) return false;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (stored[i].id != named[i]) return false;
    return true;
}

// Text gathered before it goes to the file in one write.
constexpr std::size_t kChunkBytes = 1 << 20;

}  // namespace

Result<ExchangeExport> read_exchange_export(const json& args) {
    if (!args.is_object()) return arg_error("args", "expected an object");
    ExchangeExport out;
    auto path = text_arg(args, "path");
    if (!path) return path.error();
    out.path = std::move(path).value();
    auto max = args.find("maxBytes");
    // Unlike read_limit, maxBytes is required here: absent, negative or fractional values all give
    // the error.
    auto max_bytes = max == args.end() ? std::nullopt : whole_number(*max);
    if (!max_bytes) return arg_error("maxBytes", "expected a whole number");
    out.max_bytes = *max_bytes;
    auto head = text_arg(args, "head");
    if (!head) return head.error();
    out.head = std::move(head).value();
    auto tail = text_arg(args, "tail");
    if (!tail) return tail.error();
    out.tail = std::move(tail).value();
    auto sites = args.find("sites");
    if (sites == args.end() || !sites->is_array()) return arg_error("sites", "expected a list");
    out.sites.reserve(sites->size());
    for (std::size_t i = 0; i < sites->size(); ++i) {
        // The index goes into the error text, so the page sees for example "site 0: …".
        auto site = read_site((*sites)[i], i);
        if (!site) return site.error();
        out.sites.push_back(std::move(site).value());
    }
    return out;
}

std::optional<std::string> write_exchange_file(DbState& db, const std::filesystem::path& path,
                                               const ExchangeExport& request) {
    AtomicFile::Opened opened = AtomicFile::open(path);
    // Nothing has been written yet; the refusal or creation error comes back as it is.
    if (!opened.file) return opened.error;
    AtomicFile& file = *opened.file;
    std::string pending = request.head;
    // Hands what has gathered to the file; past the limit the file is
    // abandoned (with `opened`) and the user's file stays as it was.
    auto write_out = [&]() -> std::optional<std::string> {
        // The limit counts what is already in the file plus what waits: with max_bytes 10, 8
        // written and 3 pending, 11 > 10 gives the too-large text.
        if (file.written() + pending.size() > request.max_bytes) return too_large_text(request.max_bytes);
        if (auto failed = file.append(pending)) return failed;
        pending.clear();
        return std::nullopt;
    };
    for (std::size_t i = 0; i < request.sites.size(); ++i) {
        const json_text::ExchangeSite& site = request.sites[i];
        // One site's boreholes at a time, never the whole database.
        Result<std::vector<Borehole>> boreholes =
            db.run_locked([&](db::Connection& c) { return db::load_boreholes(c, site.id); });
        // A failed load ends the export with its own message; the temporary file is dropped with
        // `opened`.
        if (!boreholes) return boreholes.message();
        // A mismatch stops the export before the site is written, so the file is never committed.
        if (!same_boreholes(boreholes.value(), site.borehole_ids))
            return std::string(NOT_SAVED_PREFIX) + " the database does not hold the boreholes of site " + site.id +
                   " as the window shows them";
        // The first site opens the list on a new line; each later one is preceded by a comma.
        pending += i == 0 ? "\n    " : ",\n    ";
        json_text::append_exchange_site(pending, site, boreholes.value(), 2);
        // Text is flushed once it reaches 1 MiB (1048576 bytes), not after every site, so small
        // sites share one write.
        if (pending.size() >= kChunkBytes) {
            if (auto failed = write_out()) return failed;
        }
    }
    // An empty list closes right after the head; otherwise the bracket goes on its own indented
    // line.
    pending += request.sites.empty() ? "]" : "\n  ]";
    pending += request.tail;
    // This last write also checks the limit, now with the tail counted.
    if (auto failed = write_out()) return failed;
    return file.commit();
}

}  // namespace stralo::shell
