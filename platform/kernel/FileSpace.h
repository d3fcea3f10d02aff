// Private to the platform layer: growing a file that is then written through
// a mapping.
#pragma once

#include <sys/types.h>

namespace lum::kernel {

// Grows the file of `fd` to at least `size` bytes with its blocks allocated,
// so that writing through a mapping of it never meets a full disk (which
// kills the process with SIGBUS where a write would have failed). Where the
// file system cannot allocate ahead, the new part is written with zeros.
// False with errno set (ENOSPC or EDQUOT for a full disk), the file's length
// left as it was.
bool ReserveFileSpace(int fd, off_t size);

} // namespace lum::kernel
