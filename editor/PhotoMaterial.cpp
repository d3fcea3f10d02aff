/*
 * Supplies a page photo in three forms: a developed picture for drawing, a thumbnail, and a file
 * for export. ApplyProperties copies a glyph's settings into the members that the other methods
 * read. Draw fetches a picture and passes it to the current frame with the trim as a crop, while
 * LoadScaledImage and BuildThumbnail decode and then finish through Develop. OpenSource may first
 * write a reduced JPEG, whose name stays in m_exportCopy until CloseSource, the next OpenSource or
 * the destructor deletes it.
 */
#include "editor/PhotoMaterial.h"

#include "editor/CanvasMapper.h"
#include "editor/Glyph.h"
#include "editor/GlyphTag.h"

#include "env/RatioFit.h"
#include "env/TempFiles.h"

#include "afxfile.h"
#include "duzo_effect.h"
#include "kernel_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace lum::editor {

namespace {

constexpr int32_t kAutoCorrectTag = GlyphTag("PPAC");
constexpr int32_t kEffectTypeTag = GlyphTag("PPET");
constexpr int32_t kFrameCodeTag = GlyphTag("PPFT");
constexpr int32_t kFrameColorTag = GlyphTag("PPFC");
constexpr int32_t kPhotoPathTag = GlyphTag("PPFP");
constexpr int32_t kOrientationTag = GlyphTag("PPOR");
constexpr int32_t kFillTag = GlyphTag("PPOU");
constexpr int32_t kImageIndexTag = GlyphTag("PmRT");
constexpr int32_t kTrimTag = GlyphTag("PMOR");
constexpr uint32_t kAutoFilter = static_cast<uint32_t>(GlyphTag("AUTO"));
constexpr uint64_t kSmallPhotoMachine = 134217728; // 128 MiB
constexpr LONG kFullSizeLimit = 1000;
constexpr int kIdentityTolerance = 10;

bool PhotoFileExists(const std::string& path)
{
    return !path.empty() && GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The property may be stored as a boolean or as a number, and either form switches the flag on.
bool FlagOf(const Glyph* glyph, int32_t tag) { return glyph->GetBool(tag) || glyph->GetInt(tag) != 0; }

// The width and height in a file's header; 0 x 1 when they cannot be read.
void ReadFileSize(const std::string& path, LONG* width, LONG* height)
{
    *width = 0, *height = 1;
    MaterialImage::SourceDescriptor source;
    std::string real;
    std::unique_ptr<TImage> reader = MaterialImage::OpenPathReader(path, &source, &real);
    LONG w = 0, h = 0;
    // The outputs are written only after every check has passed, so a failure leaves 0 x 1 and a
    // caller never receives a height of zero.
    if (reader && reader->Open(source.source, source.kind, source.length, source.offset) >= 0
        && reader->GetDimension(w, h) >= 0 && h > 0)
        *width = w, *height = h;
    if (reader)
        reader->Close();
}

bool WriteJpeg(const TImage& image, const std::string& path, int quality)
{
    std::unique_ptr<TImage> copy;
    const TImage* picture = &image;
    // To24Bit consumes the image it is given, so other depths are converted on a copy and the
    // caller's picture stays as it was.
    if (image.GetBitCount() != 24) {
        copy = To24Bit(std::make_unique<TImage>(image));
        if (!copy)
            return false;
        picture = copy.get();
    }
    TImageJPEG writer(quality);
    return const_cast<TImage*>(picture)->SetImage(&writer, path.c_str(), 1) >= 0;
}

} // namespace

PhotoMaterial::PhotoMaterial() : m_frame(PhotoFrame::Create(0)) { }

PhotoMaterial::~PhotoMaterial() { DeleteExportCopy(); }

// The orientation counts quarter turns and only its low two bits matter: 5 gives the same code as
// 1, and -1 the same as 3.
int PhotoMaterial::RotationCode(int32_t orientation)
{
    static constexpr int kCodes[4] = { 1, 8, 3, 6 };
    return kCodes[orientation & 3];
}

// With a trim set, the result is the trim's side in its own units, where 65536 is the whole side
// of the picture, and not pixels. GetHeight makes the same choice, so the two stay comparable with
// each other.
int32_t PhotoMaterial::GetWidth()
{
    const bool odd = (m_orientation & 1) != 0;
    if (m_trim)
        return odd ? m_trim->bottom - m_trim->top : m_trim->right - m_trim->left;
    return odd ? MaterialImage::GetHeight() : MaterialImage::GetWidth();
}

int32_t PhotoMaterial::GetHeight()
{
    const bool odd = (m_orientation & 1) != 0;
    if (m_trim)
        return odd ? m_trim->right - m_trim->left : m_trim->bottom - m_trim->top;
    return odd ? MaterialImage::GetWidth() : MaterialImage::GetHeight();
}

// Only the path is carried over. Orientation, trim, effects and frame reach the copy when
// ApplyProperties is called on it with a glyph.
Material* PhotoMaterial::Clone() const
{
    auto* copy = new PhotoMaterial;
    copy->SetSource(GetPath().c_str(), false);
    return copy;
}

void PhotoMaterial::ResetImage()
{
    MaterialImage::ResetImage();
    m_autoCorrect = false;
    m_effectType = 0;
    m_frameCode = 0;
    m_frameColor = 0;
}

void PhotoMaterial::ApplyProperties(const Glyph* glyph)
{
    if (!glyph)
        return;
    MaterialImage::ApplyProperties(glyph);
    const bool autoCorrect = FlagOf(glyph, kAutoCorrectTag);
    const int32_t effectType = glyph->GetInt(kEffectTypeTag);
    const int32_t frameCode = glyph->GetInt(kFrameCodeTag);
    const uint32_t frameColor = static_cast<uint32_t>(glyph->GetInt(kFrameColorTag));
    const char* photoPath = glyph->GetString(kPhotoPathTag);
    const int32_t orientation = glyph->GetInt(kOrientationTag);
    const bool fill = FlagOf(glyph, kFillTag);
    const int32_t imageIndex = glyph->GetInt(kImageIndexTag);

    // Colour and fill concern only how the frame is painted, so the thumbnail is kept. This step
    // comes before the frame change so that a newly created frame receives the new colour.
    if (frameColor != m_frameColor || fill != m_fill) {
        m_frameColor = frameColor;
        m_fill = fill;
        if (m_frame)
            m_frame->SetColor(frameColor);
    }
    if (frameCode != m_frameCode) {
        // When no frame can be made for the code, both the old frame and the old code stay, so the
        // next call tries again.
        if (std::unique_ptr<PhotoFrame> frame = PhotoFrame::Create(frameCode)) {
            m_frameCode = frameCode;
            m_frame = std::move(frame);
            m_frame->SetColor(m_frameColor);
        }
    }
    // These settings change the developed pixels or their source, so the thumbnail is dropped, but
    // only on a real difference; applying the same glyph again costs no new decoding. A null photo
    // path keeps the earlier one.
    if (autoCorrect != m_autoCorrect || effectType != m_effectType || orientation != m_orientation
        || imageIndex != GetImageIndex() || (photoPath && m_photoPath != photoPath)) {
        m_autoCorrect = autoCorrect;
        m_effectType = effectType;
        m_orientation = orientation;
        SetImageIndex(imageIndex);
        if (photoPath)
            m_photoPath = photoPath;
        DropThumbnail();
    }
    // Draw applies the trim as a crop at painting time, so a new trim does not make the thumbnail
    // stale.
    RECT trim;
    if (ReadRectProperty(glyph, kTrimTag, &trim))
        m_trim = trim;
}

// Turns the picture, then corrects it, then applies the effects. A failed turn returns the picture
// without the later steps, and a failed correction carries on with the uncorrected one.
// effectsSource is read only for the width in its header.
std::unique_ptr<TImage> PhotoMaterial::Develop(std::unique_ptr<TImage> image, const std::string& effectsSource)
{
    if (!image || !TEffectImage::Rotate(image.get(), RotationCode(m_orientation)))
        return image;
    if (m_autoCorrect && GetMaterialFilterHost()) {
        auto corrected = MakeMaterialImage(image->GetWidth(), image->GetHeight(), 24);
        if (corrected && ApplyMaterialFilter(kAutoFilter, image.get(), corrected.get(), 65536) > 0)
            image = std::move(corrected);
    }
    if (GetEffects().empty())
        return image;
    // The image may be a reduced decode, so the effects are told the width of the stored picture
    // instead. When the header cannot be read, fileWidth stays 0 and the material's own image
    // width is used.
    LONG sourceWidth = GetImageWidth(), sourceHeight = 0;
    LONG fileWidth = 0;
    ReadFileSize(effectsSource, &fileWidth, &sourceHeight);
    if (fileWidth > 0)
        sourceWidth = fileWidth;
    return ApplyEffects(std::move(image), sourceWidth);
}

// The lock is held through decoding and developing, not just while the result is stored. If no
// preview can be loaded, the present thumbnail stays.
void PhotoMaterial::BuildThumbnail()
{
    lum::MutexLock hold(GetThumbnailLock());
    std::unique_ptr<TImage> thumbnail = FitWithin(LoadPreviewImage(), kThumbnailSide);
    if (!thumbnail)
        return;
    // Passing false settles the source from the file headers alone, which spares decoding both
    // pictures to compare them.
    SetThumbnail(Develop(std::move(thumbnail), GetExportSource(false)));
}

std::unique_ptr<TImage> PhotoMaterial::LoadScaledImage(LONG screenDivisor, bool* reduced)
{
    if (reduced)
        *reduced = false;
    const std::string path = GetExportSource(true);
    SourceDescriptor source;
    std::string real;
    std::unique_ptr<TImage> reader = OpenPathReader(path, &source, &real);
    if (!reader || reader->Open(source.source, source.kind, source.length, source.offset) < 0) {
        // A photo whose file is gone prints the placeholder inside its frame.
        SetImageSize(kPlaceholderSide, kPlaceholderSide);
        return MakeMaterialImage(kPlaceholderSide, kPlaceholderSide, 24);
    }
    LONG width = 0, height = 0;
    // Unlike a file that cannot be opened, one that opens without usable dimensions yields null
    // and no placeholder.
    if (reader->GetDimension(width, height) < 0 || width <= 0 || height <= 0) {
        reader->Close();
        return nullptr;
    }
    // Reduction needs both a large picture and little memory: 1200 x 800 is reduced on a 128 MiB
    // machine but not on a larger one, and 1000 x 1000 is not reduced on either.
    LONG divisor = 1;
    if ((width > kFullSizeLimit || height > kFullSizeLimit) && GetMaterialPhysicalMemory() <= kSmallPhotoMachine)
        divisor = ReductionDivisor(width, height);
    // A print's drawing size says how large it needs the picture; without one
    // the screen's divisor does.
    std::unique_ptr<TImage> image;
    // The drawing size counts only while memory allows a full decode. Otherwise the larger of the
    // screen's and the memory's divisors wins, and only the screen path can report a reduction
    // through `reduced`.
    if (divisor == 1 && m_drawWidth > 0 && m_drawHeight > 0)
        image = To24Bit(DecodeForDrawing(std::move(reader), width, height));
    else if (screenDivisor > divisor)
        image = To24Bit(DecodeForScreen(std::move(reader), width, height, screenDivisor, GetImageIndex(), reduced));
    else
        image = To24Bit(DecodeReduced(std::move(reader), width, height, divisor, GetImageIndex()));
    return Develop(std::move(image), path);
}

std::unique_ptr<TImage> PhotoMaterial::DecodeForDrawing(std::unique_ptr<TImage> reader, LONG width, LONG height)
{
    // The drawing size in pixels of the picture as stored: before the trimming
    // (a part of the turned picture) and the turns.
    double needWidth = m_drawWidth, needHeight = m_drawHeight;
    // A trimmed part must fill the drawing size alone, so the whole picture has to be larger: a
    // trim from 16384 to 49152 is half the width, and a drawing 500 wide then needs 1000. The test
    // also keeps an empty trim from dividing by zero.
    if (m_trim && m_trim->right > m_trim->left && m_trim->bottom > m_trim->top) {
        needWidth = needWidth * 65536.0 / double(m_trim->right - m_trim->left);
        needHeight = needHeight * 65536.0 / double(m_trim->bottom - m_trim->top);
    }
    // The swap must follow the trim step, because the trim lies on the turned picture while width
    // and height belong to the stored one.
    if (m_orientation & 1)
        std::swap(needWidth, needHeight);
    // The larger ratio is taken so that both sides are covered. A 4000 x 3000 file needed at 1000
    // x 600 gives 0.25 and 0.2, so the scale is 0.25 and the box 1000 x 750.
    const double scale = std::max(needWidth / double(width), needHeight / double(height));
    if (scale >= 1.0)
        return DecodeReduced(std::move(reader), width, height, 1, GetImageIndex());
    // A JPEG decodes at the smallest of its scales that still covers the box;
    // other formats decode whole.
    const LONG boxWidth = std::max<LONG>(1, LONG(std::ceil(double(width) * scale)));
    const LONG boxHeight = std::max<LONG>(1, LONG(std::ceil(double(height) * scale)));
    const bool decoded = reader->GetPreview(boxWidth, boxHeight) >= 0 || reader->GetImage(GetImageIndex()) >= 0;
    reader->Close();
    return decoded ? std::move(reader) : nullptr;
}

// Chooses between the material's own picture and the file at m_photoPath, which is taken only if
// it exists and appears to show the same photo. With compare the pixels decide, otherwise only the
// shape does.
std::string PhotoMaterial::GetExportSource(bool compare)
{
    std::string text = GetPath();
    // A length of -1 means the whole file. Otherwise the range is appended to the path, so offset
    // 100 and length 5000 add ",100,5000".
    if (GetLength() != -1) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ",%d,%d", GetOffset(), GetLength());
        text += suffix;
    }
    if (!PhotoFileExists(m_photoPath))
        return text;
    if (compare) {
        std::unique_ptr<TImage> ours = LoadPreviewImage();
        SourceDescriptor source;
        std::string real;
        std::unique_ptr<TImage> photo = OpenPathReader(m_photoPath, &source, &real);
        if (!ours || !photo || photo->Open(source.source, source.kind, source.length, source.offset) < 0)
            return text;
        // The photo is asked for at the size of our own preview, which keeps the comparison cheap;
        // a format without previews is decoded whole. Any failure here keeps the material's own
        // source.
        bool decoded = photo->GetPreview(ours->GetWidth(), ours->GetHeight()) >= 0 || photo->GetImage(0) >= 0;
        photo->Close();
        if (decoded && TEffectImage::CheckIdentification(ours.get(), photo.get(), kIdentityTolerance))
            text = m_photoPath;
        return text;
    }
    LONG ourWidth = 0, ourHeight = 1, photoWidth = 0, photoHeight = 1;
    ReadFileSize(text, &ourWidth, &ourHeight);
    ReadFileSize(m_photoPath, &photoWidth, &photoHeight);
    // Only wide against tall is compared, with a square counted as wide: 640 x 480 and 4000 x 3000
    // agree, and the photo file is taken.
    if ((ourWidth >= ourHeight) == (photoWidth >= photoHeight))
        text = m_photoPath;
    return text;
}

