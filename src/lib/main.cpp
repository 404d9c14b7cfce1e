// The desktop program: one window on the embedded interface.
#include "lib/shell/host.hpp"

int main(int argc, char** argv) { return stralo::shell::run(argc, argv); }
