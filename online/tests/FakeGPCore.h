// A client core of the tests' own: answers every command from a script the
// test sets up, on a thread of its own, and records what it was asked.
#pragma once

#include "online/GPCore.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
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
            std::lock_guard<std::mutex> hold(m_lock);
            threads.swap(m_threads);
        }
        for (auto& t : threads)
            t.join();
    }

    bool HasSystem() override { return true; }
    bool Execute(std::shared_ptr<GPCommand> command) override
    {
        Script script;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_asked.push_back(command->type);
            m_commands.push_back(command);
            if (m_refuse.count(command->type))
                return false;
            auto found = m_scripts.find(command->type);
            script = found != m_scripts.end() ? found->second : Script();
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
        Fill(command);
        command.Report(kGPStarted);
        command.Report(kGPDone);
    }
    void Fill(GPCommand& command)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        switch (command.type) {
        case kGPCmdStatus:
            command.status = m_status;
            break;
        case kGPCmdListAlbums:
            command.dirs = m_albums;
            break;
        case kGPCmdListPhotos:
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
            m_status.sessionState = 2;
            break;
        case kGPCmdDownload:
        case kGPCmdUpload:
            command.images = command.entries;
            break;
        default:
            break;
        }
    }

    void SetScript(uint32_t type, Script script)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_scripts[type] = std::move(script);
    }
    void Refuse(uint32_t type)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_refuse[type] = true;
    }
    void SetStatus(int state, int detail)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_status.sessionState = state;
        m_status.detail = detail;
    }
    void SetAlbums(std::vector<GPDirProp> albums)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_albums = std::move(albums);
    }
    void SetPhotos(const std::string& album, std::vector<GPImageProp> photos)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_photos[album] = std::move(photos);
    }
    void SetCreated(GPDirProp dir)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_created = std::move(dir);
    }
    void SetUrl(std::string url)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_url = std::move(url);
    }
    std::vector<uint32_t> Asked()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_asked;
    }
    std::vector<std::shared_ptr<GPCommand>> Commands()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_commands;
    }
    std::shared_ptr<GPCommand> LastOf(uint32_t type)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
            if ((*it)->type == type)
                return *it;
        }
        return nullptr;
    }

private:
    std::mutex m_lock;
    std::map<uint32_t, Script> m_scripts;
    std::map<uint32_t, bool> m_refuse;
    GPStatuses m_status { 2, 0, {} };
    std::vector<GPDirProp> m_albums;
    std::map<std::string, std::vector<GPImageProp>> m_photos;
    GPDirProp m_created { "album-new", "new" };
    std::string m_url { "https://share.example/once" };
    std::vector<uint32_t> m_asked;
    std::vector<std::shared_ptr<GPCommand>> m_commands;
    std::vector<std::thread> m_threads;
};