void PhotoMaterial::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle, bool)
{
    if (!m_frame || !canvas || !canvas->HasDirtyRect())
        return;
    // The share of the picture that the trim leaves visible, 1.0 without a trim. NeededScale gets
    // it because the visible part alone fills w by h.
    const double partWidth = m_trim ? (m_trim->right - m_trim->left) / 65536.0 : 1.0;
    const double partHeight = m_trim ? (m_trim->bottom - m_trim->top) / 65536.0 : 1.0;
    const TImage* image
        = GetDrawingImage(NeededScale(canvas, w, h, partWidth, partHeight, (m_orientation & 1) != 0));
    if (!image)
        return;
    RECT crop;
    const RECT* source = nullptr;
    if (m_trim) {
        // The crop is worked out from the image actually returned, whose size varies with the
        // scale. The 64-bit product matters, since 40000 * 65536 overflows a LONG. For a width of
        // 800, a trim from 16384 to 49152 gives 200 to 600.
        const int64_t W = image->GetWidth(), H = image->GetHeight();
        crop = { LONG((W * m_trim->left) >> 16), LONG((H * m_trim->top) >> 16), LONG((W * m_trim->right) >> 16),
            LONG((H * m_trim->bottom) >> 16) };
        source = &crop;
    }
    m_frame->Draw(canvas, cx, cy, w, h, angle, image, source, m_fill);
}

