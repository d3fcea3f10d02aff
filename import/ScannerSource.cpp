/*
 * Lists scanners, opens one and scans its pages to JPEG files on a worker thread. The calls go
 * EnumerateDevices, SelectDevice, Acquire; the worker then saves page after page and posts its end
 * to the owner window. The state is atomic and tells both threads what is allowed, while results
 * and failure causes pass between them under the lock. The session itself has no lock: it is
 * released only after the worker has been joined.
 */
#include "import/ScannerSource.h"

#include "env/PrivateMessages.h"
#include "env/ReplaceFile.h"

#include "duzo_image.h"
#include "kernel_files.h"
#include "kernel_handles.h"
#include "user.h"
#include "winerror.h"

#include <cerrno>
#include <cstring>

std::unique_ptr<ScannerSource> ScannerSource::Create(HWND owner)
{
    if (!owner || !lum::StartScannerLibrary())
        return nullptr;
    return std::make_unique<ScannerSource>(owner);
}

// Destroying a std::thread that is still joinable ends the program, and the worker uses this
// object, so it has to be joined first.
ScannerSource::~ScannerSource() { CloseDevice(); }

void ScannerSource::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

int ScannerSource::EnumerateDevices()
{
    // New finds are added behind the existing entries, and only their number is returned. Without
    // ClearDevices in between, a second call lists the same scanners again.
    if (m_state == kOpen)
        CloseDevice();
    std::vector<lum::ScannerDevice> found = lum::ListScanners();
    for (const lum::ScannerDevice& device : found) {
        m_devices.push_back(device);
        std::string name = device.vendor.empty() ? device.model : device.vendor + " " + device.model;
        m_names.push_back(name.empty() ? device.name : name);
    }
    return static_cast<int>(found.size());
}

const char* ScannerSource::GetDeviceName(int index)
{
    return index >= 0 && index < GetDeviceCount() ? m_names[static_cast<size_t>(index)].c_str() : nullptr;
}

std::string ScannerSource::GetDeviceIdentity(int index)
{
    return index >= 0 && index < GetDeviceCount() ? m_devices[static_cast<size_t>(index)].name : std::string();
}

void ScannerSource::ClearDevices()
{
    m_devices.clear();
    m_names.clear();
}

int ScannerSource::SelectDevice(int index)
{
    if (m_state == kOpen)
        CloseDevice();
    // CloseDevice has just brought an open scanner back to ready, so this turns away a source that
    // is still scanning.
    if (m_state != kReady)
        return E_FAIL;
    if (index < 0 || index >= GetDeviceCount())
        return 1;
    m_session = lum::ScannerSession::Open(m_devices[static_cast<size_t>(index)].name);
    m_openFailed = !m_session;
    if (!m_session)
        return 1;
    m_state = kOpen;
    return 0;
}

int ScannerSource::Acquire(HWND owner)
{
    if (owner)
        m_owner = owner;
    if (m_state != kOpen)
        return 0;
    // The last worker may have finished but is still joinable, and assigning a new thread over a
    // joinable one would end the program.
    Join();
    {
        lum::MutexLock hold(m_lock);
        m_transferred.clear();
        m_failure.clear();
        m_saveFailed = false;
        m_saveError = 0;
    }
    std::string folder = m_destination;
    // SavePage adds its own slash: "/a/b//" becomes "/a/b", while a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Both are set before the thread exists, so a Cancel right after Acquire finds a scanning
    // state and its stop request is not wiped out again.
    m_stopRequested = false;
    m_state = kScanning;
    m_worker = std::thread([this, folder] { Scan(folder); });
    return 0;
}

