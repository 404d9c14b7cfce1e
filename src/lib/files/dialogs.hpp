#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace stralo::shell {

// A file-type filter of the file dialogs: its label and extensions
// without the dot ("json", "stralo.json").
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// Reads the `filters` argument [{name, extensions}]; nothing and an error
// text when it has the wrong shape. An absent or null value gives no filters.
std::optional<std::vector<FileFilter>> read_file_filters(const nlohmann::json& value, std::string* error);

// The glob that matches one extension in any letter case ("*.[jJ][sS]").
std::string extension_glob(const std::string& extension);

// A native message box with OK, or OK and Cancel; calls `done(true)`
// exactly when OK was chosen. Returns at once; the box is modal to `parent`.
void show_message_box(GtkWindow* parent, const std::string& title, const std::string& message,
                      bool ok_cancel, std::function<void(bool)> done);

// A native file-open or file-save dialog; calls `done` with the picked path
// or nothing when the user cancelled. Returns at once.
void show_file_dialog(GtkWindow* parent, bool save, const std::string& title, const std::string& default_name,
                      const std::vector<FileFilter>& filters,
                      std::function<void(std::optional<std::string>)> done);

}  // namespace stralo::shell
