#include "lib/shell/host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/setup/app_setup.hpp"
#include "lib/commands.hpp"
#include "lib/db_state.hpp"
#include "lib/storage_worker.hpp"
#include "lib/bridge/prepared_answer.hpp"
#include "lib/bridge/answer.hpp"
#include "lib/startup/app_config.hpp"
#include "lib/startup/app_dirs.hpp"
#include "lib/bridge/bridge_message.hpp"
#include "lib/bridge/packed_answer.hpp"
#include "lib/context_menu/context_menu.hpp"
#include "lib/files/database_guard.hpp"
#include "lib/files/dialogs.hpp"
#include "lib/files/exchange_export.hpp"
#include "lib/files/fs_commands.hpp"
#include "lib/files/fs_scope.hpp"
#include "lib/files/partial_writes.hpp"
#include "lib/shell/page_scripts.hpp"
#include "lib/print/printing.hpp"
#include "lib/print/fonts/sheet_fonts.hpp"
#include "lib/scheme/scheme.hpp"
#include "lib/startup/startup_failure.hpp"
#include "lib/shell/web_engine.hpp"
#include "lib/shell/window_close.hpp"
#include "lib/shell/window_icon.hpp"

namespace stralo::shell {

namespace {

using nlohmann::json;

constexpr const char* kHandlerName = "stralo";

// Everything the running program holds; one per process, on the main thread.
struct Host {
  std::unique_ptr<AppConfig> config;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool automation = false;
  AppDirs dirs;
  FsScope scope;
  std::unique_ptr<DbState> db;
  // Runs the page's storage commands off the window's thread.
  std::unique_ptr<StorageWorker> storage;
  // The start-up load in two parts, read while the page starts; gone once
  // the page took both or a request dropped it.
  std::unique_ptr<PreparedAnswer> prepared;
  // Requests for either part waiting for its read to end (referenced).
  std::vector<WebKitURISchemeRequest*> start_loads;
  std::vector<WebKitURISchemeRequest*> start_lists;
  AnswerShelf answers;
  PartialWrites partial_writes;
  // Automation only: the answer the next file dialog gives instead of asking.
  std::optional<std::string> next_dialog_answer;
};

Host& host() {
  static Host h;
  return h;
}

// The page's pending call; answered once, possibly after a dialog closed.
class Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~Reply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  // A value crosses as its JSON text, which the page parses once: an object
  // graph built here would be copied between the processes object by
  // object, which for the whole database takes seconds.
  void answer(Answer a) {
    if (a.ok) {
      // Moved along: a long answer is shelved without a copy.
      JSCValue* value = jsc_value_new_string(context_, host().answers.reply_for(std::move(a.text)).c_str());
      webkit_script_message_reply_return_value(reply_, value);
      g_object_unref(value);
      return;
    }
    webkit_script_message_reply_return_error_message(reply_, a.text.c_str());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

using ReplyPtr = std::shared_ptr<Reply>;

void picked(const ReplyPtr& reply, const std::optional<std::string>& path) {
  if (path) host().scope.allow_picked(*path);
  reply->answer(Answer::value(path ? json(*path).dump() : "null"));
}

void dialog_message(const json& args, const ReplyPtr& reply) {
  std::string error;
  auto message = string_arg(args, "dialog_message", "message", &error);
  auto title = message ? optional_string_arg(args, "dialog_message", "title", &error) : std::nullopt;
  auto buttons = title ? optional_string_arg(args, "dialog_message", "buttons", &error) : std::nullopt;
  if (!buttons) return reply->answer(Answer::error(error));
  if (!buttons->empty() && *buttons != "ok" && *buttons != "okcancel")
    return reply->answer(Answer::error("invalid args `buttons` for command `dialog_message`: expected \"ok\" or \"okcancel\""));
  show_message_box(GTK_WINDOW(host().window), title->empty() ? host().config->product_name : *title, *message, *buttons == "okcancel",
                   [reply](bool ok) { reply->answer(Answer::value(ok ? "true" : "false")); });
}

void file_dialog(std::string_view cmd, const json& args, const ReplyPtr& reply) {
  bool save = cmd == "dialog_save";
  std::string error;
  auto title = optional_string_arg(args, cmd, "title", &error);
  auto default_name = title && save ? optional_string_arg(args, cmd, "defaultName", &error) : std::optional<std::string>("");
  std::optional<std::vector<FileFilter>> filters;
  if (title && default_name) filters = read_file_filters(args.contains("filters") ? args["filters"] : json(), &error);
  if (!filters) return reply->answer(Answer::error(error));
  if (host().automation) {
    // The driver cannot reach native dialogs: the test sets the answer.
    auto answer = std::move(host().next_dialog_answer);
    host().next_dialog_answer.reset();
    return picked(reply, answer);
  }
  std::string shown = !title->empty() ? *title : (save ? "Uložit soubor" : "Otevřít soubor");
  show_file_dialog(GTK_WINDOW(host().window), save, shown, *default_name, *filters,
                   [reply](std::optional<std::string> path) { picked(reply, path); });
}

// Runs `answer` with `data` on the window's thread, as soon as it is free.
void on_window_thread(GSourceFunc answer, gpointer data) { g_idle_add_full(G_PRIORITY_DEFAULT, answer, data, nullptr); }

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

// Forgets the prepared start-up load once nothing of it is left to hand over.
void release_prepared_when_done() {
  auto& prepared = host().prepared;
  if (prepared && !prepared->waiting()) prepared.reset();
}

// The prepared start-up load is asked before every request: kept by the
// reads db_info and db_get_setting, dropped by any other request.
void keep_or_drop_prepared(std::string_view cmd) {
  if (!host().prepared) return;
  host().prepared->before(cmd);
  release_prepared_when_done();
}

// A storage command's answer on its way from the worker to the page.
struct PendingAnswer {
  ReplyPtr reply;
  CommandAnswer answer;
};

gboolean deliver_pending_answer(gpointer data) {
  std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  CommandAnswer& a = pending->answer;
  pending->reply->answer(a.ok ? Answer::value(std::move(a.text)) : Answer::error(std::move(a.text)));
  return G_SOURCE_REMOVE;
}

// What the worker calls with an answer: the answer goes to the page on the
// window's thread (the reply and the page's objects belong to it).
StorageWorker::Done answer_on_window_thread(ReplyPtr reply) {
  return [reply = std::move(reply)](CommandAnswer a) mutable {
    // The reply moves on with the answer: it must not be released here.
    auto* pending = new PendingAnswer{std::move(reply), std::move(a)};
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver_pending_answer, pending, nullptr);
  };
}

// A storage command (db_*) of the page: run by the worker, answered later.
void post_storage_command(const std::string& cmd, const json& args, ReplyPtr reply) {
  if (!host().storage) return reply->answer(Answer::error(missing_state_text(cmd)));
  host().storage->post(cmd, args, answer_on_window_thread(std::move(reply)));
}

// The exchange file written from the database (exchange_export.hpp). The
// arguments and the path are checked here, where the scope lives; the
// writing runs on the storage thread after the saves already sent.
void export_exchange_file(const json& args, const ReplyPtr& reply) {
  Result<ExchangeExport> request = read_exchange_export(args);
  if (!request) return reply->answer(Answer::error(request.message()));
  auto checked = host().scope.check(request.value().path);
  if (!checked.path) return reply->answer(Answer::error(checked.error));
  if (!host().storage) return reply->answer(Answer::error(missing_state_text(EXPORT_FILE_COMMAND)));
  auto shared = std::make_shared<ExchangeExport>(std::move(request).value());
  host().storage->post_job(
      [shared, path = *checked.path](DbState& db) {
        auto failed = write_exchange_file(db, path, *shared);
        return failed ? CommandAnswer::error(*failed) : CommandAnswer::json("null");
      },
      answer_on_window_thread(reply));
}

// A storage command (db_*), run on the file.
CommandAnswer run_storage_command(std::string_view cmd, const json& args) {
  // The setup step runs before the event loop that delivers requests, so
  // the state is always there; refuse rather than crash if it is not.
  if (!host().db) return CommandAnswer::error(missing_state_text(cmd));
  if (auto a = dispatch_command(*host().db, cmd, args)) return std::move(*a);
  return CommandAnswer::error(command_not_found_text(cmd));
}

// One request of the page. Besides the storage commands (db_*) and the file
// access (fs_*), the host serves:
//   dialog_message {message, title?, buttons: "ok"|"okcancel"} -> true exactly for OK
//   dialog_open {title?, filters?} / dialog_save {title?, defaultName?, filters?} -> path | null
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
  if (cmd == "test_dialog_answer" && host().automation) {
    auto it = req.args.find("path");
    if (it == req.args.end() || !(it->is_null() || it->is_string()))
      return reply->answer(Answer::error("invalid args `path` for command `test_dialog_answer`: expected a string or null"));
    host().next_dialog_answer = it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
    return reply->answer(Answer::value("null"));
  }
  if (cmd == "test_context_menu" && host().automation) {
    auto report = take_context_menu_report();
    return reply->answer(Answer::value(report ? json{{"offered", report->offered}, {"shown", report->shown}}.dump() : "null"));
  }
  if (cmd == "fs_write_close") return finish_partial_write(req.args, reply);
  if (cmd == "fs_read_text") return read_text_file(req.args, reply);
  if (cmd == EXPORT_FILE_COMMAND) return export_exchange_file(req.args, reply);
  if (auto written = host().partial_writes.run(host().scope, cmd, req.args)) return reply->answer(std::move(*written));
  if (auto fs_answer = run_fs_command(host().scope, cmd, req.args)) return reply->answer(std::move(*fs_answer));
  if (is_storage_command(cmd)) return post_storage_command(cmd, req.args, reply);
  reply->answer(Answer::error(command_not_found_text(cmd)));
}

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

// A response of the program's scheme: `size` bytes of `stream` (taken
// over), with real headers too, so fetch() in the page sees the type like
// from a server.
void finish_response(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, const char* type,
                     const char* cache_control, guint status, const char* reason) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Cache-Control", cache_control);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// A response from bytes that it owns. Every answer is the file as it was
// when asked: nothing of it is kept.
void respond(WebKitURISchemeRequest* request, std::string body, const char* type, guint status, const char* reason) {
  auto* owned = new std::string(std::move(body));
  GInputStream* stream = g_memory_input_stream_new_from_data(owned->data(), static_cast<gssize>(owned->size()), nullptr);
  g_object_set_data_full(G_OBJECT(stream), "body", owned, [](gpointer p) { delete static_cast<std::string*>(p); });
  finish_response(request, stream, static_cast<gint64>(owned->size()), type, "no-store", status, reason);
}

// A long answer of the bridge, already packed (pack_answer).
void respond_with_answer(WebKitURISchemeRequest* request, std::string packed) {
  respond(request, std::move(packed), "application/json; charset=utf-8", 200, "OK");
}

// A failed answer: the command's error text, which the page raises as it is.
void respond_with_error(WebKitURISchemeRequest* request, std::string text) {
  respond(request, std::move(text), "text/plain; charset=utf-8", 500, "Internal Server Error");
}

// A start-up load answered by the worker, on its way to the window's thread.
struct PendingStartLoad {
  WebKitURISchemeRequest* request;  // referenced
  CommandAnswer answer;
};

gboolean deliver_start_load(gpointer data) {
  std::unique_ptr<PendingStartLoad> pending(static_cast<PendingStartLoad*>(data));
  if (pending->answer.ok)
    respond_with_answer(pending->request, std::move(pending->answer.text));
  else
    respond_with_error(pending->request, std::move(pending->answer.text));
  g_object_unref(pending->request);
  return G_SOURCE_REMOVE;
}

// The page's start-up load: the prepared heads when they are still the
// file's, else the full load run by the storage worker (packed there too), so
// a busy file does not hold the window's thread.
void respond_with_start_load(WebKitURISchemeRequest* request) {
  static constexpr std::string_view kLoad = "db_load_all";
  std::optional<CommandAnswer> prepared = host().prepared ? host().prepared->take_heads() : std::nullopt;
  release_prepared_when_done();
  if (!prepared && host().storage) {
    auto* pending = new PendingStartLoad{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), {}};
    host().storage->post(std::string(kLoad), json::object(), [pending](CommandAnswer a) {
      pending->answer = a.ok ? CommandAnswer::json(pack_answer(std::move(a.text))) : std::move(a);
      g_idle_add_full(G_PRIORITY_DEFAULT, deliver_start_load, pending, nullptr);
    });
    return;
  }
  CommandAnswer answer = prepared ? std::move(*prepared) : run_storage_command(kLoad, json::object());
  if (!answer.ok) return respond_with_error(request, std::move(answer.text));
  respond_with_answer(request, pack_answer(std::move(answer.text)));
}

