// The tree control's images: strips of four state images of equal height
// stacked top to bottom (normal, hot, pressed, selected), split into 24-bit
// pixel sets with an optional transparent colour; the image list whose entries
// the items refer to by index; and the expand-button strip (collapsed,
// expanded, collapsed and hot, expanded and hot), with the control's own
// default drawn when no file is loaded.
#pragma once

#include "afxtypes.h"
#include "wintypes.h"

#include <memory>
#include <vector>

class TImage;

// Four images cut from one 24-bit strip: a header whose height is that of one
// image, the pixels of the whole strip (bottom-up, shared between the
// collapsed and expanded sets of an entry made from one file), and where each
// image starts in them.
struct UITreeImageSet {
    static constexpr int kStates = 4;

    BITMAPINFOHEADER header {};
    std::shared_ptr<std::vector<BYTE>> pixels;
    BYTE* states[kStates] {};

    bool HasPixels() const { return pixels != nullptr; }
    int Width() const { return header.biWidth; }
    int Height() const { return header.biHeight; }
    void Clear() { *this = UITreeImageSet(); }
};

// Cuts a picture into `count` images stacked top to bottom. With a
// transparent colour (a COLORREF, or -1 for none) the pixels of that colour
// become black in the image and the mask is white elsewhere, so that the mask
// ANDed out and the image ORed in leave those pixels showing the background.
BOOL SplitStateImages(const TImage& image, UITreeImageSet* set, int count, COLORREF transparent, UITreeImageSet* mask);
// Reads a BMP strip and splits it; FALSE when the set already holds pixels or
// the file does not read.
BOOL LoadStateImages(const char* file, UITreeImageSet* set, int count, COLORREF transparent, UITreeImageSet* mask);

// The control's own button strip: 9 x 36 pixels, four 9 x 9 squares framed in
// grey with a minus, and a plus in the first and third.
void MakeDefaultButtonImage(UITreeImageSet* set);

// Draws state image `state` of `set` stretched into `dest`. With a mask the
// destination is ANDed with the inverted mask and the image ORed in, so the
// transparent pixels keep what the DC shows.
void DrawStateImage(HDC dc, const RECT& dest, const UITreeImageSet& set, const UITreeImageSet* mask, int state);

struct UITreeImageEntry {
    CRect imageRect; // in the row, before the item's indentation
    CRect textRect;  // in the row, before the item's indentation
    UINT textFormat { 0 }; // DT_* flags added to the item's own
    UITreeImageSet collapsed;
    UITreeImageSet expanded;
    UITreeImageSet collapsedMask; // only with a transparent colour
    UITreeImageSet expandedMask;

    const UITreeImageSet& Images(bool isExpanded) const { return isExpanded ? expanded : collapsed; }
    const UITreeImageSet* Mask(bool isExpanded) const;
    void ClearImages();
};

class UITreeImageList {
public:
    // The index of the new entry, or -1 when a file does not read. Either file
    // may be null (no files: an entry that only carries its rectangles); the
    // same file for both states is read once.
    int Add(const char* normalFile, const char* expandedFile, const RECT& imageRect, const RECT& textRect, UINT textFormat,
            COLORREF transparent);
    // Replaces an entry's images by two pictures (either may be null); FALSE
    // for an index outside the list or a picture that does not split, which
    // leaves the entry without images.
    BOOL Set(int index, const TImage* normal, const TImage* expanded, COLORREF transparent);

    const UITreeImageEntry* Get(int index) const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    std::vector<std::unique_ptr<UITreeImageEntry>> m_entries;
};