void ScannerSource::Scan(std::string folder)
{
    int number = HighestPictureNumber(folder, {});
    bool failed = false;
    // A flatbed gives the same page again at every start: one page; a feeder
    // says when it is empty.
    const bool feeder = m_session->HasFeeder();
    // A feeder's page count is not known ahead, so each progress step claims one page more than
    // was saved: 1 of 2, then 2 of 3. A flatbed reports 1 of 1.
    for (int page = 0; !failed && (feeder || page < 1); ++page) {
        m_state = kPageReady;
        lum::ScannedPage scanned;
        m_state = kReading;
        lum::ScannerSession::Result result =
            m_stopRequested ? lum::ScannerSession::Result::Cancelled : m_session->ScanPage(scanned);
        m_state = kScanning;
        if (result == lum::ScannerSession::Result::NoMorePages)
            break;
        // A stop asked for while the page started is kept too.
        if (result != lum::ScannerSession::Result::Page || m_stopRequested) {
            if (result == lum::ScannerSession::Result::Failed && !m_stopRequested) {
                lum::MutexLock hold(m_lock);
                m_failure = m_session->FailureText();
            }
            failed = true;
            break;
        }
        std::string path = SavePage(scanned, folder, number);
        if (path.empty()) {
            // Read before the lock is taken, since later calls could overwrite the last error.
            const DWORD cause = GetLastError();
            lum::MutexLock hold(m_lock);
            m_saveFailed = true;
            m_saveError = cause;
            failed = true;
            break;
        }
        {
            lum::MutexLock hold(m_lock);
            m_transferred.push_back(path);
        }
        // A feeder's next page may follow; a flatbed gives one.
        if (HWND progress = m_progressWindow.load())
            PostMessage(progress, WM_PROGRESS_STEP, static_cast<WPARAM>(page + 1), feeder ? page + 2 : 1);
    }
    // Must come before the messages: an owner that answers them with another Acquire would find
    // the state not open, and no scan would start.
    m_state = kOpen;
    LPARAM self = reinterpret_cast<LPARAM>(this);
    if (failed)
        PostMessage(m_owner, WM_TRANSFER_FAILED, 0, self);
    PostMessage(m_owner, WM_TRANSFER_DONE, 0, self);
}

const std::vector<std::string>* ScannerSource::GetTransferredFiles()
{
    lum::MutexLock hold(m_lock);
    // The caller gets a pointer it reads without the lock, so it points to a copy the worker never
    // touches. The next call overwrites that copy.
    m_handedOut = m_transferred;
    return &m_handedOut;
}

std::string ScannerSource::GetFailureText()
{
    lum::MutexLock hold(m_lock);
    return m_failure;
}

bool ScannerSource::PageNotSaved(DWORD* error)
{
    lum::MutexLock hold(m_lock);
    if (error)
        *error = m_saveError;
    return m_saveFailed;
}

void ScannerSource::Cancel()
{
    // The comparison covers states 5 to 7. The flag goes up before the session is told, so a page
    // that then comes back as failed is taken for the user's stop and leaves no failure text.
    if (m_session && m_state >= kScanning) {
        m_stopRequested = true;
        m_session->Cancel();
    }
}

void ScannerSource::CloseDevice()
{
    // The order matters: stop the scan, wait for the worker, and only then release the session it
    // reads from. A worker that ran leaves the state open, which the last step turns into ready.
    Cancel();
    Join();
    m_session.reset();
    if (m_state == kOpen)
        m_state = kReady;
}

std::string ScannerSource::SavePage(const lum::ScannedPage& page, const std::string& folder, int& number)
{
    TImage picture;
    if (page.width <= 0 || page.height <= 0 || !picture.Create(page.width, page.height, 24))
        return {};
    for (LONG y = 0; y < page.height; ++y) {
        // The scanned rows lie packed, three bytes a pixel: at width 100, row 2 starts at byte
        // 600. The multiplication is done in size_t so that large pages do not overflow an int.
        const uint8_t* in = page.rgb.data() + static_cast<size_t>(y) * page.width * 3;
        BYTE* out = picture.GetLine(y);
        for (int x = 0; x < page.width; ++x) { // the picture keeps blue first
            out[x * 3] = in[x * 3 + 2];
            out[x * 3 + 1] = in[x * 3 + 1];
            out[x * 3 + 2] = in[x * 3];
        }
    }
    std::vector<BYTE> bytes;
    std::string name;
    // Cleared so that a failure which sets no error reads as 0, unknown, and not as some older
    // cause.
    SetLastError(ERROR_SUCCESS);
    if (!TImageJPEG().Encode(picture, bytes) || !NextPictureName(folder, number, name))
        return {};
    std::string path = folder + "/" + name;
    // Written whole beside its name, and never over a picture that appeared
    // meanwhile. A failure leaves its cause (a full disk, a folder that cannot
    // be written) as the last error, for the user's message.
    lum::ReplacementFile file(path);
    if (!file.IsOpen())
        return {};
    const auto size = static_cast<LONGLONG>(bytes.size());
    // Likewise, a short write that sets no errno must not report a stale one.
    errno = 0;
    if (file.Stream().Write(bytes.data(), size) != size) {
        lum::NoteWriteFailure(errno);
        return {};
    }
    if (!file.CommitNew())
        return {};
    return path;
}
