#pragma once
// Large buffers of the window program (an answer of the whole database, the
// text of a file being imported, its packed form) live for a moment each,
// on whichever thread made them. With glibc's adaptive thresholds, the first
// such buffer freed raises the size from which blocks are mapped on their
// own to its size and the trim threshold to twice that, so later buffers are
// carved from the threads' arenas and their freed space stays resident there:
// one import left some 150 MiB behind in four arenas. Fixed thresholds keep
// every large buffer in a mapping of its own, returned to the system when it
// is freed.
#include <cstddef>
#include <string_view>

namespace stralo::shell {

// Blocks from this size up are mapped on their own.
inline constexpr std::size_t kOwnMappingBytes = std::size_t{1} << 20;
// Free space above this at the top of a heap is returned to the system.
inline constexpr std::size_t kTrimBytes = std::size_t{4} << 20;

// True when the user set these thresholds through the environment; theirs
// are kept then.
bool thresholds_set_by_user(std::string_view glibc_tunables, bool mmap_variable, bool trim_variable);

// Fixes the two thresholds unless the environment sets them. Call it first
// thing in main, before any thread exists.
void keep_large_buffers_apart();

}  // namespace stralo::shell
