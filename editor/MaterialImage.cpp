/*
 * Reads raster pictures from a file, a byte range of a file or a memory blob, and turns them into
 * a small thumbnail, a held full-resolution picture and warped drawings on a canvas. A reader is
 * opened from a descriptor, decoded whole or reduced, brought to 24 bits and run through the
 * effects. Drawing code asks GetDrawingImage, which decodes the held picture on demand and falls
 * back to the thumbnail. Loading also records the source's size, which the effect scale and the
 * choice of divisor are later computed from, so loading has to come first.
 */
#include "editor/MaterialImage.h"

#include "editor/CanvasMapper.h"
#include "editor/Glyph.h"
#include "editor/MaterialStocker.h"

#include "env/RatioFit.h"
#include "env/Rotation.h"

#include "duzo_effect.h"
#include "gdi.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace lum::editor {

namespace {

// Compared with the physical memory; at or below it, large pictures are decoded reduced.
constexpr uint64_t kSmallMachine = 100663296; // 96 MiB
// Pictures above 1000 pixels a side are reduced; the divisor is the smallest
// that brings both sides within twice that (2400 x 1800 loads at 1200 x 900,
// 9000 x 100 at 1125 x 12).
constexpr LONG kReductionLimit = 1000;
constexpr LONG kReducedSideLimit = 2 * kReductionLimit;
constexpr int32_t kStampKind = 0x5054534D; // "MSTP"
constexpr int32_t kEffectsTag = 0x46454950; // "PIEF"

// Atomic because the setter and getter below use it without the filter lock.
std::atomic<MaterialFilterHost*> g_filterHost { nullptr };

// The filters are not safe to run on two threads at once: every call into the
// host is made under this lock, through FilterHostLocked.
lum::Mutex g_filterLock;

MaterialFilterHost* FilterHostLocked() REQUIRES(g_filterLock) { return g_filterHost; }

} // namespace

void SetMaterialFilterHost(MaterialFilterHost* host) { g_filterHost = host; }
MaterialFilterHost* GetMaterialFilterHost() { return g_filterHost; }

int ApplyMaterialFilter(uint32_t code, TImage* source, TImage* destination, int32_t scale)
{
    // Kept through the whole call, not just the pointer read, since the lock is what keeps two
    // filters from running together.
    lum::MutexLock hold(g_filterLock);
    MaterialFilterHost* host = FilterHostLocked();
    return host ? host->ApplyFilter(code, source, destination, scale) : 0;
}

TImage* ApplyMaterialFilterChain(const char* text, TImage* a, TImage* b, int32_t scale)
{
    lum::MutexLock hold(g_filterLock);
    MaterialFilterHost* host = FilterHostLocked();
    return host ? host->ApplyFilterChain(text, a, b, scale) : nullptr;
}

std::unique_ptr<TImage> MakeMaterialImage(LONG width, LONG height, int bitCount)
{
    auto image = std::make_unique<TImage>();
    if (!image->Create(width, height, bitCount))
        return nullptr;
    return image;
}

std::unique_ptr<TImage> To24Bit(std::unique_ptr<TImage> image)
{
    // Null passes straight through, so a failed load travels down the chain of helpers as null.
    if (!image || image->GetBitCount() == 24)
        return image;
    // Converts in place; on failure the picture is destroyed with the pointer this function owns.
    if (!TEffectImage::ConvertDepth(image.get(), 24))
        return nullptr;
    return image;
}

std::unique_ptr<TImage> Scaled24(std::unique_ptr<TImage> image, int width, int height)
{
    // Each side is raised to 1, so a very thin picture whose short side scales to 0 still gets a
    // bitmap.
    auto scaled = MakeMaterialImage(std::max(width, 1), std::max(height, 1), 24);
    std::unique_ptr<TImage> source = To24Bit(std::move(image));
    if (!scaled || !source || !TEffectImage::Resize(scaled.get(), source.get()))
        return nullptr;
    return scaled;
}

std::unique_ptr<TImage> FitWithin(std::unique_ptr<TImage> image, int side)
{
    if (!image)
        return nullptr;
    int w = image->GetWidth(), h = image->GetHeight();
    // Only shrinks: with a side of 384, a 200 x 100 picture keeps its size and is just brought to
    // 24 bits.
    if (w > side || h > side)
        FitSize(w, h, side, side, &w, &h);
    return Scaled24(std::move(image), w, h);
}

