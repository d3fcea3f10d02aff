// The removable-drive source: the desktop's mounted volumes that may be
// camera cards (removable or of unknown kind, not floppies, with a DCIM
// folder), named by their mount points; acquiring lists the selected card's
// camera files (the lenient rules) as items.
#pragma once

#include "import/AcquisitionSource.h"

#include <string>
#include <vector>

class DriveSource : public AcquisitionSource {
public:
    DriveSource() = default;

    int EnumerateDevices() override;
    int GetDeviceCount() override { return static_cast<int>(m_roots.size()); }
    const char* GetDeviceName(int index) override;
    // E_UNEXPECTED for a drive that is gone.
    int SelectDevice(int index) override;
    // Lists the selected drive's camera files; answers how many.
    int Acquire(HWND owner) override;
    int GetItemCount() override { return static_cast<int>(m_items.GetCount()); }
    SourceItemCursor* BeginItemEnum() override { return BeginItems(m_items); }
    bool NextItem(SourceItemCursor* cursor, SourceItem** item) override { return NextItemOf(m_items, cursor, item); }
    // Copies the item's file into the folder under its name, replacing a
    // file of that name.
    bool CopyItem(SourceItem* item, const char* folder) override;
    // Forgets every drive.
    bool ResetDevices();

    const std::string& GetSelectedRoot() const { return m_selected.root; }

private:
    // The selected drive.
    struct DriveDevice {
        std::string root;
    };

    // At most 40 drives are kept, as many as the device chooser shows.
    static constexpr size_t kMaxDrives = 40;
    std::vector<std::string> m_roots;
    DriveDevice m_selected;
    SourceItemList m_items { SourceItem::kDrive, this };
};
