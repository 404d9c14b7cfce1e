// Where the database file lives, chosen once at start-up: $STRALO_DB when it
// is not blank, else "stralo.db" beside the executable when that folder can be
// written, else "stralo.db" in the per-user data directory (or ".").
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace stralo::db {

struct DbLocation {
    std::filesystem::path path;
    bool next_to_exe = false;
    // True when the file lies in the per-user data directory because the
    // executable's folder could not be used; false for $STRALO_DB, beside
    // the executable, and the current directory.
    bool in_user_folder = false;
};

// What resolve_db_path looks at, so tests can supply their own environment and
// executable folder instead of the process's.
struct LocationInputs {
    // Raw bytes of an environment variable, or none when it is unset.
    std::function<std::optional<std::string>(const std::string& name)> env;
    // Folder of the running executable, or none when it cannot be determined.
    std::optional<std::filesystem::path> exe_dir;
};

// The real process environment and the folder of /proc/self/exe.
LocationInputs process_location_inputs();

// Never fails; a failed probe or folder creation only moves the choice on.
DbLocation resolve_db_path(const std::optional<std::filesystem::path>& data_dir);
DbLocation resolve_db_path(const std::optional<std::filesystem::path>& data_dir,
                           const LocationInputs& inputs);

// True when `text` is valid UTF-8 and consists only of Unicode white space
// (or is empty).
bool is_blank_unicode(std::string_view text);

}  // namespace stralo::db
