/*
 * Keeps a glyph's typed properties in a map and derives its frame, corners and bounds from them on
 * demand. A successful property change marks the glyph dirty; drawing, hit tests and bounds
 * queries call Recalc first, which rebuilds the geometry and then runs the three expression
 * properties. Reading follows references up the parent chain, so a child can take values from its
 * ancestors. Writing either goes straight into the map or, with a recorder, also appends a change
 * record.
 */
#include "editor/Glyph.h"

#include "editor/CanvasMapper.h"
#include "editor/ChangeRecorder.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphExpression.h"
#include "editor/PropertyValue.h"
#include "env/RotatedRect.h"
#include "env/Rotation.h"
#include "gdi.h"

#include <cstring>

namespace lum::editor {

namespace {

// Geometry properties are user data (and stream data): sums and halves wrap
// instead of overflowing.
int32_t WrapAdd(int32_t a, int32_t b)
{
    // Unsigned arithmetic is defined to wrap, so 2147483647 + 1 gives -2147483648 here, where the
    // signed sum would be undefined behaviour.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Keeps an angle in (-3600, 3600), the range the rotation helpers take.
int32_t NormalizeAngle(int32_t angle) { return angle % 3600; }

} // namespace

// With the cursor at the end, NextPropertyTag answers 0 until RestartPropertyWalk is called.
Glyph::Glyph() : m_cursor(m_properties.end()) { }

Glyph::~Glyph() = default;

void Glyph::GetTypeInfo(int32_t* kind, int32_t* subKind) const
{
    if (kind)
        *kind = GetType();
    if (subKind)
        *subKind = 0;
}

// The base glyph paints nothing; it only brings its geometry up to date, and the canvas may be
// null.
void Glyph::Draw(CanvasMapper*) { Recalc(false); }

void Glyph::DrawOutline(CanvasMapper* canvas)
{
    if (!canvas)
        return;
    Recalc(false);
    canvas->DrawOutlinePolygon(m_corners, 4);
}

void Glyph::DrawXorFrame(HDC dc, const RECT* rect)
{
    if (!dc || !rect)
        return;
    // White combined by XOR inverts the pixels under the line, so a second call with the same
    // rectangle removes the frame again. The null brush leaves the inside untouched.
    int oldRop = SetROP2(dc, R2_XORPEN);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    // The stock objects are selected out again and the raster operation is put back, so the
    // caller's device context leaves as it came.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SetROP2(dc, oldRop);
}

bool Glyph::SetEditFlag()
{
    m_editFlag = 1;
    return true;
}

bool Glyph::ClearEditFlag()
{
    m_editFlag = 0;
    return true;
}

void Glyph::RecalcOwnFrame()
{
    // A missing property reads as 0, so a glyph without geometry gets an empty frame at the
    // origin.
    m_centerX = GetInt(tag::PX);
    m_centerY = GetInt(tag::PY);
    int32_t width = GetInt(tag::PW);
    int32_t height = GetInt(tag::PH);
    m_angle = GetInt(tag::PA);
    m_frame.left = WrapSub(m_centerX, width / 2);
    m_frame.top = WrapSub(m_centerY, height / 2);
    // The right edge is left plus width, not centre plus half the width, so an odd width is not
    // shortened: centre 10 and width 5 give 8 to 13.
    m_frame.right = WrapAdd(m_frame.left, width);
    m_frame.bottom = WrapAdd(m_frame.top, height);
    // The frame stays unrotated; only the corners and the bounds made from them include the angle.
    GetRectCorners(m_frame, m_centerX, m_centerY, NormalizeAngle(m_angle), m_corners);
    GetBoundingRect(m_corners, 4, &m_bounds);
}

void Glyph::Recalc(bool force)
{
    if (!m_dirty && !force)
        return;
    // The geometry comes before the expressions. Each expression runs on its own, and one that is
    // absent or fails does not stop the others.
    RecalcOwnFrame();
    EvaluateExpression(tag::ExpressionA);
    EvaluateExpression(tag::ExpressionB);
    EvaluateExpression(tag::ExpressionC);
    // A property written by an expression leaves its effect on the geometry to the
    // next forced recalculation or property change.
    m_dirty = false;
}

Glyph* Glyph::HitTest(const POINT* point)
{
    Recalc(false);
    if (!point)
        return nullptr;
    POINT p = *point;
    // The point is turned back by the glyph's angle about its centre, so it can be compared with
    // the unrotated frame. The right and bottom edges are outside, hence a glyph of zero width or
    // height is not hit.
    RotatePoint(&p, m_centerX, m_centerY, -NormalizeAngle(m_angle));
    if (!(m_frame.left <= p.x && p.x < m_frame.right && m_frame.top <= p.y && p.y < m_frame.bottom))
        return nullptr;
    // A photo object that is hidden lets the click through; the Hidden property of other glyphs is
    // not looked at here.
    if (GetBool(tag::PhotoObject) && GetInt(tag::Hidden) != 0)
        return nullptr;
    return this;
}

Glyph* Glyph::HitTestRect(const RECT* rect)
{
    Recalc(false);
    if (!rect)
        return nullptr;
    // The rectangle is tested against the rotated frame itself, not against its larger bounding
    // box.
    RotatedRect turned(m_frame, NormalizeAngle(m_angle));
    return turned.IntersectsRect(*rect) ? this : nullptr;
}

bool Glyph::GetBounds(RECT* bounds)
{
    Recalc(false);
    if (bounds)
        *bounds = m_bounds;
    // The bounds are written even when they are empty; the result tells whether they enclose an
    // area.
    return m_bounds.left < m_bounds.right && m_bounds.top < m_bounds.bottom;
}

std::unique_ptr<Glyph> Glyph::Clone() const
{
    auto clone = std::make_unique<Glyph>();
    CopyInto(clone.get());
    return clone;
}

bool Glyph::SetProperty(int32_t tag, int32_t type, int32_t size, const void* data, ChangeRecorder* recorder)
{
    // Without a recorder a missing property is created. The new value enters the map only after
    // Assign accepts it, so a refused value leaves no empty entry behind.
    if (!recorder) {
        auto it = m_properties.find(tag);
        if (it == m_properties.end()) {
            auto value = std::make_unique<PropertyValue>();
            if (!value->Assign(type, size, data, nullptr))
                return false;
            m_properties.emplace(tag, std::move(value));
        } else if (!it->second->Assign(type, size, data, nullptr)) {
            return false;
        }
        m_dirty = true;
        return true;
    }

    auto it = m_properties.find(tag);
    // With a recorder only an existing property can be changed; setting a missing one fails and
    // records nothing.
    if (it == m_properties.end())
        return false;
    auto change = std::make_unique<PropertyChange>();
    // Assign fills the change record as it replaces the value. The record is appended only on
    // success, so the recorder holds no entry for a refused change.
    if (!it->second->Assign(type, size, data, change.get()))
        return false;
    m_dirty = true;
    change->SetTarget(this, tag);
    recorder->Append(std::move(change));
    return true;
}

bool Glyph::GetProperty(int32_t tag, int32_t* type, int32_t* size, const void** data) const
{
    auto it = m_properties.find(tag);
    if (it == m_properties.end())
        return false;
    int32_t t = 0;
    int32_t s = 0;
    const void* d = nullptr;
    it->second->Get(&t, &s, &d);

    // A reference names a tag to read from the ancestors; each ancestor resolves its
    // own references the same way, so chains resolve upward.
    const Glyph* ancestor = m_parent;
    // A reference in a glyph without a parent skips this loop and is returned as a raw reference,
    // which the typed getters then reject for its type.
    while (t == kPropReference && ancestor) {
        int32_t referenced = 0;
        if (s >= 4)
            std::memcpy(&referenced, d, sizeof referenced);
        // The reference -1 asks for the same tag, so a cell's Face1 can read Face1 of the calendar
        // above it.
        if (referenced == -1)
            referenced = tag;
        bool found = false;
        for (; ancestor; ancestor = ancestor->GetParent()) {
            if (ancestor->GetProperty(referenced, &t, &s, &d)) {
                found = true;
                // If the answer is itself an unresolved reference, the search goes on above the
                // ancestor that gave it, so the loop moves upward and ends at the root.
                ancestor = ancestor->GetParent();
                break;
            }
        }
        // The caller's outputs are written only on success, so they stay untouched here.
        if (!found)
            return false;
    }
    if (type)
        *type = t;
    if (size)
        *size = s;
    if (data)
        *data = d;
    return true;
}

bool Glyph::SetBool(int32_t tag, bool value, ChangeRecorder* recorder)
{
    uint8_t byte = value ? 1 : 0;
    return SetProperty(tag, kPropBool, 1, &byte, recorder);
}

bool Glyph::SetInt(int32_t tag, int32_t value, ChangeRecorder* recorder)
{
    return SetProperty(tag, kPropInt, 4, &value, recorder);
}

bool Glyph::SetFloat(int32_t tag, float value, ChangeRecorder* recorder)
{
    return SetProperty(tag, kPropFloat, 4, &value, recorder);
}

bool Glyph::SetString(int32_t tag, const char* text, ChangeRecorder* recorder)
{
    if (!text) {
        if (recorder)
            return false;
        text = "";
    }
    // The stored size counts the terminator: "ab" takes 3 bytes and the empty string 1. GetString
    // relies on finding that zero inside the value.
    return SetProperty(tag, kPropString, static_cast<int32_t>(std::strlen(text) + 1), text, recorder);
}

bool Glyph::SetReference(int32_t tag, int32_t referencedTag, ChangeRecorder* recorder)
{
    return SetProperty(tag, kPropReference, 4, &referencedTag, recorder);
}

bool Glyph::SetRect(int32_t tag, const RECT* rect, ChangeRecorder* recorder)
{
    if (!rect)
        return false;
    int32_t bytes[4] = { rect->left, rect->top, rect->right, rect->bottom };
    return SetProperty(tag, kPropRect, 16, bytes, recorder);
}

bool Glyph::SetPropertyValue(int32_t tag, const PropertyValue& value, ChangeRecorder* recorder)
{
    return SetProperty(tag, value.GetType(), value.GetSize(), value.GetData(), recorder);
}

bool Glyph::GetBool(int32_t tag) const
{
    int32_t type = 0, size = 0;
    const void* data = nullptr;
    // Type and size must both match, so a number stored under this tag reads as false instead of
    // being converted.
    if (!GetProperty(tag, &type, &size, &data) || type != kPropBool || size != 1)
        return false;
    return *static_cast<const uint8_t*>(data) != 0;
}

int32_t Glyph::GetInt(int32_t tag) const
{
    int32_t type = 0, size = 0;
    const void* data = nullptr;
    // Absent, of another type and truly 0 all give the same answer; HasProperty tells whether the
    // glyph has an entry of its own.
    if (!GetProperty(tag, &type, &size, &data) || type != kPropInt || size != 4)
        return 0;
    int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

float Glyph::GetFloat(int32_t tag) const
{
    int32_t type = 0, size = 0;
    const void* data = nullptr;
    if (!GetProperty(tag, &type, &size, &data) || type != kPropFloat || size != 4)
        return 0.0f;
    float value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

const char* Glyph::GetString(int32_t tag) const
{
    int32_t type = 0, size = 0;
    const void* data = nullptr;
    // A string read from a damaged stream may lack its terminator; such a value is
    // not handed out as text.
    if (!GetProperty(tag, &type, &size, &data) || type != kPropString || size < 1)
        return nullptr;
    const char* text = static_cast<const char*>(data);
    // The search for the terminator is limited to the stored size, so it cannot run past the
    // value.
    if (std::memchr(text, 0, size) == nullptr)
        return nullptr;
    return text;
}

const RECT* Glyph::GetRect(int32_t tag) const
{
    static_assert(sizeof(RECT) == 16);
    int32_t type = 0, size = 0;
    const void* data = nullptr;
    if (!GetProperty(tag, &type, &size, &data) || type != kPropRect || size != 16)
        return nullptr;
    // Stored in a heap block from operator new[], aligned for any fundamental type.
    return static_cast<const RECT*>(data);
}

bool Glyph::HasProperty(int32_t tag) const { return m_properties.count(tag) != 0; }

const PropertyValue* Glyph::FindOwnProperty(int32_t tag) const
{
    auto it = m_properties.find(tag);
    return it == m_properties.end() ? nullptr : it->second.get();
}

bool Glyph::RemoveProperty(int32_t tag)
{
    auto it = m_properties.find(tag);
    if (it == m_properties.end())
        return false;
    // Erasing invalidates an iterator to the erased entry, so a walk standing on it is moved on
    // first.
    if (m_cursor == it)
        ++m_cursor;
    m_properties.erase(it);
    return true;
}

Glyph* Glyph::CopyInto(Glyph* target) const
{
    if (!target)
        return nullptr;
    // The parent is copied too, so references in the copy resolve as in the source until it is
    // given another parent.
    target->m_parent = m_parent;
    // Values go over with their stored type, so references stay references. Properties that only
    // the target has are kept.
    for (const auto& [tag, value] : m_properties)
        target->SetProperty(tag, value->GetType(), value->GetSize(), value->GetData(), nullptr);
    target->m_dirty = true;
    return target;
}

void Glyph::RestartPropertyWalk() { m_cursor = m_properties.begin(); }

int32_t Glyph::NextPropertyTag()
{
    if (m_cursor == m_properties.end())
        return 0;
    // The cursor is already on the next entry when the tag is returned, so the caller may remove
    // that property during the walk.
    return (m_cursor++)->first;
}

bool Glyph::EvaluateExpression(int32_t tag)
{
    int32_t type = 0, size = 0;
    const void* data = nullptr;
    if (!GetProperty(tag, &type, &size, &data) || type != kPropString || size < 1)
        return false;
    const char* text = static_cast<const char*>(data);
    size_t length = strnlen(text, static_cast<size_t>(size));
    // The form is "$", four characters of target tag, one separator and the expression. Six
    // characters are the least accepted, and then the expression is empty.
    if (length <= 5 || text[0] != '$')
        return false;
    int32_t target = GlyphTagAt(text + 1);
    // The sixth character separates the target from the expression, whatever it is.
    int32_t result = 0;
    if (!EvaluateGlyphExpression(*this, text + 6, length > 6 ? length - 6 : 0, &result))
        return false;
    // The result is stored without a recorder, so it is not part of an undo step, and the target
    // is created if it is missing.
    return SetInt(target, result, nullptr);
}

GlyphComposite* AsContainer(Glyph* glyph)
{
    // The kind tag alone is not enough: a glyph with a container's kind that does not override
    // AsComposite still gives null.
    if (!glyph || !glyph->IsContainer())
        return nullptr;
    return glyph->AsComposite();
}

} // namespace lum::editor
