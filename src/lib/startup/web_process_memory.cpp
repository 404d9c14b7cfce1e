#include "lib/startup/web_process_memory.hpp"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace stralo::shell {

namespace {

constexpr std::string_view kHugePagesTunable = "glibc.malloc.hugetlb";

}  // namespace

bool huge_pages_on_request(std::string_view setting) {
  return setting.find("[always]") != std::string_view::npos || setting.find("[madvise]") != std::string_view::npos;
}

std::string tunables_with_huge_pages(std::string_view tunables) {
  for (std::size_t from = 0; from <= tunables.size();) {
    const std::size_t end = std::min(tunables.find(':', from), tunables.size());
    const std::string_view pair = tunables.substr(from, end - from);
    if (pair.substr(0, pair.find('=')) == kHugePagesTunable) return std::string(tunables);
    from = end + 1;
  }
  std::string out(tunables);
  if (!out.empty()) out += ':';
  out += kHugePagesTunable;
  out += "=1";
  return out;
}

void ask_web_process_for_huge_pages() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string setting{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!huge_pages_on_request(setting)) return;
  g_setenv("Malloc", "1", FALSE);
  const char* tunables = g_getenv("GLIBC_TUNABLES");
  g_setenv("GLIBC_TUNABLES", tunables_with_huge_pages(tunables ? tunables : "").c_str(), TRUE);
}

}  // namespace stralo::shell
