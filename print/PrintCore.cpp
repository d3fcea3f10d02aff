/*
 * Builds the pages to be printed from a template's frames and a list of photos, and answers
 * questions about them afterwards. LoadTemplate clears the old layout, reads the template and
 * passes its frames to LayOutPhotos, which computes the frame rectangles, adds pages as needed and
 * puts one photo glyph in each frame. While doing so it records paths and file stamps, which the
 * later checks compare with the files on disk. Glyphs name their materials by an id in the
 * process-wide stocker, so the document and the stocker are always cleared together, document
 * first.
 */
#include "print/PrintCore.h"

#include "appshared/GlobalValues.h"
#include "editor/EditLock.h"
#include "editor/GlyphMaterial.h"
#include "editor/GlyphPage.h"
#include "editor/GlyphTag.h"
#include "editor/MaterialStocker.h"
#include "editor/PhotoMaterial.h"

#include "duzo_image.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace lum::print {

using editor::Glyph;
using editor::GlyphComposite;
using editor::GlyphPage;
using editor::GlyphTag;

namespace {

PrintCore* g_instance = nullptr;
// Not owned. While it is null, SetCurrentCore does nothing.
GlobalValues* g_values = nullptr;

constexpr int32_t kRotationTag = GlyphTag("PPOR");
constexpr int32_t kPhotoFlagTag = GlyphTag("PPOU");

void SetCurrentCore(int value)
{
    if (g_values)
        g_values->SetInt32("Current core", value);
}

// The target must hold kFaceLength + 1 bytes: a longer name is cut to 31 bytes and the terminator
// goes after them. A null or empty name gives the fallback.
void CopyFace(char* to, const char* from, const char* fallback)
{
    const char* text = from && *from ? from : fallback;
    const size_t n = std::min(std::strlen(text), PrintTextSettings::kFaceLength);
    std::memcpy(to, text, n);
    to[n] = 0;
}

bool CanReadPicture(const char* path)
{
    std::unique_ptr<TImage> reader(TImageGenerator::CreateInstance(path));
    if (!reader || reader->Open(path, DUZO_OPEN_PATH) < 0)
        return false;
    LONG width = 0, height = 0;
    bool ok = reader->GetDimension(width, height) >= 0 && width > 0 && height > 0;
    reader->Close();
    return ok;
}

} // namespace

bool PhotoOpens(const std::string& path) { return CanReadPicture(path.c_str()); }

// Tries GetPreview first and decodes the whole picture only when that fails. The size is checked
// before either, so a file with a zero side is turned down without a decode.
bool PhotoDecodes(const std::string& path)
{
    std::unique_ptr<TImage> reader(TImageGenerator::CreateInstance(path.c_str()));
    if (!reader || reader->Open(path.c_str(), DUZO_OPEN_PATH) < 0)
        return false;
    LONG width = 0, height = 0;
    // The smallest reduced decode passes over all of a JPEG's data as the
    // whole one does; the other formats have none and decode whole.
    const bool ok = reader->GetDimension(width, height) >= 0 && width > 0 && height > 0
        && (reader->GetPreview(1, 1) >= 0 || reader->GetImage(0) >= 0) && reader->IsValid();
    reader->Close();
    return ok;
}

std::unique_ptr<Glyph> CreatePhotoGlyph(const char* path)
{
    if (!path || !CanReadPicture(path))
        return nullptr;
    auto* material = new editor::PhotoMaterial;
    // Until the stocker has the material, this function has to let it go itself, and does so
    // through Release.
    if (!material->SetSource(path, false)) {
        material->Release();
        return nullptr;
    }
    auto glyph = std::make_unique<editor::GlyphMaterial>();
    // LayOutPhotos already holds the edit lock when it calls this, so the lock must allow the same
    // thread to take it again.
    editor::EditLockGuard lock(editor::GetEditLock());
    // Position and size start at zero; LayOutPhotos fills them in once it knows the frame.
    glyph->SetInt(editor::tag::PX, 0);
    glyph->SetInt(editor::tag::PY, 0);
    glyph->SetInt(editor::tag::PW, 0);
    glyph->SetInt(editor::tag::PH, 0);
    glyph->SetInt(editor::tag::PA, 0);
    glyph->SetInt(kRotationTag, 0);
    glyph->SetInt(kPhotoFlagTag, 1);
    glyph->SetInt(editor::tag::MaterialId, editor::MaterialStocker::Instance().Add(material));
    return glyph;
}

