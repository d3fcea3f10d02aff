// Private to the platform layer: growing a file that is then written through
// a mapping, and writing a whole buffer at a place in a file.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace lum::kernel {

// Grows the file of `fd` to at least `size` bytes with its blocks allocated,
// so that writing through a mapping of it never meets a full disk (which
// kills the process with SIGBUS where a write would have failed). Where the
// file system cannot allocate ahead, the new part is written with zeros.
// False with errno set (ENOSPC or EDQUOT for a full disk), the file's length
// left as it was.
bool ReserveFileSpace(int fd, off_t size);

// Writes all `size` bytes of `data` at `offset`, going on after a short
// write or an interruption. False with errno set (ENOSPC where the disk took
// nothing more).
bool WriteAllAt(int fd, const void* data, size_t size, off_t offset);

} // namespace lum::kernel
