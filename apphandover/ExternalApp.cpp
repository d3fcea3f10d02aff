/*
 * Keeps entries for programs that take photos, stores them in the registry and starts them with
 * photo paths as arguments. Launch gathers the paths of the list items, PrepareFiles passes on or
 * converts each one, and ArgumentVectors cuts the result into batches of one start each.
 * Conversion works through state held in the entry (temporary folder, names taken, paths left
 * out), which PrepareFiles resets, so the left-out lists must be read before the next run. The
 * list classes hold entries by value; copying one carries its settings but neither its icon nor
 * that state.
 */
#include "apphandover/ExternalApp.h"

#include "render/WrapCore.h"
#include "render/WrapCoreList.h"

#include "env/RegKey.h"
#include "env/TempFiles.h"

#include "desktop_apps.h"
#include "duzo_image.h"
#include "kernel.h"
#include "kernel_process.h"
#include "shell_folder.h"
#include "user_cursor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <strings.h>

namespace {

std::string SubkeyOf(const std::string& name) { return std::string(ExternalApp::kRegistryKey) + "\\" + name; }

// Null means that no copy can be written in this format. The match is on one exact type, so 0 (no
// conversion) and a mask of several types both give null.
const char* ExtensionOfType(DWORD type)
{
    switch (type) {
    case DUZO_IMAGE_JPEG: return ".jpg";
    case DUZO_IMAGE_BMP: return ".bmp";
    case DUZO_IMAGE_PNG: return ".png";
    case DUZO_IMAGE_TIFF: return ".tif";
    case DUZO_IMAGE_GIF: return ".gif";
    default: return nullptr;
    }
}

// Only the last extension goes: "/a/trip.old.png" gives "trip.old".
std::string BaseNameOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return p.stem().string();
}

} // namespace

// ---- ExternalApp ----------------------------------------------------------------

ExternalApp::ExternalApp(std::string path, std::string name, std::string parameters, std::string version,
                         DWORD supportedFormats, DWORD convertFormat)
    : m_path(std::move(path))
    , m_name(std::move(name))
    , m_parameters(std::move(parameters))
    , m_version(std::move(version))
    , m_supportedFormats(supportedFormats)
    , m_convertFormat(convertFormat)
{
    // A text that cannot be split is not reported from here; the entry dialog tests it before it
    // builds an entry.
    lum::desktop::SplitArguments(m_parameters, m_arguments);
}

// m_icon is already null from its member initializer, so the assignment finds no icon to destroy.
ExternalApp::ExternalApp(const ExternalApp& other) { *this = other; }

ExternalApp& ExternalApp::operator=(const ExternalApp& other)
{
    // Without this test, assigning an entry to itself would destroy its own icon.
    if (this == &other)
        return *this;
    DestroyIconHeld();
    m_path = other.m_path;
    m_name = other.m_name;
    m_parameters = other.m_parameters;
    m_version = other.m_version;
    m_supportedFormats = other.m_supportedFormats;
    m_convertFormat = other.m_convertFormat;
    m_arguments = other.m_arguments;
    return *this;
}

ExternalApp::~ExternalApp() { DestroyIconHeld(); }

// m_parameters stays as it was and SaveToRegistry writes only that text, so arguments set here do
// not survive a save and load.
void ExternalApp::SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

void ExternalApp::DestroyIconHeld()
{
    if (m_icon)
        DestroyIcon(m_icon);
    m_icon = nullptr;
}

