#include "lib/setup/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace stralo::log {

namespace {

bool level_admits_info(const char* value) {
    if (value == nullptr) return false;
    std::string level(value);
    return level == "1" || level == "info" || level == "debug" || level == "trace";
}

}  // namespace

bool info_enabled() {
    // Read once: the environment is fixed for the life of the process.
    static const bool enabled = level_admits_info(std::getenv("STRALO_LOG"));
    return enabled;
}

void write_info(std::string_view target, std::string_view message) {
    std::string line = "[INFO ";
    line.append(target);
    line += "] ";
    line.append(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace stralo::log
