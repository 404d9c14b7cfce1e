#pragma once
// The responses of the program's URL scheme: its own files, the bridge's
// long answers, and the prepared start-up load (/.answer/start and
// /.answer/start-lists), whose requests wait while it is being read.
#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include "lib/bridge/prepared_answer.hpp"
#include "lib/db_state.hpp"

namespace stralo::shell {

// Serves one request of the scheme (a WebKitURISchemeRequestCallback).
void on_scheme_request(WebKitURISchemeRequest* request, gpointer);

// The start-up load in two parts, read from `db` while the page starts; its
// requests that came too early are answered as each part's read ends.
std::unique_ptr<PreparedAnswer> prepare_start_answers(DbState& db);

// The prepared start-up load is asked before every request of the page: kept
// by the reads db_info and db_get_setting, dropped by any other request.
void keep_or_drop_prepared(std::string_view cmd);

}  // namespace stralo::shell
