#pragma once

#include <string>
#include <utility>

namespace stralo::shell {

// What the host answers one request of the page with: a JSON value that
// resolves the page's promise, or an error text that rejects it.
struct Answer {
  bool ok = true;
  std::string text;  // JSON text when ok, else the error text

  static Answer value(std::string json) { return {true, std::move(json)}; }
  static Answer error(std::string message) { return {false, std::move(message)}; }
};

}  // namespace stralo::shell
