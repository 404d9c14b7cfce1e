// Large buffers freed on a thread are returned to the system rather than
// kept in its arena.
#include "lib/startup/large_buffers.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

namespace stralo::shell {
namespace {

// Keeps the compiler from eliding an allocation that is only written.
char* volatile g_sink = nullptr;

TEST(LargeBuffers, TheUsersOwnThresholdsAreKept) {
    struct Case {
        const char* tunables;
        bool mmap_variable;
        bool trim_variable;
        bool kept;
    };
    for (const Case& c : {
             Case{"", false, false, false},
             Case{"glibc.malloc.hugetlb=1", false, false, false},
             Case{"glibc.malloc.mmap_threshold=65536", false, false, true},
             Case{"glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=0", false, false, true},
             Case{"", true, false, true},
             Case{"", false, true, true},
         }) {
        EXPECT_EQ(thresholds_set_by_user(c.tunables, c.mmap_variable, c.trim_variable), c.kept) << c.tunables;
    }
}

TEST(LargeBuffers, BuffersFreedOnAThreadLeaveNothingInItsArena) {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (thresholds_set_by_user(tunables ? tunables : "", std::getenv("MALLOC_MMAP_THRESHOLD_") != nullptr,
                               std::getenv("MALLOC_TRIM_THRESHOLD_") != nullptr)) {
        GTEST_SKIP() << "the environment sets the thresholds";
    }
    keep_large_buffers_apart();
    long long grown = 0;
    std::thread([&grown] {
        const auto before = static_cast<long long>(mallinfo2().arena);
        // With adaptive thresholds the first block raises them, and the
        // smaller ones after it stay resident in the arena once freed.
        for (std::size_t mib : {8u, 6u, 12u, 3u}) {
            const std::size_t bytes = mib << 20;
            char* block = static_cast<char*>(std::malloc(bytes));
            ASSERT_NE(block, nullptr);
            std::memset(block, 1, bytes);
            g_sink = block;
            std::free(block);
        }
        grown = static_cast<long long>(mallinfo2().arena) - before;
    }).join();
    EXPECT_LT(grown, 1 << 20);
}

}  // namespace
}  // namespace stralo::shell
