/*
 * Turns one named storage request from the interface into one database call and a JSON answer.
 * dispatch_command maps the name to a Command, refuses write commands once the database file has
 * lost its name, and hands off to run_command. run_command reads and checks every argument through
 * Args before asking DbState::run_locked for the connection. Each case answers with its encoded
 * result, JSON null for a bare success, or the first error text it met. Exceptions are caught in
 * dispatch_command and turned into error answers.
 */
#include "lib/commands.hpp"

#include <cstdint>
#include <exception>
#include <limits>

#include "db/import_stage.hpp"
#include "db/load.hpp"
#include "db/save.hpp"
#include "db/settings.hpp"
#include "lib/json/json_read.hpp"
#include "lib/json/json_text.hpp"
#include "lib/json/json_write.hpp"

namespace stralo {

using nlohmann::json;

namespace {

// One value per wire name known to find_command; run_command and is_storage_write_command each
// switch over all thirteen, and a value missing from either switch falls through to that
// function's trailing return.
enum class Command {
    info,
    load_all,
    save_site,
    save_sites,
    save_borehole,
    delete_site,
    delete_borehole,
    get_setting,
    set_setting,
    import_begin,
    import_stage,
    import_publish,
    import_abort,
};

// Exact, case-sensitive comparison: "DB_INFO" or "db_info " yields nullopt, which dispatch_command
// turns into a decline rather than an error answer.
std::optional<Command> find_command(std::string_view name) {
    if (name == "db_info") return Command::info;
    if (name == "db_load_all") return Command::load_all;
    if (name == "db_save_site") return Command::save_site;
    if (name == "db_save_sites") return Command::save_sites;
    if (name == "db_save_borehole") return Command::save_borehole;
    if (name == "db_delete_site") return Command::delete_site;
    if (name == "db_delete_borehole") return Command::delete_borehole;
    if (name == "db_get_setting") return Command::get_setting;
    if (name == "db_set_setting") return Command::set_setting;
    if (name == "db_import_begin") return Command::import_begin;
    if (name == "db_import_stage") return Command::import_stage;
    if (name == "db_import_publish") return Command::import_publish;
    if (name == "db_import_abort") return Command::import_abort;
    return std::nullopt;
}

// Reads the named arguments of one request; the first failing argument
// decides the error text.
class Args {
public:
    // Both the name and the JSON are borrowed, so an Args must not outlive the request; list makes
    // short-lived ones for its items.
    Args(std::string_view command, const json& args) : command_(command), args_(args) {}

    // A missing key and a present non-string value get different texts; the string itself is
    // copied into the Result.
    Result<std::string> text(std::string_view key) const {
        const json* value = find(key);
        if (value == nullptr) return missing(key);
        if (!value->is_string()) return invalid(key, type_message(*value, EXPECTED_STRING));
        return value->get_ref<const std::string&>();
    }

