#pragma once
// A long answer of the bridge as it crosses: its ASCII text (ascii_json)
// compressed with gzip, which the page inflates. Made in one go, ahead where
// it can be, so that serving it is a copy of a few hundred kilobytes rather
// than compression on the window's thread; a long text is compressed in
// parts on threads of their own, which join into one gzip stream.
#include <string>
#include <string_view>

namespace stralo::shell {

// Packed bytes start with gzip's magic number, 0x1f 0x8b, which no JSON text
// does; packed bytes are returned as they are. Safe on any thread.
std::string pack_answer(std::string json);
bool is_packed(std::string_view answer);

}  // namespace stralo::shell
