#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/scheme/embedded_files.hpp"

namespace stralo::shell {

// The one window, fixed at build time.
struct WindowConfig {
  std::string label = "main";
  std::string title = "Stralo";
  std::string content = "index.html";
  int width = 1500;
  int height = 950;
  int min_width = 1100;
  int min_height = 700;
  bool centered = false;
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  bool focused = true;
};

// What the program is built from: product, window and the embedded interface.
struct AppConfig {
  std::string product_name = "Stralo";
  std::string version = "0.2.0";
  std::string identifier = "cz.stralo.app";
  WindowConfig window;
  std::vector<const EmbeddedFile*> files;  // every embedded file, in table order
};

// Builds the configuration from the compiled-in tables. Throws only when
// memory runs out.
AppConfig build_app_config();

// The configuration is built on a start-up thread with an 8 MiB stack that is
// joined before the window is created. On failure `config` is empty and
// `error` holds the text for standard error with the process exit code.
struct StartupConfig {
  std::unique_ptr<AppConfig> config;
  std::string error;
  int exit_code = 0;
};

inline constexpr std::size_t kStartupStackBytes = 8u * 1024u * 1024u;

StartupConfig build_config_on_startup_thread(const std::function<AppConfig()>& build = build_app_config);

}  // namespace stralo::shell
