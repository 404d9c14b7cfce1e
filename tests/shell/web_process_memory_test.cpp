// The web process's memory set-up: whether the kernel grants huge pages on
// request, and the C library's tunables with the allocator asking for them.
#include <gtest/gtest.h>

#include <glib.h>

#include <map>
#include <string>
#include <vector>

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

Getenv env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

TEST(HugePages, TheWebProcessGetsTheAllocatorUnlessTheUserOrTheKernelSaysNo) {
  using Env = std::vector<std::pair<std::string, std::string>>;
  const char* granted = "always [madvise] never";
  struct Case {
    const char* kernel;
    std::map<std::string, std::string> user;
    Env expected;
  };
  for (const Case& c : {
           Case{granted, {}, {{"Malloc", "1"}, {"GLIBC_TUNABLES", "glibc.malloc.hugetlb=1"}}},
           Case{"always madvise [never]", {}, {}},
           // Either way of saying no turns off both.
           Case{granted, {{"GLIBC_TUNABLES", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0"}}, {}},
           Case{granted, {{"STRALO_HUGE_PAGES", "0"}}, {}},
           // The user's own allocator choice stands; other tunables are kept.
           Case{granted, {{"Malloc", "0"}, {"GLIBC_TUNABLES", "glibc.malloc.arena_max=2"}},
                {{"GLIBC_TUNABLES", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"}}},
       }) {
    EXPECT_EQ(web_process_heap_env(c.kernel, env_of(c.user)), c.expected) << c.kernel << " " << c.user.size();
  }
}

// Whatever the kernel says, the host's own environment is as it was once the
// web process has been started.
TEST(HugePages, TheHostsEnvironmentIsRestored) {
  g_setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=2", TRUE);
  g_unsetenv("Malloc");
  { WebProcessHeapEnv heap; }
  EXPECT_STREQ(g_getenv("GLIBC_TUNABLES"), "glibc.malloc.arena_max=2");
  EXPECT_EQ(g_getenv("Malloc"), nullptr);
  g_unsetenv("GLIBC_TUNABLES");
}

}  // namespace
}  // namespace stralo::shell
