/*
 * Builds the program's configuration (the embedded file list) on a separate thread with an 8 MiB
 * stack and waits for it: an exception from the build becomes an error text with exit code 101,
 * and a thread that cannot be created gives exit code 1.
 */
#include "lib/startup/app_config.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>

namespace stralo::shell {

AppConfig build_app_config() {
  AppConfig config;
  config.files.reserve(kEmbeddedFileCount);
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) config.files.push_back(&kEmbeddedFiles[i]);
  return config;
}

namespace {

// build points at the caller's function, which outlives the job because the thread is joined
// before build_config_on_startup_thread returns.
struct StartupJob {
  const std::function<AppConfig()>* build;
  StartupConfig result;
};

void* startup_thread_main(void* arg) {
  auto* job = static_cast<StartupJob*>(arg);
  try {
    job->result.config = std::make_unique<AppConfig>((*job->build)());
  } catch (const std::exception& e) {
    job->result.error = std::string("Stralo: building the configuration failed: ") + e.what();
    job->result.exit_code = 101;
  } catch (...) {
    job->result.error = "Stralo: building the configuration failed";
    job->result.exit_code = 101;
  }
  return nullptr;
}

}  // namespace

StartupConfig build_config_on_startup_thread(const std::function<AppConfig()>& build) {
  StartupJob job{&build, {}};
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  // Each step runs only if the one before succeeded, so rc keeps the first failure's code for
  // strerror.
  if (rc == 0) rc = pthread_attr_setstacksize(&attr, kStartupStackBytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, startup_thread_main, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    job.result.error = std::string("Stralo: no thread with an 8 MiB stack can be created: ") + std::strerror(rc);
    job.result.exit_code = 1;
    return std::move(job.result);
  }
  pthread_join(thread, nullptr);
  return std::move(job.result);
}

}  // namespace stralo::shell
