#include "editor_ui/DecorCore.h"

#include "editor_ui/EditController.h"

#include "editor/BrushTable.h"
#include "editor/CanvasMapper.h"
#include "editor/EditHistory.h"
#include "editor/EditLock.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphMaterial.h"
#include "editor/GlyphPage.h"
#include "editor/Material.h"
#include "editor/MaterialImage.h"
#include "editor/MaterialStocker.h"
#include "editor/SelectedGlyph.h"

#include "appshared/GlobalValues.h"
#include "appshared/SceneManager.h"
#include "env/RatioFit.h"
#include "env/ReplaceFile.h"
#include "uikit/WaitCursor.h"

#include "duzo_image.h"
#include "kernel.h"
#include "winerror.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace lum::editor {

namespace {

constexpr const char* kCurrentCoreKey = "Current core";

DecorCore* g_document = nullptr;
DecorCore::RefreshHook g_refresh = nullptr;

void SetCurrentCore(int value)
{
    if (SceneManager* manager = GetSceneManager())
        manager->GetValues().SetInt32(kCurrentCoreKey, value);
}

void RefreshMainWindow()
{
    if (g_refresh)
        g_refresh();
}

} // namespace

SIZE DecorPageSizeFor(int32_t imageWidth, int32_t imageHeight)
{
    int pageWidth = imageHeight < imageWidth ? 29700 : 21000;
    int pageHeight = imageHeight < imageWidth ? 21000 : 29700;
    int fittedWidth = pageWidth;
    int fittedHeight = pageHeight;
    if (imageWidth > 0 && imageHeight > 0)
        FitSize(imageWidth, imageHeight, pageWidth, pageHeight, &fittedWidth, &fittedHeight);
    return SIZE { fittedWidth, fittedHeight };
}

DecorCore& DecorCore::Instance()
{
    if (!g_document)
        g_document = new DecorCore;
    return *g_document;
}

DecorCore* DecorCore::Existing() { return g_document; }

void DecorCore::DestroyInstance()
{
    delete g_document;
    g_document = nullptr;
}

void DecorCore::SetRefreshHook(RefreshHook hook) { g_refresh = hook; }

DecorCore::DecorCore() { MakePage(); }

DecorCore::~DecorCore()
{
    {
        EditLockGuard guard(GetEditLock());
        m_page.reset();
    }
    SelectedGlyph::DestroyInstance();
    EditController::DestroyInstance();
    EditHistory::DestroyInstance();
    MaterialStocker::Release();
    BrushTable::Destroy();
}

void DecorCore::MakePage()
{
    EditLockGuard guard(GetEditLock());
    m_page = std::make_unique<GlyphPage>();
    m_decorationLayer = new GlyphComposite;
    m_photoLayer = new GlyphComposite;
    m_page->AddChild(m_decorationLayer);
    m_page->AddChild(m_photoLayer);
}

Glyph* DecorCore::GetDecorationLayer(int index) const { return m_decorationLayer; }

Glyph* DecorCore::GetPhotoLayer() const { return m_photoLayer; }

bool DecorCore::Open(const char* path)
{
    if (!path || !*path)
        return false;
    m_path = path;
    Reset();
    NotePhotoWritten();
    SetCurrentCore(2);
    std::unique_ptr<Glyph> picture = CreatePictureGlyph(0, 0, 1, 1, 0, path, 0);
    if (!picture)
        return false;
    Material* material = MaterialStocker::Instance().Get(picture->GetInt(tag::MaterialId));
    if (!material)
        return false;
    m_imageWidth = material->GetWidth();
    m_imageHeight = material->GetHeight();
    if (m_imageWidth <= 0 || m_imageHeight <= 0)
        return false;
    const SIZE page = DecorPageSizeFor(m_imageWidth, m_imageHeight);
    m_pageWidth = page.cx;
    m_pageHeight = page.cy;
    picture->SetInt(tag::PX, m_pageWidth / 2);
    picture->SetInt(tag::PY, m_pageHeight / 2);
    picture->SetInt(tag::PW, m_pageWidth);
    picture->SetInt(tag::PH, m_pageHeight);
    {
        EditLockGuard guard(GetEditLock());
        m_photoLayer->AddChild(picture.release());
        m_photoLayer->SetEditFlag();
    }
    EditHistory::Instance().SetSavePoint();
    RefreshMainWindow();
    return true;
}

void DecorCore::Reset()
{
    SetCurrentCore(0);
    m_imageWidth = m_imageHeight = 0;
    MakePage();
    SelectedGlyph::Instance().Clear();
    EditHistory::DestroyInstance();
    MaterialStocker::Release();
    BrushTable::Destroy();
    RefreshMainWindow();
}

