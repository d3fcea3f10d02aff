// The scanner source: the scanners of the scanner library, named by vendor
// and model. Acquiring scans with the scanner's current settings on a worker
// thread (one page from a flatbed, every page of a feeder) and saves each
// page as a JPEG "PIC" and five digits in the destination folder; the owner
// hears WM_TRANSFER_DONE (lParam = this source) when the scan ended, after
// WM_TRANSFER_FAILED when it failed or was cancelled.
//
// States follow the scanner's life: 1 nothing, 2 library started (not kept
// apart here), 3 ready, 4 scanner open, 5 scanning, 6 page ready, 7 reading
// a page. Only the worker moves between 5 and 7.
#pragma once

#include "import/AcquisitionSource.h"

#include "env/Mutex.h"

#include "scanners.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ScannerSource : public AcquisitionSource {
public:
    enum State { kNothing = 1, kLibrary = 2, kReady = 3, kOpen = 4, kScanning = 5, kPageReady = 6, kReading = 7 };

    // None without an owner or when the scanner library cannot start.
    static std::unique_ptr<ScannerSource> Create(HWND owner);
    explicit ScannerSource(HWND owner) : m_owner(owner) { }
    ~ScannerSource() override;

    int EnumerateDevices() override;
    int GetDeviceCount() override { return static_cast<int>(m_devices.size()); }
    const char* GetDeviceName(int index) override;
    // The scanner library's device name ("test:0", "genesys:libusb:001:004").
    std::string GetDeviceIdentity(int index) override;
    void ClearDevices() override;
    // 0; 1 when the scanner cannot be opened; E_FAIL when the library is not ready.
    int SelectDevice(int index) override;
    // Starts the scan on the worker; answers 0.
    int Acquire(HWND owner) override;
    // Valid once the owner heard WM_TRANSFER_DONE.
    const std::vector<std::string>* GetTransferredFiles() override;
    // Closes the open scanner (waits for a scan under way to end).
    void CloseDevice();
    // Stops a scan under way: the page being read is dropped, none follows.
    // Also when the worker has not started its page yet.
    void Cancel();

    // The window told of the pages as they come (WM_PROGRESS_STEP: pages
    // saved, pages expected); none by default. Set before Acquire.
    void SetProgressWindow(HWND window) { m_progressWindow = window; }

    int GetState() const { return m_state.load(); }
    // Why the last scan failed, in the scanner's words; empty when it did not
    // fail, was stopped by the user or gave no words. Valid once the owner
    // heard WM_TRANSFER_DONE.
    std::string GetFailureText();
    // The last SelectDevice could not open the scanner (in use by another
    // program, switched off, unplugged since the list was made).
    bool OpenFailed() const { return m_openFailed; }
    // The last scan stopped at a page that could not be saved (a full disk,
    // a folder that cannot be written); *error is its cause, 0 when unknown.
    // Valid once the owner heard WM_TRANSFER_DONE.
    bool PageNotSaved(DWORD* error);
    // Saves 24-bit RGB rows as a JPEG under a new name in the folder (never
    // over a file); the path, "" when it could not be written.
    static std::string SavePage(const lum::ScannedPage& page, const std::string& folder, int& number);

private:
    void Scan(std::string folder);
    void Join();

    HWND m_owner;
    std::atomic<HWND> m_progressWindow { nullptr };
    std::vector<lum::ScannerDevice> m_devices;
    std::vector<std::string> m_names;
    std::unique_ptr<lum::ScannerSession> m_session;
    std::atomic<int> m_state { kReady };
    bool m_openFailed { false }; // the user-interface thread's
    // The user's stop, from Cancel until the next acquisition: the session
    // forgets a cancel that comes before its page starts.
    std::atomic<bool> m_stopRequested { false };
    std::thread m_worker;
    lum::Mutex m_lock;
    std::vector<std::string> m_transferred GUARDED_BY(m_lock);
    std::string m_failure GUARDED_BY(m_lock);
    bool m_saveFailed GUARDED_BY(m_lock) { false };
    DWORD m_saveError GUARDED_BY(m_lock) { 0 };
    std::vector<std::string> m_handedOut; // the UI thread's copy
};
