// The page's storage requests, run by the storage worker and answered on the window's thread.
#include "lib/shell/requests/storage_requests.hpp"

#include <memory>
#include <utility>

#include "lib/files/exchange_export.hpp"
#include "lib/shell/free_memory.hpp"
#include "lib/shell/requests/window_thread.hpp"

namespace stralo::shell {

namespace {

// What the worker calls with an answer: the answer goes to the page on the
// window's thread (the reply and the page's objects belong to it).
StorageWorker::Done answer_on_window_thread(ReplyPtr reply) {
  return [reply = std::move(reply)](CommandAnswer a) mutable {
    // The reply moves on with the answer: it must not be released here.
    on_window_thread([reply = std::move(reply), a = std::move(a)]() mutable {
      reply->answer(a.ok ? Answer::value(std::move(a.text)) : Answer::error(std::move(a.text)));
    });
  };
}

}  // namespace

void post_storage_command(const std::string& cmd, const nlohmann::json& args, ReplyPtr reply) {
  if (!host().storage) return reply->answer(Answer::error(missing_state_text(cmd)));
  StorageWorker::Done done = answer_on_window_thread(std::move(reply));
  // An import has ended: its batches were read and staged on this thread.
  if (cmd == "db_import_publish" || cmd == "db_import_abort") {
    done = [answer = std::move(done)](CommandAnswer a) mutable {
      answer(std::move(a));
      hand_back_free_memory();
    };
  }
  host().storage->post(cmd, args, std::move(done));
}

// The arguments and the path are checked here, where the scope lives; the
// writing runs on the storage thread after the saves already sent.
void export_exchange_file(const nlohmann::json& args, const ReplyPtr& reply) {
  Result<ExchangeExport> request = read_exchange_export(args);
  if (!request) return reply->answer(Answer::error(request.message()));
  auto checked = host().scope.check(request.value().path);
  if (!checked.path) return reply->answer(Answer::error(checked.error));
  if (!host().storage) return reply->answer(Answer::error(missing_state_text(EXPORT_FILE_COMMAND)));
  auto shared = std::make_shared<ExchangeExport>(std::move(request).value());
  host().storage->post_job(
      [shared, path = *checked.path](DbState& db) mutable {
        auto failed = write_exchange_file(db, path, *shared);
        shared.reset();
        hand_back_free_memory();
        return failed ? CommandAnswer::error(*failed) : CommandAnswer::json("null");
      },
      answer_on_window_thread(reply));
}

CommandAnswer run_storage_command(std::string_view cmd, const nlohmann::json& args) {
  // The setup step runs before the event loop that delivers requests, so
  // the state is always there; refuse rather than crash if it is not.
  if (!host().db) return CommandAnswer::error(missing_state_text(cmd));
  if (auto a = dispatch_command(*host().db, cmd, args)) return std::move(*a);
  return CommandAnswer::error(command_not_found_text(cmd));
}

}  // namespace stralo::shell