bool DecorCore::IsModified() const { return EditHistory::Instance().IsModified(); }

bool DecorCore::IsPhotoChangedElsewhere() const
{
    FileVersion now;
    return m_photoVersion && GetFileVersion(m_path.c_str(), &now) && !(now == *m_photoVersion);
}

void DecorCore::NotePhotoWritten()
{
    FileVersion now;
    m_photoVersion.reset();
    if (GetFileVersion(m_path.c_str(), &now))
        m_photoVersion = now;
}

namespace {

// The saved photo is output, as a print is: a text box still empty shows its
// placeholder ("Type here") only on the screen, and the user's photo never
// takes words the user did not type.
class SavedPhotoCanvas : public CanvasMapper {
public:
    int32_t GetCanvasKind() const override { return kPrintCanvas; }
};

} // namespace

bool DecorCore::RenderToFile(const char* outputPath, SIZE* writtenSize, bool allowReduced, bool heldOnly)
{
    // A failure before the write has no cause the user could mend (the
    // message's own words tell it): no earlier call's error is left as one.
    const auto failed = [] {
        ::SetLastError(ERROR_SUCCESS);
        return false;
    };
    if (writtenSize)
        *writtenSize = SIZE { 0, 0 };
    if (!outputPath || !*outputPath)
        return failed();
    Glyph* picture = m_photoLayer->GetChildCount() > 0 ? m_photoLayer->GetChild(0) : nullptr;
    Material* photo = picture ? MaterialStocker::Instance().Get(picture->GetInt(tag::MaterialId)) : nullptr;
    if (!photo || m_pageWidth <= 0 || m_pageHeight <= 0)
        return failed();
    // A camera's photo takes seconds to draw and write at its full size.
    WaitCursor wait;
    // The editor shows the photo from a decode at the screen's scale; the saved
    // copy needs it whole. A photo that can no longer be read whole (its file
    // gone) is saved elsewhere from the smaller decode the page was drawn from,
    // at that decode's size: the decoration is kept, if smaller, rather than
    // lost with the scene. Without such a decode nothing is written: a
    // placeholder in the photo's place would be a blank picture.
    int32_t width = m_imageWidth;
    int32_t height = m_imageHeight;
    {
        EditLockGuard guard(GetEditLock());
        auto* image = dynamic_cast<MaterialImage*>(photo);
        if (heldOnly) {
            if (!image || !image->GetHeldPicture())
                return failed();
            image->StopDecoding();
        }
        if (heldOnly || !photo->GetImageHandle() || photo->GetWidth() != m_imageWidth
            || photo->GetHeight() != m_imageHeight) {
            const TImage* held = image ? image->GetHeldPicture() : nullptr;
            const int32_t sourceWidth = image ? image->GetImageWidth() : 0;
            if (!allowReduced || !held || !held->IsValid() || sourceWidth <= MaterialImage::kPlaceholderSide
                || held->GetWidth() <= MaterialImage::kPlaceholderSide || held->GetWidth() > sourceWidth
                || (held->GetWidth() == sourceWidth && !heldOnly))
                return failed();
            const double share = static_cast<double>(held->GetWidth()) / sourceWidth;
            width = std::max<int32_t>(1, static_cast<int32_t>(m_imageWidth * share + 0.5));
            height = std::max<int32_t>(1, static_cast<int32_t>(m_imageHeight * share + 0.5));
        }
    }
    SavedPhotoCanvas canvas;
    const float scaleX = static_cast<float>(width) / static_cast<float>(m_pageWidth);
    const float scaleY = static_cast<float>(height) / static_cast<float>(m_pageHeight);
    if (!canvas.Create(m_pageWidth, m_pageHeight, scaleX, scaleY, width, height, 32))
        return failed();
    canvas.Render(m_page.get());
    TImage* composite = canvas.GetCompositeImage();
    if (!composite || !composite->IsValid())
        return failed();
    // A missing writer or a failed write is reported, and the photo that was
    // there stays as it was until the complete picture replaces it (a photo
    // made read-only, by its owner or another program meanwhile, for good). The
    // decorated photo keeps the shooting data of the photo it was made of;
    // its pixels stand as they were decorated, which no viewer may turn.
    // (Not the shooting data of a picture another program put in its place.)
    if (!heldOnly)
        composite->SetFileName(m_path.c_str());
    composite->AddInt32("exif_orientation", 1);
    if (!ReplaceWithPicture(outputPath, *composite))
        return false;
    if (writtenSize)
        *writtenSize = SIZE { width, height };
    return true;
}

} // namespace lum::editor
