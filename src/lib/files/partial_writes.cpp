/*
 * Serves files the page writes in parts. run reads JSON arguments for open, append and abort, and
 * append_plain reads the plain-text append, which leads to the same append. take gives the
 * finished file to whoever closes it. Files in progress live in open_, keyed by handles that count
 * up from next_, which starts at 1. Every failing append and every bad text argument erases the
 * entry. After that the handle is unknown, and later appends under it fail.
 */
#include "lib/files/partial_writes.hpp"

#include <charconv>
#include <limits>

namespace stralo::shell {

using nlohmann::json;

namespace {

// Shared by the JSON and plain forms, so the same bad handle gets the same text either way, e.g.
// "invalid args `handle` for command `fs_write_append`: …".
std::string arg_error(std::string_view command, const char* key, const char* what) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + what;
}

}  // namespace

// A missing key, a value whole_number refuses and a handle with no open file each set *error and
// return nothing. None of these erases any entry.
std::optional<std::uint64_t> PartialWrites::handle_arg(std::string_view command, const json& args,
                                                       std::string* error) {
  auto it = args.find("handle");
  auto number = it == args.end() ? std::nullopt : whole_number(*it);
  if (!number) {
    *error = arg_error(command, "handle", "expected the number of an open file");
    return std::nullopt;
  }
  auto handle = *number;
  if (!open_.count(handle)) {
    *error = "no file is being written under handle " + std::to_string(handle);
    return std::nullopt;
  }
  return handle;
}

std::optional<Answer> PartialWrites::run(const FsScope& scope, std::string_view name, const json& args) {
  std::string error;
  if (name == "fs_write_open") {
    auto raw = string_arg(args, name, "path", &error);
    if (!raw) return Answer::error(error);
    // With maxBytes absent or null, the limit is the largest uint64, which in practice is no
    // limit.
    std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max();
    if (auto it = args.find("maxBytes"); it != args.end() && !it->is_null()) {
      auto given = whole_number(*it);
      if (!given) return Answer::error(arg_error(name, "maxBytes", "expected a whole number"));
      max_bytes = *given;
    }
    // The scope check comes before AtomicFile::open, so nothing is opened for a refused path.
    auto checked = scope.check(*raw);
    if (!checked.path) return Answer::error(checked.error);
    auto opened = AtomicFile::open(*checked.path);
    if (!opened.file) return Answer::error(opened.error);
    // The handle is taken only after the open succeeded, so a failed open uses up no number.
    const std::uint64_t handle = next_++;
    open_.emplace(handle, Entry{std::move(opened.file), max_bytes});
    return Answer::value(std::to_string(handle));
  }
  if (name == "fs_write_append") {
    auto handle = handle_arg(name, args, &error);
    if (!handle) return Answer::error(error);
    auto text = string_arg(args, name, "text", &error);
    // The handle was valid here, so a bad text abandons that file, as any failed append does.
    if (!text) {
      open_.erase(*handle);
      return Answer::error(error);
    }
    return append(*handle, *text);
  }
  if (name == "fs_write_abort") {
    // Abort skips handle_arg on purpose: a missing or unknown handle is not an error. Aborting
    // twice answers null both times.
    auto it = args.find("handle");
    if (auto handle = it == args.end() ? std::nullopt : whole_number(*it)) open_.erase(*handle);
    return Answer::value("null");
  }
  // Any other name gets nothing, fs_write_close included, so the caller can route it elsewhere.
  return std::nullopt;
}

Answer PartialWrites::append(std::uint64_t handle, std::string_view bytes) {
  auto it = open_.find(handle);
  if (it == open_.end()) return Answer::error("no file is being written under handle " + std::to_string(handle));
  Entry& entry = it->second;
  // The limit is checked before anything is written. Example: 900 bytes written, maxBytes 1000, a
  // part of 200 gives 1100 > 1000, so the file is dropped. A part that reaches exactly 1000
  // passes.
  if (entry.file->written() + bytes.size() > entry.max_bytes) {
    // Copied first because erase destroys the entry that holds it.
    const std::uint64_t max_bytes = entry.max_bytes;
    open_.erase(it);
    return Answer::error(too_large_text(max_bytes));
  }
  if (auto failed = entry.file->append(bytes)) {
    open_.erase(it);
    return Answer::error(*failed);
  }
  return Answer::value("null");
}

// Example: "fs_write_append 7\nab\ncd" appends "ab\ncd" under handle 7. Only the first line break
// ends the handle, and the part may be empty.
std::optional<Answer> PartialWrites::append_plain(std::string_view message) {
  constexpr std::string_view head = "fs_write_append ";
  if (message.substr(0, head.size()) != head) return std::nullopt;
  message.remove_prefix(head.size());
  const std::size_t end = message.find('\n');
  if (end == std::string_view::npos) return Answer::error(arg_error("fs_write_append", "handle", "expected the number of an open file"));
  std::uint64_t handle = 0;
  const char* last = message.data() + end;
  // The digits must fill everything before the line break. "7 ", "+7" and an empty handle all
  // fail, and such a failure abandons no file.
  auto [stop, failed] = std::from_chars(message.data(), last, handle);
  if (failed != std::errc() || stop != last)
    return Answer::error(arg_error("fs_write_append", "handle", "expected the number of an open file"));
  return append(handle, message.substr(end + 1));
}

// extract removes the handle before the caller finishes the file, so a later append or abort under
// it finds nothing. Ownership of the file moves to the caller.
std::unique_ptr<AtomicFile> PartialWrites::take(const json& args, std::string* error) {
  auto handle = handle_arg("fs_write_close", args, error);
  if (!handle) return nullptr;
  auto node = open_.extract(*handle);
  return std::move(node.mapped().file);
}

}  // namespace stralo::shell
