#pragma once
// The dialogs the page asks the host for: a message box and the file
// dialogs, and under a driver the answer the next file dialog gives.
#include <nlohmann/json.hpp>

#include <string_view>

#include "lib/shell/requests/page_reply.hpp"

namespace stralo::shell {

// dialog_message {message, title?, buttons: "ok"|"okcancel"} -> true exactly for OK
void dialog_message(const nlohmann::json& args, const ReplyPtr& reply);

// dialog_open {title?, filters?} / dialog_save {title?, defaultName?, filters?} -> path | null
void file_dialog(std::string_view cmd, const nlohmann::json& args, const ReplyPtr& reply);

// test_dialog_answer {path | null}: automation only, the next file dialog's answer
void set_next_dialog_answer(const nlohmann::json& args, const ReplyPtr& reply);

}  // namespace stralo::shell