// Each call drops the icon held and extracts it again, so a handle from an earlier call is dead
// afterwards. The entry keeps ownership: the handle also dies when the entry is assigned to or
// destroyed, which happens when a growing list copies its entries to new storage.
HICON ExternalApp::GetIcon()
{
    DestroyIconHeld();
    DWORD attributes = GetFileAttributes(m_path.c_str());
    if (m_path.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    SHFILEINFO info {};
    if (SHGetFileInfo(m_path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON))
        m_icon = info.hIcon;
    return m_icon;
}

// The entry is replaced only after all five reads succeeded; on FALSE it keeps its former values.
BOOL ExternalApp::LoadFromRegistry(const char* name)
{
    if (!name || !*name)
        return FALSE;
    const RegKey key(RegKey::UserProgramVersion, SubkeyOf(name).c_str());
    std::string path, parameters, version;
    DWORD supported = 0, convert = 0;
    if (!key.GetString("Path", path) || !key.GetString("Param", parameters) || !key.GetString("Version", version)
        || !key.GetDWORD("SupportedFormat", &supported) || !key.GetDWORD("ConvertFormat", &convert))
        return FALSE;
    *this = ExternalApp(path, name, parameters, version, supported, convert);
    return TRUE;
}

BOOL ExternalApp::SaveToRegistry() const
{
    // Writing stops at the first value that fails, and those before it stay written. The name is
    // not a value of its own but the subkey.
    const RegKey key(RegKey::UserProgramVersion, SubkeyOf(m_name).c_str());
    return key.SetString("Path", m_path.c_str()) && key.SetString("Param", m_parameters.c_str())
        && key.SetString("Version", m_version.c_str()) && key.SetDWORD("SupportedFormat", m_supportedFormats)
        && key.SetDWORD("ConvertFormat", m_convertFormat);
}

ExternalApp::Copy ExternalApp::ConvertedCopy(const std::string& source, std::string& target)
{
    // The encoder comes first, so an entry without a conversion format gives up before the photo
    // is opened.
    const char* extension = ExtensionOfType(m_convertFormat);
    std::unique_ptr<TImage> encoder(extension ? TImageGenerator::CreateByType(static_cast<int>(m_convertFormat))
                                              : nullptr);
    if (!encoder)
        return Copy::Unread;
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(source.c_str(), -1));
    if (!picture || picture->Open(source.c_str(), DUZO_OPEN_PATH, -1, 0) < 0 || picture->GetImage(0) < 0)
        return Copy::Unread;
    picture->Close();
    if (picture->FindInt32("cut_short", 0) != 0)
        return Copy::Damaged;
    // The first photo that needs converting makes the folder and later ones of the same run share
    // it. m_convertFolder is set only after success, so after a failure the next photo tries
    // again.
    if (m_convertFolder.empty()) {
        std::string name;
        if (!MakeTempFileName(nullptr, name))
            return Copy::Unread;
        std::error_code ec;
        // create_directories returns false for a directory that already exists and fails on a
        // file, so the name has to be free first.
        std::filesystem::remove(name, ec);
        if (!std::filesystem::create_directories(name, ec))
            return Copy::Unread;
        m_convertFolder = name + "/";
    }
    // Two photos of one base name from different folders get names of their own.
    const std::string base = BaseNameOf(source);
    target = m_convertFolder + base + extension;
    // With JPEG as the format, a/pic.png, b/pic.png and c/pic.bmp become pic.jpg, pic_01.jpg and
    // pic_02.jpg.
    for (int n = 1; std::find(m_convertedNames.begin(), m_convertedNames.end(), target) != m_convertedNames.end(); ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%02d", n);
        target = m_convertFolder + base + suffix + extension;
    }
    // A failed write may leave part of a file. It is removed and its name is not recorded, so a
    // later photo can take it.
    if (picture->SetImage(encoder.get(), target.c_str(), 1) < 0) {
        std::error_code ec;
        std::filesystem::remove(target, ec);
        return Copy::Unread;
    }
    m_convertedNames.push_back(target);
    return Copy::Made;
}

std::vector<std::string> ExternalApp::PrepareFiles(const std::vector<std::string>& paths)
{
    // Emptying the folder name makes the next conversion create a new folder. Files of an earlier
    // run stay on disk, where a program started with them may still read them.
    m_convertFolder.clear();
    m_convertedNames.clear();
    m_unread.clear();
    m_damaged.clear();
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        const int type = TImageGenerator::GetImageType(path.c_str(), -1, 1);
        // Types are bits of one mask. A file of unknown type (0 or less) is not passed on as it is
        // but goes to ConvertedCopy, which tries to open it.
        if (type > 0 && (static_cast<DWORD>(type) & m_supportedFormats) != 0) {
            files.push_back(path);
            continue;
        }
        std::string converted;
        switch (ConvertedCopy(path, converted)) {
        case Copy::Made: files.push_back(std::move(converted)); break;
        case Copy::Unread: m_unread.push_back(path); break;
        case Copy::Damaged: m_damaged.push_back(path); break;
        }
    }
    return files;
}

