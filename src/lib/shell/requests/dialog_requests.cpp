// The dialogs the page asks for: the message box and the file dialogs.
#include "lib/shell/requests/dialog_requests.hpp"

#include <optional>
#include <string>
#include <vector>

#include "lib/files/dialogs.hpp"
#include "lib/files/fs_commands.hpp"

namespace stralo::shell {

namespace {

using nlohmann::json;

// A chosen path is registered with the file scope through allow_picked before the answer goes out.
// The answer is the path as a JSON string (escaped by dump), or null when nothing was chosen.
void picked(const ReplyPtr& reply, const std::optional<std::string>& path) {
  if (path) host().scope.allow_picked(*path);
  reply->answer(Answer::value(path ? json(*path).dump() : "null"));
}

}  // namespace

// Each argument is read only if the one before it was read, so error holds the first failure's
// text. An empty title shows the product name. Empty buttons passes the check and gives an OK-only
// box, because only "okcancel" asks for Cancel. The answer comes later, from the box's callback.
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

// defaultName is read only for saving; opening uses "". Filters are read only after the earlier
// arguments succeeded, and absent filters are passed as JSON null.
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
    // After a move the optional may still hold a value, so it is reset. Each set answer is
    // therefore used once, and a second dialog without a new test_dialog_answer answers null.
    host().next_dialog_answer.reset();
    return picked(reply, answer);
  }
  // Without a title, a fixed title for saving or for opening is shown.
  std::string shown = !title->empty() ? *title : (save ? "Uložit soubor" : "Otevřít soubor");
  show_file_dialog(GTK_WINDOW(host().window), save, shown, *default_name, *filters,
                   [reply](std::optional<std::string> path) { picked(reply, path); });
}

// The path key is required. Null stores no answer, so the next dialog answers null as if it had
// been cancelled.
void set_next_dialog_answer(const json& args, const ReplyPtr& reply) {
  auto it = args.find("path");
  if (it == args.end() || !(it->is_null() || it->is_string()))
    return reply->answer(Answer::error("invalid args `path` for command `test_dialog_answer`: expected a string or null"));
  host().next_dialog_answer = it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
  reply->answer(Answer::value("null"));
}

}  // namespace stralo::shell
