/*
 * Checks the fixed start-up configuration and the thread it is built on. build_app_config is
 * expected to give fixed window values and list every embedded file.
 * build_config_on_startup_thread runs a given builder on a thread whose stack is at least
 * kStartupStackBytes and reports through config, exit_code and error: a config and 0 on success,
 * 101 and a message when the builder throws, 1 and a message when the thread cannot be created.
 */
#include "lib/startup/app_config.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <string>

namespace stralo::shell {
namespace {

TEST(AppConfig, WindowAndProductAreFixed) {
  AppConfig c = build_app_config();
  EXPECT_EQ(c.product_name, "Stralo");
  EXPECT_EQ(c.version, "0.2.0");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.title, "Stralo");
  EXPECT_EQ(c.window.content, "index.html");
  EXPECT_EQ(c.window.width, 1500);
  EXPECT_EQ(c.window.height, 950);
  EXPECT_EQ(c.window.min_width, 1100);
  EXPECT_EQ(c.window.min_height, 700);
  EXPECT_FALSE(c.window.centered);
  EXPECT_TRUE(c.window.resizable && c.window.decorated && c.window.visible && c.window.focused);
  // The configuration lists exactly as many files as are embedded, and index.html, the window's
  // content, must be among them.
  ASSERT_EQ(c.files.size(), kEmbeddedFileCount);
  bool has_index = false;
  for (const EmbeddedFile* f : c.files) has_index = has_index || std::string(f->path) == "index.html";
  EXPECT_TRUE(has_index);
}

TEST(AppConfig, BuiltOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  // The stack size is read inside the builder, so it measures the thread the builder actually runs
  // on.
  auto result = build_config_on_startup_thread([&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    return build_app_config();
  });
  ASSERT_TRUE(result.config);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.error.empty());
  EXPECT_GE(stack, kStartupStackBytes);
}

TEST(AppConfig, AFaultWhileBuildingExitsWith101) {
  auto result = build_config_on_startup_thread([]() -> AppConfig { throw std::bad_alloc(); });
  EXPECT_FALSE(result.config);
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.error.rfind("Stralo: building the configuration failed", 0), 0u) << result.error;
}

// The fork keeps the address-space limit inside the child; the child leaves through _exit so no
// exit handlers or copied buffers of the test process run twice.
TEST(AppConfig, NoRoomForTheStartUpThreadStopsWithItsText) {
  // In a child whose address space cannot grow by 8 MiB, the thread cannot
  // be created: the build never runs and start-up stops with exit code 1.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first field of statm is the process's total size in pages.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    // The limit allows only 1 MiB above the current size, less than the 8 MiB stack the thread
    // needs.
    rlimit limit{now + 1024 * 1024, now + 1024 * 1024};
    // Exit code 2 when the limit cannot be set, which the parent counts as a failure.
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    bool built = false;
    // built stays false only if the builder never ran.
    auto result = build_config_on_startup_thread([&] {
      built = true;
      return AppConfig{};
    });
    bool ok = !built && !result.config && result.exit_code == 1 &&
              result.error.rfind("Stralo: no thread with an 8 MiB stack can be created: ", 0) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must end normally with 0; a crash or exit code 1 or 2 fails the test.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace stralo::shell