PrintCore* PrintCore::Instance()
{
    if (!g_instance)
        g_instance = new PrintCore;
    return g_instance;
}

void PrintCore::DestroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

void PrintCore::SetGlobalValues(GlobalValues* values)
{
    g_values = values;
}

// The document exists from the start, so the page count is 0, not a null access, before any
// template is loaded.
PrintCore::PrintCore()
    : m_document(std::make_unique<GlyphComposite>())
{
    SetTextSettings(nullptr);
}

PrintCore::~PrintCore()
{
    // No layout is being made any more.
    SetCurrentCore(0);
    m_template.reset();
    m_document.reset();
    editor::MaterialStocker::Release();
}

// Pointers to the old document, its pages or its glyphs are dead after this call. The text
// settings are kept.
GlyphComposite* PrintCore::Reset()
{
    SetCurrentCore(0);
    m_unreadable.clear();
    m_laidOut.clear();
    m_pagePhotos.clear();
    m_stamps.clear();
    m_template.reset();
    m_document.reset();
    editor::MaterialStocker::Release();
    m_document = std::make_unique<GlyphComposite>();
    return m_document.get();
}

bool PrintCore::AddPage()
{
    auto* page = new GlyphPage;
    // The order matters: TextLayer and PhotoLayer find their layers by the indexes 0 and 1. The
    // text layer starts empty, and ApplyTextSettings passes over it until it has a child.
    page->AddChild(new GlyphComposite); // text layer
    page->AddChild(new GlyphComposite); // photo layer
    m_document->AddChild(page);
    return true;
}

bool PrintCore::LoadTemplate(const char* templatePath, const PrintPhotoList& photos)
{
    Reset();
    // From the load on the layout is the document being made, until it is
    // reset or goes: a second start's command line does not take the user
    // away from it meanwhile.
    SetCurrentCore(1);
    if (!templatePath)
        return false;
    m_template = std::make_unique<TemplateHolder>();
    if (!m_template->LoadXml(templatePath)) {
        m_template.reset();
        return false;
    }
    // A template without frames fails here but stays loaded, so the page width and height still
    // come from it; only an unreadable template is dropped.
    return LayOutPhotos(photos, m_template->Get()->frames);
}