// Answers a start-up request; a fault on the way becomes its error answer.
void respond_or_error(WebKitURISchemeRequest* request, void (*respond)(WebKitURISchemeRequest*), const char* failed) {
  try {
    respond(request);
  } catch (const std::exception& e) {
    respond_with_error(request, std::string(failed) + ": " + e.what());
  } catch (...) {
    respond_with_error(request, failed);
  }
}

void respond_with_start_load_or_error(WebKitURISchemeRequest* request) {
  respond_or_error(request, respond_with_start_load, "command db_load_all failed");
}

// The lists that go with the heads handed out, once; an error otherwise, on
// which the page runs db_load_all.
void respond_with_start_lists(WebKitURISchemeRequest* request) {
  CommandAnswer answer =
      host().prepared ? host().prepared->take_lists() : CommandAnswer::error("the start lists are not prepared");
  release_prepared_when_done();
  if (!answer.ok) return respond_with_error(request, std::move(answer.text));
  respond_with_answer(request, pack_answer(std::move(answer.text)));
}

void respond_with_start_lists_or_error(WebKitURISchemeRequest* request) {
  respond_or_error(request, respond_with_start_lists, "the start lists failed");
}

// Requests for a part asked for while it is still being worked out wait here
// rather than hold the window's thread, which meanwhile serves the page's
// scripts and fonts.
void answer_waiting(std::vector<WebKitURISchemeRequest*>& queue, void (*respond)(WebKitURISchemeRequest*)) {
  std::vector<WebKitURISchemeRequest*> waiting;
  waiting.swap(queue);
  for (WebKitURISchemeRequest* request : waiting) {
    respond(request);
    g_object_unref(request);
  }
}

