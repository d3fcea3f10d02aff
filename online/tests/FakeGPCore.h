// A client core of the tests' own: answers every command from a script the
// test sets up, on a thread of its own, and records what it was asked.
#pragma once

#include "online/GPCore.h"

#include "env/Mutex.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <thread>
#include <vector>

// A photo of a listing: caption and id alike, its thumbnail at
// "http://s/t_<id>.jpg".
inline GPImageProp FakePhotoProp(const std::string& id, const std::string& full = "http://s/p.jpg", int64_t size = 3)
{
    GPImageProp prop;
    prop.id = id;
    prop.caption = id;
    prop.urlFull = full;
    prop.urlThumb = "http://s/t_" + id + ".jpg";
    prop.fileSize = size;
    prop.modified = "2004-05-17:10-00-00";
    return prop;
}

// Execute records a command under m_lock, then a new thread either runs the script set for its
// type or calls Answer, which goes through Fill. Tests may change the standing results at any
// time, since the setters, Fill and the getters take the same lock; scripts run without it, so
// they can call any of these themselves.
class FakeGPCore : public XGPCore {
public:
    // How a command is answered; by default it completes at once.
    using Script = std::function<void(GPCommand& command, FakeGPCore& core)>;

    FakeGPCore() { GPSetCore(this); }
    ~FakeGPCore() override
    {
        GPSetCore(nullptr);
        std::vector<std::thread> threads;
        {
            lum::MutexLock hold(m_lock);
            // Taken out under the lock but joined after it is released: a worker still in Fill
            // needs m_lock, and joining while holding it would deadlock.
            threads.swap(m_threads);
        }
        // A script that never returns blocks the destructor here, so a test must release its
        // scripts before the core goes.
        for (auto& t : threads)
            t.join();
    }

    bool HasSystem() override { return true; }
    bool Execute(std::shared_ptr<GPCommand> command) override
    {
        Script script;
        {
            lum::MutexLock hold(m_lock);
            // Recorded before the refusal check, so refused commands also show up in Asked,
            // Commands and LastOf.
            m_asked.push_back(command->type);
            m_commands.push_back(command);
            if (m_refuse.count(command->type))
                return false;
            auto found = m_scripts.find(command->type);
            // A copy, so a later SetScript affects only commands executed after it.
            script = found != m_scripts.end() ? found->second : Script();
            // The captured pointer keeps the command alive for the thread. Reports come from that
            // thread and may arrive before Execute has returned.
            m_threads.emplace_back([this, command, script] {
                if (script)
                    script(*command, *this);
                else
                    Answer(*command);
            });
        }
        return true;
    }

    // Fills the standing results of a command kind and reports it done.
    void Answer(GPCommand& command)
    {
        // Results go in before the reports, so whoever sees kGPDone finds them complete; Fill has
        // released the lock by then.
        Fill(command);
        command.Report(kGPStarted);
        command.Report(kGPDone);
    }
    void Fill(GPCommand& command)
    {
        lum::MutexLock hold(m_lock);
        switch (command.type) {
        case kGPCmdStatus:
            command.status = m_status;
            break;
        case kGPCmdListAlbums:
            command.dirs = m_albums;
            break;
        case kGPCmdListPhotos:
            // An album never set gives an empty list, and a command without texts looks under the
            // empty name.
            command.images = m_photos[command.texts.empty() ? std::string() : command.texts[0]];
            break;
        case kGPCmdCreateAlbum:
            command.dir = m_created;
            command.hasDir = true;
            break;
        case kGPCmdOneTimeUrl:
            command.url = m_url;
            break;
        case kGPCmdOpenSession:
            // Changes the standing status too: after SetStatus(0, 5) and an opened session, a
            // status command gets state 2 with detail 5 still in place.
            m_status.sessionState = 2;
            break;
        case kGPCmdDownload:
        case kGPCmdUpload:
            // Echoes the request: the entries handed in come back as the results.
            command.images = command.entries;
            break;
        default:
            break;
        }
    }

    void SetScript(uint32_t type, Script script)
    {
        lum::MutexLock hold(m_lock);
        // Replaces any earlier script of the type; an empty one brings back the default answer.
        m_scripts[type] = std::move(script);
    }
    void Refuse(uint32_t type)
    {
        lum::MutexLock hold(m_lock);
        // Lasts for the life of the core and wins over a script of the same type.
        m_refuse[type] = true;
    }
    void SetStatus(int state, int detail)
    {
        lum::MutexLock hold(m_lock);
        m_status.sessionState = state;
        m_status.detail = detail;
    }
    void SetAlbums(std::vector<GPDirProp> albums)
    {
        lum::MutexLock hold(m_lock);
        m_albums = std::move(albums);
    }
    void SetPhotos(const std::string& album, std::vector<GPImageProp> photos)
    {
        lum::MutexLock hold(m_lock);
        m_photos[album] = std::move(photos);
    }
    void SetCreated(GPDirProp dir)
    {
        lum::MutexLock hold(m_lock);
        m_created = std::move(dir);
    }
    void SetUrl(std::string url)
    {
        lum::MutexLock hold(m_lock);
        m_url = std::move(url);
    }
    std::vector<uint32_t> Asked()
    {
        lum::MutexLock hold(m_lock);
        return m_asked;
    }
    std::vector<std::shared_ptr<GPCommand>> Commands()
    {
        lum::MutexLock hold(m_lock);
        return m_commands;
    }
    std::shared_ptr<GPCommand> LastOf(uint32_t type)
    {
        lum::MutexLock hold(m_lock);
        // Searched from the newest back, so repeated commands of a type give the latest; null when
        // none was asked.
        for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
            if ((*it)->type == type)
                return *it;
        }
        return nullptr;
    }

private:
    lum::Mutex m_lock;
    std::map<uint32_t, Script> m_scripts GUARDED_BY(m_lock);
    std::map<uint32_t, bool> m_refuse GUARDED_BY(m_lock);
    GPStatuses m_status GUARDED_BY(m_lock) { 2, 0, {} };
    std::vector<GPDirProp> m_albums GUARDED_BY(m_lock);
    std::map<std::string, std::vector<GPImageProp>> m_photos GUARDED_BY(m_lock);
    GPDirProp m_created GUARDED_BY(m_lock) { "album-new", "new" };
    std::string m_url GUARDED_BY(m_lock) { "https://share.example/once" };
    std::vector<uint32_t> m_asked GUARDED_BY(m_lock);
    std::vector<std::shared_ptr<GPCommand>> m_commands GUARDED_BY(m_lock);
    std::vector<std::thread> m_threads GUARDED_BY(m_lock);
};
