// A library file in a private folder, a running manager, and a poster that
// records notifications instead of posting them.
#pragma once

#include "photodb/ADODBAccessor.h"
#include "photodb/DbManager.h"
#include "env/Mutex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

struct PostedMessage {
    HWND hwnd;
    UINT msg;
    std::string name;
    LPARAM record;
};

// Puts itself in place of the current poster for as long as it lives and then gives the former one
// back, so nested ones must end in the reverse order of their making.
class RecordingPoster : public NotificationPoster {
public:
    RecordingPoster() { m_previous = NotificationPoster::Replace(this); }
    ~RecordingPoster() override { NotificationPoster::Replace(m_previous); }
    // Set m_dead to have one window reported as gone; until then only a null window is.
    bool IsWindowAlive(HWND hwnd) override { return hwnd != m_dead; }
    void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        lum::MutexLock lock(m_mutex);
        // The name is copied while the call lasts; the record stays a bare number and holds no
        // reference.
        m_posted.push_back({ hwnd, msg, reinterpret_cast<const char*>(wParam), lParam });
    }
    std::vector<PostedMessage> Posted()
    {
        lum::MutexLock lock(m_mutex);
        return m_posted;
    }
    HWND m_dead { nullptr };

private:
    NotificationPoster* m_previous;
    lum::Mutex m_mutex;
    std::vector<PostedMessage> m_posted GUARDED_BY(m_mutex);
};

// A manager that keeps the messages it would show the user.
class ShowingManager : public DbManager {
public:
    using DbManager::DbManager;
    std::vector<std::string> m_shown;

protected:
    void ShowMessage(const std::string& text) override { m_shown.push_back(text); }
};

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = std::string(tmp ? tmp : "/tmp") + "/photodb.XXXXXX";
        std::vector<char> dir(base.begin(), base.end());
        dir.push_back('\0');
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        m_dir = dir.data();
        m_path = m_dir + "/" + DbManager::kFileName;
    }
    void TearDown() override
    {
        // The manager goes before its folder is removed; the records in m_held are released later,
        // with the fixture.
        m_db.reset();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    DbManager& Db()
    {
        // Made at first use, so a test can change m_path or prepare the file first, and can reopen
        // the library by resetting m_db.
        if (!m_db)
            m_db = std::make_unique<DbManager>(m_path);
        return *m_db;
    }
    // Runs the record synchronously, keeping a reference for the caller.
    template <class T> T* Run(T* record)
    {
        // Taken before Submit, so that the record outlives the submission; m_held takes this
        // reference over and releases it, so the caller must not.
        record->AddRef();
        EXPECT_TRUE(Db().Submit(record, nullptr, TRUE)) << record->GetName();
        m_held.emplace_back(record);
        return record;
    }
    struct Releaser {
        void operator()(ADODBAccessor* r) const { r->Release(); }
    };
    std::string m_dir;
    std::string m_path;
    std::unique_ptr<DbManager> m_db;
    std::vector<std::unique_ptr<ADODBAccessor, Releaser>> m_held;
};
