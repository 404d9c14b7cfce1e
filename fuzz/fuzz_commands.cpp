// Fuzz target over the number form, the record readers, the writer and the
// storage commands.
// Each input is taken as JSON text: it is read as every record argument form,
// whatever reads is written and read back (the second writing must equal the
// first), and when it looks like a request it runs through dispatch_command
// and the driver's line handler on a temporary database. Every answer must be
// valid JSON.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/setup/app_setup.hpp"
#include "lib/commands.hpp"
#include "lib/json/json_positional.hpp"
#include "lib/json/json_read.hpp"
#include "lib/json/json_text.hpp"
#include "lib/json/json_write.hpp"
#include "lib/request_line.hpp"

namespace {

using nlohmann::json;

stralo::DbState* state = nullptr;
std::filesystem::path temp_dir;

void must(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

void must_be_json(const std::string& text, const char* what) {
    must(json::accept(text), what);
}

// `reread` takes the object form the writer produces.
template <class Record, class Read, class Reread, class Write>
void round_trip(const json& value, Read read, Reread reread, Write write) {
    stralo::Result<Record> first = read(value);
    if (!first) {
        must(!first.message().empty(), "reading error has a message");
        return;
    }
    std::string text;
    must(write(text, first.value()).ok(), "writing succeeds");
    json parsed = json::parse(text, nullptr, false);
    must(!parsed.is_discarded(), "written record is valid JSON");
    stralo::Result<Record> second = reread(parsed);
    must(second.ok(), "written record reads back");
    std::string again;
    must(write(again, second.value()).ok(), "second writing succeeds");
    must(again == text, "writing what was read gives the same text");
}

void reset_database() {
    (void)state->run_locked([](stralo::db::Connection& c) {
        return c.exec_batch("DELETE FROM sites; DELETE FROM meta; DELETE FROM deleted;");
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "stralo-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    temp_dir = pattern;
    stralo::db::LocationInputs inputs;
    std::string db_path = (temp_dir / "fuzz.db").string();
    inputs.env = [db_path](const std::string& name) -> std::optional<std::string> {
        if (name == "STRALO_DB") return db_path;
        return std::nullopt;
    };
    auto opened = stralo::setup_database(std::nullopt, inputs);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.message().c_str());
        std::abort();
    }
    state = std::move(opened).value().release();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(temp_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    // The first eight bytes as a double: its written form must read back to
    // the same bits.
    if (size >= sizeof(double)) {
        double number;
        std::memcpy(&number, data, sizeof number);
        std::string written = stralo::json_text::format_number(number);
        if (std::isfinite(number)) {
            double back = json::parse(written).get<double>();
            must(std::memcmp(&back, &number, sizeof number) == 0, "number form round-trips");
        } else {
            must(written == "null", "non-finite number is null");
        }
    }

    static unsigned runs = 0;
    if (++runs % 2000 == 0) reset_database();  // keep the file small

    // The driver's line handler takes any bytes.
    if (text.find('\n') == std::string_view::npos) must_be_json(stralo::handle_request_line(*state, text), "line answer");

    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return 0;

    round_trip<stralo::Site>(value, stralo::site_from_invoke_arg, stralo::read_site, stralo::write_site);
    round_trip<stralo::Borehole>(value, stralo::borehole_from_invoke_arg, stralo::read_borehole,
                                 stralo::write_borehole);
    round_trip<stralo::Layer>(value, stralo::read_layer_seq, stralo::read_layer, stralo::write_layer);
    round_trip<stralo::Remark>(value, stralo::read_remark, stralo::read_remark, stralo::write_remark);
    (void)stralo::read_core_run_list(value);

    if (value.is_object()) {
        auto cmd = value.find("cmd");
        if (cmd != value.end() && cmd->is_string()) {
            auto args = value.find("args");
            json no_args = json::object();
            auto answer = stralo::dispatch_command(*state, cmd->get_ref<const std::string&>(),
                                                   args != value.end() ? *args : no_args);
            if (answer && answer->ok) must_be_json(answer->text, "command answer is JSON");
            must(!state->poisoned(), "no command poisons the lock");
        }
    }
    return 0;
}
