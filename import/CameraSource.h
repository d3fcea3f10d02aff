// The camera source: cameras and phones the camera library finds (and the
// camera chosen in its settings), named by model. Acquiring transfers the
// selected camera's pictures into the destination folder as "PIC" and five
// digits, numbered on from the folder's highest, under a modeless progress
// window that the user can cancel between pictures; the owner then hears
// WM_TRANSFER_DONE when a picture was saved, else WM_TRANSFER_FAILED.
//
// While it lives, the owner hears WM_DEVICE_LIST_CHANGED (posted) whenever a
// camera, phone or scanner is plugged in or out.
//
// User-interface thread only: the transfer dispatches the thread's messages
// between its steps, so the window stays alive.
#pragma once

#include "import/AcquisitionSource.h"

#include "cameras.h"

#include <memory>
#include <string>
#include <vector>

class CameraSource : public AcquisitionSource {
public:
    // None when the camera library cannot be used.
    static std::unique_ptr<CameraSource> Create(HWND owner);
    explicit CameraSource(HWND owner);
    ~CameraSource() override;

    int EnumerateDevices() override;
    int GetDeviceCount() override { return static_cast<int>(m_devices.size()); }
    const char* GetDeviceName(int index) override;
    // "<model>@<port>".
    std::string GetDeviceIdentity(int index) override;
    void ClearDevices() override { m_devices.clear(); }
    // E_UNEXPECTED when the camera cannot be opened.
    int SelectDevice(int index) override;
    // Answers the number of pictures saved: the chosen ones, or every one.
    int Acquire(HWND owner) override;

    // The selected camera's pictures as items, named by their file name with
    // "<folder>/<name>" on the camera as their path; answers how many.
    int ListItems();
    int GetItemCount() override { return static_cast<int>(m_items.GetCount()); }
    SourceItemCursor* BeginItemEnum() override { return BeginItems(m_items); }
    bool NextItem(SourceItemCursor* cursor, SourceItem** item) override { return NextItemOf(m_items, cursor, item); }
    // The camera's own small preview of the item's picture, when it has one.
    bool LoadThumbnail(SourceItem* item) override;
    // Transfers the item's picture into the folder under the item's name (a
    // name without an extension gets ".jpg"), replacing a file of that name.
    bool CopyItem(SourceItem* item, const char* folder) override;
    // Only the pictures of these paths ("<folder>/<name>") are transferred by
    // the next acquisition; none transfers every picture.
    void SetChosenPictures(std::vector<std::string> paths) { m_chosen = std::move(paths); }
    const std::vector<std::string>* GetTransferredFiles() override { return &m_transferred; }

    // A picture the transfer takes: images only.
    static bool IsPicture(const lum::CameraPicture& picture);

private:
    int Transfer(const std::vector<lum::CameraPicture>& pictures);

    HWND m_owner;
    UINT_PTR m_deviceWatch { 0 };
    std::vector<lum::CameraDevice> m_devices;
    std::unique_ptr<lum::CameraSession> m_session;
    std::vector<std::string> m_transferred;
    std::vector<lum::CameraPicture> m_listed; // the items' pictures, by the items' handles
    SourceItemList m_items { SourceItem::kCamera, this };
    std::vector<std::string> m_chosen;
};
