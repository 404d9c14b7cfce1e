#pragma once
// A minimal log: records go nowhere unless STRALO_LOG asks for them
// ("1", "info", "debug" or "trace" admit informational records; they are
// then written to standard error as "[INFO target] message").
#include <string>
#include <string_view>

namespace stralo::log {

bool info_enabled();
void write_info(std::string_view target, std::string_view message);

// Forms the message only when informational records are admitted.
template <class MakeMessage>
void info(std::string_view target, MakeMessage&& make_message) {
    if (info_enabled()) write_info(target, make_message());
}

}  // namespace stralo::log
