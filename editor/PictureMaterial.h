// Image files shown on a page: a whole picture ("MPCT"), a rectangle of one
// ("MOFP"), and a stamp ("MSTP"), a 32-bit picture blended by its transparency.
#pragma once

#include "editor/MaterialImage.h"

namespace lum::editor {

class PictureMaterial : public MaterialImage {
public:
    static constexpr int32_t kKind = 0x5443504D; // "MPCT"
    // The largest side of the JPEG that mode 3 of OpenSource makes.
    static constexpr int32_t kExportSide = 1500;

    int32_t GetType() const override { return kKind; }
    void Draw(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t angle,
        bool toComposite) override;
    Material* Clone() const override;
    // Mode 3 embeds a JPEG of at most 1500 x 1500; the others the source's
    // bytes, or, when the source can no longer be read, a JPEG of the picture
    // shown (CopyShownPicture).
    CFile* OpenSource(int32_t mode) override;
    void BuildThumbnail() override { BuildStandardThumbnail(); }
    std::unique_ptr<TImage> LoadFullImage() override { return LoadStandardFullImage(); }
    std::unique_ptr<TImage> LoadScaledImage(LONG divisor, bool* reduced) override
    {
        return LoadStandardFullImage(divisor, reduced);
    }

private:
    // A JPEG in memory of the picture shown; null when only the placeholder was.
    std::unique_ptr<CFile> EncodeShownPicture();
};

class FilePartMaterial : public MaterialImage {
public:
    static constexpr int32_t kKind = 0x50464F4D; // "MOFP"

    int32_t GetType() const override { return kKind; }
    int32_t GetWidth() override { return m_part.right - m_part.left; }
    int32_t GetHeight() override { return m_part.bottom - m_part.top; }
    void Draw(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t angle,
        bool toComposite) override;
    Material* Clone() const override;
    // False, with the source untouched, for an empty rectangle.
    bool SetSourceWithRect(const char* path, const RECT& part, bool temporary);
    // The effects, then the part rectangle from "PMOR".
    void ApplyProperties(const Glyph* glyph) override;
    void BuildThumbnail() override { BuildStandardThumbnail(); }
    std::unique_ptr<TImage> LoadFullImage() override { return LoadStandardFullImage(); }
    std::unique_ptr<TImage> LoadScaledImage(LONG divisor, bool* reduced) override
    {
        return LoadStandardFullImage(divisor, reduced);
    }
    void ResetImage() override;
    const RECT& GetPart() const { return m_part; }
    // The source's bytes; when the source can no longer be read, a JPEG of the
    // whole picture shown (CopyShownPicture) at the source's size, so that
    // the part's rectangle still names the same part.
    CFile* OpenSource(int32_t mode) override;
    // The largest source (in pixels) rebuilt from the picture shown.
    static constexpr int64_t kMostRebuiltPixels = 64LL * 1024 * 1024;

private:
    // In pixels of the whole source picture.
    RECT m_part {};
};

class StampMaterial : public MaterialImage {
public:
    static constexpr int32_t kKind = 0x5054534D; // "MSTP"

    int32_t GetType() const override { return kKind; }
    void Draw(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t angle,
        bool toComposite) override;
    Material* Clone() const override;
    // The file's bytes; when the file no longer holds a stamp that decodes,
    // a PNG of the stamp shown (the held picture, else the thumbnail).
    CFile* OpenSource(int32_t mode) override;
    // Nearest-neighbour reduction, which keeps each pixel's transparency; a
    // source that is not 32-bit shows a white placeholder.
    void BuildThumbnail() override;
    // Always full size; a picture that is not 32-bit gives the placeholder.
    std::unique_ptr<TImage> LoadFullImage() override;

    // Blends a 32-bit `source` by its transparency into the glyph's box,
    // turned, within the canvas's dirty rectangle.
    static void BlendInto(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height,
        int32_t angle, bool toComposite, const TImage* source);
    // A 32-bit picture reduced, pixel by pixel, to fit the thumbnail's side.
    static std::unique_ptr<TImage> ReduceNearest(std::unique_ptr<TImage> image);
};

// The turn of a stamp for an angle in tenths of a degree (4096 a full turn).
inline int32_t StampTurn(int32_t angle) { return angle * 4096 / 3600; }

} // namespace lum::editor
