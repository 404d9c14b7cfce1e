/*
 * Decides which environment variables the web process starts with, so that its heap comes from
 * glibc's allocator backed by huge pages. The constructor reads the kernel's transparent huge page
 * setting and asks web_process_heap_env for name/value pairs. For each pair it records the
 * variable's current value, then sets the new one. The destructor puts the recorded values back,
 * or unsets variables that were absent, so the change lasts only as long as the object.
 */
#include "lib/startup/web_process_memory.hpp"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace stralo::shell {

namespace {

constexpr std::string_view kHugePagesTunable = "glibc.malloc.hugetlb";

// The value given to a tunable, if any.
std::optional<std::string_view> tunable_value(std::string_view tunables, std::string_view name) {
  // Walks the colon-separated fields; `<=` lets an empty last field be checked, and `from = end +
  // 1` past the size ends the loop. For "a=1:glibc.malloc.hugetlb=2" the second field matches and
  // "2" is returned.
  for (std::size_t from = 0; from <= tunables.size();) {
    const std::size_t end = std::min(tunables.find(':', from), tunables.size());
    const std::string_view pair = tunables.substr(from, end - from);
    const std::size_t eq = pair.find('=');
    // A bare name with no '=' counts as given, with an empty value, so tunables_with_huge_pages
    // leaves it alone.
    if (pair.substr(0, eq) == name) return eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    from = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> process_env(const char* name) {
  const char* value = g_getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

bool huge_pages_on_request(std::string_view setting) {
  return setting.find("[always]") != std::string_view::npos || setting.find("[madvise]") != std::string_view::npos;
}

std::string tunables_with_huge_pages(std::string_view tunables) {
  if (tunable_value(tunables, kHugePagesTunable)) return std::string(tunables);
  std::string out(tunables);
  if (!out.empty()) out += ':';
  out += kHugePagesTunable;
  out += "=1";
  return out;
}

std::vector<std::pair<std::string, std::string>> web_process_heap_env(std::string_view kernel_setting, const Getenv& getenv) {
  if (!huge_pages_on_request(kernel_setting)) return {};
  // Only the exact value "0" turns this off; any other value keeps huge pages on.
  if (getenv("STRALO_HUGE_PAGES") == std::optional<std::string>("0")) return {};
  const std::string tunables = getenv("GLIBC_TUNABLES").value_or("");
  // Without huge pages the C library's allocator gains nothing over WebKit's.
  if (tunable_value(tunables, kHugePagesTunable) == std::optional<std::string_view>("0")) return {};
  std::vector<std::pair<std::string, std::string>> env;
  // A Malloc value the user already set is not overridden, but GLIBC_TUNABLES is always returned,
  // possibly unchanged.
  if (!getenv("Malloc")) env.emplace_back("Malloc", "1");
  env.emplace_back("GLIBC_TUNABLES", tunables_with_huge_pages(tunables));
  return env;
}

WebProcessHeapEnv::WebProcessHeapEnv() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string setting{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  for (auto& [name, value] : web_process_heap_env(setting, process_env)) {
    before_.emplace_back(name, process_env(name.c_str()));
    g_setenv(name.c_str(), value.c_str(), TRUE);
  }
}

WebProcessHeapEnv::~WebProcessHeapEnv() {
  for (auto& [name, value] : before_) {
    if (value) g_setenv(name.c_str(), value->c_str(), TRUE);
    else g_unsetenv(name.c_str());
  }
}

}  // namespace stralo::shell
