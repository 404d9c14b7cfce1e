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
#include <string>
#include <string_view>

namespace stralo::shell {

// True when the kernel's setting of transparent huge pages (the text of
// /sys/kernel/mm/transparent_hugepage/enabled, the chosen value in brackets)
// grants them to memory that asks for them: "always" or "madvise".
bool huge_pages_on_request(std::string_view setting);

// GLIBC_TUNABLES (colon-separated name=value pairs) with the C library's
// allocator asking for huge pages; a value already given for that tunable
// stands.
std::string tunables_with_huge_pages(std::string_view tunables);

// Sets this process's environment, which the web process inherits when it
// starts, so that it asks for huge pages where the kernel grants them.
// Values the user set stand.
void ask_web_process_for_huge_pages();

}  // namespace stralo::shell
