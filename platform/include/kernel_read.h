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
// The first `limit` bytes of an open file (all of a shorter one) into
// `bytes`, read without the system reading on ahead of them, as it would at
// a file's start (several times as much): a photo's Exif block, whose file
// may never be needed whole. False as ReadFileToEnd.
bool ReadFileHead(int fd, std::string& bytes, size_t limit);
// Has the system read an open file from `offset` to its end into its file
// cache, in the background where it can (nothing is copied out), so that
// another thread reading it soon after finds it there or on its way (a photo
// read ahead of its decode). False with errno set when a read fails.
bool ReadIntoFileCache(int fd, LONGLONG offset = 0);
}