gboolean answer_waiting_start_loads(gpointer) {
  answer_waiting(host().start_loads, respond_with_start_load_or_error);
  return G_SOURCE_REMOVE;
}

gboolean answer_waiting_start_lists(gpointer) {
  answer_waiting(host().start_lists, respond_with_start_lists_or_error);
  return G_SOURCE_REMOVE;
}

void on_start_load_request(WebKitURISchemeRequest* request) {
  if (host().prepared && !host().prepared->heads_ready()) {
    host().start_loads.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    return;
  }
  respond_with_start_load_or_error(request);
}

void on_start_lists_request(WebKitURISchemeRequest* request) {
  if (host().prepared && host().prepared->lists_pending() && !host().prepared->lists_ready()) {
    host().start_lists.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    return;
  }
  respond_with_start_lists_or_error(request);
}

// Called on the worker's thread as a part's read ends: its waiting requests
// are answered on the window's thread.
PreparedAnswer::Done on_window_thread_then(GSourceFunc answer) {
  return [answer] { on_window_thread(answer, nullptr); };
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = path_of_app_uri(uri ? uri : "");
  if (path && *path == AnswerShelf::kStartLoadPath) return on_start_load_request(request);
  if (path && *path == AnswerShelf::kStartListsPath) return on_start_lists_request(request);
  if (auto answer = path ? host().answers.take(*path) : std::nullopt) return respond_with_answer(request, std::move(*answer));
  const EmbeddedFile* file = path ? resolve_embedded(*path) : nullptr;
  static const char kNotFound[] = "Not found";
  if (!file) {
    GInputStream* stream = g_memory_input_stream_new_from_data(kNotFound, sizeof kNotFound - 1, nullptr);
    return finish_response(request, stream, gint64(sizeof kNotFound - 1), "text/plain; charset=utf-8", "no-cache", 404,
                           "Not Found");
  }
  // The program's own files, served from its memory as they are.
  GInputStream* stream = g_memory_input_stream_new_from_data(file->data, static_cast<gssize>(file->size), nullptr);
  finish_response(request, stream, static_cast<gint64>(file->size), file->mime, "no-cache", 200, "OK");
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view u = uri ? uri : "";
  // The program shows only its own pages; everything else is refused.
  if (path_of_app_uri(u) || u == "about:blank") return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_view_close(WebKitWebView*, gpointer) {
  if (host().window) gtk_widget_destroy(host().window);
}

void on_window_destroy(GtkWidget*, gpointer) {
  host().window = nullptr;
  if (gtk_main_level() > 0) gtk_main_quit();
}

WebKitWebView* on_create_automation_view(WebKitAutomationSession*, gpointer) { return host().view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, host().config->product_name.c_str());
  webkit_application_info_set_version(info, 0, 2, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view), nullptr);
}

