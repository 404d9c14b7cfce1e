#pragma once
// The page's file requests that run on threads of their own, so that a large
// file does not stop the window's painting: reading a file and
// finishing a file written in parts. Each answers on the window's thread.
#include <nlohmann/json.hpp>

#include "lib/shell/requests/page_reply.hpp"

namespace stralo::shell {

// fs_write_close: the file written in parts (partial_writes.hpp) reaches the disk.
void finish_partial_write(const nlohmann::json& args, const ReplyPtr& reply);

// fs_read_text {path, maxBytes?}: the file's text, packed when long;
// fs_read_json {path, maxBytes?}: the file's JSON document (read_json_answer).
void read_file(const std::string& cmd, const nlohmann::json& args, const ReplyPtr& reply);

}  // namespace stralo::shell
