#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace stralo::shell {

// One call of the page: the text JSON.stringify({cmd, args}) posted to the
// "stralo" message handler. Absent args mean {}.
struct BridgeRequest {
  std::string cmd;
  nlohmann::json args = nlohmann::json::object();
};

struct ParsedRequest {
  std::optional<BridgeRequest> request;
  std::string error;  // why the message was refused, when request is empty
};

ParsedRequest parse_bridge_message(std::string_view text);

}  // namespace stralo::shell
