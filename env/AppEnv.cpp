#include "env/AppEnv.h"

#include "env/PathFunctions.h"
#include "env/PathUtil.h"
#include "env/RegKey.h"
#include "env/VersionInfo.h"
#include "kernel_files.h"
#include "kernel_locale.h"
#include "kernel_system.h"
#include "shell.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kSuiteDataFolder[] = "/Velk Corporation/Framewright Studio";

std::string RegString(int kind, const char* subkey, const char* name)
{
    std::string value;
    RegKey(kind, subkey).GetString(name, value);
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    return value;
}

// This program's own file, or "" when its name does not fit.
std::string OwnExecutable()
{
    char self[MAX_PATH * 4];
    const DWORD length = GetModuleFileName(nullptr, self, sizeof self);
    return length > 0 && length < sizeof self ? std::string(self, length) : std::string();
}

// A folder the registry names, or else leaf below the folder base() gives (that
// folder itself for an empty leaf); base is asked only when the registry is silent.
template <typename Base>
std::string RegPathOr(int kind, const char* name, Base base, const char* leaf)
{
    std::string path = RegString(kind, nullptr, name);
    if (path.empty())
        if (const char* folder = base())
            path = std::string(folder) + leaf;
    return path;
}

// The desktop's folder of that kind, whether or not it exists yet.
std::string ShellFolder(int csidl)
{
    char path[MAX_PATH];
    const HRESULT result = SHGetFolderPath(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return result == S_OK || result == S_FALSE ? std::string(path) : std::string();
}

bool UserLocaleIsJapanese() { return PRIMARYLANGID(GetUserDefaultLangID()) == LANG_JAPANESE; }

}

AppEnv* AppEnv::Instance()
{
    // Built on first use (thread-safe), destroyed at exit.
    static AppEnv instance;
    return &instance;
}

AppEnv::AppEnv()
    : AppEnv(GetDllVersion("comctl32.dll"))
{
}

AppEnv::AppEnv(DWORD comctlVersion)
{
    OSVERSIONINFO version {};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionEx(&version)) {
        m_isNT = version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS;
        m_isXPOrLater = m_isNT
            && ((version.dwMajorVersion == 5 && version.dwMinorVersion >= 1) || version.dwMajorVersion >= 6);
    }
    DWORD japanese = 0;
    m_isJapanese = RegKey(9, nullptr).GetDWORD("IsJapanese", &japanese) ? japanese != 0 : UserLocaleIsJapanese();
    // A version that cannot be read counts as older controls, without the
    // features of 5.80 (balloon tips).
    m_hasComCtl580 = comctlVersion >= ((5u << 16) | 80u);
}

template <typename Compute>
const char* AppEnv::Get(Field field, Compute compute)
{
    if (const char* value = m_values[field].load(std::memory_order_acquire))
        return value;
    const std::string value = compute();
    if (!value.empty()) {
        lum::MutexLock lock(m_lock);
        StoreLocked(field, value);
    }
    return m_values[field].load(std::memory_order_acquire);
}

void AppEnv::StoreLocked(Field field, const std::string& value)
{
    if (m_values[field].load(std::memory_order_relaxed))
        return; // published texts never change
    m_storage[field] = std::make_unique<std::string>(value);
    m_values[field].store(m_storage[field]->c_str(), std::memory_order_release);
}

// The folder, created with its missing parents; empty when it cannot be made.
std::string AppEnv::ExistingFolder(const std::string& path)
{
    if (path.empty())
        return {};
    PathUtil util;
    if (!util.Exists(path.c_str()))
        util.CreateDirectories(path.c_str());
    return util.Exists(path.c_str()) ? path : std::string();
}

std::string AppEnv::Sibling(const char* subkey, const char* file)
{
    const std::string root = RegString(11, subkey, "RootPath");
    if (root.empty())
        return {};
    return file ? root + "/" + file : root;
}

const char* AppEnv::GetMyDocumentsPath()
{
    return Get(MyDocuments, [&] { return ExistingFolder(ShellFolder(CSIDL_PERSONAL)); });
}

const char* AppEnv::GetMyPicturesPath()
{
    return Get(MyPictures, [&] {
        std::string path = ExistingFolder(ShellFolder(CSIDL_MYPICTURES));
        if (path.empty())
            if (const char* documents = GetMyDocumentsPath())
                path = ExistingFolder(std::string(documents) + "/My Pictures");
        if (path.empty())
            if (const char* exe = GetExePath())
                path = ExistingFolder(std::string(exe) + "/My Pictures");
        return path;
    });
}

const char* AppEnv::GetCommonPicturesPath()
{
    // The desktop has no pictures folder shared by all users.
    return nullptr;
}

const char* AppEnv::GetUserDataPath()
{
    return Get(UserData, [&] {
        const std::string data = ShellFolder(CSIDL_APPDATA);
        if (!data.empty())
            return PrivateFolder(data + kSuiteDataFolder);
        const char* exe = GetExePath();
        return exe ? PrivateFolder(std::string(exe) + "/My Pictures") : std::string();
    });
}

