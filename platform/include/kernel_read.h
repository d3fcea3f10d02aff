// Reading an open file whole: a record, a journal, a photo's bytes.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <string>

namespace lum {
// Reads an open file from `offset` on into `bytes` (what they held is
// replaced): to its end, or `limit` bytes when it holds more (a caller that
// refuses a longer file asks one byte beyond the most it takes, and looks at
// the size). Reads cut short by a signal are taken up again. False with errno
// set, and `bytes` empty, when a read fails; the reads are positional, so a
// pipe fails (ESPIPE).
bool ReadFileToEnd(int fd, std::string& bytes, LONGLONG offset = 0, size_t limit = SIZE_MAX);
}
