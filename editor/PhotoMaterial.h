// The photo material ("MPHO"): a photo on a print or decoration page with its
// quarter turns ("PPOR"), automatic correction ("PPAC"), effects ("PIEF",
// "PPET"), trimming rectangle ("PMOR", 1/65536 of the turned photo's sides),
// photo frame ("PPFT", "PPFC", "PPOU") and the link to the photo's own file
// ("PPFP"), from which a photo whose material holds only a reduced copy is
// still printed when that file is unchanged. Every photo glyph has its own
// material. The photo file itself is only ever read.
#pragma once

#include "editor/MaterialImage.h"
#include "editor/PhotoFrame.h"

#include <optional>
#include <string>

namespace lum::editor {

class PhotoMaterial : public MaterialImage {
public:
    static constexpr int32_t kKind = 0x4F48504D; // "MPHO"

    PhotoMaterial();
    ~PhotoMaterial() override;

    int32_t GetType() const override { return kKind; }
    // With a trimming rectangle its size in 1/65536 units, else the picture's;
    // both exchanged for an odd number of quarter turns.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void Draw(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t angle,
        bool toComposite) override;
    Material* Clone() const override;
    // Mode 0: a JPEG of at most 640 (a range's own bytes); 1: 384 from the best
    // file; 2: the best file itself; 3: 1500. An owned temporary source is
    // embedded unchanged in every mode.
    CFile* OpenSource(int32_t mode) override;
    // Also deletes the JPEG the last OpenSource made.
    void CloseSource() override;
    void ApplyProperties(const Glyph* glyph) override;
    bool IsShareable() const override { return false; }
    void BuildThumbnail() override;
    std::unique_ptr<TImage> LoadFullImage() override { return LoadScaledImage(1, nullptr); }
    // With a drawing size set, the picture for that size, never marked reduced.
    std::unique_ptr<TImage> LoadScaledImage(LONG divisor, bool* reduced) override;
    void ResetImage() override;
    int32_t GetOrientation() const { return m_orientation; }
    // The size in pixels the photo is drawn at (as it stands, after its turns
    // and trimming) while it is held in full resolution; a JPEG is then decoded
    // only as large as that needs, and turned after the reduction. 0 x 0 (the
    // default) decodes the whole picture, or the scale the screen's drawing needs.
    void SetDrawingSize(int32_t width, int32_t height) { m_drawWidth = width, m_drawHeight = height; }

    // The file that best shows the photo: the photo's own file ("PPFP") when it
    // still shows the same picture (compare) or has the same orientation (no
    // compare), else the material's source ("path,offset,length" for a range).
    std::string GetExportSource(bool compare);
    // Writes a reduced JPEG of the source to a new temporary file, remembered
    // as the export copy; false when nothing was written.
    bool MakeReducedJpeg(const std::string& source, int32_t limit, int32_t mode);

    const std::optional<RECT>& GetTrim() const { return m_trim; }
    const PhotoFrame* GetFrame() const { return m_frame.get(); }
    const std::string& GetExportCopy() const { return m_exportCopy; }

    // The Exif orientation code for a number of quarter turns.
    static int RotationCode(int32_t orientation);

private:
    // Rotation, automatic correction and effects, in that order, on a 24-bit picture.
    std::unique_ptr<TImage> Develop(std::unique_ptr<TImage> image, const std::string& effectsSource);
    // The opened reader decoded no larger than the drawing size needs; closed. Null on failure.
    std::unique_ptr<TImage> DecodeForDrawing(std::unique_ptr<TImage> reader, LONG width, LONG height);
    void DeleteExportCopy();
    // Holds the file read-only as the open source.
    CFile* OpenFile(const std::string& path);

    std::string m_photoPath;
    std::string m_exportCopy;
    bool m_autoCorrect { false };
    int32_t m_effectType { 0 };
    int32_t m_frameCode { 0 };
    uint32_t m_frameColor { 0 };
    std::unique_ptr<PhotoFrame> m_frame;
    int32_t m_orientation { 0 };
    bool m_fill { false };
    std::optional<RECT> m_trim;
    int32_t m_drawWidth { 0 };
    int32_t m_drawHeight { 0 };
};

} // namespace lum::editor
