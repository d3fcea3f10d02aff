// The downloads of media-server photos, away from the render worker: each
// server's downloads run in the order asked on a thread of that server's own,
// which ends once it has nothing left to do. A server that sends slowly or
// not at all holds up neither the thumbnails of local photos nor the photos
// of another server.
//
// Threads: Queue from any thread; the jobs run on the servers' threads.
// Stop (the destructor too) tells every job to stop, runs those still queued
// with the stop set (so that each can say it did not finish) and waits for
// the threads.
#pragma once

#include "env/Mutex.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <thread>

class MediaDownloads {
public:
    // A job runs once; `stop` is set when the downloads are being stopped.
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    MediaDownloads() = default;
    ~MediaDownloads();
    MediaDownloads(const MediaDownloads&) = delete;
    MediaDownloads& operator=(const MediaDownloads&) = delete;

    void Queue(const std::string& server, Job job) EXCLUDES(m_lock);
    void Stop() EXCLUDES(m_lock);

private:
    struct Lane {
        std::deque<Job> jobs;
        bool running { false };
        std::thread thread; // the last one started; joined before the next starts
    };
    void Run(std::string server) EXCLUDES(m_lock);

    lum::Mutex m_lock;
    std::map<std::string, Lane> m_lanes GUARDED_BY(m_lock);
    std::atomic<bool> m_stop { false };
};
