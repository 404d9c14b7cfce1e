// The URL scheme's responses: the program's files, the bridge's long answers and the prepared start-up load.
#include "lib/shell/requests/scheme_responses.hpp"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/bridge/bridge_message.hpp"
#include "lib/bridge/packed_answer.hpp"
#include "lib/scheme/scheme.hpp"
#include "lib/shell/host_state.hpp"
#include "lib/shell/requests/storage_requests.hpp"
#include "lib/shell/requests/window_thread.hpp"

namespace stralo::shell {

namespace {

using nlohmann::json;

// Forgets the prepared start-up load once nothing of it is left to hand over.
void release_prepared_when_done() {
  auto& prepared = host().prepared;
  if (prepared && !prepared->waiting()) prepared.reset();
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

}  // namespace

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

std::unique_ptr<PreparedAnswer> prepare_start_answers(DbState& db) {
  return std::make_unique<PreparedAnswer>(db, sendable_answer, on_window_thread_then(answer_waiting_start_loads),
                                          on_window_thread_then(answer_waiting_start_lists));
}

void keep_or_drop_prepared(std::string_view cmd) {
  if (!host().prepared) return;
  host().prepared->before(cmd);
  release_prepared_when_done();
}

}  // namespace stralo::shell
