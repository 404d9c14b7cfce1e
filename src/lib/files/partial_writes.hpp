#pragma once
// Files that the page writes in parts, so that a large export never crosses
// the bridge, or sits in either process, as one text:
//   fs_write_open {path, maxBytes?} -> handle (a number)
//   fs_write_append {handle, text} -> null
//   fs_write_abort {handle} -> null
// A part may also come as a bridge message of plain text rather than as
// the JSON of {cmd, args}: "fs_write_append <handle>", a line break, then
// the part (append_plain).
// and fs_write_close {handle}, which the host finishes off the window's
// thread with `take` (the file reaches the disk and replaces the old one
// only then). The path goes through the scope as for fs_write_text; a file
// whose parts pass maxBytes is abandoned with an error. Any error abandons
// the file, and whatever was at the path stays as it was.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/bridge/answer.hpp"
#include "lib/files/fs_commands.hpp"
#include "lib/files/fs_scope.hpp"

namespace stralo::shell {

class PartialWrites {
 public:
  // Serves open, append and abort; nothing for any other name.
  std::optional<Answer> run(const FsScope& scope, std::string_view name, const nlohmann::json& args);
  // Appends a part as it is. Errors as for fs_write_append, which abandon
  // the file.
  Answer append(std::uint64_t handle, std::string_view bytes);
  // Serves a bridge message of plain text that appends a part; nothing for
  // any other message. The page sends long parts so, which spares both
  // processes a JSON-escaped copy of each part and its parsing.
  std::optional<Answer> append_plain(std::string_view message);
  // The file under the handle of a fs_write_close request, taken out of the
  // open ones, or nothing with the error text.
  std::unique_ptr<AtomicFile> take(const nlohmann::json& args, std::string* error);
  std::size_t open_count() const { return open_.size(); }

 private:
  struct Entry {
    std::unique_ptr<AtomicFile> file;
    std::uint64_t max_bytes;
  };
  std::optional<std::uint64_t> handle_arg(std::string_view command, const nlohmann::json& args, std::string* error);

  std::map<std::uint64_t, Entry> open_;
  std::uint64_t next_ = 1;
};

}  // namespace stralo::shell
