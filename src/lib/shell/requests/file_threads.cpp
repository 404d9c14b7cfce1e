// The file requests that run on threads of their own: reading a file and finishing a file written in parts.
#include "lib/shell/requests/file_threads.hpp"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "lib/bridge/bridge_message.hpp"
#include "lib/files/database_guard.hpp"
#include "lib/files/fs_commands.hpp"
#include "lib/shell/free_memory.hpp"
#include "lib/shell/requests/window_thread.hpp"

namespace stralo::shell {

using nlohmann::json;

// Finishes a file written in parts on a thread of its own: with a large
// export, reaching the disk takes long enough to stop the window's painting.
// The answer is given on the window's thread again.
void finish_partial_write(const json& args, const ReplyPtr& reply) {
  std::string error;
  std::unique_ptr<AtomicFile> file = host().partial_writes.take(args, &error);
  if (!file) return reply->answer(Answer::error(error));
  std::thread([file = std::move(file), reply]() mutable {
    std::optional<std::string> failed = file->commit();
    file.reset();
    on_window_thread([reply = std::move(reply), failed = std::move(failed)] {
      reply->answer(failed ? Answer::error(*failed) : Answer::value("null"));
    });
  }).detach();
}

// Reads a file for the page on a thread of its own: an exchange file of
// some tens of megabytes takes long enough to read, check and pack to stop
// the window's painting.
void read_file(const std::string& cmd, const json& args, const ReplyPtr& reply) {
  std::string error;
  auto raw = string_arg(args, cmd, "path", &error);
  auto max_bytes = raw ? read_limit(args, cmd, &error) : std::nullopt;
  if (!max_bytes) return reply->answer(Answer::error(error));
  // The open database is SQLite's alone, as for every other file command.
  if (auto refused = database_refusal(*raw)) return reply->answer(Answer::error(*refused));
  auto checked = host().scope.check(*raw);
  if (!checked.path) return reply->answer(Answer::error(checked.error));
  const bool as_json = cmd == "fs_read_json";
  std::thread([path = *checked.path, limit = *max_bytes, as_json, reply]() mutable {
    Answer answer = as_json ? read_json_answer(path, limit) : read_text_answer(path, limit);
    if (answer.ok) answer.text = sendable_answer(std::move(answer.text));
    on_window_thread([reply = std::move(reply), answer = std::move(answer)]() mutable {
      reply->answer(std::move(answer));
    });
    // Only the packed answer is kept; the file's text and its copies are gone.
    hand_back_free_memory();
  }).detach();
}

}  // namespace stralo::shell
