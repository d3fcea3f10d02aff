// The mask of a print template, an enhanced metafile, shown as black
// outlines on white: white pens vanish, every other pen draws black, and no
// area is filled.
#pragma once

#include "render/WrapCore.h"

#include <vector>

class WrapCoreForMetaFile : public WrapCore {
public:
    static constexpr SIZE kPictureBox { 84, 119 };

    // The name stands in for the path (its cache file is only ever written).
    WrapCoreForMetaFile(const char* name, HWND owner, DataCacheManager* manager);

    int GetItemType() const override { return ItemType::MetaFile; }
    // Tells the owner window only (lParam 0), and never reads a cache file.
    void RequestThumbnail() override;
    BOOL CreateThumbnail() override;

    // Keeps a copy of the metafile's bytes.
    void SetMetaFileBits(const BYTE* bits, UINT count) EXCLUDES(m_lock);
    // The paper's proportions, fitted into the 84 x 119 box.
    void SetPictureSize(int width, int height) EXCLUDES(m_lock);

private:
    std::vector<BYTE> m_bits GUARDED_BY(m_lock);
    SIZE m_pictureSize GUARDED_BY(m_lock) { kPictureBox };
};
