#include "db/location.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "db/sqlite.hpp"

namespace stralo::db {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "stralo.db";
constexpr const char* kProbeName = ".stralo-write-test";

bool is_unicode_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// An existing file counts as writable when it opens for appending; nothing is
// written and the handle is closed at once.
bool opens_for_append(const fs::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A folder counts as writable when an empty probe file can be created in it.
// The probe is removed again whatever the creation gave.
bool probe_folder(const fs::path& dir) {
    const fs::path probe = dir / kProbeName;
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool created = fd >= 0;
    if (created) ::close(fd);
    std::error_code ec;
    fs::remove(probe, ec);
    return created;
}

bool exe_folder_writable(const fs::path& dir) {
    const fs::path candidate = dir / kFileName;
    std::error_code ec;
    const fs::file_status st = fs::status(candidate, ec);
    if (!ec && fs::exists(st)) return opens_for_append(candidate);
    return probe_folder(dir);
}

}  // namespace

bool is_blank_unicode(std::string_view text) {
    if (utf8_error_offset(text)) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        std::uint32_t cp;
        const unsigned char c = s[i];
        if (c < 0x80) { cp = c; i += 1; }
        else if (c < 0xE0) { cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu); i += 2; }
        else if (c < 0xF0) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            i += 3;
        } else {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
                 (s[i + 3] & 0x3Fu);
            i += 4;
        }
        if (!is_unicode_space(cp)) return false;
    }
    return true;
}

LocationInputs process_location_inputs() {
    LocationInputs in;
    in.env = [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) in.exe_dir = exe.parent_path();
    return in;
}

DbLocation resolve_db_path(const std::optional<fs::path>& data_dir) {
    return resolve_db_path(data_dir, process_location_inputs());
}

DbLocation resolve_db_path(const std::optional<fs::path>& data_dir, const LocationInputs& inputs) {
    // 1. An explicit path, used verbatim (surrounding blanks included).
    if (inputs.env) {
        if (auto value = inputs.env("STRALO_DB");
            value && !utf8_error_offset(*value) && !is_blank_unicode(*value)) {
            return {fs::path(*value), false, false};
        }
    }
    // 2. Beside the executable, when that folder can be written.
    if (inputs.exe_dir && !inputs.exe_dir->empty() && exe_folder_writable(*inputs.exe_dir)) {
        return {*inputs.exe_dir / kFileName, true, false};
    }
    // 3. The per-user data directory, else the current directory. A folder
    // that cannot be created shows up later as an open failure.
    const fs::path dir = data_dir ? *data_dir : fs::path(".");
    std::error_code ec;
    fs::create_directories(dir, ec);
    return {dir / kFileName, false, data_dir.has_value()};
}

}  // namespace stralo::db
