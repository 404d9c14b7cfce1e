/*
 * Looks up an embedded interface file by exact relative path, scanning the compiled-in table in
 * order.
 */
#include "lib/scheme/embedded_files.hpp"

namespace stralo::shell {

const EmbeddedFile* find_embedded_file(std::string_view path) {
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    if (path == kEmbeddedFiles[i].path) return &kEmbeddedFiles[i];
  }
  return nullptr;
}

}  // namespace stralo::shell
