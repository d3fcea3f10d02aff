// Test support for code that must never wait on a FIFO where it expects a
// file (a FIFO named like a photo on a card or in a photo folder). While a
// FifoWatch lives, a thread of its own opens the FIFOs for writing, without
// waiting, every few milliseconds: that succeeds only while some reader has
// one open, and lets a reader stuck in its open go on and read the FIFO's end.
// So code that waits on a FIFO returns (late) and its test fails on Waited()
// instead of the whole suite hanging; code that never opens one is untouched.
// The FIFOs go with the watch, so that no reader left running after it (a
// worker, an exit handler) can wait on them either.
#pragma once

#include "checked_condvar.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lum::test {

// A FIFO at the path (read and write for its owner only).
inline bool MakeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

class FifoWatch {
public:
    explicit FifoWatch(std::vector<std::string> fifos) : m_fifos(std::move(fifos))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~FifoWatch()
    {
        {
            lum::MutexLock guard(m_lock);
            m_stop = true;
        }
        m_wake.NotifyAll();
        m_thread.join();
        Release(); // a reader that came in the last moments
        for (const std::string& fifo : m_fifos) {
            // Held open for writing while the name goes, then let go: a reader
            // on its way in gets past its open and reads the end.
            const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            ::unlink(fifo.c_str());
            if (fd >= 0)
                ::close(fd);
        }
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Whether some reader had one of the FIFOs open (and waited on it).
    bool Waited() const { return m_waited.load(); }

private:
    void Run()
    {
        lum::MutexLock guard(m_lock);
        for (;;) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            while (!m_stop && m_wake.WaitUntil(m_lock, until)) {
            }
            if (m_stop)
                return;
            guard.Unlock();
            Release();
            guard.Lock();
        }
    }
    void Release()
    {
        for (const std::string& fifo : m_fifos) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            ::close(fd);
            // A reader that opened it for reading and writing never sees its
            // end: nothing will release it, so the program stops, loudly.
            const auto now = std::chrono::steady_clock::now();
            if (!m_waited.exchange(true))
                m_firstWait = now;
            else if (now - m_firstWait > std::chrono::seconds(60)) {
                std::fprintf(stderr, "a reader stuck on the FIFO %s is not released by its end\n", fifo.c_str());
                std::_Exit(1);
            }
        }
    }

    const std::vector<std::string> m_fifos;
    lum::Mutex m_lock;
    lum::CondVar m_wake;
    bool m_stop GUARDED_BY(m_lock) = false;
    std::atomic<bool> m_waited { false };
    std::chrono::steady_clock::time_point m_firstWait;
    std::thread m_thread;
};

} // namespace lum::test
