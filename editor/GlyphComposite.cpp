/*
 * Owns its children through raw pointers kept in one vector, which sets both the stacking order
 * and the ownership. Drawing, visiting and hit tests first bring the subtree up to date with
 * Recalc(false), then walk the vector. Insertions go through InsertChildAt, which rejects null, so
 * the loops use child pointers unchecked. Bounds are worked out by gathering the children into a
 * temporary GlyphList. The cursor behind NextChild is separate state that removal has to keep in
 * step.
 */
#include "editor/GlyphComposite.h"

#include "editor/GlyphList.h"

#include <algorithm>

namespace lum::editor {

GlyphComposite::~GlyphComposite()
{
    // Whatever is still linked here dies with the composite, so children owned elsewhere must be
    // unlinked first with RemoveChild or DetachAllChildren.
    for (Glyph* child : m_children)
        delete child;
    m_children.clear();
}

bool GlyphComposite::IsHiddenForDrawing() const { return GetInt(tag::Hidden) != 0; }

void GlyphComposite::Draw(CanvasMapper* canvas)
{
    // Runs before the hidden test, so a hidden composite is still recalculated.
    Recalc(false);
    if (IsHiddenForDrawing())
        return;
    // Reverse order paints the last child first and leaves child 0 on top.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        (*it)->Draw(canvas);
}

void GlyphComposite::Accept(GlyphVisitor* visitor, int32_t argument)
{
    Recalc(false);
    if (IsHiddenForDrawing())
        return;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        (*it)->Accept(visitor, argument);
}

bool GlyphComposite::SetEditFlag()
{
    Recalc(false);
    // The children's answers are ignored; the result is true even for an empty composite.
    for (Glyph* child : m_children)
        child->SetEditFlag();
    return true;
}

bool GlyphComposite::ClearEditFlag()
{
    for (Glyph* child : m_children)
        child->ClearEditFlag();
    return true;
}

Glyph* GlyphComposite::HitTest(const POINT* point)
{
    Recalc(false);
    // Walks from the topmost child down and stops at the first hit. The answer is the composite,
    // not the child, so nested children are picked as one unit.
    for (Glyph* child : m_children)
        if (child->HitTest(point))
            return this;
    return nullptr;
}

Glyph* GlyphComposite::HitTestRect(const RECT* rect)
{
    Recalc(false);
    for (Glyph* child : m_children)
        if (child->HitTestRect(rect))
            return this;
    return nullptr;
}

bool GlyphComposite::GetBounds(RECT* bounds)
{
    GlyphList children;
    CollectChildren(children, false);
    return children.GetBounds(bounds);
}

bool GlyphComposite::GetPaintBounds(RECT* bounds)
{
    GlyphList children;
    CollectChildren(children, false);
    return children.GetPaintBounds(bounds);
}

std::unique_ptr<Glyph> GlyphComposite::Clone() const
{
    auto clone = std::make_unique<GlyphComposite>();
    CopyInto(clone.get());
    return clone;
}

void GlyphComposite::ReleaseCache()
{
    for (Glyph* child : m_children)
        child->ReleaseCache();
}

void GlyphComposite::Recalc(bool force)
{
    // Children are recalculated before the composite's own base step.
    for (Glyph* child : m_children)
        child->Recalc(force);
    Glyph::Recalc(force);
}

size_t GlyphComposite::GetChildCount(bool recursive) const
{
    if (!recursive)
        return m_children.size();
    // Starts at 1 for the composite itself: one holding a leaf and a group of two leaves counts 1
    // + 1 + 3 = 5, while a recursive CollectChildren on it answers 4.
    size_t count = 1;
    for (Glyph* child : m_children) {
        GlyphComposite* container = AsContainer(child);
        count += container ? container->GetChildCount(true) : 1;
    }
    return count;
}

Glyph* GlyphComposite::AddChildFront(Glyph* glyph) { return InsertChildAt(glyph, 0); }

Glyph* GlyphComposite::AddChild(Glyph* glyph) { return InsertChildAt(glyph, m_children.size()); }

Glyph* GlyphComposite::InsertChildAt(Glyph* glyph, size_t index)
{
    if (!glyph)
        return nullptr;
    index = std::min(index, m_children.size());
    m_children.insert(m_children.begin() + static_cast<ptrdiff_t>(index), glyph);
    glyph->SetParent(this);
    return glyph;
}

void GlyphComposite::MoveChild(size_t from, size_t to)
{
    if (from == to || from >= m_children.size())
        return;
    // Moving down: the child ends before the node that follows index `to`.
    if (from < to && to < m_children.size())
        ++to;
    // The target is remembered as a pointer because erasing shifts the indexes. With A B C D,
    // moving 0 to 2 raises `to` to 3 and picks D; erasing A and inserting before D gives B C A D,
    // so A ends at index 2. Null means append.
    Glyph* before = to < m_children.size() ? m_children[to] : nullptr;
    Glyph* moving = m_children[from];
    m_children.erase(m_children.begin() + static_cast<ptrdiff_t>(from));
    auto at = before ? std::find(m_children.begin(), m_children.end(), before) : m_children.end();
    m_children.insert(at, moving);
}

int32_t GlyphComposite::RemoveChild(Glyph* glyph)
{
    auto it = std::find(m_children.begin(), m_children.end(), glyph);
    if (it == m_children.end() || !glyph)
        return -1;
    int32_t index = static_cast<int32_t>(it - m_children.begin());
    m_children.erase(it);
    // Keeps a running walk on the same next child: with the cursor at 2, removing child 0 makes it
    // 1. Removing the child at the cursor itself needs no change, as its follower slides into that
    // place.
    if (m_cursor > static_cast<size_t>(index))
        --m_cursor;
    return index;
}

int32_t GlyphComposite::RemoveChildAt(size_t index)
{
    if (index >= m_children.size())
        return -1;
    // Passing through RemoveChild keeps the cursor correction in one place.
    return RemoveChild(m_children[index]);
}

void GlyphComposite::DetachAllChildren()
{
    m_children.clear();
    m_cursor = 0;
}

size_t GlyphComposite::IndexOfChild(const Glyph* glyph) const
{
    auto it = std::find(m_children.begin(), m_children.end(), glyph);
    return static_cast<size_t>(it - m_children.begin());
}

Glyph* GlyphComposite::GetChild(size_t index) const
{
    return index < m_children.size() ? m_children[index] : nullptr;
}

size_t GlyphComposite::CollectChildren(GlyphList& list, bool recursive) const
{
    size_t count = m_children.size();
    for (Glyph* child : m_children) {
        list.Add(child);
        if (!recursive)
            continue;
        if (GlyphComposite* container = AsContainer(child))
            count += container->CollectChildren(list, true);
    }
    return count;
}

Glyph* GlyphComposite::NextChild()
{
    // At the end the cursor stays put, so further calls keep answering null until RestartChildWalk
    // or a newly added child.
    if (m_cursor >= m_children.size())
        return nullptr;
    return m_children[m_cursor++];
}

void GlyphComposite::FitToChildren()
{
    GlyphList children;
    CollectChildren(children, false);
    RECT r {};
    children.GetBounds(&r);
    // The centre is summed in 64 bits because two large 32-bit edges can overflow: 2000000000 +
    // 2100000000 does not fit, though its half does. Division truncates toward zero, so edges -3
    // and 0 give -1.
    SetInt(tag::PX, static_cast<int32_t>((static_cast<int64_t>(r.left) + r.right) / 2));
    SetInt(tag::PY, static_cast<int32_t>((static_cast<int64_t>(r.top) + r.bottom) / 2));
    SetInt(tag::PW, static_cast<int32_t>(static_cast<int64_t>(r.right) - r.left));
    SetInt(tag::PH, static_cast<int32_t>(static_cast<int64_t>(r.bottom) - r.top));
    SetInt(tag::PA, 0);
}

} // namespace lum::editor
