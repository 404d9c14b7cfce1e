/*
 * Parses a page message into a command request and holds long answers until the page fetches them.
 * reply_for shelves an answer over kReplyLimit bytes under a numbered path and returns "@" and
 * that path. take hands it over once and erases it.
 */
#include "lib/shell/bridge_message.hpp"

namespace stralo::shell {

using nlohmann::json;

ParsedRequest parse_bridge_message(std::string_view text) {
  // Parsed without exceptions: bad text gives a discarded value instead of a throw.
  json msg = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (msg.is_discarded()) return {std::nullopt, "malformed bridge message: not JSON text"};
  if (!msg.is_object()) return {std::nullopt, "malformed bridge message: expected an object {cmd, args}"};
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return {std::nullopt, "malformed bridge message: `cmd` must be a command name"};
  BridgeRequest req;
  req.cmd = cmd->get<std::string>();
  auto args = msg.find("args");
  if (args != msg.end() && !args->is_null()) {
    if (!args->is_object())
      return {std::nullopt, "invalid args for command `" + req.cmd + "`: the arguments must be a JSON object"};
    req.args = std::move(*args);
  }
  return {std::move(req), {}};
}

std::string AnswerShelf::reply_for(std::string json) {
  if (json.size() <= kReplyLimit) return json;
  // The counter starts at 1 and only grows, so each shelved answer gets its own path: /.answer/1,
  // then /.answer/2.
  std::string path = std::string(kPathPrefix) + std::to_string(next_++);
  shelved_.emplace(path, std::move(json));
  return "@" + path;
}

std::optional<std::string> AnswerShelf::take(std::string_view uri_path) {
  auto it = shelved_.find(uri_path);
  if (it == shelved_.end()) return std::nullopt;
  std::string text = std::move(it->second);
  shelved_.erase(it);
  return text;
}

}  // namespace stralo::shell
