#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/bridge/answer.hpp"
#include "lib/files/fs_scope.hpp"

namespace stralo::shell {

// The page's file access: fs_exists {path} -> boolean, fs_create_dir {path}
// -> null, fs_read_dir {path} -> [{name, isDir}], fs_read_text {path, maxBytes?} ->
// string (refused before reading when the file is larger), fs_read_lines {path} -> string[], fs_write_text {path, contents}
// -> null. Every path goes through the scope first. Nothing when `name` is
// not one of these commands.
std::optional<Answer> run_fs_command(const FsScope& scope, std::string_view name, const nlohmann::json& args);

// The maxBytes argument of fs_read_text or fs_read_json (no limit when
// absent), or nothing with the argument error text.
std::optional<std::uint64_t> read_limit(const nlohmann::json& args, std::string_view command, std::string* error);

// The answer of fs_read_text for a path already checked by the scope. Safe
// on any thread.
Answer read_text_answer(const std::filesystem::path& path, std::uint64_t max_bytes);

// The answer of fs_read_json {path, maxBytes?}: the file's text as the answer
// itself, without a byte order mark, rather than as a string holding it. A
// large exchange file thus reaches the page as the document it parses once,
// with no quoted copy of the whole file on either side. The text is not
// parsed here: a file that is no JSON fails the page's parse. Safe on any
// thread.
Answer read_json_answer(const std::filesystem::path& path, std::uint64_t max_bytes);

// Reads a required string argument, or gives the argument error text.
std::optional<std::string> string_arg(const nlohmann::json& args, std::string_view command, const char* key,
                                      std::string* error);

// Reads an optional string argument: absent or null gives an empty text,
// anything but a string the argument error text.
std::optional<std::string> optional_string_arg(const nlohmann::json& args, std::string_view command, const char* key,
                                               std::string* error);

// A file written through a temporary file in the same folder, which is
// renamed over `path` only once all of it is on the disk: a failed or
// abandoned write leaves whatever was at `path` as it was, and no
// half-written file behind. Every file the host writes for the page goes
// through here, and a path that leads to the open database or one of its
// companion files is refused (database_refusal). Not thread-safe; one thread at a time may use one file.
class AtomicFile {
 public:
  struct Opened {
    std::unique_ptr<AtomicFile> file;  // empty on failure
    std::string error;
  };
  static Opened open(const std::filesystem::path& path);
  ~AtomicFile();  // an unfinished file is abandoned
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Each gives nothing on success, else the error text; after an error the
  // file is abandoned and every later call fails.
  std::optional<std::string> append(std::string_view data);
  std::optional<std::string> commit();

  std::uint64_t written() const { return written_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  AtomicFile(std::filesystem::path path, std::string temp, int fd, unsigned mode)
      : path_(std::move(path)), temp_(std::move(temp)), fd_(fd), mode_(mode) {}
  std::string fail(int err);

  std::filesystem::path path_;
  std::string temp_;
  int fd_;
  unsigned mode_;
  std::uint64_t written_ = 0;
  bool committed_ = false;
};

// Writes `contents` as one AtomicFile. Nothing on success, else the error text.
std::optional<std::string> write_file_atomically(const std::filesystem::path& path, std::string_view contents);

// The error text of a file read or written past its size limit (maxBytes of
// fs_read_text and fs_write_open); the page knows it by its start, "too large:".
std::string too_large_text(std::uint64_t max_bytes);

// A JSON number that is a whole number from 0 up, or nothing.
std::optional<std::uint64_t> whole_number(const nlohmann::json& value);

// True when the bytes are valid UTF-8 (the page only receives text).
bool is_valid_utf8(std::string_view text);

}  // namespace stralo::shell
