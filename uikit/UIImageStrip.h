// A picture of equal frames stacked top to bottom, one per display state, kept
// as ready 24-bit pixels so that showing a state costs one 1:1 copy.
#pragma once

#include "afxgdi.h"

#include <array>
#include <vector>

class TImage;

// The size in bytes of a DIB header with its colour table (and bit-field masks).
DWORD GetDibHeaderSize(const BITMAPINFOHEADER* header);

class UIImageStrip {
public:
    static constexpr int kSlots = 7;

    UIImageStrip();

    // map[slot] is the 1-based frame (counted from the top) that the slot
    // shows, 0 for none; the number of frames is the count of nonzero entries.
    // FALSE, with the previous strip kept, for an inconsistent map or a file
    // that does not decode.
    BOOL Load(const char* path, const int map[kSlots]);
    // The same from a skin picture named by its bare file name ("ExpandIcon.bmp"):
    // the shared user-interface folder's file, else the resource library's.
    BOOL LoadSkin(const char* name, const int map[kSlots]);

    // The header of one frame.
    const BITMAPINFO* GetBitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(m_header.data()); }
    // The first stored (bottom) row of the slot's frame; nullptr for no frame.
    const BYTE* GetFrameBits(int slot) const;
    int GetWidth() const { return m_width; }
    int GetFrameHeight() const { return m_frameHeight; }
    BOOL IsLoaded() const { return !m_bits.empty(); }

    // Copies the slot's frame 1:1 to (x, y); nothing when there is none.
    void Draw(CDC* dc, int x, int y, int slot) const;
    void Draw(HDC dc, int x, int y, int slot) const;

private:
    static int CountFrames(const int map[kSlots]);
    BOOL Take(TImage& image, const int map[kSlots], int frames);

    std::vector<BYTE> m_header;
    std::vector<BYTE> m_bits;
    // Byte offset of each slot's frame in m_bits, -1 for none (offsets keep a
    // copied strip valid).
    std::array<long, kSlots> m_slots { -1, -1, -1, -1, -1, -1, -1 };
    int m_width { 0 };
    int m_frameHeight { 0 };
};
