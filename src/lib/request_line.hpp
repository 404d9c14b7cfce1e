#pragma once
// One request line of the command-line driver: {"cmd": NAME, "args": {...}}
// in, {"ok":ANSWER} or {"err":TEXT} out (without the line break). ANSWER is
// the command's JSON text exactly as the window's bridge would deliver it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/db_state.hpp"

namespace stralo {

// Says why a command may not run now (its error text), or nothing.
using RequestRefusal = std::function<std::optional<std::string>(std::string_view command)>;

// `refuse`, when given, is asked for every storage command before it runs.
std::string handle_request_line(DbState& db, std::string_view line, const RequestRefusal& refuse = {});

}  // namespace stralo
