// A picture with a vector form ("MVCI"): a 32-bit image that may carry an
// enhanced metafile as its "enhanced_meta_file" item. On screen it is blended
// like a stamp; while its glyph is printed or saved at full resolution the
// metafile is drawn as vectors into the glyph's box (unturned), so it stays
// sharp at any size. The editor makes none of its own; it comes with pages
// the suite's other programs wrote.
#pragma once

#include "editor/MaterialImage.h"

#include <vector>

namespace lum::editor {

class VectorImageMaterial : public MaterialImage {
public:
    static constexpr int32_t kKind = 0x4943564D; // "MVCI"

    int32_t GetType() const override { return kKind; }
    void Draw(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t angle,
        bool toComposite) override;
    Material* Clone() const override;
    // The stamp's reduction of a 32-bit picture; other depths give no
    // thumbnail. Keeps the picture's vector form.
    void BuildThumbnail() override;
    // There is no full picture: full resolution draws the vector form.
    std::unique_ptr<TImage> LoadFullImage() override { return nullptr; }
    void ResetImage() override;
    // The metafile bytes kept from the last thumbnail; empty without.
    const std::vector<BYTE>& GetVectorForm() const { return m_vector; }

private:
    void DrawVector(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height,
        bool toComposite) const;

    std::vector<BYTE> m_vector;
};

} // namespace lum::editor
