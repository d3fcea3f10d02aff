#include "import/CameraSource.h"

#include "import/CameraProgressWnd.h"
#include "import/ImportMessages.h"
#include "import/ImportPrompts.h"

#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "env/TextFunctions.h"
#include "resources/import_ids.h"

#include "device_hotplug.h"
#include "user.h"
#include "kernel_handles.h"
#include "winerror.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "duzo_preview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The picture's path on the camera: "/DCIM/100CANON/IMG_0001.JPG", and
// "/BIG_0001.JPG" for one in the camera's root folder.
std::string CameraPath(const lum::CameraPicture& picture)
{
    if (!picture.folder.empty() && picture.folder.back() == '/')
        return picture.folder + picture.name;
    return picture.folder + "/" + picture.name;
}

} // namespace

std::unique_ptr<CameraSource> CameraSource::Create(HWND owner) { return std::make_unique<CameraSource>(owner); }

CameraSource::CameraSource(HWND owner) : m_owner(owner)
{
    if (m_owner)
        m_deviceWatch = lum::WatchImagingDevices(m_owner, WM_DEVICE_LIST_CHANGED);
}

CameraSource::~CameraSource()
{
    if (m_deviceWatch)
        lum::StopImagingDeviceWatch(m_deviceWatch);
}

int CameraSource::EnumerateDevices()
{
    // A camera the user named in the settings: one the library cannot find
    // by itself (a folder camera, a port it does not search).
    lum::CameraDevice configured;
    RegKey acquire(RegKey::UserProgram, "Acquire");
    acquire.GetString("CameraModel", configured.model);
    acquire.GetString("CameraPort", configured.port);
    std::vector<lum::CameraDevice> found = lum::ListCameras(&configured);
    m_devices.insert(m_devices.end(), found.begin(), found.end());
    return static_cast<int>(found.size());
}

const char* CameraSource::GetDeviceName(int index)
{
    return index >= 0 && index < GetDeviceCount() ? m_devices[static_cast<size_t>(index)].model.c_str() : nullptr;
}

std::string CameraSource::GetDeviceIdentity(int index)
{
    if (index < 0 || index >= GetDeviceCount())
        return {};
    const lum::CameraDevice& device = m_devices[static_cast<size_t>(index)];
    return device.model + "@" + device.port;
}

int CameraSource::SelectDevice(int index)
{
    m_session.reset();
    if (index < 0 || index >= GetDeviceCount())
        return E_UNEXPECTED;
    m_session = lum::CameraSession::Open(m_devices[static_cast<size_t>(index)]);
    return m_session ? 0 : E_UNEXPECTED;
}

bool CameraSource::IsPicture(const lum::CameraPicture& picture)
{
    if (picture.mimeType.rfind("image/", 0) == 0)
        return true;
    const char* dot = std::strrchr(picture.name.c_str(), '.');
    return picture.mimeType.empty() && dot && (!strcasecmp(dot, ".jpg") || !strcasecmp(dot, ".jpeg"));
}

int CameraSource::Acquire(HWND owner)
{
    if (owner)
        m_owner = owner;
    m_transferred.clear();
    std::vector<lum::CameraPicture> pictures;
    if (m_session)
        for (lum::CameraPicture& picture : m_session->ListPictures()) {
            const std::string path = CameraPath(picture);
            if (IsPicture(picture)
                && (m_chosen.empty() || std::find(m_chosen.begin(), m_chosen.end(), path) != m_chosen.end()))
                pictures.push_back(std::move(picture));
        }
    int saved = pictures.empty() ? 0 : Transfer(pictures);
    // A camera that went (unplugged, switched off) or whose pictures were
    // deleted since they were chosen lists fewer of them: never passed over
    // in silence, as if they had been imported.
    if (pictures.empty())
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_CAMERA_EMPTY), MB_OK | MB_ICONWARNING);
    else if (pictures.size() < m_chosen.size())
        GetImportPrompts().Show(FormatImportString(IDS_IMPORT_CAMERA_MISSING, std::to_string(m_chosen.size() - pictures.size())),
                                MB_OK | MB_ICONWARNING);
    PostMessage(m_owner, saved ? WM_TRANSFER_DONE : WM_TRANSFER_FAILED, 0, 0);
    return saved;
}

int CameraSource::ListItems()
{
    m_items.Clear();
    m_listed.clear();
    if (!m_session)
        return 0;
    for (lum::CameraPicture& picture : m_session->ListPictures()) {
        if (!IsPicture(picture))
            continue;
        SourceItem* item = m_items.Add(picture.name, static_cast<INT_PTR>(m_listed.size()));
        item->SetPath(CameraPath(picture));
        m_listed.push_back(std::move(picture));
    }
    return static_cast<int>(m_listed.size());
}

