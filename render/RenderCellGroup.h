// The tile of one drive or device in the import device chooser: the device's
// picture, its name, an import button and the counts of its photos with up to
// four of their thumbnails (kind 0), or the picture and name alone (kind 1),
// with the button too when the device's photos can be chosen one by one.
#pragma once

#include "render/RenderCell.h"
#include "render/WrapCoreList.h"

#include <string>
#include <vector>

// One look of the device picture: its header and the pixels of the normal,
// hot and hot-and-selected pictures (kept by the caller).
struct GroupPicture {
    BITMAPINFOHEADER header {};
    const BYTE* normal { nullptr };
    const BYTE* hot { nullptr };
    const BYTE* hotSelected { nullptr };
};

class RenderCellGroup : public RenderCell {
public:
    RenderCellGroup();
    ~RenderCellGroup() override;

    void Layout(const RECT* rect) override;
    // Mode 1 tests the button (never hit where none is drawn); the other
    // modes the picture.
    int HitTest(const POINT* point, int mode) override;
    int Draw(CDC* dc, const RECT* clip, const POINT* cursor, BOOL pressed) override;
    // The cell's item and every group item tell this window too.
    void SetNotifyWindow(HWND window) override;

    void SetName(const char* name) { m_name = name ? name : ""; }
    const std::string& GetName() const { return m_name; }
    void SetIndex(int index) { m_index = index; }
    int GetIndex() const { return m_index; }
    // 0: a device with photos (button, counts, thumbnails); 1: picture and name.
    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }
    // A kind 1 cell with the button (kind 0 cells always have it).
    void SetButton(BOOL shown) { m_buttonShown = shown; }
    BOOL HasButton() const { return m_kind == 0 || m_buttonShown; }
    // The new and the total number of photos.
    void SetCounts(int first, int second);
    // The pictures of kind 0 and kind 1; copied (the pixels stay the caller's).
    void SetStyleA(const GroupPicture& picture);
    void SetStyleB(const GroupPicture& picture);

    // With value 0 and not drawn yet.
    void AddItem(WrapCore* item);
    // Null outside the list.
    WrapCore* GetItem(int index) const;
    int GetItemCount() const { return m_groupItems.Count(); }
    // A nonzero value draws the thumbnail again at the next paint.
    void SetItemValue(int index, int value);

    const RECT& GetButtonRect() const { return m_button; }
    // The thumbnail slots, relative to the cell's corner.
    static const RECT kThumbnailSlots[4];

private:
    struct Picture {
        BITMAPINFOHEADER header {};
        bool set { false };
        const BYTE* pixels[3] {};
    };
    void DrawDevicePicture(HDC dc, bool hot);
    void DrawButton(CDC* dc, const POINT* cursor);
    void DrawTexts(HDC dc);

    std::string m_name;
    int m_index { 0 };
    int m_kind { 0 };
    int m_counts[2] {};
    WrapCoreList m_groupItems;
    std::vector<int> m_values;
    std::vector<BOOL> m_itemsDrawn;
    Picture m_styles[2];
    RECT m_button {};
    BOOL m_buttonShown { FALSE };
};
