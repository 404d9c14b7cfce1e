/*
 * Wraps GTK dialogs for the host: it reads the interface's file-filter list from JSON, turns each
 * extension into a case-insensitive glob, and shows modal message and file dialogs that answer
 * through a std::function callback. Each dialog gets a heap-allocated holder for its callback. The
 * response handler moves the callback out and deletes the holder, then runs the callback.
 */
#include "lib/files/dialogs.hpp"

#include <cctype>

namespace stralo::shell {

using nlohmann::json;

// Null filters mean an empty list. Any malformed entry stops reading and writes its text through
// error, which is dereferenced and so must not be null.
std::optional<std::vector<FileFilter>> read_file_filters(const json& value, std::string* error) {
  std::vector<FileFilter> out;
  if (value.is_null()) return out;
  if (!value.is_array()) {
    *error = "invalid args `filters`: expected a list of {name, extensions}";
    return std::nullopt;
  }
  for (const auto& f : value) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
        !f["extensions"].is_array()) {
      *error = "invalid args `filters`: expected a list of {name, extensions}";
      return std::nullopt;
    }
    FileFilter filter{f["name"].get<std::string>(), {}};
    for (const auto& e : f["extensions"]) {
      if (!e.is_string()) {
        *error = "invalid args `filters`: extensions must be texts";
        return std::nullopt;
      }
      filter.extensions.push_back(e.get<std::string>());
    }
    out.push_back(std::move(filter));
  }
  return out;
}

// Example: ".PDF" and "..pdf" both give "*.[pP][dD][fF]"; "tar.gz" gives
// "*.[tT][aA][rR].[gG][zZ]"; "", "." and "*" give "*".
std::string extension_glob(const std::string& extension) {
  std::string ext = extension;
  while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  if (ext.empty() || ext == "*") return "*";
  std::string glob = "*.";
  for (char c : ext) {
    // Cast to unsigned char because isalpha, tolower and toupper take only values of that range or
    // EOF.
    auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(u));
      glob += static_cast<char>(std::toupper(u));
      glob += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      glob += '[';
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

namespace {

struct MessageBoxDone {
  std::function<void(bool)> done;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<MessageBoxDone*>(data);
  // The callback is moved out before its holder is deleted and the dialog destroyed, so it runs
  // after both are gone.
  auto done = std::move(state->done);
  delete state;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Only OK counts as true; any other response, such as Cancel or closing the dialog, gives false.
  if (done) done(response == GTK_RESPONSE_OK);
}

struct FileDialogDone {
  std::function<void(std::optional<std::string>)> done;
};

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<FileDialogDone*>(data);
  std::optional<std::string> picked;
  // Any other response leaves picked empty, and so does an accepted dialog whose choice has no
  // local filename.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      picked = name;
      g_free(name);
    }
  }
  auto done = std::move(state->done);
  delete state;
  // Freed once the event that answered the dialog (Enter, a click) has been
  // handled: freeing it inside that event leaves GTK delivering the rest of
  // it to a destroyed widget.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer d) -> gboolean { g_object_unref(d); return G_SOURCE_REMOVE; },
                  dialog, nullptr);
  if (done) done(std::move(picked));
}

}  // namespace

void show_message_box(GtkWindow* parent, const std::string& title, const std::string& message, bool ok_cancel,
                      std::function<void(bool)> done) {
  // The message goes through "%s", so a percent sign in it is shown as text, not read as a format
  // directive; GTK_BUTTONS_NONE lets the buttons be added below with their own labels.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             ok_cancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE,
                                             "%s", message.c_str());
  if (ok_cancel) gtk_dialog_add_button(GTK_DIALOG(dialog), "Zrušit", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // OK takes the focus, as in the system message boxes, so Enter answers OK
  // and Escape cancels.
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), new MessageBoxDone{std::move(done)});
  gtk_widget_show(dialog);
}

void show_file_dialog(GtkWindow* parent, bool save, const std::string& title, const std::string& default_name,
                      const std::vector<FileFilter>& filters, std::function<void(std::optional<std::string>)> done) {
  // The native chooser is a GObject rather than a widget; its reference is dropped by the idle
  // unref in on_file_response.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      save ? "_Uložit" : "_Otevřít", "_Zrušit");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // A default name is set only when saving; an empty one leaves the name field as GTK fills it.
    if (!default_name.empty()) gtk_file_chooser_set_current_name(chooser, default_name.c_str());
  }
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, extension_glob(ext).c_str());
    // A filter with no extensions matches every file instead of none.
    if (f.extensions.empty()) gtk_file_filter_add_pattern(filter, "*");
    gtk_file_chooser_add_filter(chooser, filter);  // takes ownership
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), new FileDialogDone{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace stralo::shell