bool ReadRectProperty(const Glyph* glyph, int32_t tag, RECT* rect)
{
    int32_t type = 0, size = 0;
    const void* data = nullptr;
    // The size must equal that of a RECT, because the copy below takes that many bytes from the
    // property.
    if (!glyph || !glyph->GetProperty(tag, &type, &size, &data) || size != 16 || !data)
        return false;
    std::memcpy(rect, data, sizeof(RECT));
    return true;
}

bool GetDirtyPixels(const CanvasMapper* canvas, RECT* pixels)
{
    RECT dirty;
    if (!canvas || !canvas->GetDirtyRect(&dirty))
        return false;
    POINT corners[2] = { { dirty.left, dirty.top }, { dirty.right, dirty.bottom } };
    canvas->LogicalToView(corners, 2);
    *pixels = { corners[0].x, corners[0].y, corners[1].x, corners[1].y };
    return true;
}

void MaterialImage::WarpIntoCanvas(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h,
    int32_t angle, bool toComposite, const TImage* image, const RECT* sourceRect, bool smooth)
{
    TImage* target = toComposite ? canvas->GetCompositeImage() : canvas->GetWorkingImage();
    RECT dirty;
    if (!target || !target->IsValid() || !image || !GetDirtyPixels(canvas, &dirty))
        return;
    // Taking w - w / 2 on the far side keeps odd sizes whole: w = 5 around cx = 10 spans 8 to 13.
    RECT box { cx - w / 2, cy - h / 2, cx + w - w / 2, cy + h - h / 2 };
    POINT corners[4];
    GetRectCorners(box, cx, cy, angle, corners);
    canvas->LogicalToView(corners, 4);
    // Left-bottom, right-bottom, right-top, left-top, in the target's stored rows.
    const LONG rows = target->GetHeight();
    // Reverses the corner order of GetRectCorners, which runs left-top, right-top, right-bottom,
    // left-bottom.
    const int order[4] = { 3, 2, 1, 0 };
    double quad[4][2];
    for (int i = 0; i < 4; ++i) {
        quad[i][0] = corners[order[i]].x;
        // Rows are stored bottom up: in a target of 600 rows, a corner at y = 100 lands at 500.
        quad[i][1] = double(rows - corners[order[i]].y);
    }
    // The wrapper takes a non-const picture; here it serves only as the source of the warp.
    TIplImage source(const_cast<TImage*>(image));
    if (sourceRect)
        source.SetROI(sourceRect->left, sourceRect->top, sourceRect->right - sourceRect->left,
            sourceRect->bottom - sourceRect->top);
    TIplImage destination(target);
    // Flipping swaps the edges, so the region starts at the dirty bottom: with 600 rows, 100 to
    // 300 becomes a start of 300 and a height of 200.
    destination.SetROI(dirty.left, rows - dirty.bottom, dirty.right - dirty.left, dirty.bottom - dirty.top);
    TIplImage::Bilinear(source, destination, quad, smooth ? 18 : TIplImage::kLinear);
}

// The length and path choose the source: length -1 with a path is a whole file, -1 without a path
// but with a blob id is a memory blob, and 0 or more with a path is a byte range. The descriptor
// only borrows the path or blob bytes, so open the reader before the material's source or the blob
// store changes.
std::unique_ptr<TImage> MaterialImage::OpenImageReader(SourceDescriptor* descriptor) const
{
    std::unique_ptr<TImage> reader;
    const std::string& path = GetPath();
    if (GetLength() == -1 && !path.empty()) {
        reader.reset(TImageGenerator::CreateInstance(path.c_str(), -1));
        *descriptor = { path.c_str(), DUZO_OPEN_PATH, -1, 0 };
    } else if (GetLength() == -1 && GetBlobId() != 0) {
        DWORD size = 0;
        const BYTE* data = nullptr;
        *descriptor = { nullptr, DUZO_OPEN_MEMORY, -1, 0 };
        // When the blob is missing the reader stays null, which callers treat like a source that
        // does not open.
        if (BlobStore::Instance().Get(GetBlobId(), &size, &data)) {
            *descriptor = { data, DUZO_OPEN_MEMORY, static_cast<LONGLONG>(size), 0 };
            reader.reset(TImageGenerator::CreateInstance(data, size, -1));
        }
        // Returns early because this branch is reached only with an empty path, so there is no
        // file name to set.
        return reader;
    } else if (GetLength() >= 0 && !path.empty()) {
        reader.reset(TImageGenerator::CreateInstance(path.c_str(), GetOffset(), GetLength(), -1));
        *descriptor = { path.c_str(), DUZO_OPEN_RANGE, GetLength(), GetOffset() };
    }
    if (reader)
        reader->SetFileName(path.c_str());
    return reader;
}

