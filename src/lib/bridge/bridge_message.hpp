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
// is fetched, and keeps it packed (see pack_answer).
// The same JSON text in ASCII only: every character beyond ASCII (which in
// JSON text stands only inside strings) written as its \u escape, a
// surrogate pair beyond U+FFFF. The page decodes and parses such text
// several times faster than text with the Czech letters as they are. Bytes
// that are not valid UTF-8 are copied unchanged; text already in ASCII is
// returned as it is.
std::string ascii_json(std::string json);
// The same for a piece of text, always into a new string.
std::string ascii_copy(std::string_view text);

// An answer in the form it crosses in: a long one packed, a short one as it
// is, so that reply_for has nothing left to do. Safe on any thread.
std::string sendable_answer(std::string json);

class AnswerShelf {
 public:
  static constexpr std::size_t kReplyLimit = 64 * 1024;
  static constexpr std::string_view kPathPrefix = "/.answer/";

  // Where the page asks for the database as it opens, before its scripts
  // have loaded, packed, never shelved: the prepared heads ({"sites":[...]},
  // see PreparedAnswer) while they are still the file's, else the answer of
  // db_load_all (an array).
  static constexpr std::string_view kStartLoadPath = "/.answer/start";
  // Where the page then asks for the boreholes' lists that go with the
  // heads: answered once, packed, or with an error (status 500) when they
  // are not to be had, and the page runs db_load_all instead.
  static constexpr std::string_view kStartListsPath = "/.answer/start-lists";

  // The reply text for an answer (JSON text, or as sendable_answer made it):
  // the answer itself, or "@" and the path under which it waits, packed.
  std::string reply_for(std::string answer);
  // The packed answer waiting under the request path, handed over and
  // forgotten.
  std::optional<std::string> take(std::string_view uri_path);
  std::size_t waiting() const { return shelved_.size(); }

 private:
  std::uint64_t next_ = 1;
  std::map<std::string, std::string, std::less<>> shelved_;
};

}  // namespace stralo::shell
