// Placeholder entry until the window shell lands.
#include <cstdio>

int main() {
  std::puts("Stralo");
  return 0;
}
