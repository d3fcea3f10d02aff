#include "editor/PictureMaterial.h"

#include "editor/CanvasMapper.h"
#include "editor/Glyph.h"

#include "env/RatioFit.h"
#include "env/TempFiles.h"

#include "afxfile.h"
#include "duzo_effect.h"
#include "kernel_files.h"
#include "kernel_system.h"

#include <cstring>

namespace lum::editor {

namespace {

constexpr int32_t kPartTag = 0x524F4D50; // "PMOR"

// Every byte 0xFF: a white placeholder that the blend leaves fully transparent.
std::unique_ptr<TImage> StampPlaceholder()
{
    auto image = MakeMaterialImage(MaterialImage::kPlaceholderSide, MaterialImage::kPlaceholderSide, 32);
    if (image)
        std::memset(image->GetBits(), 0xFF, image->GetSize());
    return image;
}

// The picture written through `writer` into memory, named like a temporary
// file of extension `ext` (the glyph stream records the extension).
std::unique_ptr<CFile> EncodeToMemory(const TImage& picture, TImage& writer, const char* ext)
{
    TStreamMemory stream;
    if (const_cast<TImage&>(picture).SetImage(&writer, &stream, 1) < 0)
        return nullptr;
    auto memory = std::make_unique<CMemFile>(1024);
    memory->Write(stream.GetBuffer(), static_cast<UINT>(stream.GetLength()));
    memory->SeekToBegin();
    std::string name;
    if (MakeTempFileName(ext, name)) {
        DeleteFile(name.c_str());
        memory->SetFilePath(name.c_str());
    }
    return memory;
}

std::unique_ptr<CFile> EncodeJpegToMemory(const TImage& picture)
{
    TImageJPEG writer;
    return EncodeToMemory(picture, writer, "jpg");
}

} // namespace

void PictureMaterial::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle,
    bool toComposite)
{
    if (w < 1 || h < 1 || !canvas || !canvas->HasDirtyRect())
        return;
    const TImage* image = GetDrawingImage(NeededScale(canvas, w, h));
    WarpIntoCanvas(canvas, cx, cy, w, h, angle, toComposite, image, nullptr, IsHeldPicture(image));
}

Material* PictureMaterial::Clone() const
{
    auto* copy = new PictureMaterial;
    copy->SetSource(GetPath().c_str(), false);
    return copy;
}

CFile* PictureMaterial::OpenSource(int32_t mode)
{
    if (mode != 3) {
        CFile* file = Material::OpenSource(mode);
        if (file && file->GetLength() > 0)
            return file;
        // The file is gone (removed, renamed, its card taken out) while the page
        // still shows the picture: a copy carries the picture it is shown with,
        // not nothing, which the paste would show as the placeholder.
        std::unique_ptr<CFile> shown = EncodeShownPicture();
        return shown ? HoldOpenFile(std::move(shown)) : file;
    }
    CloseSource();
    SourceDescriptor source;
    std::unique_ptr<TImage> reader = OpenImageReader(&source);
    if (!reader)
        return nullptr;
    if (reader->Open(source.source, source.kind, source.length, source.offset) < 0)
        return nullptr;
    if (reader->GetImageType() == DUZO_IMAGE_NONE) {
        reader->Close();
        return Material::OpenSource(mode);
    }
    bool ok = reader->GetPreview(kExportSide, kExportSide) >= 0 || reader->GetImage(0) >= 0;
    reader->Close();
    if (!ok || !reader->IsValid())
        return nullptr;
    TObject attributes;
    attributes.CopyAttr(reader.get());
    std::unique_ptr<TImage> picture = FitWithin(std::move(reader), kExportSide);
    if (!picture)
        return nullptr;
    picture->CopyAttr(&attributes);
    return HoldOpenFile(EncodeJpegToMemory(*picture));
}

std::unique_ptr<CFile> PictureMaterial::EncodeShownPicture()
{
    std::unique_ptr<TImage> shown = CopyShownPicture();
    return shown ? EncodeJpegToMemory(*shown) : nullptr;
}

