// The base of the material kinds that show a raster picture (picture, file
// part, photo, stamp): the one way they read their source, the cached
// thumbnail of at most 384 x 384 pixels, the full-resolution picture held while
// a glyph is edited or printed, and the reduction of large pictures on small
// machines.
//
// Decoded pictures are held by the material itself (a large picture's pixels
// live in their own mapping, handed back to the system when it goes); every
// drawing reads them in place.
#pragma once

#include "editor/Material.h"

#include "duzo_image.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lum::editor {

// Image effects run on thumbnails and full pictures. The filter host lives
// above the editor, so whoever loads it installs it here; without one no
// effect runs and pictures show unchanged.
class MaterialFilterHost {
public:
    virtual ~MaterialFilterHost() = default;
    // Source into destination; 0 or less when the filter did not run.
    virtual int ApplyFilter(uint32_t code, TImage* source, TImage* destination, int32_t scale) = 0;
    // Runs the command string, ping-ponging between a and b; answers the one
    // holding the result.
    virtual TImage* ApplyFilterChain(const char* text, TImage* a, TImage* b, int32_t scale) = 0;
};
void SetMaterialFilterHost(MaterialFilterHost* host);
MaterialFilterHost* GetMaterialFilterHost();
// The installed host's filters, one run at a time whatever the thread (a
// filter keeps the parameters of its last parse until it applies them, and
// print jobs develop photos on several threads). 0 / null without a host.
int ApplyMaterialFilter(uint32_t code, TImage* source, TImage* destination, int32_t scale);
TImage* ApplyMaterialFilterChain(const char* text, TImage* a, TImage* b, int32_t scale);

class MaterialImage : public Material {
public:
    static constexpr int32_t kThumbnailSide = 384;
    static constexpr int32_t kPreviewSide = 192;
    static constexpr int32_t kPlaceholderSide = 16;

    int32_t GetWidth() override;
    int32_t GetHeight() override;
    // The source, then ResetImage, whatever the result.
    bool SetSource(const char* path, bool temporary) override;
    void DrawDragFrame(HDC dc, const RECT* rect) override;
    void ApplyProperties(const Glyph* glyph) override;
    bool IsShareable() const override { return true; }
    bool BeginFullResolution() override;
    // Full resolution with a picture LoadFullImage made beforehand (on another
    // thread, outside the edit lock); false, the picture dropped, when the
    // material already is in full resolution.
    bool BeginFullResolution(std::unique_ptr<TImage> loaded);
    bool EndFullResolution() override;
    void DropThumbnail() override;
    void EnsureThumbnail() override;
    const TImage* GetImageHandle() const override { return m_full.get(); }

    // (Re)makes the thumbnail; each kind has its own pipeline.
    virtual void BuildThumbnail() = 0;
    // The full-resolution picture, the caller's; null on failure.
    virtual std::unique_ptr<TImage> LoadFullImage() = 0;
    // Called right after a new source is set.
    virtual void ResetImage();

    const TImage* GetThumbnail() const { return m_thumbnail.get(); }
    const std::string& GetEffects() const { return m_effects; }
    // The size read from the source's header (16 x 16 for the placeholder), 0 until known.
    int32_t GetImageWidth() const { return m_width; }
    int32_t GetImageHeight() const { return m_height; }

    // What TImage::Open receives for a source.
    struct SourceDescriptor {
        const void* source { nullptr };
        int kind { 0 };
        LONGLONG length { -1 };
        LONGLONG offset { 0 };
    };
    // A reader for a file named by its path or by "path,offset,length"; `realPath`
    // holds the path the descriptor points to.
    static std::unique_ptr<TImage> OpenPathReader(const std::string& path, SourceDescriptor* descriptor,
        std::string* realPath);
    // The divisor (2, 4 or 8) that brings a large picture within the reduction limit.
    static LONG ReductionDivisor(LONG width, LONG height);
    // Decodes an opened reader whole (divisor 1) or at 1/divisor, a preview
    // first; closes it. Null on failure.
    static std::unique_ptr<TImage> DecodeReduced(std::unique_ptr<TImage> reader, LONG width, LONG height,
        LONG divisor, int index);

    // Warps `image` (its region `sourceRect` in stored rows, null for all of it)
    // onto the glyph's turned box in the canvas's working or composite image,
    // inside the canvas's dirty rectangle. Nothing without a dirty rectangle.
    static void WarpIntoCanvas(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height,
        int32_t angle, bool toComposite, const TImage* image, const RECT* sourceRect, bool smooth);

protected:
    // A reader for the source and how to open it; null without a readable source.
    std::unique_ptr<TImage> OpenImageReader(SourceDescriptor* descriptor) const;
    bool ReadDimensions();
    // The input of every thumbnail: a preview for 192 x 192 where the format has
    // one, else the whole picture; a 16 x 16 placeholder without a source.
    std::unique_ptr<TImage> LoadPreviewImage();
    // 16 x 16, 32 bits; the material's size becomes 16 x 16.
    std::unique_ptr<TImage> MakePlaceholder();
    // The whole picture, at 1/2, 1/4 or 1/8 when the machine is small (never for stamps).
    std::unique_ptr<TImage> LoadReducedImage();
    // The picture and file-part pipelines.
    void BuildStandardThumbnail();
    std::unique_ptr<TImage> LoadStandardFullImage();
    // Runs the effects on `image` (24 bits) with a thumbnail-to-source scale; answers the result.
    std::unique_ptr<TImage> ApplyEffects(std::unique_ptr<TImage> image, int32_t sourceWidth);
    void SetThumbnail(std::unique_ptr<TImage> thumbnail) { m_thumbnail = std::move(thumbnail); }
    // The picture to draw: the full one in full-resolution mode, else the
    // thumbnail, built first when missing. Null when there is none.
    const TImage* GetDrawingImage();
    void SetImageSize(int32_t width, int32_t height) { m_width = width, m_height = height; }
    void SetImageIndex(int32_t index) { m_imageIndex = index; }
    int32_t GetImageIndex() const { return m_imageIndex; }
    lum::Mutex& GetThumbnailLock() { return m_thumbnailLock; }

private:
    std::unique_ptr<TImage> m_full;
    std::unique_ptr<TImage> m_thumbnail;
    int32_t m_width { 0 };
    int32_t m_height { 0 };
    int32_t m_imageIndex { 0 };
    // Held while a thumbnail is built, so that two drawing threads build it once.
    lum::Mutex m_thumbnailLock;
    std::string m_effects;
};

// A blank picture; null when it cannot be made.
std::unique_ptr<TImage> MakeMaterialImage(LONG width, LONG height, int bitCount);
// `image` as 24 bits (unchanged when it already is).
std::unique_ptr<TImage> To24Bit(std::unique_ptr<TImage> image);
// `image` as a 24-bit picture of width x height (each at least 1), smoothly
// scaled; null on failure.
std::unique_ptr<TImage> Scaled24(std::unique_ptr<TImage> image, int width, int height);
// `image` as 24 bits, reduced to fit within side x side when larger.
std::unique_ptr<TImage> FitWithin(std::unique_ptr<TImage> image, int side);
// A 16-byte rectangle property (the trimming and part rectangles); false when absent.
bool ReadRectProperty(const Glyph* glyph, int32_t tag, RECT* rect);
// The canvas's dirty rectangle in pixels of its images, counted from the top;
// false when there is none.
bool GetDirtyPixels(const CanvasMapper* canvas, RECT* pixels);

} // namespace lum::editor
