#include "lib/bridge/bridge_message.hpp"

#include "lib/bridge/packed_answer.hpp"

#include <cstring>
#include <utility>

namespace stralo::shell {

using nlohmann::json;

ParsedRequest parse_bridge_message(std::string_view text) {
  // Exceptions are off, so malformed text comes back as a discarded value instead of throwing.
  json msg = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (msg.is_discarded()) return {std::nullopt, "malformed bridge message: not JSON text"};
  if (!msg.is_object()) return {std::nullopt, "malformed bridge message: expected an object {cmd, args}"};
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return {std::nullopt, "malformed bridge message: `cmd` must be a command name"};
  BridgeRequest req;
  req.cmd = cmd->get<std::string>();
  auto args = msg.find("args");
  // A missing or null "args" keeps the default empty object.
  if (args != msg.end() && !args->is_null()) {
    if (!args->is_object())
      return {std::nullopt, "invalid args for command `" + req.cmd + "`: the arguments must be a JSON object"};
    req.args = std::move(*args);
  }
  return {std::move(req), {}};
}

namespace {

// Where the first byte beyond ASCII is at or after `from`, or the size.
std::size_t next_non_ascii(std::string_view text, std::size_t from) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = from;
  // Tests eight bytes per step; a word with any high bit set stops here, and the byte loop below
  // finds the exact byte.
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & kHighBits) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// The character at `i` if it is a whole UTF-8 sequence beyond ASCII: its
// code point and length; a length of 0 when the byte is copied unchanged.
struct Sequence {
  unsigned code_point = 0;
  std::size_t length = 0;
};

Sequence sequence_at(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  // Lead bytes 0xC2–0xDF start two-byte sequences, 0xE0–0xEF three-byte and 0xF0–0xF4 four-byte;
  // any other byte gets -1 and is copied unchanged.
  const int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
  // A sequence cut off by the end of the text is copied unchanged as well.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return {};
  unsigned cp = extra == 3 ? c & 0x07u : extra == 2 ? c & 0x0Fu : c & 0x1Fu;
  for (int k = 1; k <= extra; ++k) {
    const auto cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  // Overlong forms, surrogate code points and values beyond U+10FFFF are refused. The 0xC2 lower
  // bound already rules out overlong two-byte forms.
  if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) return {};
  return {cp, static_cast<std::size_t>(extra) + 1};
}

char* put_escape(char* out, unsigned unit) {
  static const char hex[] = "0123456789abcdef";
  *out++ = '\\';
  *out++ = 'u';
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = hex[(unit >> shift) & 0xF];
  return out;
}

}  // namespace

std::string ascii_json(std::string json) {
  if (next_non_ascii(json, 0) == json.size()) return json;
  return ascii_copy(json);
}

std::string ascii_copy(std::string_view in) {
  const std::size_t n = in.size();
  const std::size_t first = next_non_ascii(in, 0);
  // The exact size first: the text is large, and fresh memory costs more
  // than a second reading of it.
  std::size_t size = first;
  for (std::size_t i = first; i < n;) {
    const Sequence s = sequence_at(in, i);
    if (s.length == 0) {
      size += 1;
      i += 1;
    } else {
      // Each escape takes six bytes and a surrogate pair twelve. This count must match the second
      // pass exactly, because that pass writes through a raw pointer into a buffer of this size.
      size += s.code_point >= 0x10000 ? 12 : 6;
      i += s.length;
    }
    const std::size_t run_end = next_non_ascii(in, i);
    size += run_end - i;
    i = run_end;
  }
  std::string out(size, '\0');
  char* o = out.data();
  std::memcpy(o, in.data(), first);
  o += first;
  for (std::size_t i = first; i < n;) {
    const Sequence s = sequence_at(in, i);
    if (s.length == 0) {
      *o++ = in[i];
      i += 1;
    } else if (s.code_point >= 0x10000) {
      const unsigned cp = s.code_point - 0x10000;
      // For U+1F600, cp is 0xF600, so the high unit is 0xD800+0x3D = 0xD83D and the low unit is
      // 0xDC00+0x200 = 0xDE00.
      o = put_escape(put_escape(o, 0xD800 + (cp >> 10)), 0xDC00 + (cp & 0x3FF));
      i += s.length;
    } else {
      o = put_escape(o, s.code_point);
      i += s.length;
    }
    const std::size_t run_end = next_non_ascii(in, i);
    std::memcpy(o, in.data() + i, run_end - i);
    o += run_end - i;
    i = run_end;
  }
  return out;
}

std::string sendable_answer(std::string json) {
  // A text of exactly kReplyLimit bytes stays unpacked.
  return json.size() <= AnswerShelf::kReplyLimit ? json : pack_answer(std::move(json));
}

std::string AnswerShelf::reply_for(std::string answer) {
  std::string sent = sendable_answer(std::move(answer));
  // Only packed answers are shelved; a short answer is the reply itself.
  if (!is_packed(sent)) return sent;
  // next_ only grows, so each shelved answer gets its own path, such as "/.answer/1".
  std::string path = std::string(kPathPrefix) + std::to_string(next_++);
  shelved_.emplace(path, std::move(sent));
  return "@" + path;
}

std::optional<std::string> AnswerShelf::take(std::string_view uri_path) {
  auto it = shelved_.find(uri_path);
  if (it == shelved_.end()) return std::nullopt;
  // The entry is erased once taken, so a second fetch of the same path gets nothing.
  std::string text = std::move(it->second);
  shelved_.erase(it);
  return text;
}

}  // namespace stralo::shell