bool MaterialImage::ReadDimensions()
{
    SourceDescriptor source;
    std::unique_ptr<TImage> reader = OpenImageReader(&source);
    if (!reader || reader->Open(source.source, source.kind, source.length, source.offset) < 0)
        return false;
    LONG width = 0, height = 0;
    bool ok = reader->GetDimension(width, height) >= 0;
    reader->Close();
    if (ok)
        SetImageSize(width, height);
    return ok;
}

int MaterialImage::DecodedBitCount()
{
    // A source that does not open would give the placeholder's preview.
    if (!ReadDimensions())
        return 0;
    std::unique_ptr<TImage> preview = LoadPreviewImage();
    return preview ? preview->GetBitCount() : 0;
}

int32_t MaterialImage::GetWidth()
{
    // Building the thumbnail is the fallback because it can set the size too: the standard
    // pipeline records 16 x 16 for a source that does not open.
    if (m_width == 0 && !ReadDimensions())
        BuildThumbnail();
    return m_width;
}

int32_t MaterialImage::GetHeight()
{
    if (m_height == 0 && !ReadDimensions())
        BuildThumbnail();
    return m_height;
}

std::unique_ptr<TImage> MaterialImage::MakePlaceholder()
{
    // CopyShownPicture relies on this size to tell that only the placeholder was shown.
    SetImageSize(kPlaceholderSide, kPlaceholderSide);
    return MakeMaterialImage(kPlaceholderSide, kPlaceholderSide, 32);
}

std::unique_ptr<TImage> MaterialImage::LoadPreviewImage()
{
    SourceDescriptor source;
    std::unique_ptr<TImage> reader = OpenImageReader(&source);
    // A source that is gone or cannot be opened shows the placeholder, so that
    // the glyph stays visible and can be found and replaced.
    if (!reader || reader->Open(source.source, source.kind, source.length, source.offset) < 0)
        return MakePlaceholder();
    LONG width = 0, height = 0;
    // The size must be read first, and the whole picture is decoded only when the preview fails.
    bool ok = reader->GetDimension(width, height) >= 0
        && (reader->GetPreview(kPreviewSide, kPreviewSide) >= 0 || reader->GetImage(m_imageIndex) >= 0);
    // Closing lets go of the source; the decoded pixels stay in the reader, which is itself
    // returned as the picture.
    reader->Close();
    if (!ok || !reader->IsValid())
        return nullptr;
    // Records the source's size and not the preview's, since the effect scale and NeededScale are
    // measured against the source.
    SetImageSize(width, height);
    return reader;
}

LONG MaterialImage::ReductionDivisor(LONG width, LONG height)
{
    // 5000 x 3000 gives 2500 at divisor 2, still over 2000, and 1250 at 4, so 4 is the answer. The
    // final 8 is not checked: a side of 20000 comes out at 2500.
    for (LONG d : { 2, 4 }) {
        if (width / d <= kReducedSideLimit && height / d <= kReducedSideLimit)
            return d;
    }
    return 8;
}

std::unique_ptr<TImage> MaterialImage::DecodeReduced(std::unique_ptr<TImage> reader, LONG width, LONG height,
    LONG divisor, int index)
{
    std::unique_ptr<TImage> result;
    if (divisor <= 1) {
        if (reader->GetImage(index) >= 0)
            result = std::move(reader);
    } else {
        // Integer division can reach 0, so 9000 x 5 at divisor 8 is asked for as 1125 x 1.
        LONG w = std::max<LONG>(1, width / divisor), h = std::max<LONG>(1, height / divisor);
        bool decoded = reader->GetPreview(w, h) >= 0 || reader->GetImage(index) >= 0;
        // A decode is kept as it is only at exactly the wanted size. A preview of another size, or
        // the whole picture when there is no preview, is scaled to it.
        if (decoded && reader->GetWidth() == w && reader->GetHeight() == h) {
            result = std::move(reader);
        } else if (decoded) {
            reader->Close();
            result = Scaled24(std::move(reader), w, h);
        }
    }
    // The reader was moved away on success, so it is still set here only when decoding failed.
    if (reader)
        reader->Close();
    if (result)
        result->Close();
    return result;
}

