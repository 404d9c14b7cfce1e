#pragma once
// How the web process takes its memory. A large database is read into a few
// hundred megabytes of the web process's heap at start, and fresh memory can
// be slow to come by: in a virtual machine that hands freed pages back to its
// host, each first touch of a page costs some ten microseconds, and with
// 1,000 boreholes the web process took 25,000 more such faults than with a
// few. Where the kernel grants huge pages on request, the web process takes
// its heap from the C library's allocator (WebKit's Malloc=1) and has that
// allocator ask for them, which cuts the faults to a fraction. The page is
// only ever the program's own (the view refuses every other address), so
// WebKit's own allocator and its hardening against foreign content are not
// needed.
//
// The choice is the web process's alone: the variables are set only while
// that process is started, so neither the host, nor the network process,
// nor any program started later inherits them. The user turns it off with
// STRALO_HUGE_PAGES=0, or with GLIBC_TUNABLES=glibc.malloc.hugetlb=0, which
// then keeps WebKit's own allocator as well.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stralo::shell {

// True when the kernel's setting of transparent huge pages (the text of
// /sys/kernel/mm/transparent_hugepage/enabled, the chosen value in brackets)
// grants them to memory that asks for them: "always" or "madvise".
bool huge_pages_on_request(std::string_view setting);

// GLIBC_TUNABLES (colon-separated name=value pairs) with the C library's
// allocator asking for huge pages; a value already given for that tunable
// stands.
std::string tunables_with_huge_pages(std::string_view tunables);

using Getenv = std::function<std::optional<std::string>(const char*)>;

// The variables (name, value) to give the web process, given the kernel's
// setting and the environment as the user started the program: none when
// the kernel grants no huge pages on request or the user turned them off.
std::vector<std::pair<std::string, std::string>> web_process_heap_env(std::string_view kernel_setting, const Getenv& getenv);

// While it lives, this process's environment holds the web process's
// variables (web_process_heap_env, for this kernel and environment); the
// values before are restored when it ends. Hold it across exactly the call
// that starts the web process.
class WebProcessHeapEnv {
 public:
  WebProcessHeapEnv();
  ~WebProcessHeapEnv();
  WebProcessHeapEnv(const WebProcessHeapEnv&) = delete;
  WebProcessHeapEnv& operator=(const WebProcessHeapEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

}  // namespace stralo::shell
