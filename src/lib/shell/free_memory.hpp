#pragma once
// After a large job (an export, reading an exchange file, an import) the
// allocator keeps the freed buffers of the thread that ran it for reuse, and
// the program stays that much larger for the rest of the run. The job hands
// them back to the system once it has let go of its data.
namespace stralo::shell {

// Safe on any thread; costs a walk over the allocator's free lists.
void hand_back_free_memory();

}  // namespace stralo::shell
