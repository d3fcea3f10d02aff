// The metafile material ("MEMF"): an enhanced metafile drawn at its own frame
// rectangle in page units, as black outlines on white fills whatever its
// colours. Only the glyph stream reader makes one.
#pragma once

#include "editor/Material.h"

#include "gdi.h"

namespace lum::editor {

class MetafileMaterial : public Material {
public:
    static constexpr int32_t kKind = 0x464D454D; // "MEMF"
    // Metafiles from one creator come at 1/0.8467 of their size.
    static constexpr double kScaledCreatorFactor = 0.8466683600033866;

    MetafileMaterial() = default;
    ~MetafileMaterial() override;

    int32_t GetType() const override { return kKind; }
    int32_t GetWidth() override { return m_frame.right - m_frame.left; }
    int32_t GetHeight() override { return m_frame.bottom - m_frame.top; }
    // The box and angle are not used: the metafile lands on its frame rectangle.
    void Draw(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t angle,
        bool toComposite) override;
    Material* Clone() const override;
    // True when the metafile could be opened.
    bool SetSource(const char* path, bool temporary) override;
    // The metafile's bytes, named by its path.
    CFile* OpenSource(int32_t mode) override;

    const RECT& GetFrameRect() const { return m_frame; }
    bool HasWhiteThickPen() const { return m_whiteThickPen; }

    // Whether the description's creator (up to its first NUL) is the one whose
    // metafiles are scaled.
    static bool IsScaledCreator(const char* description, size_t length);

private:
    static int FilterRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM data);
    static int FindWhitePen(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM data);

    HENHMETAFILE m_metafile { nullptr };
    ENHMETAHEADER m_header {};
    RECT m_frame {};
    bool m_fill { false };
    bool m_outline { true };
    bool m_whiteThickPen { false };
};

} // namespace lum::editor
