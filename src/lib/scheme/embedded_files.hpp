#pragma once

#include <cstddef>
#include <string_view>

namespace stralo::shell {

// One file of the interface build, compiled into the executable.
struct EmbeddedFile {
  const char* path;  // relative to ui/dist, with forward slashes
  const char* mime;
  const unsigned char* data;
  std::size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

// The embedded file at exactly this relative path, or nullptr.
const EmbeddedFile* find_embedded_file(std::string_view path);

}  // namespace stralo::shell
