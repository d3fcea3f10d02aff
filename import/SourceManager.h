// The sources of one import window merged into one numbered device list:
// drives first, then scanners, then cameras, each numbered from 0 within its
// source. The device chooser and the destination step build their lists the
// same way, so an index handed between them names the same device. An
// import request goes to the source that owns the chosen entry.
//
// User-interface thread only.
#pragma once

#include "import/AcquisitionSource.h"

#include <memory>
#include <string>
#include <vector>

struct DeviceEntry {
    enum Type { kCamera = 1, kScanner = 2, kDrive = 3 };
    std::string name;
    int index { 0 }; // within its source
    int type { 0 };
    std::string identity; // stable across lists: see AcquisitionSource::GetDeviceIdentity
};

class DriveSource;

class SourceManager {
public:
    SourceManager() = default;
    virtual ~SourceManager();
    SourceManager(const SourceManager&) = delete;
    SourceManager& operator=(const SourceManager&) = delete;

    // Creates the sources for the owner window (messages go there): the
    // camera source when the camera library is there, the drive source
    // always, the scanner source when the scanner library is there. True
    // when the drive or the scanner source exists.
    bool Init(HWND owner);
    // Appends every device of every source; answers how many. Built once.
    int BuildDeviceList();
    int GetDeviceCount() const { return static_cast<int>(m_devices.size()); }
    std::vector<std::string> GetDeviceNames() const;
    // 0 when the index is out of range.
    int GetDeviceType(int index) const;
    const DeviceEntry* GetDevice(int index) const;
    // The list index of the device of that type and identity; -1 when absent.
    int FindDevice(int type, const std::string& identity) const;
    // The scanner's and the camera's destination folder.
    void SetDestination(const char* folder);
    // Selects the entry's device and acquires from it; a device that cannot
    // be selected posts WM_TRANSFER_FAILED then WM_TRANSFER_DONE to the owner.
    void Import(int index, HWND owner);
    const std::vector<std::string>* GetTransferredFiles();
    // After a transfer: the scanner source closes the device it opened for it
    // (as a TWAIN source closes its data source), so that the scanner is free
    // for other programs; its transferred files stay.
    void CloseTwainSource();
    AcquisitionSource* GetSelectedSource() const { return m_selected; }
    int GetSelectedType() const { return m_selectedType; }
    // The last Import found no such device, or could not open it (unplugged
    // since it was listed, switched off, in use).
    bool SelectFailed() const { return m_selectFailed; }

    // The sources, none when missing (tests and the windows that list items).
    AcquisitionSource* GetSource(int type) const;
    // Replaces a source (tests give their own); none removes it.
    void SetSource(int type, std::unique_ptr<AcquisitionSource> source);

private:
    void Append(AcquisitionSource* source, int type);

    HWND m_owner { nullptr };
    std::unique_ptr<AcquisitionSource> m_camera;
    std::unique_ptr<AcquisitionSource> m_drive;
    std::unique_ptr<AcquisitionSource> m_scanner;
    AcquisitionSource* m_selected { nullptr };
    int m_selectedType { 0 };
    bool m_selectFailed { false };
    std::vector<DeviceEntry> m_devices;
};
