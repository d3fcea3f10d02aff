// The program's own locks (lum::Mutex, lum::RecursiveMutex, lum::MutexLock,
// lum::RecursiveMutexLock) and the thread-safety annotations (GUARDED_BY,
// REQUIRES, EXCLUDES, ...) that Clang's analysis checks. They live in the
// platform layer, whose areas use them too (checked_mutex.h, where they are
// described); the folders above include this header.
#pragma once

#include "checked_mutex.h"
