/*
 * The assembler copies three PNG files from the icons folder into read-only data, each between a
 * start and an end label, and window_icons decodes each span into a pixbuf through a memory
 * stream, returning those that decoded.
 */
#include "lib/shell/window_icon.hpp"

#include <cstddef>

#ifndef STRALO_ICONS_DIR
#error "STRALO_ICONS_DIR must name the icons/ folder"
#endif

// The PNG files are pulled in by the assembler, like the interface files.
__asm__(
    ".pushsection .rodata\n"
    ".balign 16\n"
    "stralo_icon_32:\n"
    ".incbin \"" STRALO_ICONS_DIR "/32x32.png\"\n"
    "stralo_icon_32_end:\n"
    ".balign 16\n"
    "stralo_icon_128:\n"
    ".incbin \"" STRALO_ICONS_DIR "/128x128.png\"\n"
    "stralo_icon_128_end:\n"
    ".balign 16\n"
    "stralo_icon_256:\n"
    ".incbin \"" STRALO_ICONS_DIR "/128x128@2x.png\"\n"
    "stralo_icon_256_end:\n"
    ".popsection\n");

extern "C" {
// Each pair of labels bounds one file, so its length in bytes is end minus start.
extern const unsigned char stralo_icon_32[], stralo_icon_32_end[];
extern const unsigned char stralo_icon_128[], stralo_icon_128_end[];
extern const unsigned char stralo_icon_256[], stralo_icon_256_end[];
}

namespace stralo::shell {

namespace {

// Reads the bytes where they lie (the stream is given no free function) and returns null when they
// do not decode, dropping the error.
GdkPixbuf* load_png(const unsigned char* begin, const unsigned char* end) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(begin, static_cast<gssize>(end - begin), nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  return pixbuf;
}

}  // namespace

GList* window_icons() {
  GList* list = nullptr;
  const unsigned char* const files[][2] = {{stralo_icon_32, stralo_icon_32_end},
                                            {stralo_icon_128, stralo_icon_128_end},
                                            {stralo_icon_256, stralo_icon_256_end}};
  // A file that fails to decode is left out, so the list may hold fewer than three pixbufs, or be
  // null.
  for (const auto& f : files) {
    if (GdkPixbuf* p = load_png(f[0], f[1])) list = g_list_append(list, p);
  }
  return list;
}

}  // namespace stralo::shell
