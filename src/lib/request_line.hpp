#pragma once
// One request line of the command-line driver: {"cmd": NAME, "args": {...}}
// in, {"ok":ANSWER} or {"err":TEXT} out (without the line break). ANSWER is
// the command's JSON text exactly as the window's bridge would deliver it.
#include <string>
#include <string_view>

#include "lib/db_state.hpp"

namespace stralo {

std::string handle_request_line(DbState& db, std::string_view line);

}  // namespace stralo
