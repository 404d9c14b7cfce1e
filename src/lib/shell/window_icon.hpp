#pragma once

#include <gtk/gtk.h>

namespace stralo::shell {

// The application icon from icons/ (compiled in) in the sizes the window
// manager picks from; the caller owns the list and its pixbufs.
GList* window_icons();

}  // namespace stralo::shell
