#include "import/CameraSource.h"

#include "import/CameraProgressWnd.h"

#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "resources/import_ids.h"

#include "user.h"
#include "winerror.h"

#include <cstring>
#include <strings.h>

std::unique_ptr<CameraSource> CameraSource::Create(HWND owner) { return std::make_unique<CameraSource>(owner); }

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
        for (lum::CameraPicture& picture : m_session->ListPictures())
            if (IsPicture(picture))
                pictures.push_back(std::move(picture));
    int saved = pictures.empty() ? 0 : Transfer(pictures);
    PostMessage(m_owner, saved ? WM_TRANSFER_DONE : WM_TRANSFER_FAILED, 0, 0);
    return saved;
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
    for (int i = 0; i < count && !progress.IsCancelled(); ++i) {
        progress.SendMessage(WM_PROGRESS_STEP, static_cast<WPARAM>(i), count);
        DispatchWaitingMessages();
        std::string name;
        if (!NextPictureName(folder, number, name)) {
            progress.Abort();
            break;
        }
        const char* dot = std::strrchr(pictures[i].name.c_str(), '.');
        if (dot && strcasecmp(dot, ".jpg") && strcasecmp(dot, ".jpeg")) {
            // Not a JPEG: the picture keeps its own kind of file.
            name = name.substr(0, 8) + dot;
            for (char& c : name)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            name.replace(0, 3, "PIC");
        }
        std::string path = folder + "/" + name;
        if (!m_session->Download(pictures[i], path)) {
            progress.Abort();
            break;
        }
        m_transferred.push_back(path);
        ++saved;
        progress.SendMessage(WM_PROGRESS_STEP, static_cast<WPARAM>(i + 1), count);
        DispatchWaitingMessages();
    }
    return saved;
}