bool PrintCore::LayOutPhotos(const PrintPhotoList& photos, const TemplateSlotList& frameList)
{
    const std::vector<TemplateSlotRecord*> frames = frameList.GetLive();
    const size_t n = frames.size();
    if (n == 0)
        return false;
    std::vector<RECT> rects;
    ComputeFrameRects(frames, rects);

    // Points into the caller's list, which must stay unchanged during the layout. A photo selected
    // 3 times takes three frames in a row; one with 0 takes none.
    std::vector<const std::string*> sequence;
    for (const PrintPhotoEntry& entry : photos)
        for (int i = 0; i < entry.selected; ++i)
            sequence.push_back(&entry.path);
    // Rounds up: 10 prints on 4 frames give (10 + 3) / 4 = 3 pages, the last with two frames
    // filled. No prints give no pages, and the layout still succeeds.
    const size_t pages = (sequence.size() + n - 1) / n;

    editor::EditLockGuard lock(editor::GetEditLock());
    // A photo whose file cannot be read prints as an empty frame and is named
    // to the user. Whether the others decode is not learnt here: decoding
    // every picture would hold the layout (and the window that waits for it)
    // for a long while; the print step checks them on a worker (PhotoDecodes).
    const auto note = [](std::vector<std::string>& list, const std::string& path) {
        if (std::find(list.begin(), list.end(), path) == list.end())
            list.push_back(path);
    };
    size_t next = 0;
    for (size_t p = 0; p < pages; ++p) {
        if (GetPageCount() < int(p + 1))
            AddPage();
        GlyphComposite* layer = PhotoLayer(int(p));
        for (size_t i = 0; i < n && next < sequence.size(); ++i) {
            const std::string& path = *sequence[next++];
            note(m_laidOut, path);
            std::unique_ptr<Glyph> glyph = CreatePhotoGlyph(path.c_str());
            if (!glyph) {
                note(m_unreadable, path);
                // The photo's place in the sequence is already used up, so frame i stays empty and
                // the next photo goes to frame i + 1.
                continue;
            }
            // Grows only as far as the last page holding a readable photo, so the list can be
            // shorter than the page count. The checks below go by its own size.
            m_pagePhotos.resize(std::max(m_pagePhotos.size(), p + 1));
            note(m_pagePhotos[p], path);
            FileStamp stamp;
            // One stamp per path, taken at its first use. A path whose status could not be read
            // gets none then and is tried again at its next use.
            if (std::none_of(m_stamps.begin(), m_stamps.end(), [&](const auto& s) { return s.first == path; })
                && StampOf(path, &stamp))
                m_stamps.emplace_back(path, stamp);
            // Angles are in tenths of a degree, so this is the number of quarter turns: 2700 gives
            // 3.
            const uint32_t k = (uint32_t(frames[i]->angle) / 900) % 4;
            const RECT& r = rects[i];
            int32_t w = r.right - r.left;
            int32_t h = r.bottom - r.top;
            // ComputeFrameRects gives a turned frame's rectangle as it lies before turning.
            // Swapping the sides gives the size it covers on the page, which is what the photo's
            // shape is compared with.
            if (k == 1 || k == 3)
                std::swap(w, h);
            editor::Material* material = editor::MaterialStocker::Instance().Get(glyph->GetInt(editor::tag::MaterialId));
            // Without a material both sides are 0, which counts as square, so the photo is not
            // turned.
            const int32_t photoWidth = material ? material->GetWidth() : 0;
            const int32_t photoHeight = material ? material->GetHeight() : 0;
            // Only a photo lying the other way from its frame is turned: a
            // square photo, or any photo in a square frame, has no way to
            // lie that a quarter turn would mend.
            const bool crosswise = w != h && photoWidth != photoHeight && (w > h) != (photoWidth > photoHeight);
            int32_t rotation = 0;
            // In a frame 5200 by 3200 at angle 0, an upright photo gets rotation 3. In the same
            // frame at 900 the sides become 3200 by 5200, so an upright photo stays at 0 and a
            // wide one gets 1, the frame's own turn.
            if (crosswise)
                rotation = (k == 1 || k == 3) ? int32_t(k) : 3;
            // The position is the centre of the rectangle, which is the same before and after the
            // swap of sides.
            glyph->SetInt(editor::tag::PX, (r.left + r.right) / 2);
            glyph->SetInt(editor::tag::PY, (r.top + r.bottom) / 2);
            glyph->SetInt(editor::tag::PW, w);
            glyph->SetInt(editor::tag::PH, h);
            glyph->SetInt(kRotationTag, rotation);
            glyph->Recalc(true);
            layer->AddChildFront(glyph.release());
        }
    }
    return true;
}

// Looks only at photos that got a glyph, so those already unreadable at layout are not named
// again. A page index past the recorded ones gives an empty list.
std::vector<std::string> PrintCore::GetPhotosGoneSinceLayout(int page) const
{
    std::vector<std::string> gone;
    for (size_t p = 0; p < m_pagePhotos.size(); ++p) {
        if (page >= 0 && size_t(page) != p)
            continue;
        for (const std::string& path : m_pagePhotos[p])
            if (std::find(gone.begin(), gone.end(), path) == gone.end() && !CanReadPicture(path.c_str()))
                gone.push_back(path);
    }
    return gone;
}

// Device and inode tell a file put in another's place even when size and time agree. The time
// joins seconds and nanoseconds: 1 s and 5 ns give 1000000005. On failure the stamp is left as it
// was.
bool PrintCore::StampOf(const std::string& path, FileStamp* stamp)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return false;
    stamp->device = uint64_t(status.st_dev);
    stamp->inode = uint64_t(status.st_ino);
    stamp->size = uint64_t(status.st_size);
    stamp->changed = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}

std::vector<std::string> PrintCore::GetPhotosChangedSinceLayout(int page) const
{
    std::vector<std::string> changed;
    for (size_t p = 0; p < m_pagePhotos.size(); ++p) {
        if (page >= 0 && size_t(page) != p)
            continue;
        for (const std::string& path : m_pagePhotos[p]) {
            const auto was = std::find_if(m_stamps.begin(), m_stamps.end(), [&](const auto& s) { return s.first == path; });
            FileStamp now;
            // The order keeps the work small: a file is opened only once its status is seen to
            // differ. A file that has gone or no longer reads is left out here, as
            // GetPhotosGoneSinceLayout names it.
            if (was == m_stamps.end() || std::find(changed.begin(), changed.end(), path) != changed.end()
                || !StampOf(path, &now) || now == was->second || !CanReadPicture(path.c_str()))
                continue;
            changed.push_back(path);
        }
    }
    return changed;
}

