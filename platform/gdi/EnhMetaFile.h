// Private to the platform layer: enhanced metafiles and their player.
#pragma once

#include "gdi/DeviceContext.h"
#include "gdi_metafile.h"

#include <cstring>
#include <vector>

namespace lum::gdi {

class EnhMetaFileObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_ENHMETAFILE; }

    // Checks the header; nullptr when the bytes are no enhanced metafile. A file
    // shorter than its header says keeps the bytes it has.
    static std::shared_ptr<EnhMetaFileObject> FromBytes(std::vector<uint8_t> bytes);

    // Calls visit(offset, size) for every whole record up to EMR_EOF; stops at
    // the first record whose size is impossible or reaches beyond the end.
    template <class F>
    void ForEachRecord(F&& visit) const
    {
        size_t offset = 0;
        while (length - offset >= 8) {
            DWORD type, size;
            std::memcpy(&type, bytes.data() + offset, 4);
            std::memcpy(&size, bytes.data() + offset + 4, 4);
            if (size < 8 || size % 4 || size > length - offset)
                return;
            if (!visit(offset, size_t(size)) || type == EMR_EOF)
                return;
            offset += size;
        }
    }

    std::vector<uint8_t> bytes;
    size_t length { 0 }; // the bytes that belong to the metafile
    ENHMETAHEADER header;
};

// Plays records into a DC. Fitted to a rectangle, the player saves the DC
// first and restores it when it is destroyed; without one (a lone
// PlayEnhMetaFileRecord) records act on the DC directly.
class EmfPlayer {
public:
    EmfPlayer(HDC dc, const ENHMETAHEADER* header, const RECT* rect, HGDIOBJ* table, UINT handles);
    ~EmfPlayer();
    EmfPlayer(const EmfPlayer&) = delete;
    EmfPlayer& operator=(const EmfPlayer&) = delete;

    // `size` is what may be read from `record` (at most its nSize is used).
    void Play(const uint8_t* record, size_t size);
    HGDIOBJ* Table() const { return m_table; }

    // The player enumerating with `table` on this thread, if any.
    static EmfPlayer* Active(const HANDLETABLE* table);

private:
    void ApplyMapping();
    void KeepWithinOriginalClip();

    HDC m_dc { nullptr };
    HDC m_meta { nullptr }; // holds the metafile's own mapping state
    HGDIOBJ* m_table { nullptr };
    UINT m_handles { 0 };
    bool m_fitted { false };
    int m_savedLevel { 0 };
    int m_depth { 0 };
    QTransform m_fit;     // reference-device units to the DC's logical units
    QTransform m_baseL2D; // the DC's own logical-to-device mapping at the start
    std::optional<QRegion> m_originalClip;
};

} // namespace lum::gdi
