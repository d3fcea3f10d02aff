/*
 * Queue appends to a server's lane and starts a thread if none is running; Run drains the lane and
 * returns; Stop raises the flag passed to jobs and joins.
 */
#include "online/MediaDownloads.h"

#include <vector>

MediaDownloads::~MediaDownloads() { Stop(); }

void MediaDownloads::Queue(const std::string& server, Job job)
{
    lum::MutexLock hold(m_lock);
    if (m_stop) {
        // Stopped: the job only says it did not finish, here.
        hold.Unlock();
        job(m_stop);
        return;
    }
    Lane& lane = m_lanes[server];
    lane.jobs.push_back(std::move(job));
    if (lane.running)
        return;
    // The lane's previous thread found nothing more to do and is ending.
    if (lane.thread.joinable())
        lane.thread.join();
    lane.running = true;
    lane.thread = std::thread(&MediaDownloads::Run, this, server);
}

void MediaDownloads::Run(std::string server)
{
    for (;;) {
        Job job;
        {
            lum::MutexLock hold(m_lock);
            Lane& lane = m_lanes[server];
            if (lane.jobs.empty()) {
                // Cleared under the lock that saw the queue empty, so a job queued next starts a
                // new thread instead of being stranded.
                lane.running = false;
                return;
            }
            job = std::move(lane.jobs.front());
            lane.jobs.pop_front();
        }
        job(m_stop);
    }
}

void MediaDownloads::Stop()
{
    std::vector<std::thread> threads;
    {
        lum::MutexLock hold(m_lock);
        // Set under the lock, so no Queue can start a thread after the collection below.
        m_stop = true;
        for (auto& entry : m_lanes) {
            if (entry.second.thread.joinable())
                threads.push_back(std::move(entry.second.thread));
        }
    }
    // Joined without the lock, which Run needs to fetch the remaining jobs.
    for (std::thread& thread : threads)
        thread.join();
}
