/*
 * Builds one device list out of three sources and leads an import back to the source behind the
 * chosen entry. Each entry records its source's type and its index there, and Import uses that
 * pair to find the source and select the device. The source is then remembered, and
 * GetTransferredFiles asks it for the results. Init or SetSource comes first, then
 * BuildDeviceList; the destination has to be set before Import, because the scanner reads it when
 * the scan starts.
 */
#include "import/SourceManager.h"

#include "import/CameraSource.h"
#include "import/DriveSource.h"
#include "import/ScannerSource.h"

#include "env/PrivateMessages.h"

#include "user.h"

SourceManager::~SourceManager() = default;

bool SourceManager::Init(HWND owner)
{
    m_selectedType = 0;
    m_camera = CameraSource::Create(owner);
    m_drive = std::make_unique<DriveSource>();
    m_scanner = ScannerSource::Create(owner);
    m_owner = owner;
    return m_scanner || m_drive;
}

void SourceManager::Append(AcquisitionSource* source, int type)
{
    if (!source)
        return;
    int found = source->EnumerateDevices();
    // The new devices are the last ones in the source: with 5 known and 2 just found, they are
    // numbers 3 and 4.
    int first = source->GetDeviceCount() - found;
    for (int i = 0; i < found; ++i) {
        const char* name = source->GetDeviceName(first + i);
        m_devices.push_back({ name ? name : "", first + i, type, source->GetDeviceIdentity(first + i) });
    }
}

int SourceManager::BuildDeviceList()
{
    // Entries are added to whatever the list holds, so the difference counts this call's devices
    // only. The order of the three calls fixes the list indexes.
    size_t before = m_devices.size();
    Append(m_drive.get(), DeviceEntry::kDrive);
    Append(m_scanner.get(), DeviceEntry::kScanner);
    Append(m_camera.get(), DeviceEntry::kCamera);
    return static_cast<int>(m_devices.size() - before);
}

std::vector<std::string> SourceManager::GetDeviceNames() const
{
    std::vector<std::string> names;
    for (const DeviceEntry& entry : m_devices)
        names.push_back(entry.name);
    return names;
}

int SourceManager::FindDevice(int type, const std::string& identity) const
{
    for (size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].type == type && m_devices[i].identity == identity)
            return static_cast<int>(i);
    return -1;
}

const DeviceEntry* SourceManager::GetDevice(int index) const
{
    return index >= 0 && index < GetDeviceCount() ? &m_devices[static_cast<size_t>(index)] : nullptr;
}

int SourceManager::GetDeviceType(int index) const
{
    const DeviceEntry* entry = GetDevice(index);
    return entry ? entry->type : 0;
}

AcquisitionSource* SourceManager::GetSource(int type) const
{
    switch (type) {
    case DeviceEntry::kCamera:
        return m_camera.get();
    case DeviceEntry::kScanner:
        return m_scanner.get();
    case DeviceEntry::kDrive:
        return m_drive.get();
    default:
        return nullptr;
    }
}

void SourceManager::SetSource(int type, std::unique_ptr<AcquisitionSource> source)
{
    switch (type) {
    case DeviceEntry::kCamera:
        m_camera = std::move(source);
        break;
    case DeviceEntry::kScanner:
        m_scanner = std::move(source);
        break;
    case DeviceEntry::kDrive:
        m_drive = std::move(source);
        break;
    default:
        break;
    }
}

// The drive source is given no folder here.
void SourceManager::SetDestination(const char* folder)
{
    if (m_scanner)
        m_scanner->SetDestination(folder);
    if (m_camera)
        m_camera->SetDestination(folder);
}

void SourceManager::Import(int index, HWND owner)
{
    const DeviceEntry* entry = GetDevice(index);
    AcquisitionSource* source = entry ? GetSource(entry->type) : nullptr;
    m_selectedType = entry ? entry->type : 0;
    m_selected = source;
    // The check for a missing source comes first, so SelectDevice is not called through null.
    // Every nonzero answer counts as a failure, both 1 and E_FAIL from the scanner.
    m_selectFailed = !source || source->SelectDevice(entry->index) != 0;
    if (m_selectFailed) {
        // The owner always hears of an end.
        PostMessage(m_owner, WM_TRANSFER_FAILED, 0, 0);
        PostMessage(m_owner, WM_TRANSFER_DONE, 0, 0);
        return;
    }
    source->Acquire(owner);
}

void SourceManager::CloseTwainSource()
{
    // SetSource may have put in another kind of source, which has no CloseDevice; the cast gives
    // null for that and for a missing scanner.
    if (auto* scanner = dynamic_cast<ScannerSource*>(m_scanner.get()))
        scanner->CloseDevice();
}

const std::vector<std::string>* SourceManager::GetTransferredFiles()
{
    // Nothing is selected before the first Import, or after one whose index named no device.
    return m_selected ? m_selected->GetTransferredFiles() : nullptr;
}