    // A JSON integer within the signed 64-bit range; 3.0 and "3" are not.
    Result<std::int64_t> position(std::string_view key) const {
        const json* value = find(key);
        if (value == nullptr) return missing(key);
        // is_number_integer is true for unsigned values as well, so this branch takes only values
        // stored as signed; nlohmann's parser stores non-negative integers as unsigned, and those
        // land in the branch below.
        if (value->is_number_integer() && !value->is_number_unsigned())
            return static_cast<std::int64_t>(value->get<json::number_integer_t>());
        if (value->is_number_unsigned()) {
            auto n = value->get<json::number_unsigned_t>();
            // 9223372036854775807 passes; 9223372036854775808 is refused with a text that quotes
            // the number and ends with EXPECTED_I64.
            if (n <= static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
                return static_cast<std::int64_t>(n);
            std::string message = "invalid value: integer `" + std::to_string(n) + "`, expected ";
            message.append(EXPECTED_I64);
            return invalid(key, message);
        }
        // Floats (3.0 included), strings such as "3", booleans, null, arrays and objects end here
        // with a text describing the type found.
        return invalid(key, type_message(*value, EXPECTED_I64));
    }

    // Parsing belongs to site_from_invoke_arg; record only adds the missing-key text or the
    // key-and-command prefix to its failure.
    Result<Site> site(std::string_view key) const { return record(key, site_from_invoke_arg); }

    Result<Borehole> borehole(std::string_view key) const { return record(key, borehole_from_invoke_arg); }

    // A list of argument objects, each read by `read` with an Args of its
    // own; a failing item's text names the list and the item's index.
    template <class Item>
    Result<std::vector<Item>> list(std::string_view key, Result<Item> (*read)(const Args&)) const {
        const json* value = find(key);
        if (value == nullptr) return missing(key);
        // A present null is refused here too, so an empty list must be sent as [].
        if (!value->is_array()) return invalid(key, type_message(*value, "a sequence"));
        std::vector<Item> out;
        out.reserve(value->size());
        for (std::size_t i = 0; i < value->size(); ++i) {
            // Each item gets its own Args over the same command name, so an item's error already
            // carries its inner key and the outer key is prefixed again, e.g. "invalid args
            // `sites` for command `db_save_sites`: item 2: invalid args `position` …".
            Result<Item> item = read(Args(command_, (*value)[i]));
            // The first failing item ends the read; no partial list is returned.
            if (!item) return invalid(key, "item " + std::to_string(i) + ": " + item.message());
            out.push_back(std::move(item).value());
        }
        return out;
    }

private:
    // Shared by site and borehole: a missing key gets the missing-key text, a reader failure is
    // prefixed with key and command, and a parsed record is returned unchanged.
    template <class Record>
    Result<Record> record(std::string_view key, Result<Record> (*read)(const json&)) const {
        const json* value = find(key);
        if (value == nullptr) return missing(key);
        Result<Record> parsed = read(*value);
        if (!parsed) return invalid(key, parsed.message());
        return parsed;
    }

    // Arguments that are not a JSON object, such as null or an array, make every key look missing,
    // so such a request is refused with the missing-key text of its first required argument.
    const json* find(std::string_view key) const {
        if (!args_.is_object()) return nullptr;
        auto it = args_.find(key);
        return it == args_.end() ? nullptr : &*it;
    }

    std::string prefix(std::string_view key) const {
        std::string out = "invalid args `";
        out.append(key);
        out += "` for command `";
        out.append(command_);
        out += "`: ";
        return out;
    }

    // For key "id" of db_delete_site this gives "invalid args `id` for command `db_delete_site`:
    // command db_delete_site missing required key id".
    Error missing(std::string_view key) const {
        std::string out = prefix(key) + "command ";
        out.append(command_);
        out += " missing required key ";
        out.append(key);
        return Error{out};
    }

    Error invalid(std::string_view key, const std::string& message) const {
        return Error{prefix(key) + message};
    }

    std::string_view command_;
    const json& args_;
};

// Reads one item of a sites list: site before position, so a bad site hides a bad position in the
// error text.
Result<db::SiteAt> site_at(const Args& args) {
    Result<Site> site = args.site("site");
    if (!site) return site.error();
    Result<std::int64_t> position = args.position("position");
    if (!position) return position.error();
    return db::SiteAt{std::move(site).value(), position.value()};
}

Result<db::BoreholeAt> borehole_at(const Args& args) {
    Result<std::string> site_id = args.text("siteId");
    if (!site_id) return site_id.error();
    Result<Borehole> borehole = args.borehole("borehole");
    if (!borehole) return borehole.error();
    Result<std::int64_t> position = args.position("position");
    if (!position) return position.error();
    return db::BoreholeAt{std::move(site_id).value(), std::move(borehole).value(), position.value()};
}

CommandAnswer fail(const Error& error) { return CommandAnswer::error(error.message); }

// Answers null when the storage call succeeded, its error text otherwise.
CommandAnswer null_or_error(const Status& status) {
    return status ? CommandAnswer::json("null") : fail(status.error());
}

// Each case reads all its arguments before calling run_locked, so a malformed request never takes
// the mutex; the lambdas capture those Results by reference, which holds because run_locked calls
// them before it returns.
CommandAnswer run_command(Command command, DbState& db, std::string_view name, const json& raw) {
    Args args(name, raw);
    switch (command) {
        case Command::info: {
            // The path and the two location flags are const members set at construction; they go
            // to read_info together with the connection.
            Result<db::DbInfo> info =
                db.run_locked([&](db::Connection& c) { return db::read_info(c, db.path, db.next_to_exe, db.in_user_folder); });
            if (!info) return fail(info.error());
            return CommandAnswer::json(write_db_info(info.value()));
        }
        case Command::load_all: {
            Result<std::vector<Site>> sites = db.run_locked([](db::Connection& c) { return db::load_all(c); });
            // A poisoned or closed connection also arrives here, as the error run_locked answers
            // instead of running the body.
            if (!sites) return fail(sites.error());
            // Encoded after the lock has been released.
            Result<std::string> text = encode_site_list(sites.value());
            if (!text) return fail(text.error());
            return CommandAnswer::json(std::move(text).value());
        }
        case Command::save_site: {
            Result<Site> site = args.site("site");
            if (!site) return fail(site.error());
            Result<std::int64_t> position = args.position("position");
            if (!position) return fail(position.error());
            return null_or_error(db.run_locked(
                [&](db::Connection& c) { return db::save_site(c, site.value(), position.value()); }));
        }
        case Command::save_sites: {
            Result<std::vector<db::SiteAt>> sites = args.list<db::SiteAt>("sites", site_at);
            if (!sites) return fail(sites.error());
            // The whole list is read before the lock, so one bad item refuses the request before
            // any site reaches save_sites.
            return null_or_error(db.run_locked([&](db::Connection& c) { return db::save_sites(c, sites.value()); }));
        }
        case Command::save_borehole: {
            Result<std::string> site_id = args.text("siteId");
            if (!site_id) return fail(site_id.error());
            Result<Borehole> borehole = args.borehole("borehole");
            if (!borehole) return fail(borehole.error());
            Result<std::int64_t> position = args.position("position");
            if (!position) return fail(position.error());
            return null_or_error(db.run_locked([&](db::Connection& c) {
                return db::save_borehole(c, site_id.value(), borehole.value(), position.value());
            }));
        }
        case Command::delete_site: {
            Result<std::string> id = args.text("id");
            if (!id) return fail(id.error());
            return null_or_error(db.run_locked([&](db::Connection& c) { return db::delete_site(c, id.value()); }));
        }
        case Command::delete_borehole: {
            Result<std::string> id = args.text("id");
            if (!id) return fail(id.error());
            return null_or_error(
                db.run_locked([&](db::Connection& c) { return db::delete_borehole(c, id.value()); }));
        }
        case Command::get_setting: {
            Result<std::string> key = args.text("key");
            if (!key) return fail(key.error());
            Result<std::optional<std::string>> value =
                db.run_locked([&](db::Connection& c) { return db::get_setting(c, key.value()); });
            // An unset setting is not an error here: the empty optional goes to the encoder just
            // like a found value.
            if (!value) return fail(value.error());
            std::string out;
            json_text::append_optional_string(out, value.value());
            return CommandAnswer::json(std::move(out));
        }
        case Command::set_setting: {
            Result<std::string> key = args.text("key");
            if (!key) return fail(key.error());
            Result<std::string> value = args.text("value");
            if (!value) return fail(value.error());
            return null_or_error(
                db.run_locked([&](db::Connection& c) { return db::set_setting(c, key.value(), value.value()); }));
        }
        case Command::import_begin: {
            // Takes no arguments; the returned id is what the stage, publish and abort commands
            // read back as importId.
            Result<std::string> id = db.run_locked([](db::Connection& c) { return db::begin_import(c); });
            if (!id) return fail(id.error());
            std::string out;
            // The id is passed as an optional only to reuse the string encoder of get_setting; the
            // optional built here always holds a value.
            json_text::append_optional_string(out, id.value());
            return CommandAnswer::json(std::move(out));
        }
        case Command::import_stage: {
            Result<std::string> id = args.text("importId");
            if (!id) return fail(id.error());
            Result<std::vector<db::SiteAt>> sites = args.list<db::SiteAt>("sites", site_at);
            if (!sites) return fail(sites.error());
            Result<std::vector<db::BoreholeAt>> boreholes = args.list<db::BoreholeAt>("boreholes", borehole_at);
            if (!boreholes) return fail(boreholes.error());
            return null_or_error(db.run_locked([&](db::Connection& c) {
                return db::stage_import(c, id.value(), sites.value(), boreholes.value());
            }));
        }
        case Command::import_publish: {
            Result<std::string> id = args.text("importId");
            if (!id) return fail(id.error());
            return null_or_error(db.run_locked([&](db::Connection& c) { return db::publish_import(c, id.value()); }));
        }
        case Command::import_abort: {
            Result<std::string> id = args.text("importId");
            if (!id) return fail(id.error());
            return null_or_error(db.run_locked([&](db::Connection& c) { return db::abort_import(c, id.value()); }));
        }
    }
    // Every case returns, so this is reached only with a value outside the enum.
    return CommandAnswer::error("unknown command");
}

}  // namespace

bool is_storage_command(std::string_view name) { return find_command(name).has_value(); }

bool is_storage_write_command(std::string_view name) {
    // value_or(info) counts an unknown name as a read, so no file check is asked for a name that
    // dispatch_command declines anyway.
    switch (find_command(name).value_or(Command::info)) {
        case Command::save_site:
        case Command::save_sites:
        case Command::save_borehole:
        case Command::import_begin:
        case Command::import_stage:
        case Command::import_publish:
        case Command::import_abort:
        case Command::delete_site:
        case Command::delete_borehole:
        case Command::set_setting:
            return true;
        case Command::info:
        case Command::load_all:
        case Command::get_setting:
            return false;
    }
    return false;
}

std::optional<CommandAnswer> dispatch_command(DbState& db, std::string_view name, const json& args) {
    std::optional<Command> command = find_command(name);
    // Unknown names are declined before the try block, leaving the caller to answer with
    // command_not_found_text.
    if (!command) return std::nullopt;
    // Nothing may escape towards the window's event loop. A fault inside a
    // storage call has already poisoned the lock on its way out.
    try {
        // A write into a file that has been deleted would be reported saved
        // and lost with the file.
        if (is_storage_write_command(name)) {
            // file_still_there succeeds when the DbState holds no file identity, so such a
            // database is never refused here.
            if (Status there = db.file_still_there(); !there) return fail(there.error());
        }
        // Reads such as db_load_all skip the file check and still run after the file has been
        // deleted.
        return run_command(*command, db, name, args);
    } catch (const std::exception& e) {
        // The text names the command, e.g. "command db_save_site failed: " followed by the
        // exception's what().
        return CommandAnswer::error("command " + std::string(name) + " failed: " + e.what());
    } catch (...) {
        return CommandAnswer::error("command " + std::string(name) + " failed: unexpected fault");
    }
}

std::string command_not_found_text(std::string_view name) {
    return "command " + std::string(name) + " not found";
}

std::string missing_state_text(std::string_view name) {
    return "state not available for argument `db` of command `" + std::string(name) +
           "`: the database has not been opened";
}

}  // namespace stralo