bool CameraSource::LoadThumbnail(SourceItem* item)
{
    const INT_PTR handle = item ? item->GetDeviceHandle() : -1;
    if (!m_session || handle < 0 || handle >= static_cast<INT_PTR>(m_listed.size()))
        return false;
    const lum::CameraPreview bytes = m_session->Preview(m_listed[static_cast<size_t>(handle)]);
    if (bytes.picture.empty())
        return false;
    // Shown as the photo will be once imported: turned as its orientation asks.
    TImage preview;
    if (!DecodeCameraPreview(bytes.picture.data(), bytes.picture.size(), bytes.exif.data(), bytes.exif.size(), &preview)
        || (preview.GetBitCount() != 24 && !TEffectImage::ConvertDepth(&preview, 24)))
        return false;
    const BYTE* bits = preview.GetBits();
    item->SetPixels(std::vector<BYTE>(bits, bits + preview.GetSize()), preview.GetWidth(), preview.GetHeight());
    return true;
}

bool CameraSource::CopyItem(SourceItem* item, const char* folder)
{
    const INT_PTR handle = item ? item->GetDeviceHandle() : -1;
    if (!m_session || !folder || !*folder || handle < 0 || handle >= static_cast<INT_PTR>(m_listed.size())
        || item->GetName().empty())
        return false;
    std::string target = folder;
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    std::string name = item->GetName();
    // The camera names its files: a name that would lead out of the folder is refused.
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    if (!std::strchr(name.c_str(), '.'))
        name += ".jpg";
    target += "/" + name;
    const lum::CameraPicture& picture = m_listed[static_cast<size_t>(handle)];
    struct stat existing {};
    if (lstat(target.c_str(), &existing) != 0)
        return m_session->Download(picture, target);
    // The download never writes over a file: it lands beside the old one
    // whole, then takes its place in one step, so a failed transfer leaves
    // the old file as it was.
    std::string beside;
    for (int n = 0; beside.empty() || lstat(beside.c_str(), &existing) == 0; ++n)
        beside = target + ".lumcopy" + std::to_string(getpid()) + "-" + std::to_string(n);
    if (!m_session->Download(picture, beside))
        return false;
    if (std::rename(beside.c_str(), target.c_str()) != 0) {
        unlink(beside.c_str());
        return false;
    }
    return true;
}

int CameraSource::Transfer(const std::vector<lum::CameraPicture>& pictures)
{
    std::string folder = m_destination;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    int number = HighestPictureNumber(folder, { ".jpg" });
    const int count = static_cast<int>(pictures.size());
    CameraProgressWnd progress(count, CWnd::FromHandle(m_owner));
    progress.Create(IDD_IMPORT_COPY, CWnd::FromHandle(m_owner));
    progress.ShowWindow(SW_SHOW);
    int saved = 0;
    std::string failed; // the picture that could not be saved: it and those after it stay on the camera
    DWORD failedError = 0;
    std::vector<std::string> skipped; // pictures the camera could not give, passed over
    for (int i = 0; i < count && !progress.IsCancelled(); ++i) {
        progress.SendMessage(WM_PROGRESS_STEP, static_cast<WPARAM>(i), count);
        DispatchWaitingMessages();
        // Not a JPEG: the picture keeps its own kind of file, and its number
        // is one free for that kind (raw pictures imported before into the
        // same folder hold numbers that no ".jpg" does).
        std::string extension = ".jpg";
        const char* dot = std::strrchr(pictures[i].name.c_str(), '.');
        if (dot && strcasecmp(dot, ".jpg") && strcasecmp(dot, ".jpeg")) {
            extension = dot;
            for (char& c : extension)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        std::string name;
        if (!NextPictureName(folder, number, name, extension)) {
            failed = CameraPath(pictures[i]);
            progress.Abort();
            break;
        }
        std::string path = folder + "/" + name;
        if (!m_session->Download(pictures[i], path)) {
            const DWORD error = GetLastError();
            // One picture the camera cannot give (damaged, gone since the
            // listing) costs that picture only: the others are still
            // transferred, and the user is told which stayed on the camera.
            // A destination that cannot take it (full, not writable, gone)
            // would refuse the others too: that stops the transfer.
            DWORD destinationError = 0;
            if (error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL
                && CanWriteToFolder(folder.c_str(), &destinationError)) {
                skipped.push_back(CameraPath(pictures[i]));
                // A camera pulled out or switched off lists nothing more: the
                // rest is not waited on, picture by picture.
                if (m_session->ListPictures().empty()) {
                    for (int rest = i + 1; rest < count; ++rest)
                        skipped.push_back(CameraPath(pictures[rest]));
                    break;
                }
                progress.SendMessage(WM_PROGRESS_STEP, static_cast<WPARAM>(i + 1), count);
                DispatchWaitingMessages();
                continue;
            }
            failedError = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || !destinationError
                ? error
                : destinationError;
            failed = CameraPath(pictures[i]);
            progress.Abort();
            break;
        }
        m_transferred.push_back(path);
        ++saved;
        progress.SendMessage(WM_PROGRESS_STEP, static_cast<WPARAM>(i + 1), count);
        DispatchWaitingMessages();
    }
    // An import cut short (a full disk, a camera gone) is never passed over
    // as done: the user is told which picture stopped it.
    if (!skipped.empty())
        GetImportPrompts().Show(KeptOnMediumText(skipped, IDS_IMPORT_CAMERA_SKIPPED), MB_OK | MB_ICONWARNING);
    if (!failed.empty())
        GetImportPrompts().Show(CopyFailedText(failed, failedError), MB_OK | MB_ICONWARNING);
    return saved;
}
