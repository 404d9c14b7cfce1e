#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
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

// How an answer's JSON text reaches the page. A short one is the reply
// itself. A long one (the whole database) would take seconds to cross as a
// reply, but streams in milliseconds as a response of the program's scheme:
// the reply is then "@" and the path that the page fetches it from, once.
// No JSON text starts with "@". The host keeps a long answer only until it
// is fetched.
// The same JSON text in ASCII only: every character beyond ASCII (which in
// JSON text stands only inside strings) written as its \u escape, a
// surrogate pair beyond U+FFFF. The page decodes and parses such text
// several times faster than text with the Czech letters as they are. Bytes
// that are not valid UTF-8 are copied unchanged; text already in ASCII is
// returned as it is.
std::string ascii_json(std::string json);

// An answer's JSON text in the form it crosses in: a long one in ASCII, so
// that reply_for has nothing left to convert. Safe on any thread.
std::string sendable_json(std::string json);

class AnswerShelf {
 public:
  static constexpr std::size_t kReplyLimit = 64 * 1024;
  static constexpr std::string_view kPathPrefix = "/.answer/";

  // The reply text for the answer: the answer itself, or "@" and the path
  // under which it waits (as ascii_json).
  std::string reply_for(std::string json);
  // The answer waiting under the request path, handed over and forgotten.
  std::optional<std::string> take(std::string_view uri_path);
  std::size_t waiting() const { return shelved_.size(); }

 private:
  std::uint64_t next_ = 1;
  std::map<std::string, std::string, std::less<>> shelved_;
};

}  // namespace stralo::shell