// Writes a reduced JPEG to a temporary file and records it in m_exportCopy. False can mean a
// failure or that no copy is needed; in both cases m_exportCopy is left untouched, and OpenSource
// goes by that member and not by the result.
bool PhotoMaterial::MakeReducedJpeg(const std::string& sourcePath, int32_t limit, int32_t mode)
{
    SourceDescriptor source;
    std::string real;
    std::unique_ptr<TImage> reader = OpenPathReader(sourcePath, &source, &real);
    if (!reader || reader->Open(source.source, source.kind, source.length, source.offset) < 0)
        return false;
    const int kind = reader->GetImageType();
    std::unique_ptr<TImage> picture;
    int quality = TImageJPEG::kDefaultQuality;
    LONG width = 0, height = 0;
    if (mode == 3) {
        if (reader->GetImage(GetImageIndex()) < 0) {
            reader->Close();
            return false;
        }
        reader->Close();
        int w = 0, h = 0;
        FitSize(reader->GetWidth(), reader->GetHeight(), limit, limit, &w, &h); // smaller photos grow
        picture = Scaled24(std::move(reader), w, h);
        // Asking for half the limit, 320 x 320 for a limit of 640, leaves the reduction to the
        // decoder. The preview is used at the size it arrives in, without another fitting step.
        quality = 50;
    } else if (reader->GetDimension(width, height) >= 0 && reader->GetPreview(limit / 2, limit / 2) >= 0) {
        reader->Close();
        picture = std::move(reader);
    } else {
        if (reader->GetImage(GetImageIndex()) < 0) {
            reader->Close();
            return false;
        }
        reader->Close();
        int w = reader->GetWidth(), h = reader->GetHeight();
        if (w <= limit && h <= limit && kind == DUZO_IMAGE_JPEG)
            return false; // the caller embeds the file unchanged
        picture = FitWithin(std::move(reader), limit);
    }
    if (!picture)
        return false;
    std::string name;
    if (!MakeTempFileName("jpg", name))
        return false;
    if (!WriteJpeg(*picture, name, quality)) {
        // The name is not recorded yet, so a partly written file has to be removed here or nothing
        // would delete it later.
        DeleteFile(name.c_str());
        return false;
    }
    // The earlier copy goes only once the new one is complete. DeleteExportCopy also clears the
    // member, so the new name must be stored after it.
    DeleteExportCopy();
    m_exportCopy = name;
    return true;
}

