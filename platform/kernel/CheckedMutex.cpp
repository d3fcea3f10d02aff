/*
 * Stops the process when a plain or recursive mutex is asserted as held but IsHeld() denies it,
 * after printing the lock's address.
 */
#include "checked_mutex.h"

#include <cstdio>
#include <cstdlib>

namespace lum {

namespace {

[[noreturn]] void LockNotHeld(const void* lock)
{
    std::fprintf(stderr, "lock %p is not held by the thread that needs it\n", lock);
    std::abort();
}

} // namespace

void Mutex::AssertHeld() const
{
    if (!IsHeld())
        LockNotHeld(this);
}

void RecursiveMutex::AssertHeld() const
{
    if (!IsHeld())
        LockNotHeld(this);
}

} // namespace lum
