#pragma once
// The page's storage requests: the db_* commands run by the storage worker
// off the window's thread, the exchange file written from the database, and
// their answers carried back to the page.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "lib/commands.hpp"
#include "lib/shell/requests/page_reply.hpp"

namespace stralo::shell {

// A storage command (db_*) of the page: run by the worker, answered later.
void post_storage_command(const std::string& cmd, const nlohmann::json& args, ReplyPtr reply);

// db_export_file: the exchange file written from the database (exchange_export.hpp).
void export_exchange_file(const nlohmann::json& args, const ReplyPtr& reply);

// A storage command (db_*) run on the file at once, on the calling thread.
CommandAnswer run_storage_command(std::string_view cmd, const nlohmann::json& args);

}  // namespace stralo::shell
