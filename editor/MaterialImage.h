// The base of the material kinds that show a raster picture (picture, file
// part, photo, stamp): the one way they read their source, the cached
// thumbnail of at most 384 x 384 pixels, the full-resolution picture held while
// a glyph is edited or printed, and the reduction of large pictures on small
// machines.
//
// In full-resolution mode the picture is decoded when first drawn, at the
// scale the drawing needs (1/2, 1/4 or 1/8 where the format decodes at a
// reduced scale, as JPEG does): a 12-megapixel photo shown on a screen is
// decoded at a quarter of its size. A larger drawing (zoom, a print, a saved
// copy at the picture's own size) decodes it again at the larger scale, and
// GetImageHandle decodes it whole.
//
// Decoded pictures are held by the material itself (a large picture's pixels
// live in their own mapping, handed back to the system when it goes); every
// drawing reads them in place. They are not copied into a mapping of the page
// file to be handed out by handle (there is no CreateDibMapping): that only
// relieved the heap of a 32-bit process.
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
    const TImage* GetImageHandle() override;
    // The held full-resolution picture as it is now, decoding nothing; null when none.
    const TImage* GetHeldPicture() const { return m_full.get(); }
    // Drawings keep to the held picture (or the thumbnail) and decode nothing
    // from the source until full resolution begins again: the source's file
    // now holds another picture than the one shown.
    void StopDecoding() { m_fullFailed = true; }

    // (Re)makes the thumbnail; each kind has its own pipeline.
    virtual void BuildThumbnail() = 0;
    // The full-resolution picture, the caller's; null on failure.
    virtual std::unique_ptr<TImage> LoadFullImage() = 0;
    // What LoadFullImage gives, or, where the format decodes at a reduced
    // scale, about 1/divisor of the source's size when that is smaller than
    // what LoadFullImage gives; `reduced` (may be null) tells which. Kinds
    // without a reduced decode give LoadFullImage.
    virtual std::unique_ptr<TImage> LoadScaledImage(LONG divisor, bool* reduced);
    // Called right after a new source is set.
    virtual void ResetImage();

    const TImage* GetThumbnail() const EXCLUDES(m_thumbnailLock)
    {
        lum::MutexLock hold(m_thumbnailLock);
        return m_thumbnail.get();
    }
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

    // Reads the picture's size from its source; false when the source holds no
    // picture that opens (the size is then left as it was).
    bool ReadDimensions();
    // The bits per pixel of the source's picture as it decodes, at the size of
    // a preview; 0 when it does not decode (a file whose header reads but
    // whose picture data is cut short or damaged, which would be drawn as
    // nothing).
    int DecodedBitCount();

protected:
    // A reader for the source and how to open it; null without a readable source.
    std::unique_ptr<TImage> OpenImageReader(SourceDescriptor* descriptor) const;
    // The input of every thumbnail: a preview for 192 x 192 where the format has
    // one, else the whole picture; a 16 x 16 placeholder without a source.
    std::unique_ptr<TImage> LoadPreviewImage();
    // 16 x 16, 32 bits; the material's size becomes 16 x 16.
    std::unique_ptr<TImage> MakePlaceholder();
    // The whole picture, at 1/2, 1/4 or 1/8 when the machine is small (never
    // for stamps); at about 1/screenDivisor when that is smaller (never for
    // stamps either), then `reduced` (may be null) is set.
    std::unique_ptr<TImage> LoadReducedImage(LONG screenDivisor = 1, bool* reduced = nullptr);
    // The picture and file-part pipelines.
    void BuildStandardThumbnail();
    std::unique_ptr<TImage> LoadStandardFullImage(LONG screenDivisor = 1, bool* reduced = nullptr);
    // Runs the effects on `image` (24 bits) with a thumbnail-to-source scale; answers the result.
    std::unique_ptr<TImage> ApplyEffects(std::unique_ptr<TImage> image, int32_t sourceWidth);
    void SetThumbnail(std::unique_ptr<TImage> thumbnail) REQUIRES(m_thumbnailLock)
    {
        m_thumbnail = std::move(thumbnail);
    }
    const TImage* GetThumbnailLocked() const REQUIRES(m_thumbnailLock) { return m_thumbnail.get(); }
    // A copy of the picture shown, for a copy of the material whose source can
    // no longer be read: the held picture, else the thumbnail; while effects
    // are set, the thumbnail as it was before them, since the paste runs them
    // again. Null when there is none or only the placeholder was shown.
    std::unique_ptr<TImage> CopyShownPicture() EXCLUDES(m_thumbnailLock);
    // The picture to draw: in full-resolution mode the held picture, decoded
    // first when it has less than `scale` of the source's resolution (1: whole);
    // else the thumbnail, built first when missing. Null when there is none.
    const TImage* GetDrawingImage(double scale = 1.0);
    // Whether `image` is the held full-resolution picture (not the thumbnail).
    bool IsHeldPicture(const TImage* image) const { return image && image == m_full.get(); }
    // The share of the source's resolution that a box of width x height page
    // units on the canvas needs, `part` being the share of the source's width
    // and height that the box shows (1 for all of it); `turned`: the picture
    // is drawn a quarter turn from how it is stored. 1 outside full-resolution mode.
    double NeededScale(const CanvasMapper* canvas, int32_t width, int32_t height, double partWidth = 1.0,
        double partHeight = 1.0, bool turned = false);
    // Decodes an opened reader at about 1/divisor (its reduced decode, else
    // whole) and closes it; sets `reduced` (may be null) when the result is
    // smaller than the source. Null on failure.
    static std::unique_ptr<TImage> DecodeForScreen(std::unique_ptr<TImage> reader, LONG width, LONG height,
        LONG divisor, int index, bool* reduced);
    void SetImageSize(int32_t width, int32_t height) { m_width = width, m_height = height; }
    void SetImageIndex(int32_t index) { m_imageIndex = index; }
    int32_t GetImageIndex() const { return m_imageIndex; }
    // Held while a thumbnail is built (BuildThumbnail takes it).
    lum::Mutex& GetThumbnailLock() RETURN_CAPABILITY(m_thumbnailLock) { return m_thumbnailLock; }

private:
    // Decodes the held picture at 1/divisor (1: whole); false on failure.
    bool LoadHeldPicture(LONG divisor);

    std::unique_ptr<TImage> m_full;
    // The divisor the held picture was decoded at, whether it came out smaller
    // than a whole decode (a format without a reduced decode gives the whole
    // picture at any divisor), and whether the last decode failed (the drawing
    // does not try again at every paint).
    LONG m_fullDivisor { 1 };
    bool m_fullReduced { false };
    bool m_fullFailed { false };
    std::unique_ptr<TImage> m_thumbnail GUARDED_BY(m_thumbnailLock);
    // The standard thumbnail before the effects ran, kept while effects are set.
    std::unique_ptr<TImage> m_plainThumbnail GUARDED_BY(m_thumbnailLock);
    int32_t m_width { 0 };
    int32_t m_height { 0 };
    int32_t m_imageIndex { 0 };
    // Guards the thumbnail pointer, and is held while a thumbnail is built, so
    // that two drawing threads build it once. The picture it points to is
    // drawn and dropped under the edit lock.
    mutable lum::Mutex m_thumbnailLock;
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
