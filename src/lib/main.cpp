// The desktop program: one window on the embedded interface.
#include "lib/shell/host.hpp"
#include "lib/startup/large_buffers.hpp"

int main(int argc, char** argv) {
  stralo::shell::keep_large_buffers_apart();
  return stralo::shell::run(argc, argv);
}