std::unique_ptr<TImage> MaterialImage::OpenPathReader(const std::string& path, SourceDescriptor* descriptor,
    std::string* realPath)
{
    TString real;
    LONGLONG offset = 0, length = 0;
    std::unique_ptr<TImage> reader;
    // A name that carries an offset and length opens as a range of the real file. In both branches
    // realPath is filled before the descriptor takes its characters, so the caller must keep that
    // string unchanged until the reader is open.
    if (TImageGenerator::HasOffsetData(path.c_str(), &real, &offset, &length)) {
        *realPath = real.GetString();
        reader.reset(TImageGenerator::CreateInstance(realPath->c_str(), offset, length, -1));
        *descriptor = { realPath->c_str(), DUZO_OPEN_RANGE, length, offset };
    } else {
        *realPath = path;
        reader.reset(TImageGenerator::CreateInstance(realPath->c_str(), -1));
        *descriptor = { realPath->c_str(), DUZO_OPEN_PATH, -1, 0 };
    }
    if (reader)
        reader->SetFileName(realPath->c_str());
    return reader;
}

std::unique_ptr<TImage> MaterialImage::LoadReducedImage(LONG screenDivisor, bool* reduced)
{
    SourceDescriptor source;
    std::unique_ptr<TImage> reader = OpenImageReader(&source);
    if (!reader || reader->Open(source.source, source.kind, source.length, source.offset) < 0)
        return MakePlaceholder();
    LONG width = 0, height = 0;
    // A source that opens but has no usable size gives null, unlike one that does not open, which
    // gives the placeholder.
    if (reader->GetDimension(width, height) < 0 || width <= 0 || height <= 0) {
        reader->Close();
        return nullptr;
    }
    const bool reduce = (width > kReductionLimit || height > kReductionLimit) && GetType() != kStampKind
        && GetMaterialPhysicalMemory() <= kSmallMachine;
    const LONG machineDivisor = reduce ? ReductionDivisor(width, height) : 1;
    // The larger divisor wins. On a small machine a 4000 x 3000 photo has machine divisor 2: a
    // screen divisor of 4 goes to DecodeForScreen, while 1 or 2 gives 2000 x 1500 through
    // DecodeReduced. That path leaves `reduced` untouched, so the caller must preset it. Stamps
    // have machine divisor 1 and are decoded whole.
    std::unique_ptr<TImage> result = GetType() != kStampKind && screenDivisor > machineDivisor
        ? DecodeForScreen(std::move(reader), width, height, screenDivisor, m_imageIndex, reduced)
        : DecodeReduced(std::move(reader), width, height, machineDivisor, m_imageIndex);
    if (result)
        SetImageSize(width, height);
    return result;
}

std::unique_ptr<TImage> MaterialImage::ApplyEffects(std::unique_ptr<TImage> image, int32_t sourceWidth)
{
    MaterialFilterHost* host = GetMaterialFilterHost();
    if (!image || m_effects.empty() || !host)
        return image;
    // The second buffer for the chain to alternate with. If it cannot be made, the picture is
    // returned without effects.
    auto second = MakeMaterialImage(image->GetWidth(), image->GetHeight(), 24);
    if (!second)
        return image;
    // The share of the source's width in 16.16 fixed point: 384 pixels from a source of 1536 give
    // 16384, a quarter of 65536. The product is 64 bits wide because a width of 32768 would
    // already overflow 32.
    int32_t scale = static_cast<int32_t>(
        static_cast<int64_t>(image->GetWidth()) * 65536 / std::max<int32_t>(1, sourceWidth));
    TImage* result = ApplyMaterialFilterChain(m_effects.c_str(), image.get(), second.get(), scale);
    // Any answer but the second buffer, null included, returns the first.
    return result == second.get() ? std::move(second) : std::move(image);
}

void MaterialImage::BuildStandardThumbnail()
{
    lum::MutexLock hold(m_thumbnailLock);
    // When loading or scaling fails, the previous thumbnail stays in place.
    if (std::unique_ptr<TImage> thumbnail = FitWithin(LoadPreviewImage(), kThumbnailSide)) {
        // Copied before ApplyEffects, which takes the picture over and may write into it.
        m_plainThumbnail = m_effects.empty() ? nullptr : std::make_unique<TImage>(*thumbnail);
        m_thumbnail = ApplyEffects(std::move(thumbnail), m_width);
    }
}

std::unique_ptr<TImage> MaterialImage::CopyShownPicture()
{
    // With effects set the held picture is passed over, since the standard pipeline has already
    // run them on it.
    if (m_effects.empty() && m_full)
        return std::make_unique<TImage>(*m_full);
    lum::MutexLock hold(m_thumbnailLock);
    if (m_width == kPlaceholderSide && m_height == kPlaceholderSide)
        return nullptr;
    const TImage* shown = m_effects.empty() ? m_thumbnail.get() : m_plainThumbnail.get();
    return shown ? std::make_unique<TImage>(*shown) : nullptr;
}

