// A condition variable for lum::Mutex (lum::CondVar): a waiter tests its
// condition in a loop, in the function that holds the lock, where the
// thread-safety analysis sees it:
//     while (m_queue.empty())
//         m_queued.Wait(m_lock);
// It lives in the platform layer beside the locks (checked_condvar.h).
#pragma once

#include "env/Mutex.h"

#include "checked_condvar.h"