bool started_by_driver(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) return true;
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  return inspector && *inspector;
}

WebKitWebContext* make_context(const AppDirs& dirs, bool automation) {
  WebKitWebContext* context = new_web_context(dirs, automation, on_scheme_request);
  if (automation) g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  return context;
}

WebKitWebView* make_view(WebKitWebContext* context, bool automation) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::stralo", G_CALLBACK(on_script_message), nullptr);
  std::string script = page_script(automation);
  const char* const allow[] = {"app://*/*", nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  WebKitSettings* settings = new_view_settings(automation);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
  trim_context_menus(view, automation);
  return view;
}

GtkWidget* make_window(WebKitWebView* view, const WindowConfig& config) {
  GtkWidget* window = new_window(view, config);
  if (GList* icons = window_icons()) {
    gtk_window_set_icon_list(GTK_WINDOW(window), icons);
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
  }
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
  return window;
}

// After the window has gone (closed, or a signal): what the page saved is
// written through, the log checkpointed into the file and the connection
// closed, so the file alone holds every saved edit and no -wal or -shm is
// left. Then the process ends at once: destructors of the window's objects
// are not run.
[[noreturn]] void end_orderly() {
  Host& h = host();
  if (h.storage) h.storage->finish();
  if (h.db) {
    if (Status closed = h.db->close(); !closed) g_warning("closing the database: %s", closed.error().message.c_str());
  }
  remove_private_font_dir();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

int run(int argc, char** argv) {
  Host& h = host();
  h.automation = started_by_driver(argc, argv);
  g_set_prgname("stralo");
  StartupConfig startup = build_config_on_startup_thread();
  if (!startup.config) {
    std::fprintf(stderr, "%s\n", startup.error.c_str());
    return startup.exit_code;
  }
  h.config = std::move(startup.config);
  const WindowConfig& window = h.config->window;
  g_set_application_name(h.config->product_name.c_str());
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "Stralo: building the application failed: cannot open the display\n");
    return 1;
  }

  h.dirs = app_dirs_from_process_env();
  for (const auto& root : h.dirs.roots()) h.scope.add_root(root);
  h.scope.add_excluded(h.dirs.webview_data());
  h.scope.add_excluded(h.dirs.webview_cache());

  WebKitWebContext* context = make_context(h.dirs, h.automation);
  h.view = make_view(context, h.automation);
  attach_printing(h.view, {h.automation, h.dirs.cache.empty() ? std::filesystem::path() : h.dirs.cache / "print-fonts"});
  h.window = make_window(h.view, window);
  save_before_close(GTK_WINDOW(h.window), h.view, h.config->product_name);
  close_on_end_signals();
  remove_stale_private_font_dirs();
  const std::string start_uri = std::string(kScheme) + "://" + kSchemeHost + "/" + window.content;
  // The setup step: after the window exists and the page started loading,
  // before the event loop hands the page's first request to the bridge.
  std::string setup_error;
  const bool started = load_then_show(h.window, h.view, window, start_uri.c_str(), [&] {
    auto state = setup_process_database(user_data_dir(), true);
    if (!state) {
      setup_error = state.message();
      return false;
    }
    h.db = std::move(state).value();
    h.storage = std::make_unique<StorageWorker>(*h.db);
    guard_database_files(h.db->path);
    h.prepared = std::make_unique<PreparedAnswer>(*h.db, sendable_answer, on_window_thread_then(answer_waiting_start_loads),
                                                  on_window_thread_then(answer_waiting_start_lists));
    return true;
  });
  if (!started) {
    gtk_widget_destroy(h.window);
    // A driver sees no native window: under automation the text goes to
    // standard error only.
    return report_failed_start(h.config->product_name, setup_error, !h.automation);
  }

  gtk_main();
  end_orderly();
}

}  // namespace stralo::shell
