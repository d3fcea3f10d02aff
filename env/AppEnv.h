// The process-wide environment: system facts, the program's, the suite's and the
// user's folders, and the paths of the suite's sibling programs. Each answer is
// computed on first request and kept until exit; a missing answer (null) is
// looked for again at the next request. Any thread may ask.
#pragma once

#include "env/Mutex.h"
#include "wintypes.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

class AppEnv {
public:
    static AppEnv* Instance();
    virtual ~AppEnv() = default;

    // Folders (without a final '/'); the texts live until process exit.
    const char* GetMyDocumentsPath();
    const char* GetMyPicturesPath();
    const char* GetCommonPicturesPath();
    const char* GetCommonDataPath();
    const char* GetUserDataPath();
    const char* GetExePath();
    const char* GetHtmlPath();
    const char* GetUIDataPath();
    const char* GetSharedUIDataPath();
    const char* GetSamplePath();
    const char* GetFoyerRootPath();
    const char* GetLeafbookExePath();
    const char* GetLumarchiveExePath();
    const char* GetStitchboxExePath();
    const char* GetInkroomExePath();
    const char* GetSlidereelExePath();
    const char* GetScreenSaverPath();
    const char* GetIllustPath();
    const char* GetTexturePath();
    const char* GetRootPath();
    const char* GetHelpdeckPath();
    const char* GetHelpdeckOption();
    const char* GetRegistryKeyName();

    BOOL IsNT() const { return m_isNT; }
    BOOL IsXPOrLater() const { return m_isXPOrLater; }
    BOOL IsJapanese() const { return m_isJapanese; }
    BOOL HasComCtl580() const { return m_hasComCtl580; }
    // Read afresh at every call.
    BOOL IsSupportZenoMedia() const;

    // Why the per-user data folder could not be used (it belongs to another
    // user, or others may write to it), in words for the user, naming it; empty
    // when GetUserDataPath answers a folder. The application shows it at
    // start-up when GetUserDataPath answers null.
    std::string GetUserDataProblem() EXCLUDES(m_lock);

private:
    AppEnv();
    // comctlVersion: what GetDllVersion of "comctl32.dll" answered.
    explicit AppEnv(DWORD comctlVersion);
    friend struct AppEnvTestAccess;

    enum Field {
        MyDocuments, MyPictures, CommonPictures, CommonData, UserData, Exe, Html, UIData, SharedUIData, Sample,
        Foyer, Leafbook, Lumarchive, Stitchbox, Inkroom, Slidereel, ScreenSaver, Illust, Texture, Root, Helpdeck,
        HelpdeckOption, RegistryKeyName, FieldCount
    };
    template <typename Compute>
    const char* Get(Field field, Compute compute) EXCLUDES(m_lock);
    void StoreLocked(Field field, const std::string& value) REQUIRES(m_lock);
    std::string ExistingFolder(const std::string& path);
    std::string PrivateFolder(const std::string& path) EXCLUDES(m_lock);
    std::string Sibling(const char* subkey, const char* file);

    // Readers take the published pointer without a lock; m_lock guards
    // publishing. An answer is computed without it (one answer may be built
    // from others), so two threads may compute the same answer at once: the
    // first one published is kept.
    lum::Mutex m_lock;
    std::array<std::atomic<const char*>, FieldCount> m_values {};
    std::array<std::unique_ptr<std::string>, FieldCount> m_storage GUARDED_BY(m_lock);
    std::string m_userDataProblem GUARDED_BY(m_lock);
    BOOL m_isNT { TRUE };
    BOOL m_isXPOrLater { TRUE };
    BOOL m_isJapanese { FALSE };
    BOOL m_hasComCtl580 { TRUE };
};

// The kind-5 key "Tolu Album" holds a non-empty "Conduit".
BOOL HasAlbumConduit();
