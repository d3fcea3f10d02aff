// How the process's allocator keeps the memory it is given back.
#pragma once

namespace lum {

// Freed blocks up to 32 MiB stay with the process for its next allocations,
// instead of each large block being mapped anew and unmapped when freed (and
// the top of each thread's heap given back to the system beyond 128 KiB).
// A thumbnail's decode reads a camera file of 4-25 MB into memory: on fresh
// memory every page of it is a page fault, which on some machines (virtual
// ones) costs tens of microseconds, so that a first visit's decodes took
// 1.5-3 times their processor time until the allocator's own thresholds had
// grown past those sizes, which they do after some freed blocks. This sets
// the thresholds to where they grow at most (a block of 32 MiB or more is
// still mapped and unmapped). Called once, at the start of the program.
void KeepFreedMemoryForReuse();

} // namespace lum
