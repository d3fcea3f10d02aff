// Put first into every source the lock check compiles (scripts/check_thread_safety.py):
// marks the standard and POSIX locks deprecated, so that clang names each use
// of one, by its type and whatever it is spelled (an alias, a typedef, a
// `using namespace std`, a template argument), as a deprecated declaration
// with the text below. The analysis cannot see such a lock; the check fails
// on every such warning outside the files that are allowed one.
//
// The standard classes are declared here before their definitions, which
// inherit the mark; the POSIX types are typedefs of unnamed unions, marked by
// declaring the typedef again once their header has defined it.
#pragma once

#include <cstddef>

#define LUM_PLAIN_LOCK [[deprecated("a lock the analysis cannot see")]]

namespace std {
class LUM_PLAIN_LOCK mutex;
class LUM_PLAIN_LOCK recursive_mutex;
class LUM_PLAIN_LOCK timed_mutex;
class LUM_PLAIN_LOCK recursive_timed_mutex;
class LUM_PLAIN_LOCK shared_mutex;
class LUM_PLAIN_LOCK shared_timed_mutex;
class LUM_PLAIN_LOCK condition_variable;
inline namespace _V2 {
class LUM_PLAIN_LOCK condition_variable_any;
}
template <class> class LUM_PLAIN_LOCK lock_guard;
template <class> class LUM_PLAIN_LOCK unique_lock;
template <class> class LUM_PLAIN_LOCK shared_lock;
template <class...> class LUM_PLAIN_LOCK scoped_lock;
// binary_semaphore is counting_semaphore<1>.
template <ptrdiff_t> class LUM_PLAIN_LOCK counting_semaphore;
} // namespace std

#include <pthread.h>
#include <semaphore.h>

typedef pthread_mutex_t pthread_mutex_t LUM_PLAIN_LOCK;
typedef pthread_cond_t pthread_cond_t LUM_PLAIN_LOCK;
typedef pthread_rwlock_t pthread_rwlock_t LUM_PLAIN_LOCK;
typedef pthread_spinlock_t pthread_spinlock_t LUM_PLAIN_LOCK;
typedef sem_t sem_t LUM_PLAIN_LOCK;

#undef LUM_PLAIN_LOCK
