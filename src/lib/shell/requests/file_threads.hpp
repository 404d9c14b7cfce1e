#pragma once
// The page's file requests that run on threads of their own, so that a large
// file does not stop the window's painting: reading a text file and
// finishing a file written in parts. Each answers on the window's thread.
#include <nlohmann/json.hpp>

#include "lib/shell/requests/page_reply.hpp"

namespace stralo::shell {

// fs_write_close: the file written in parts (partial_writes.hpp) reaches the disk.
void finish_partial_write(const nlohmann::json& args, const ReplyPtr& reply);

// fs_read_text {path, maxBytes?}: the file's text, packed when long.
void read_text_file(const nlohmann::json& args, const ReplyPtr& reply);

}  // namespace stralo::shell
