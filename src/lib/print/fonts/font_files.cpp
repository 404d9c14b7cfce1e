/*
 * Turns font file bytes into plain sfnt data, chosen by the four-byte signature. sfnt input is
 * copied as it is; WOFF is rebuilt by from_woff and WOFF2 by the woff2 library. from_woff reads
 * the WOFF table directory and writes a new sfnt header and directory with recomputed offsets. It
 * then writes each table, inflated with zlib or copied, and pads it to four bytes. Both unpackers
 * cap their output at kMaxFontSize and return nothing on malformed input.
 */
#include "lib/print/fonts/font_files.hpp"

#include <woff2/decode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace stralo::shell {

namespace {

// Web fonts of the interface are tens of kilobytes; this bounds what a
// damaged header could make us allocate.
constexpr std::size_t kMaxFontSize = 64u << 20;

// Reads big-endian values with no bounds check; callers must make sure the bytes up to at + 3 lie
// inside b.
std::uint32_t be32(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
std::uint16_t be16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}
void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v & 0xff);
}

// WOFF 1.0: the sfnt's tables, each zlib-compressed unless that did not help.
std::optional<std::string> from_woff(std::string_view b) {
  // kHeader is the WOFF header size and kEntry the size of one directory entry. flavor, read at
  // offset 4, becomes the sfnt version; count, at offset 12, is the number of tables.
  constexpr std::size_t kHeader = 44, kEntry = 20;
  if (b.size() < kHeader) return std::nullopt;
  const std::uint32_t flavor = be32(b, 4);
  const std::uint16_t count = be16(b, 12);
  // Checking up front that the whole directory fits keeps every be32 read in the loop in range.
  if (count == 0 || b.size() < kHeader + std::size_t(count) * kEntry) return std::nullopt;
  struct Table {
    std::uint32_t tag, offset, comp_length, orig_length, checksum;
  };
  std::vector<Table> tables;
  // Starts with the 12-byte sfnt header plus 16 bytes per entry; each table then adds its length
  // rounded up to 4, so lengths 5 and 8 add 8 and 8.
  std::size_t total = 12 + std::size_t(count) * 16;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = kHeader + i * kEntry;
    Table t{be32(b, at), be32(b, at + 4), be32(b, at + 8), be32(b, at + 12), be32(b, at + 16)};
    // Each table's stored bytes must lie inside the file, which keeps the later substr in range.
    if (t.comp_length > t.orig_length || std::size_t(t.offset) + t.comp_length > b.size()) return std::nullopt;
    total += (std::size_t(t.orig_length) + 3) & ~std::size_t(3);
    if (total > kMaxFontSize) return std::nullopt;
    tables.push_back(t);
  }
  // The sfnt's table directory, with its binary search fields.
  std::uint16_t power = 1, log2 = 0;
  // power becomes the largest power of two not above count and log2 its exponent. For count 11
  // that is 8 and 3, giving searchRange 128 and rangeShift 176 - 128 = 48.
  while (power * 2 <= count) {
    power = static_cast<std::uint16_t>(power * 2);
    ++log2;
  }
  std::string out;
  out.reserve(total);
  put32(out, flavor);
  put16(out, count);
  put16(out, static_cast<std::uint16_t>(power * 16));
  put16(out, log2);
  put16(out, static_cast<std::uint16_t>(count * 16 - power * 16));
  // Offsets are computed in directory order, the same order in which the table data is appended
  // below, so each offset is where its table lands.
  std::size_t offset = 12 + std::size_t(count) * 16;
  for (const Table& t : tables) {
    put32(out, t.tag);
    put32(out, t.checksum);
    put32(out, static_cast<std::uint32_t>(offset));
    put32(out, t.orig_length);
    offset += (std::size_t(t.orig_length) + 3) & ~std::size_t(3);
  }
  for (const Table& t : tables) {
    std::string_view data = b.substr(t.offset, t.comp_length);
    // Equal lengths mean the table was stored uncompressed.
    if (t.comp_length == t.orig_length) {
      out.append(data);
    } else {
      std::string table(t.orig_length, '\0');
      uLongf length = t.orig_length;
      // Inflation must give exactly orig_length bytes; otherwise the whole font is refused.
      if (uncompress(reinterpret_cast<Bytef*>(table.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                     static_cast<uLong>(data.size())) != Z_OK ||
          length != t.orig_length)
        return std::nullopt;
      out += table;
    }
    // Pads to a four-byte boundary. The header and directory are a multiple of 4, so this matches
    // the rounded sizes used for the offsets.
    out.append((4 - out.size() % 4) % 4, '\0');
  }
  return out;
}

std::optional<std::string> from_woff2(std::string_view b) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(b.data());
  std::size_t size = woff2::ComputeWOFF2FinalSize(data, b.size());
  // The announced size is checked against the cap before anything is allocated; a size of 0 is
  // refused.
  if (size == 0 || size > kMaxFontSize) return std::nullopt;
  std::string out(size, '\0');
  woff2::WOFF2StringOut sink(&out);
  sink.SetMaxSize(kMaxFontSize);
  if (!woff2::ConvertWOFF2ToTTF(data, b.size(), &sink)) return std::nullopt;
  // The written size can be below the preallocated size, so out is trimmed to what the sink holds.
  out.resize(sink.Size());
  return out;
}

}  // namespace

// Input under 12 bytes is refused at once. sfnt input is returned as a copy with no further
// checks.
std::optional<std::string> sfnt_from_font_file(std::string_view bytes) {
  if (bytes.size() < 12) return std::nullopt;
  const std::string_view signature = bytes.substr(0, 4);
  if (signature == std::string_view("\0\1\0\0", 4) || signature == "OTTO" || signature == "true") return std::string(bytes);
  if (signature == "wOFF") return from_woff(bytes);
  if (signature == "wOF2") return from_woff2(bytes);
  return std::nullopt;
}

}  // namespace stralo::shell
