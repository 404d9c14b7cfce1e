/*
 * Sets glibc malloc's mmap and trim thresholds to fixed values at start-up unless the user set
 * either one through the environment; built against other C libraries, it does nothing.
 */
#include "lib/startup/large_buffers.hpp"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace stralo::shell {

bool thresholds_set_by_user(std::string_view glibc_tunables, bool mmap_variable, bool trim_variable) {
    // This is a plain substring match, so a tunable named anywhere in GLIBC_TUNABLES keeps the
    // user's settings, whatever its value.
    return mmap_variable || trim_variable || glibc_tunables.find("glibc.malloc.mmap_threshold") != std::string_view::npos ||
           glibc_tunables.find("glibc.malloc.trim_threshold") != std::string_view::npos;
}

void keep_large_buffers_apart() {
#if defined(__GLIBC__)
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (thresholds_set_by_user(tunables ? tunables : "", std::getenv("MALLOC_MMAP_THRESHOLD_") != nullptr,
                               std::getenv("MALLOC_TRIM_THRESHOLD_") != nullptr)) {
        return;
    }
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimBytes));
#endif
}

}  // namespace stralo::shell