void FilePartMaterial::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle,
    bool toComposite)
{
    if (!canvas || !canvas->HasDirtyRect())
        return;
    if (IsFullResolution() && GetImageWidth() <= 0)
        ReadDimensions();
    int32_t sourceWidth = GetImageWidth(), sourceHeight = GetImageHeight();
    const TImage* image = GetDrawingImage(sourceWidth > 0 && sourceHeight > 0
            ? NeededScale(canvas, w, h, double(m_part.right - m_part.left) / sourceWidth,
                  double(m_part.bottom - m_part.top) / sourceHeight)
            : 1.0);
    // A decode can change the size (a source gone shows the placeholder).
    sourceWidth = GetImageWidth(), sourceHeight = GetImageHeight();
    if (!image || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const int64_t W = image->GetWidth(), H = image->GetHeight();
    RECT part { LONG(W * m_part.left / sourceWidth), LONG(H - H * m_part.bottom / sourceHeight),
        LONG(W * m_part.right / sourceWidth), LONG(H - H * m_part.top / sourceHeight) };
    if (part.bottom < 0 || part.right < 0)
        return;
    WarpIntoCanvas(canvas, cx, cy, w, h, angle, toComposite, image, &part, IsHeldPicture(image));
}

Material* FilePartMaterial::Clone() const
{
    auto* copy = new FilePartMaterial;
    copy->SetSourceWithRect(GetPath().c_str(), m_part, false);
    return copy;
}

bool FilePartMaterial::SetSourceWithRect(const char* path, const RECT& part, bool temporary)
{
    if (part.left >= part.right || part.top >= part.bottom)
        return false;
    ResetImage();
    if (!Material::SetSource(path, temporary))
        return false;
    m_part = part;
    return true;
}

void FilePartMaterial::ApplyProperties(const Glyph* glyph)
{
    MaterialImage::ApplyProperties(glyph);
    RECT part;
    if (ReadRectProperty(glyph, kPartTag, &part))
        m_part = part;
}

CFile* FilePartMaterial::OpenSource(int32_t mode)
{
    CFile* file = Material::OpenSource(mode);
    if (file && file->GetLength() > 0)
        return file;
    // The file is gone while the page still shows the part: the copy carries
    // the picture shown, brought back to the source's size because the
    // part's rectangle ("PMOR") is in the source's pixels.
    const int32_t width = GetImageWidth(), height = GetImageHeight();
    if (width <= 0 || height <= 0 || (width == kPlaceholderSide && height == kPlaceholderSide)
        || int64_t(width) * height > kMostRebuiltPixels)
        return file;
    std::unique_ptr<TImage> shown = CopyShownPicture();
    std::unique_ptr<TImage> whole = shown ? Scaled24(std::move(shown), width, height) : nullptr;
    std::unique_ptr<CFile> encoded = whole ? EncodeJpegToMemory(*whole) : nullptr;
    return encoded ? HoldOpenFile(std::move(encoded)) : file;
}

void FilePartMaterial::ResetImage()
{
    MaterialImage::ResetImage();
    m_part = {};
}

void StampMaterial::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle,
    bool toComposite)
{
    if (canvas && canvas->HasDirtyRect())
        BlendInto(canvas, cx, cy, w, h, angle, toComposite, GetDrawingImage());
}

void StampMaterial::BlendInto(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle,
    bool toComposite, const TImage* source)
{
    TImage* target = canvas ? (toComposite ? canvas->GetCompositeImage() : canvas->GetWorkingImage()) : nullptr;
    RECT clip;
    if (!target || !GetDirtyPixels(canvas, &clip))
        return;
    POINT centre { cx, cy };
    canvas->LogicalToView(&centre, 1);
    LONG W = MulDiv(w, canvas->GetViewWidth(), canvas->GetLogicalWidth());
    LONG H = MulDiv(h, canvas->GetViewHeight(), canvas->GetLogicalHeight());
    if (source)
        TAlphaBlend::BltAlpha(target, centre.x, centre.y, W, H, StampTurn(angle), source, &clip);
}

