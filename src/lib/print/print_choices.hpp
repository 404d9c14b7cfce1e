#pragma once

#include <string_view>

namespace stralo::shell {

// Whether a print setting (a key of the print system's settings, such as
// "printer" or "n-copies") that the user chose in the last print of this run
// is offered again by the next print dialog. The printer, the copies, the
// output file and the like carry over; the paper and the orientation never do,
// since they follow the sheet, and neither does anything that would keep a
// sheet from printing whole, one per page, at true size (scale, pages per
// side, page ranges, odd or even pages only).
bool carries_over(std::string_view key);

}  // namespace stralo::shell