// The per-user data folder holds the photo library and the suite's shared
// files: it is made for the user alone, and refused when another user owns it
// or may write to it (they could read the library or plant links in it).
std::string AppEnv::PrivateFolder(const std::string& path)
{
    lum::CreatePrivateFolder(path.c_str());
    const char* problem = lum::PrivateFolderProblem(path.c_str());
    lum::MutexLock lock(m_lock);
    if (!problem) {
        m_userDataProblem.clear();
        return path;
    }
    m_userDataProblem = "The data folder \"" + path + "\" cannot be used safely: " + problem
        + ". The photo library and the files the suite's programs share are not opened until the folder belongs to"
          " you and no one else may write to it.";
    return {};
}

std::string AppEnv::GetUserDataProblem()
{
    lum::MutexLock lock(m_lock);
    return m_userDataProblem;
}

const char* AppEnv::GetCommonDataPath()
{
    // No folder is writable by every user, so the suite's common data lives in
    // the per-user data folder, as where a system has no common folder.
    return Get(CommonData, [&] {
        const char* user = GetUserDataPath();
        return user ? std::string(user) : std::string();
    });
}

const char* AppEnv::GetExePath()
{
    return Get(Exe, [&] {
        std::string path = RegString(1, nullptr, "ExePath");
        if (path.empty())
            if (const std::string self = OwnExecutable(); !self.empty())
                path = RemoveBackslash(GetDirectoryPart(self.c_str()).c_str());
        return path;
    });
}

const char* AppEnv::GetHtmlPath()
{
    return Get(Html, [&] {
        const char* exe = GetExePath();
        return exe ? std::string(exe) + "/Html" : std::string();
    });
}

const char* AppEnv::GetUIDataPath()
{
    return Get(UIData, [&] { return RegPathOr(1, "UIDataPath", [&] { return GetExePath(); }, "/UIData"); });
}

const char* AppEnv::GetSharedUIDataPath()
{
    return Get(SharedUIData, [&] { return RegPathOr(9, "UIDataPath", [&] { return GetUIDataPath(); }, ""); });
}

const char* AppEnv::GetSamplePath()
{
    return Get(Sample, [&] { return RegPathOr(1, "SamplePath", [&] { return GetExePath(); }, "/Samples"); });
}

const char* AppEnv::GetFoyerRootPath() { return Get(Foyer, [&] { return Sibling("Foyer", nullptr); }); }
const char* AppEnv::GetLeafbookExePath() { return Get(Leafbook, [&] { return Sibling("Leafbook", "Leafbook.exe"); }); }
const char* AppEnv::GetStitchboxExePath() { return Get(Stitchbox, [&] { return Sibling("Stitchbox", "Stitchbox.exe"); }); }
const char* AppEnv::GetInkroomExePath() { return Get(Inkroom, [&] { return Sibling("Inkroom", "Inkroom.exe"); }); }
const char* AppEnv::GetSlidereelExePath() { return Get(Slidereel, [&] { return Sibling("Slidereel", "Slidereel.exe"); }); }

const char* AppEnv::GetScreenSaverPath()
{
    return Get(ScreenSaver, [&] { return Sibling("Slidereel", "Framewright Studio Screen Saver.scr"); });
}

const char* AppEnv::GetLumarchiveExePath()
{
    return Get(Lumarchive, [&] {
        std::string path = Sibling("Lumarchive", "Lumarchive.exe");
        if (path.empty())
            path = OwnExecutable(); // not installed through the suite: this very program
        return path;
    });
}

const char* AppEnv::GetRootPath()
{
    return Get(Root, [&] { return RegPathOr(9, "RootPath", [&] { return GetExePath(); }, ""); });
}

const char* AppEnv::GetIllustPath()
{
    return Get(Illust, [&] { return RegPathOr(9, "IllustPath", [&] { return GetRootPath(); }, "/Illust"); });
}

const char* AppEnv::GetTexturePath()
{
    return Get(Texture, [&] { return RegPathOr(9, "TexturePath", [&] { return GetRootPath(); }, "/Texture"); });
}

const char* AppEnv::GetHelpdeckPath()
{
    return Get(Helpdeck, [&] {
        std::string path;
        RegKey(7, "Software\\Velk Corporation\\Helpdeck").GetString("hdk_path", path);
        if (!path.empty()) {
            std::string option;
            if (RegKey(7, "Software\\Velk Corporation\\Helpdeck\\Options").GetString("photo", option)) {
                lum::MutexLock lock(m_lock);
                StoreLocked(HelpdeckOption, " " + option + " ");
            }
        } else {
            RegKey(7, "Software\\Velk Corporation\\Carelink for Zeno").GetString("hdk_path", path);
        }
        return PathUtil().Exists(path.c_str()) ? path : std::string();
    });
}

const char* AppEnv::GetHelpdeckOption() { return m_values[HelpdeckOption].load(std::memory_order_acquire); }

const char* AppEnv::GetRegistryKeyName()
{
    return Get(RegistryKeyName, [&] {
        const std::string path = RegKey(1, nullptr).GetPath();
        return path.size() > 9 ? path.substr(9) : std::string();
    });
}

BOOL AppEnv::IsSupportZenoMedia() const
{
    if (!m_isXPOrLater)
        return FALSE;
    DWORD value = 1;
    RegKey(9, nullptr).GetDWORD("IsSupportZenoMedia", &value);
    return value;
}

BOOL HasAlbumConduit()
{
    std::string conduit;
    return RegKey(5, "Tolu Album").GetString("Conduit", conduit) && !conduit.empty() ? TRUE : FALSE;
}
