#pragma once
// The page's pending call to the host, answered once with a value or an
// error, possibly later (after a dialog closed or a thread finished).
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

#include "lib/bridge/answer.hpp"
#include "lib/shell/host_state.hpp"

namespace stralo::shell {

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

}  // namespace stralo::shell