std::unique_ptr<TImage> MaterialImage::LoadStandardFullImage(LONG screenDivisor, bool* reduced)
{
    // Brought to 24 bits before the effects because their second buffer is made with that depth.
    std::unique_ptr<TImage> image = To24Bit(LoadReducedImage(screenDivisor, reduced));
    return ApplyEffects(std::move(image), m_width);
}

std::unique_ptr<TImage> MaterialImage::LoadScaledImage(LONG, bool* reduced)
{
    if (reduced)
        *reduced = false;
    return LoadFullImage();
}

std::unique_ptr<TImage> MaterialImage::DecodeForScreen(std::unique_ptr<TImage> reader, LONG width, LONG height,
    LONG divisor, int index, bool* reduced)
{
    // Rounds up, so no side reaches 0: 1001 at divisor 8 asks for 126, not 125.
    const LONG w = (width + divisor - 1) / divisor, h = (height + divisor - 1) / divisor;
    const bool decoded = reader->GetPreview(w, h) >= 0 || reader->GetImage(index) >= 0;
    reader->Close();
    if (!decoded)
        return nullptr;
    // Judged by the width that came out, because the decode may have fallen back to the whole
    // picture.
    if (reduced)
        *reduced = reader->GetWidth() < width;
    return reader;
}

const TImage* MaterialImage::GetDrawingImage(double scale)
{
    if (IsFullResolution()) {
        // The largest divisor that still gives the drawing its resolution.
        LONG divisor = 1;
        // Largest first: a scale of 0.2 gives 1.6 at 8 and 0.8 at 4, so 4 is taken. A scale of 0
        // or less keeps the whole picture.
        for (LONG d : { 8, 4, 2 }) {
            if (scale > 0 && scale * d <= 1.0) {
                divisor = d;
                break;
            }
        }
        // Decodes when nothing is held, or when the held picture is reduced more than this drawing
        // allows. A finer picture is kept for smaller drawings, so zooming out costs no decode.
        if (!m_fullFailed && (!m_full || (m_fullReduced && m_fullDivisor > divisor)))
            LoadHeldPicture(divisor);
        if (m_full)
            return m_full.get();
    }
    if (!GetThumbnail())
        BuildThumbnail();
    return GetThumbnail();
}

bool MaterialImage::LoadHeldPicture(LONG divisor)
{
    // Kept because loading overwrites the size: a lost source shows as a change from, say, 4000 x
    // 3000 to 16 x 16. A width of 0 means there is nothing to compare with, and then only a null
    // picture counts as a failure.
    const int32_t width = m_width, height = m_height;
    bool reduced = false;
    std::unique_ptr<TImage> picture = LoadScaledImage(divisor, &reduced);
    // A picture already shown stays when its source can no longer be read as
    // it was (gone, it gives the placeholder's size): the drawing keeps it, or
    // the thumbnail it was shown from, and a later request for the whole
    // picture tries again. The placeholder is never held in its place: a
    // saved or printed page would show a black square where the page showed
    // the picture.
    const bool failed = !picture || (width > 0 && (m_width != width || m_height != height));
    m_fullFailed = failed;
    if (failed && width > 0)
        SetImageSize(width, height);
    // Returns before the divisor and reduced flag are set, as both still describe the picture that
    // stays held.
    if (failed && m_full)
        return false;
    if (failed)
        picture.reset();
    m_full = std::move(picture);
    m_fullDivisor = divisor;
    m_fullReduced = m_full && reduced;
    return !failed;
}

const TImage* MaterialImage::GetImageHandle()
{
    if (!IsFullResolution())
        return nullptr;
    // With nothing held, an earlier failure is final here, but a reduced picture is tried again at
    // full size on each call. If that fails the caller gets null, although drawings go on using
    // the reduced one.
    if ((!m_full && !m_fullFailed) || m_fullReduced) {
        if (!LoadHeldPicture(1))
            return nullptr;
    }
    return m_full.get();
}

