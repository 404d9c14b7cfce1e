#pragma once
// Where each request of the page goes: the storage worker, the file
// commands and their threads, the dialogs, printing, or the driver's test
// commands.
#include <webkit2/webkit2.h>

namespace stralo::shell {

// The bridge's message handler ("script-message-with-reply-received"): one
// request of the page, as the text of {cmd, args}, answered through `reply`.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer);

}  // namespace stralo::shell
