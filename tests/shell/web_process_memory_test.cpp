// The web process's memory set-up: whether the kernel grants huge pages on
// request, and the C library's tunables with the allocator asking for them.
#include <gtest/gtest.h>

#include <string>

#include "lib/startup/web_process_memory.hpp"

namespace stralo::shell {
namespace {

TEST(HugePages, GrantedOnRequestOnlyWhenAlwaysOrMadviseIsChosen) {
  struct Case {
    const char* setting;
    bool granted;
  };
  for (const Case& c : {Case{"always [madvise] never\n", true}, Case{"[always] madvise never\n", true},
                        Case{"always madvise [never]\n", false}, Case{"", false},
                        // Not the chosen value: only the bracketed word counts.
                        Case{"always madvise never", false}}) {
    EXPECT_EQ(huge_pages_on_request(c.setting), c.granted) << c.setting;
  }
}

TEST(HugePages, TunablesAskForThemAndKeepWhatWasGiven) {
  struct Case {
    const char* given;
    const char* expected;
  };
  for (const Case& c : {
           Case{"", "glibc.malloc.hugetlb=1"},
           Case{"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
           // The user's own choice for the tunable stands, wherever it is.
           Case{"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
           Case{"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2"},
           // A longer name that starts the same is another tunable.
           Case{"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
       }) {
    EXPECT_EQ(tunables_with_huge_pages(c.given), c.expected) << c.given;
  }
}

}  // namespace
}  // namespace stralo::shell