Material* StampMaterial::Clone() const
{
    auto* copy = new StampMaterial;
    copy->SetSource(GetPath().c_str(), false);
    return copy;
}

CFile* StampMaterial::OpenSource(int32_t mode)
{
    // A file removed, cut short or replaced by one without transparency since
    // the stamp was shown would go out as nothing a paste can show: the copy
    // carries the stamp it is shown with, as a PNG, which keeps its
    // transparency (a JPEG would paste an opaque box).
    if (GetLength() != -1 || GetBlobId() != 0 || DecodedBitCount() == 32)
        return Material::OpenSource(mode);
    CloseSource();
    if (const TImage* held = GetHeldPicture()) {
        TImagePNG writer;
        if (std::unique_ptr<CFile> file = EncodeToMemory(*held, writer, "png"))
            return HoldOpenFile(std::move(file));
    }
    lum::MutexLock hold(GetThumbnailLock());
    const TImage* thumbnail = GetThumbnailLocked();
    // A stamp never read has only the placeholder, which is not the stamp.
    if (!thumbnail || thumbnail->GetBitCount() != 32
        || (GetImageWidth() == kPlaceholderSide && GetImageHeight() == kPlaceholderSide))
        return Material::OpenSource(mode);
    TImagePNG writer;
    std::unique_ptr<CFile> file = EncodeToMemory(*thumbnail, writer, "png");
    return file ? HoldOpenFile(std::move(file)) : Material::OpenSource(mode);
}

void StampMaterial::BuildThumbnail()
{
    lum::MutexLock hold(GetThumbnailLock());
    std::unique_ptr<TImage> image = LoadPreviewImage();
    if (image && image->GetBitCount() == 32)
        SetThumbnail(ReduceNearest(std::move(image)));
    if (!GetThumbnailLocked())
        SetThumbnail(StampPlaceholder());
}

std::unique_ptr<TImage> StampMaterial::ReduceNearest(std::unique_ptr<TImage> image)
{
    if (!image || image->GetBitCount() != 32)
        return nullptr;
    const int width = image->GetWidth(), height = image->GetHeight();
    if (width <= kThumbnailSide && height <= kThumbnailSide)
        return image;
    int w = 0, h = 0;
    FitSize(width, height, kThumbnailSide, kThumbnailSide, &w, &h);
    auto reduced = MakeMaterialImage(std::max(w, 1), std::max(h, 1), 32);
    if (!reduced)
        return nullptr;
    const int64_t stepX = int64_t(width) * 65536 / reduced->GetWidth();
    const int64_t stepY = int64_t(height) * 65536 / reduced->GetHeight();
    for (LONG i = 0; i < reduced->GetHeight(); ++i) {
        const BYTE* from = image->GetBits() + size_t((i * stepY) >> 16) * image->GetWidthBytes();
        BYTE* to = reduced->GetBits() + size_t(i) * reduced->GetWidthBytes();
        for (LONG j = 0; j < reduced->GetWidth(); ++j)
            std::memcpy(to + j * 4, from + ((j * stepX) >> 16) * 4, 4);
    }
    return reduced;
}

std::unique_ptr<TImage> StampMaterial::LoadFullImage()
{
    const int32_t width = GetImageWidth(), height = GetImageHeight();
    std::unique_ptr<TImage> image = LoadReducedImage();
    // A source that no longer opens gives the 16 x 16 placeholder in its place.
    const bool read = image && image->GetBitCount() == 32
        && (width <= 0 || (image->GetWidth() == width && image->GetHeight() == height));
    if (read)
        return image;
    // A stamp already shown whose file was removed or cut short since is drawn
    // from the picture it was shown with: the invisible placeholder would leave
    // it out of the saved photo and the print while the page still shows it.
    if (width > 0 && GetThumbnail()) {
        SetImageSize(width, height);
        return nullptr;
    }
    return StampPlaceholder();
}

} // namespace lum::editor
