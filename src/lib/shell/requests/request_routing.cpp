// Where each request of the page goes.
#include "lib/shell/requests/request_routing.hpp"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "lib/bridge/bridge_message.hpp"
#include "lib/commands.hpp"
#include "lib/context_menu/context_menu.hpp"
#include "lib/files/exchange_export.hpp"
#include "lib/files/fs_commands.hpp"
#include "lib/print/printing.hpp"
#include "lib/shell/host_state.hpp"
#include "lib/shell/requests/dialog_requests.hpp"
#include "lib/shell/requests/file_threads.hpp"
#include "lib/shell/requests/page_reply.hpp"
#include "lib/shell/requests/scheme_responses.hpp"
#include "lib/shell/requests/storage_requests.hpp"

namespace stralo::shell {

namespace {

using nlohmann::json;

// One request of the page. Besides the storage commands (db_*) and the file
// access (fs_*), the host serves:
//   dialog_message, dialog_open, dialog_save: see dialog_requests.hpp
//   print_sheets, print_page_setup, test_print_to_file: see printing.hpp
//   fs_write_open / fs_write_append / fs_write_close / fs_write_abort: a file
//     written in parts (partial_writes.hpp); a part may come as plain text (PartialWrites::append_plain)
//   db_export_file: the exchange file written from the database (exchange_export.hpp)
//   test_dialog_answer {path | null}: automation only, the next file dialog's answer
//   test_context_menu {}: automation only, the last context menu's entries
//     {offered, shown} (or null), as the web view offered and the host showed them
void handle(const BridgeRequest& req, const ReplyPtr& reply) {
  const std::string& cmd = req.cmd;
  keep_or_drop_prepared(cmd);
  if (cmd == "dialog_message") return dialog_message(req.args, reply);
  if (cmd == "dialog_open" || cmd == "dialog_save") return file_dialog(cmd, req.args, reply);
  if (handle_print_command(cmd, req.args, [reply](const Answer& a) { reply->answer(a); })) return;
  if (cmd == "test_dialog_answer" && host().automation) return set_next_dialog_answer(req.args, reply);
  if (cmd == "test_context_menu" && host().automation) {
    auto report = take_context_menu_report();
    return reply->answer(Answer::value(report ? json{{"offered", report->offered}, {"shown", report->shown}}.dump() : "null"));
  }
  if (cmd == "fs_write_close") return finish_partial_write(req.args, reply);
  if (cmd == "fs_read_text" || cmd == "fs_read_json") return read_file(cmd, req.args, reply);
  if (cmd == EXPORT_FILE_COMMAND) return export_exchange_file(req.args, reply);
  if (auto written = host().partial_writes.run(host().scope, cmd, req.args)) return reply->answer(std::move(*written));
  if (auto fs_answer = run_fs_command(host().scope, cmd, req.args)) return reply->answer(std::move(*fs_answer));
  if (is_storage_command(cmd)) return post_storage_command(cmd, req.args, reply);
  reply->answer(Answer::error(command_not_found_text(cmd)));
}

}  // namespace

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw_reply, gpointer) {
  auto reply = std::make_shared<Reply>(raw_reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    reply->answer(Answer::error("malformed bridge message: expected the text of {cmd, args}"));
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  if (auto appended = host().partial_writes.append_plain(text ? text : "")) {
    g_free(text);
    reply->answer(std::move(*appended));
    return TRUE;
  }
  ParsedRequest parsed = parse_bridge_message(text ? text : "");
  g_free(text);
  if (!parsed.request) {
    reply->answer(Answer::error(parsed.error));
    return TRUE;
  }
  try {
    handle(*parsed.request, reply);
  } catch (const std::exception& e) {
    reply->answer(Answer::error(std::string("command ") + parsed.request->cmd + " failed: " + e.what()));
  } catch (...) {
    reply->answer(Answer::error("command " + parsed.request->cmd + " failed"));
  }
  return TRUE;
}

}  // namespace stralo::shell
