#include "lib/bridge/packed_answer.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "lib/bridge/bridge_message.hpp"

namespace stralo::shell {

namespace {

constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};
// A part per this much text, and no more parts in hand at once than cores
// to run them: a file of a few hundred megabytes is never held made ASCII
// or in deflate's buffers whole.
constexpr std::size_t kPartBytes = 2u << 20;
constexpr std::size_t kMaxThreads = 4;

// One part of the text, made ASCII and deflated raw. Every part but the last
// ends with a flush to a byte boundary and no final block, so the parts'
// bytes join into one deflate stream.
struct Part {
  std::string deflated;
  uLong crc = 0;
  uLong length = 0;
};

Part deflate_part(std::string_view text, bool last) {
  const std::string ascii = ascii_copy(text);
  z_stream z{};
  // Compressed for speed: the answer is made and inflated while the user waits.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  Part part;
  part.deflated.resize(deflateBound(&z, ascii.size()) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(ascii.data()));
  z.avail_in = static_cast<uInt>(ascii.size());
  z.next_out = reinterpret_cast<Bytef*>(part.deflated.data());
  z.avail_out = static_cast<uInt>(part.deflated.size());
  const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  part.deflated.resize(z.total_out);
  // The buffer was made for the worst case; only the deflated bytes stay.
  part.deflated.shrink_to_fit();
  deflateEnd(&z);
  // The output buffer holds the bound, so nothing else can stop it.
  if (status != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) throw std::bad_alloc();
  part.crc = crc32_z(0, reinterpret_cast<const Bytef*>(ascii.data()), ascii.size());
  part.length = static_cast<uLong>(ascii.size());
  return part;
}

// Where the text is cut into parts: at ASCII bytes, so that no character is
// split between two parts.
std::vector<std::string_view> parts_of(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (text.size() - from > kPartBytes) {
    std::size_t cut = from + kPartBytes;
    while (cut < text.size() && static_cast<unsigned char>(text[cut]) >= 0x80) ++cut;
    parts.push_back(text.substr(from, cut - from));
    from = cut;
  }
  parts.push_back(text.substr(from));
  return parts;
}

void put_le32(std::string& out, uLong value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool is_packed(std::string_view answer) {
  return answer.size() >= 2 && static_cast<unsigned char>(answer[0]) == kGzipMagic[0] &&
         static_cast<unsigned char>(answer[1]) == kGzipMagic[1];
}

std::string pack_answer(std::string json) {
  if (is_packed(json)) return json;
  const std::vector<std::string_view> texts = parts_of(json);
  std::vector<Part> parts(texts.size());
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
  for (std::size_t first = 0; first < texts.size(); first += threads) {
    const std::size_t end = std::min(texts.size(), first + threads);
    // The first part of a round on this thread, the others beside it.
    std::vector<std::future<Part>> others;
    for (std::size_t k = first + 1; k < end; ++k) {
      const bool last = k + 1 == texts.size();
      try {
        others.push_back(std::async(std::launch::async, deflate_part, texts[k], last));
      } catch (const std::system_error&) {
        // No thread to be had: this part waits for this thread.
        others.push_back(std::async(std::launch::deferred, deflate_part, texts[k], last));
      }
    }
    parts[first] = deflate_part(texts[first], first + 1 == texts.size());
    for (std::size_t k = first + 1; k < end; ++k) parts[k] = others[k - first - 1].get();
  }
  std::size_t size = 10 + 8;
  for (const Part& p : parts) size += p.deflated.size();
  std::string out;
  out.reserve(size);
  // The gzip header: deflate, no name or time, unknown system.
  out.append({static_cast<char>(kGzipMagic[0]), static_cast<char>(kGzipMagic[1]), 8, 0, 0, 0, 0, 0, 0, static_cast<char>(0xFF)});
  uLong crc = 0;
  uLong length = 0;
  for (const Part& p : parts) {
    out += p.deflated;
    crc = crc32_combine(crc, p.crc, static_cast<z_off_t>(p.length));
    length += p.length;
  }
  put_le32(out, crc);
  put_le32(out, length);  // the length modulo 2^32, as gzip keeps it
  return out;
}

}  // namespace stralo::shell
