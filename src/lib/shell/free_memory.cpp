/*
 * Hands the allocator's free memory back to the system through malloc_trim.
 */
#include "lib/shell/free_memory.hpp"

#include <malloc.h>

namespace stralo::shell {

void hand_back_free_memory() { ::malloc_trim(0); }

}  // namespace stralo::shell