// Works in three steps: each frame becomes the box it covers on the page with the bleed added,
// overlapping boxes are cut back to share the overlap, and the boxes of turned frames are turned
// back about their centres. The result has one rectangle per frame, in the same order.
void PrintCore::ComputeFrameRects(const std::vector<TemplateSlotRecord*>& frames, std::vector<RECT>& rects) const
{
    const size_t n = frames.size();
    const int32_t b = kBleed;
    std::vector<RECT> a(n);
    for (size_t i = 0; i < n; ++i) {
        const TemplateSlotRecord& f = *frames[i];
        // The bleed is added on both sides. A frame 5000 by 3000 at angle 900, centred on 4000,
        // 4000, grows to 5200 by 3200, is swapped to 3200 by 5200 and covers 2400, 1400 to 5600,
        // 6600.
        int32_t w = f.width + 2 * b, h = f.height + 2 * b;
        if (uint32_t(f.angle) % 1800 != 0)
            std::swap(w, h);
        a[i].left = f.centerX - w / 2;
        a[i].top = f.centerY - h / 2;
        a[i].right = a[i].left + w;
        a[i].bottom = a[i].top + h;
    }
    // Overlaps are measured on the uncut boxes in a, and the cuts go into t. So the order of the
    // pairs does not matter, and with several neighbours the max and min keep the deepest cut on
    // each side.
    std::vector<RECT> t = a;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            RECT r;
            r.left = std::max(a[i].left, a[j].left);
            r.top = std::max(a[i].top, a[j].top);
            r.right = std::min(a[i].right, a[j].right);
            r.bottom = std::min(a[i].bottom, a[j].bottom);
            const int32_t ow = r.right - r.left, oh = r.bottom - r.top;
            // Boxes that only touch have an overlap of 0 and are left alone.
            if (ow <= 0 || oh <= 0)
                continue;
            // A tall, narrow overlap means neighbours side by side, so left and right edges are
            // cut; otherwise, equal sides included, top and bottom edges are.
            if (oh > ow) {
                // Two frames 5000 wide centred at 3000 and 8040 have boxes ending at 5600 and
                // starting at 5440. The overlap is 160 and each gives up 80, so both edges meet at
                // 5520, midway between the frames. An odd overlap leaves one unit shared.
                const int32_t half = ow / 2;
                // With equal centres, box i is taken as the left one; the vertical case below
                // likewise takes it as the upper one.
                if ((a[i].left + a[i].right) / 2 > (a[j].left + a[j].right) / 2) {
                    t[i].left = std::max(t[i].left, a[i].left + half);
                    t[j].right = std::min(t[j].right, a[j].right - half);
                } else {
                    t[i].right = std::min(t[i].right, a[i].right - half);
                    t[j].left = std::max(t[j].left, a[j].left + half);
                }
            } else {
                const int32_t half = oh / 2;
                if ((a[i].top + a[i].bottom) / 2 > (a[j].top + a[j].bottom) / 2) {
                    t[i].top = std::max(t[i].top, a[i].top + half);
                    t[j].bottom = std::min(t[j].bottom, a[j].bottom - half);
                } else {
                    t[i].bottom = std::min(t[i].bottom, a[i].bottom - half);
                    t[j].top = std::max(t[j].top, a[j].top + half);
                }
            }
        }
    }
    rects.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const RECT& bx = t[i];
        if (uint32_t(frames[i]->angle) % 1800 == 0) {
            rects[i] = bx;
            continue;
        }
        // Swaps the sides about the centre: the box 2400, 1400 to 5600, 6600 becomes 1400, 2400 to
        // 6600, 5600, which is 5200 by 3200 again.
        RECT& o = rects[i];
        o.left = (bx.left + bx.right) / 2 - (bx.bottom - bx.top) / 2;
        o.top = (bx.top + bx.bottom) / 2 - (bx.right - bx.left) / 2;
        o.right = o.left + (bx.bottom - bx.top);
        o.bottom = o.top + (bx.right - bx.left);
    }
}

int PrintCore::GetPageCount() const
{
    return int(m_document->GetChildCount(false));
}

int32_t PrintCore::GetPageWidth() const
{
    return GetTemplate() ? GetTemplate()->width : 0;
}

