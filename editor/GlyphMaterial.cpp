/*
 * Connects a glyph's position, size and angle with a material that other glyphs may share. Since
 * the material keeps no glyph's settings for good, drawing and visiting first bring the glyph up
 * to date and then apply its properties to the material. Hit tests go the other way and carry page
 * coordinates back into the material's own units. Construction by Clone and destruction keep the
 * stocker's reference counts in balance through one table of owning tags.
 */
#include "editor/GlyphMaterial.h"

#include "editor/CanvasMapper.h"
#include "editor/GlyphVisitor.h"
#include "editor/Material.h"
#include "editor/MaterialStocker.h"

#include "env/RotatedRect.h"
#include "env/Rotation.h"

#include <algorithm>
#include <iterator>

namespace lum::editor {

namespace {

// The destructor, Clone and the edit flags walk this table. A tag added here needs a reference
// taken wherever its id is stored, or the destructor would release one that was not held.
constexpr int32_t kOwningIds[] = { tag::MaterialId, tag::MaterialIdA, tag::MaterialIdB, tag::MaterialIdC };

bool Meets(const RECT& a, const RECT& b)
{
    // Strict comparisons: rectangles that merely touch do not meet. With a.right 10 and b.left 10
    // the answer is false.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A length along the glyph's frame in the material's own units.
LONG ToMaterial(int64_t offset, int32_t materialSize, int32_t frameSize)
{
    // The product is formed in 64 bits and the quotient truncates towards zero. Offset 50 in a
    // frame of 200 over a material of 400 gives 100. The frame size must not be 0, which
    // GetHitMaterial ensures for both hit tests.
    return static_cast<LONG>(int64_t(materialSize) * offset / frameSize);
}

} // namespace

// An id stored under two owning tags is visited twice, which matches the one reference held per
// tag.
template <typename Action> void GlyphMaterial::ForEachOwnedMaterial(Action action) const
{
    for (int32_t idTag : kOwningIds) {
        int32_t id = GetInt(idTag);
        if (id <= 0)
            continue;
        if (Material* material = MaterialStocker::Instance().Get(id))
            action(material, id);
    }
}

GlyphMaterial::~GlyphMaterial()
{
    for (int32_t idTag : kOwningIds) {
        int32_t id = GetInt(idTag);
        if (id > 0)
            MaterialStocker::Instance().ReleaseId(id);
    }
}

bool GlyphMaterial::OwnsMaterialsIn(int32_t idTag)
{
    return std::find(std::begin(kOwningIds), std::end(kOwningIds), idTag) != std::end(kOwningIds);
}

Material* GlyphMaterial::GetMaterial() const
{
    int32_t id = GetInt(tag::MaterialId);
    // The fallback applies to exactly 0; a negative id goes to the stocker as it is.
    if (id == 0)
        id = GetInt(tag::CurrentMaterialId);
    return id == 0 ? nullptr : MaterialStocker::Instance().Get(id);
}

void GlyphMaterial::GetTypeInfo(int32_t* kind, int32_t* subKind) const
{
    Material* material = GetMaterial();
    if (kind)
        *kind = GetType();
    if (subKind)
        *subKind = material ? material->GetType() : 0;
}

void GlyphMaterial::Draw(CanvasMapper* canvas)
{
    // Brings the cached bounds up to date before they are compared with the dirty rectangle.
    Recalc(false);
    Material* material = GetMaterial();
    RECT dirty;
    if (GetInt(tag::Hidden) == 1 || !material || !canvas || !canvas->GetDirtyRect(&dirty))
        return;
    if (!Meets(dirty, GetCachedBounds()))
        return;
    // Another glyph sharing this material may have applied its own properties since the last draw,
    // so they are set again right before drawing.
    material->ApplyProperties(this);
    const RECT& frame = GetFrame();
    material->Draw(canvas, GetInt(tag::PX), GetInt(tag::PY), frame.right - frame.left, frame.bottom - frame.top,
        GetInt(tag::PA), false);
}

void GlyphMaterial::DrawXorFrame(HDC dc, const RECT* rect)
{
    Recalc(false);
    if (Material* material = GetMaterial())
        material->DrawDragFrame(dc, rect);
    else
        Glyph::DrawXorFrame(dc, rect);
}

void GlyphMaterial::Accept(GlyphVisitor* visitor, int32_t argument)
{
    Recalc(false);
    Material* material = GetMaterial();
    if (GetInt(tag::Hidden) == 1 || !material)
        return;
    material->ApplyProperties(this);
    if (visitor)
        visitor->VisitMaterial(this, argument);
}

bool GlyphMaterial::SetEditFlag()
{
    Glyph::SetEditFlag();
    ForEachOwnedMaterial([](Material* material, int32_t) { material->BeginFullResolution(); });
    return true;
}

bool GlyphMaterial::ClearEditFlag()
{
    // Undoes SetEditFlag in reverse order: the materials leave full resolution before the base
    // flag is cleared.
    ForEachOwnedMaterial([](Material* material, int32_t) { material->EndFullResolution(); });
    Glyph::ClearEditFlag();
    return true;
}

Material* GlyphMaterial::GetHitMaterial(int32_t* fw, int32_t* fh)
{
    const RECT& frame = GetFrame();
    *fw = frame.right - frame.left;
    *fh = frame.bottom - frame.top;
    // A frame without width or height answers null, so the hit tests stop before dividing by it.
    return *fw != 0 && *fh != 0 ? GetMaterial() : nullptr;
}

Glyph* GlyphMaterial::HitTest(const POINT* point)
{
    int32_t fw = 0, fh = 0;
    // The base class test runs first and spares the material lookup when the point misses the
    // glyph altogether.
    Material* material = Glyph::HitTest(point) ? GetHitMaterial(&fw, &fh) : nullptr;
    if (!material)
        return nullptr;
    const int32_t cx = GetInt(tag::PX), cy = GetInt(tag::PY);
    POINT p = *point;
    // Turning the point back by the glyph's angle lets the material test it unrotated. The result
    // is measured from the glyph's centre: with PX 100, angle 0, frame width 200 and material
    // width 400, x 150 becomes 100.
    RotatePoint(&p, cx, cy, -GetInt(tag::PA));
    POINT m { ToMaterial(int64_t(p.x) - cx, material->GetWidth(), fw),
        ToMaterial(int64_t(p.y) - cy, material->GetHeight(), fh) };
    return material->HitTest(m) ? this : nullptr;
}

Glyph* GlyphMaterial::HitTestRect(const RECT* rect)
{
    int32_t fw = 0, fh = 0;
    Material* material = Glyph::HitTestRect(rect) ? GetHitMaterial(&fw, &fh) : nullptr;
    if (!material)
        return nullptr;
    const int32_t cx = GetInt(tag::PX), cy = GetInt(tag::PY), angle = GetInt(tag::PA);
    const int32_t W = material->GetWidth(), H = material->GetHeight();
    RECT m { ToMaterial(int64_t(rect->left) - cx, W, fw), ToMaterial(int64_t(rect->top) - cy, H, fh),
        ToMaterial(int64_t(rect->right) - cx, W, fw), ToMaterial(int64_t(rect->bottom) - cy, H, fh) };
    // Seen from the unrotated material, the selection rectangle is the one that turns. Its shape
    // takes the opposite angle, and its centre must also travel around the material's origin,
    // which is why it is rotated separately and set afterwards.
    RotatedRect turned(m, -angle);
    POINT centre { (m.left + m.right) / 2, (m.top + m.bottom) / 2 };
    RotatePoint(&centre, 0, 0, -angle);
    turned.SetCenter(centre);
    return material->HitTestRect(turned) ? this : nullptr;
}

std::unique_ptr<Glyph> GlyphMaterial::Clone() const
{
    auto clone = std::make_unique<GlyphMaterial>();
    CopyInto(clone.get());
    // CopyInto brings over the ids without counting them. One reference per owning tag is added
    // here, so that the destructors of both glyphs can each release their own.
    ForEachOwnedMaterial([](Material* material, int32_t) { material->AddRef(); });
    return clone;
}

void GlyphMaterial::ReleaseCache()
{
    if (Material* material = GetMaterial())
        material->DropThumbnail();
}

void GlyphMaterial::Recalc(bool force)
{
    if (!IsDirty() && !force)
        return;
    if (Material* material = GetMaterial())
        material->ApplyProperties(this);
    Glyph::Recalc(force);
}

} // namespace lum::editor
