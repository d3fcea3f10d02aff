// One way of bringing pictures in (removable drives, scanners, cameras): its
// devices, named and numbered from 0 within the source, one of them selected,
// an acquisition from it, and the pictures the acquisition wrote. The base
// versions do nothing and answer 0, false or none.
#pragma once

#include "wintypes.h"

#include <memory>
#include <string>
#include <vector>

class AcquisitionSource;

// One item a source offers: a file on a drive or a picture on a camera.
class SourceItem {
public:
    enum Kind { kNone = 0, kCamera = 1, kDrive = 2 };

    SourceItem(std::string name, INT_PTR deviceHandle) : m_name(std::move(name)), m_handle(deviceHandle) { }
    virtual ~SourceItem() = default;

    const std::string& GetName() const { return m_name; }
    const std::string& GetPath() const { return m_path; }
    void SetPath(std::string path) { m_path = std::move(path); }
    // A drive item's running index; a camera item's index in its listing.
    INT_PTR GetDeviceHandle() const { return m_handle; }
    int GetKind() const { return m_kind; }
    AcquisitionSource* GetOwner() const { return m_owner; }

    // 24-bit pixels of the thumbnail, bottom-up rows, with their header.
    const std::vector<BYTE>& GetPixels() const { return m_pixels; }
    const BITMAPINFOHEADER& GetHeader() const { return m_header; }
    void SetPixels(std::vector<BYTE> pixels, LONG width, LONG height);
    // Asks the owner only while the item has no pixels.
    bool LoadThumbnail();
    bool CopyTo(const char* folder);

private:
    friend class SourceItemList;
    std::string m_name;
    std::string m_path;
    INT_PTR m_handle { 0 };
    std::vector<BYTE> m_pixels;
    BITMAPINFOHEADER m_header {};
    int m_kind { kNone };
    AcquisitionSource* m_owner { nullptr };
};

// The items of one source, stamped with its kind and owner.
class SourceItemList {
public:
    SourceItemList(int kind, AcquisitionSource* owner) : m_kind(kind), m_owner(owner) { }
    size_t GetCount() const { return m_items.size(); }
    SourceItem* Add(std::string name, INT_PTR deviceHandle);
    SourceItem* GetAt(size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }
    void Clear() { m_items.clear(); }

private:
    int m_kind;
    AcquisitionSource* m_owner;
    std::vector<std::unique_ptr<SourceItem>> m_items;
};

// A position in a source's item list, handed out by BeginItemEnum.
struct SourceItemCursor {
    size_t position { 0 };
};

class AcquisitionSource {
public:
    virtual ~AcquisitionSource() = default;

    virtual int GetItemCount() { return 0; }
    // Starts the acquisition from the selected device.
    virtual int Acquire(HWND owner) { return 0; }
    // 0 on success.
    virtual int SelectDevice(int index) { return 0; }
    // None when the index is out of range.
    virtual const char* GetDeviceName(int index) { return nullptr; }
    // What names the device whatever its place in the list (a camera's model
    // and port, a scanner's device name); the name unless a source knows better.
    virtual std::string GetDeviceIdentity(int index)
    {
        const char* name = GetDeviceName(index);
        return name ? name : "";
    }
    virtual void ClearDevices() { }
    virtual int GetDeviceCount() { return 0; }
    // Appends the devices found; answers how many.
    virtual int EnumerateDevices() { return 0; }
    virtual bool LoadThumbnail(SourceItem* item) { return false; }
    // None for an empty list; the caller deletes the cursor.
    virtual SourceItemCursor* BeginItemEnum() { return nullptr; }
    // Hands out the item under the cursor (none at the end) and advances;
    // true while more follow.
    virtual bool NextItem(SourceItemCursor* cursor, SourceItem** item)
    {
        *item = nullptr;
        return false;
    }
    virtual bool CopyItem(SourceItem* item, const char* folder) { return false; }
    // Full paths of the pictures the last acquisition wrote; none for a drive.
    virtual const std::vector<std::string>* GetTransferredFiles() { return nullptr; }
    virtual void SetDestination(const char* folder)
    {
        if (folder)
            m_destination = folder;
    }
    const std::string& GetDestination() const { return m_destination; }

protected:
    // BeginItemEnum and NextItem over a list.
    static SourceItemCursor* BeginItems(const SourceItemList& items);
    static bool NextItemOf(const SourceItemList& items, SourceItemCursor* cursor, SourceItem** item);

    std::string m_destination;
};

// Scanned and camera pictures are named "PIC" and five digits, ".jpg",
// numbered on from the highest number in the destination folder.
// The highest number of the folder's "PIC?????.<ext>" names with one of the
// extensions (any extension when none is given), 0 when there is none.
int HighestPictureNumber(const std::string& folder, const std::vector<std::string>& extensions);
// Advances the number (after 99999 comes 0) to the next one whose
// "PIC%05d<extension>" the folder does not hold, and names it. False when all
// are taken, rather than looking for ever.
bool NextPictureName(const std::string& folder, int& number, std::string& name, const std::string& extension = ".jpg");