int32_t PrintCore::GetPageHeight() const
{
    return GetTemplate() ? GetTemplate()->height : 0;
}

GlyphPage* PrintCore::GetPage(int index) const
{
    // Tested before the cast, which would turn -1 into a huge index. The static_cast below relies
    // on the document's children being pages, as AddPage makes them.
    if (index < 0)
        return nullptr;
    return static_cast<GlyphPage*>(m_document->GetChild(size_t(index)));
}

Glyph* PrintCore::GetDecorationLayer(int index) const
{
    // Gives the whole page, both layers included, not a layer of its own.
    return GetPage(index);
}

GlyphComposite* PrintCore::TextLayer(int page) const
{
    GlyphPage* p = GetPage(page);
    return p ? editor::AsContainer(p->GetChild(0)) : nullptr;
}

GlyphComposite* PrintCore::PhotoLayer(int page) const
{
    GlyphPage* p = GetPage(page);
    return p ? editor::AsContainer(p->GetChild(1)) : nullptr;
}

void PrintCore::SetTextSettings(const PrintTextSettings* settings)
{
    // The struct is copied whole, so text and noDataText still point to the caller's strings,
    // which must outlive their use here. The faces are then copied again to put the defaults in
    // place of empty names. Pages already made do not change until ApplyTextSettings is called.
    m_textSettings = settings ? *settings : PrintTextSettings {};
    CopyFace(m_textSettings.latinFace, settings ? settings->latinFace : nullptr, kDefaultLatinFace);
    CopyFace(m_textSettings.japaneseFace, settings ? settings->japaneseFace : nullptr, kDefaultJapaneseFace);
}

void PrintCore::ApplyTextSettings(const PrintTextSettings& s)
{
    // Settings that state a size below 96 are ignored as a whole; the default kSize of 104 passes.
    if (s.size < 96)
        return;
    editor::EditLockGuard lock(editor::GetEditLock());
    for (int page = 0; page < GetPageCount(); ++page) {
        GlyphComposite* layer = TextLayer(page);
        Glyph* text = layer ? layer->GetChild(0) : nullptr;
        if (!text)
            continue;
        // The names go in as given, without the default faces that SetTextSettings fills in.
        // Trailing spaces belong to the four-character tags.
        text->SetString(GlyphTag("FF1 "), s.latinFace);
        text->SetString(GlyphTag("FF2 "), s.japaneseFace);
        text->SetInt(GlyphTag("FSZ "), s.fontSize);
        text->SetInt(GlyphTag("PFCL"), int32_t(s.textColor));
        text->SetBool(GlyphTag("FBD "), s.bold != 0);
        text->SetBool(GlyphTag("FIT "), s.italic != 0);
        text->SetInt(GlyphTag("FAL "), s.alignment);
        text->SetInt(GlyphTag("FLH "), s.lineHeight);
        text->SetBool(GlyphTag("FAS "), s.autoSize != 0);
        text->SetBool(GlyphTag("FS  "), s.shadow != 0);
        text->SetInt(GlyphTag("FSC "), int32_t(s.shadowColor));
        text->SetInt(GlyphTag("FSX "), s.shadowX);
        text->SetInt(GlyphTag("FSY "), s.shadowY);
        text->SetInt(GlyphTag("FBW1"), s.outlineWidth1);
        text->SetInt(GlyphTag("FBC1"), int32_t(s.outlineColor1));
        text->SetInt(GlyphTag("FBW2"), s.outlineWidth2);
        text->SetInt(GlyphTag("FBC2"), int32_t(s.outlineColor2));
        text->SetInt(GlyphTag("FGT "), s.gradationKind);
        text->SetInt(GlyphTag("FGC1"), int32_t(s.gradationColor1));
        text->SetInt(GlyphTag("FGC2"), int32_t(s.gradationColor2));
    }
}

bool PrintCore::IsTextLayerShown() const
{
    // The first page answers for all, since ShowTextLayer sets every page alike. Without pages the
    // answer is false.
    GlyphComposite* layer = TextLayer(0);
    return layer && !layer->GetBool(editor::tag::Hidden);
}

void PrintCore::ShowTextLayer(bool show)
{
    // Reaches only the pages that exist now; one added later keeps the state its new layer starts
    // with.
    for (int page = 0; page < GetPageCount(); ++page)
        if (GlyphComposite* layer = TextLayer(page))
            layer->SetBool(editor::tag::Hidden, !show);
}

} // namespace lum::print
