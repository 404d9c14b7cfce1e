// The file requests that run on threads of their own: reading a text file and finishing a file written in parts.
#include "lib/shell/requests/file_threads.hpp"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "lib/bridge/bridge_message.hpp"
#include "lib/files/fs_commands.hpp"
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
  struct Finished {
    ReplyPtr reply;
    std::optional<std::string> error;
  };
  std::thread([file = std::move(file), reply]() mutable {
    auto* done = new Finished{std::move(reply), file->commit()};
    file.reset();
    on_window_thread(
        [](gpointer data) {
          std::unique_ptr<Finished> finished(static_cast<Finished*>(data));
          finished->reply->answer(finished->error ? Answer::error(*finished->error) : Answer::value("null"));
          return G_SOURCE_REMOVE;
        },
        done);
  }).detach();
}

// Reads a text file for the page on a thread of its own: an exchange file
// of some tens of megabytes takes long enough to read, check and pack to
// stop the window's painting.
void read_text_file(const json& args, const ReplyPtr& reply) {
  std::string error;
  auto raw = string_arg(args, "fs_read_text", "path", &error);
  auto max_bytes = raw ? read_limit(args, &error) : std::nullopt;
  if (!max_bytes) return reply->answer(Answer::error(error));
  auto checked = host().scope.check(*raw);
  if (!checked.path) return reply->answer(Answer::error(checked.error));
  struct Read {
    ReplyPtr reply;
    Answer answer;
  };
  std::thread([path = *checked.path, limit = *max_bytes, reply]() mutable {
    Answer answer = read_text_answer(path, limit);
    if (answer.ok) answer.text = sendable_answer(std::move(answer.text));
    auto* done = new Read{std::move(reply), std::move(answer)};
    on_window_thread(
        [](gpointer data) {
          std::unique_ptr<Read> read(static_cast<Read*>(data));
          read->reply->answer(std::move(read->answer));
          return G_SOURCE_REMOVE;
        },
        done);
  }).detach();
}

}  // namespace stralo::shell