double MaterialImage::NeededScale(const CanvasMapper* canvas, int32_t width, int32_t height, double partWidth,
    double partHeight, bool turned)
{
    // Only the held picture's decode depends on it; the source's size may not
    // have been read yet.
    if (!IsFullResolution() || (m_width <= 0 && !ReadDimensions()))
        return 1.0;
    if (!canvas || m_width <= 0 || m_height <= 0 || canvas->GetLogicalWidth() <= 0 || canvas->GetLogicalHeight() <= 0)
        return 1.0;
    // A box 2000 units wide, on a canvas of 4000 units shown in 1000 pixels, covers 500 pixels. A
    // source 4000 pixels wide then needs a scale of 0.125, which GetDrawingImage serves at divisor
    // 8.
    const double pixelsX = double(std::abs(width)) * canvas->GetViewWidth() / canvas->GetLogicalWidth();
    const double pixelsY = double(std::abs(height)) * canvas->GetViewHeight() / canvas->GetLogicalHeight();
    // The lower bound on the part keeps the division below from being by zero.
    const double sourceX = (turned ? m_height : m_width) * std::max(partWidth, 1e-6);
    const double sourceY = (turned ? m_width : m_height) * std::max(partHeight, 1e-6);
    // The more demanding axis decides, so neither one is drawn from too few pixels.
    return std::max(pixelsX / sourceX, pixelsY / sourceY);
}

bool MaterialImage::BeginFullResolution()
{
    if (!Material::BeginFullResolution())
        return false;
    // Decoded when first drawn or asked for, at the scale that needs.
    m_full.reset();
    m_fullDivisor = 1;
    // Clearing the failure flag lets a source that failed, or was stopped by StopDecoding, be
    // decoded again.
    m_fullReduced = m_fullFailed = false;
    return true;
}

bool MaterialImage::BeginFullResolution(std::unique_ptr<TImage> loaded)
{
    if (!Material::BeginFullResolution())
        return false;
    // A picture made beforehand is what its maker needs (a print's is decoded
    // at the printed size): it is never decoded again larger.
    m_full = std::move(loaded);
    m_fullDivisor = 1;
    m_fullReduced = false;
    // A null picture counts as a failed decode, so drawings use the thumbnail and do not try the
    // source themselves.
    m_fullFailed = !m_full;
    return true;
}

bool MaterialImage::EndFullResolution()
{
    bool changed = Material::EndFullResolution();
    // The held picture is freed only when the base reports that the mode really ended.
    if (changed)
        m_full.reset();
    return changed;
}

void MaterialImage::DropThumbnail()
{
    lum::MutexLock hold(m_thumbnailLock);
    m_thumbnail.reset();
    m_plainThumbnail.reset();
}

void MaterialImage::EnsureThumbnail()
{
    if (!GetThumbnail())
        BuildThumbnail();
}

// The qualified name bypasses virtual dispatch, so a derived kind's own DropThumbnail does not run
// here.
void MaterialImage::ResetImage() { MaterialImage::DropThumbnail(); }

bool MaterialImage::SetSource(const char* path, bool temporary)
{
    bool ok = Material::SetSource(path, temporary);
    ResetImage();
    return ok;
}

void MaterialImage::ApplyProperties(const Glyph* glyph)
{
    const char* effects = glyph ? glyph->GetString(kEffectsTag) : nullptr;
    // A missing glyph or property counts as no effects, so removing the property clears those set
    // earlier.
    std::string wanted = effects ? effects : "";
    // Compared first, so that applying unchanged properties does not cost a rebuild of the
    // thumbnail.
    if (wanted != m_effects) {
        m_effects = wanted;
        DropThumbnail();
    }
}

void MaterialImage::DrawDragFrame(HDC dc, const RECT* rect)
{
    Material::DrawDragFrame(dc, rect);
    if (!dc || !rect)
        return;
    EnsureThumbnail();
    const TImage* thumbnail = GetThumbnail();
    if (!thumbnail)
        return;
    int w = 0, h = 0;
    FitSize(thumbnail->GetWidth(), thumbnail->GetHeight(), rect->right - rect->left, rect->bottom - rect->top,
        &w, &h);
    if (w <= 0 || h <= 0)
        return;
    TImage mono;
    if (!mono.Create(w, h, 1))
        return;
    HDC monoDc = mono.GetDC();
    thumbnail->Stretch(monoDc, 0, 0, w, h, SRCCOPY);
    mono.ReleaseDC();
    // SRCINVERT combines by exclusive or, so drawing the same frame again at the same place
    // restores what was beneath it. The halves centre the picture in the rectangle.
    mono.Blt(dc, (rect->left + rect->right) / 2 - w / 2, (rect->top + rect->bottom) / 2 - h / 2, SRCINVERT);
}

} // namespace lum::editor
