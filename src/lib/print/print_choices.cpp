#include "lib/print/print_choices.hpp"

#include <algorithm>
#include <iterator>

namespace stralo::shell {

bool carries_over(std::string_view key) {
  static constexpr std::string_view kFollowTheSheet[] = {
      "paper-format", "paper-width", "paper-height", "orientation",           // the sheet's paper
      "scale",        "number-up",   "number-up-layout",                     // true size, one per page
      "print-pages",  "page-ranges", "page-set",                             // every sheet
  };
  return std::find(std::begin(kFollowTheSheet), std::end(kFollowTheSheet), key) == std::end(kFollowTheSheet);
}

}  // namespace stralo::shell
