#pragma once
// What the running program holds, shared by the host's parts: the window, the
// page's view, the database with its storage worker, the prepared start-up
// load and the page's file access. One per process, used on the window's
// thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/bridge/bridge_message.hpp"
#include "lib/bridge/prepared_answer.hpp"
#include "lib/db_state.hpp"
#include "lib/files/fs_scope.hpp"
#include "lib/files/partial_writes.hpp"
#include "lib/startup/app_config.hpp"
#include "lib/startup/app_dirs.hpp"
#include "lib/storage_worker.hpp"

namespace stralo::shell {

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

inline Host& host() {
  static Host h;
  return h;
}

}  // namespace stralo::shell