std::vector<std::vector<std::string>> ExternalApp::ArgumentVectors(const std::vector<std::string>& files) const
{
    std::vector<std::vector<std::string>> starts;
    // 45 files give three starts of 20, 20 and 5; no files give no start. Each start repeats the
    // program path as its first argument and the program's own arguments before the photos.
    for (size_t first = 0; first < files.size(); first += kFilesPerStart) {
        std::vector<std::string> argv { m_path };
        argv.insert(argv.end(), m_arguments.begin(), m_arguments.end());
        const size_t last = std::min(files.size(), first + kFilesPerStart);
        argv.insert(argv.end(), files.begin() + static_cast<std::ptrdiff_t>(first),
                    files.begin() + static_cast<std::ptrdiff_t>(last));
        starts.push_back(std::move(argv));
    }
    return starts;
}

int ExternalApp::Launch(WrapCoreList* items)
{
    if (!items)
        return 0;
    std::vector<std::string> paths;
    for (int i = 0; i < items->Count(); ++i)
        if (const char* path = items->At(i)->GetPath())
            paths.emplace_back(path);
    // The vectors hold copies of the strings, so they outlast the temporary list from
    // PrepareFiles. The pause follows the last start too: 45 photos hold the calling thread for at
    // least 1.5 seconds.
    for (const std::vector<std::string>& argv : ArgumentVectors(PrepareFiles(paths))) {
        // Like the program it stands for, a start that fails is not reported.
        if (HANDLE process = lum::StartProgram(m_path.c_str(), argv))
            CloseHandle(process);
        // A pace, not a wait: a program that keeps one instance takes the next batch from its
        // running instance once it had time to start, and nothing of it says when it is ready.
        Sleep(kPauseBetweenStartsMs);
    }
    return 0;
}

// ---- ExternalApps ---------------------------------------------------------------

int ExternalApps::LoadFromRegistry()
{
    m_apps.clear();
    std::vector<std::string> names;
    if (!RegKey(RegKey::UserProgramVersion, ExternalApp::kRegistryKey).EnumSubKeys(names))
        return 0;
    for (const std::string& name : names) {
        ExternalApp app;
        if (app.LoadFromRegistry(name.c_str()))
            m_apps.push_back(std::move(app));
    }
    return GetCount();
}

BOOL ExternalApps::SaveToRegistry()
{
    BOOL all = TRUE;
    for (const ExternalApp& app : m_apps)
        if (!app.SaveToRegistry())
            all = FALSE;
    if (!all)
        return FALSE;
    // Reached only when every write succeeded. An entry renamed from "Viewer" to "Editor" has its
    // new subkey by now, and the old one goes because no entry has that name. A deletion's result
    // does not change the return value.
    const RegKey root(RegKey::UserProgramVersion, ExternalApp::kRegistryKey);
    std::vector<std::string> names;
    root.EnumSubKeys(names);
    for (const std::string& name : names)
        if (FindName(name) < 0)
            root.DeleteSubKey(name.c_str());
    return TRUE;
}

int ExternalApps::FindName(const std::string& name) const
{
    for (size_t i = 0; i < m_apps.size(); ++i)
        if (strcasecmp(m_apps[i].GetName().c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

// ---- KnownExternalApps ----------------------------------------------------------

BOOL KnownExternalApps::Detect()
{
    RemoveAll();
    for (const lum::desktop::Application& found : lum::desktop::ImageApplications()) {
        if (GetCount() >= kMaxKnown)
            break;
        // With all format bits set, every photo of a recognised type is passed on unconverted, and
        // format 0 makes ConvertedCopy report the rest as unread. The arguments are set after
        // construction because the constructor fills them from the empty parameter text.
        ExternalApp app(found.path, found.name, std::string(), std::string(), 0xFFFFFFFF, 0);
        app.SetArguments(found.arguments);
        Add(app);
    }
    return GetCount() > 0;
}