// Opens the file to embed for an export mode: 0 reduces the material's own picture, 1 and 3 reduce
// the source chosen by comparison, and 2 takes that source unreduced. A material that owns its
// source file skips all of this.
CFile* PhotoMaterial::OpenSource(int32_t mode)
{
    // This also empties m_exportCopy, so after the switch a name there can only come from this
    // call.
    CloseSource();
    const bool range = GetLength() != -1;
    std::string file = GetPath();
    if (!OwnsSourceFile()) {
        switch (mode) {
        case 0:
            if (range)
                return Material::OpenSource(mode);
            MakeReducedJpeg(GetPath(), 640, 0);
            break;
        case 1:
            MakeReducedJpeg(GetExportSource(true), 384, 1);
            break;
        case 2: {
            std::string best = GetExportSource(true);
            // A source with a range appended is not a plain file name and normally fails this
            // test, which leads to the base class opening the range.
            if (PhotoFileExists(best))
                return OpenFile(best);
            if (range)
                return Material::OpenSource(mode);
            break;
        }
        case 3:
            MakeReducedJpeg(GetExportSource(true), 1500, 3);
            break;
        default:
            break;
        }
        if (m_exportCopy.empty() && range)
            return Material::OpenSource(mode); // a range's own bytes, never the whole container
    }
    return OpenFile(m_exportCopy.empty() ? file : m_exportCopy);
}

CFile* PhotoMaterial::OpenFile(const std::string& path)
{
    auto opened = std::make_unique<CFile>();
    // On failure the unique_ptr frees the CFile; on success ownership moves into HoldOpenFile.
    if (!opened->Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return nullptr;
    return HoldOpenFile(std::move(opened));
}

void PhotoMaterial::DeleteExportCopy()
{
    // Only a file in the temporary folder is deleted, so a path elsewhere, such as a user's photo,
    // would survive. The name is forgotten in either case.
    if (!m_exportCopy.empty() && IsInTempFolder(m_exportCopy.c_str()))
        DeleteFile(m_exportCopy.c_str());
    m_exportCopy.clear();
}

void PhotoMaterial::CloseSource()
{
    // The base call goes first because Windows refuses to delete a file that is still open without
    // delete sharing, and the open file may be the export copy.
    Material::CloseSource();
    DeleteExportCopy();
}

} // namespace lum::editor
