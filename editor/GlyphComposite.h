// A glyph that owns an ordered list of children. Child order is the stacking
// order: child 0 is drawn last and so lies on top. Drawing, visiting, hit tests,
// recalculation and the edit flag are passed on to the children.
#pragma once

#include "editor/Glyph.h"

#include <vector>

namespace lum::editor {

class GlyphList;

class GlyphComposite : public Glyph {
public:
    GlyphComposite() = default;
    // Destroys every child, first to last.
    ~GlyphComposite() override;

    int32_t GetType() const override { return tag::Composite; }
    void Draw(CanvasMapper* canvas) override;
    void Accept(GlyphVisitor* visitor, int32_t argument) override;
    bool SetEditFlag() override;
    bool ClearEditFlag() override;
    Glyph* HitTest(const POINT* point) override;
    Glyph* HitTestRect(const RECT* rect) override;
    bool GetBounds(RECT* bounds) override;
    bool GetPaintBounds(RECT* bounds) override;
    // A plain composite with the same properties and no children, whatever the kind.
    std::unique_ptr<Glyph> Clone() const override;
    void ReleaseCache() override;
    void Recalc(bool force) override;
    GlyphComposite* AsComposite() override { return this; }

    // Without the flag the number of children; with it 1 for the composite itself
    // plus each child's own recursive count.
    size_t GetChildCount(bool recursive = false) const;

    // The Add and Insert operations take ownership and make the composite the
    // child's parent; they answer the child.
    Glyph* AddChildFront(Glyph* glyph);
    Glyph* AddChild(Glyph* glyph);
    // An index at or beyond the count appends.
    Glyph* InsertChildAt(Glyph* glyph, size_t index);
    // Moves the child at `from` to `to` (last when `to` is beyond the list).
    void MoveChild(size_t from, size_t to);
    // Unlinks the child and hands its ownership to the caller; the child keeps its
    // parent pointer. Answers the index it had, or -1.
    int32_t RemoveChild(Glyph* glyph);
    int32_t RemoveChildAt(size_t index);
    // Unlinks every child without destroying any (their owner is elsewhere).
    void DetachAllChildren();
    // The child count when the glyph is not a child.
    size_t IndexOfChild(const Glyph* glyph) const;
    Glyph* GetChild(size_t index) const;
    // Appends the children first to last, each container child followed at once by
    // its own descendants when recursive; answers how many were appended.
    size_t CollectChildren(GlyphList& list, bool recursive) const;
    void RestartChildWalk() { m_cursor = 0; }
    Glyph* NextChild();
    // Sets the geometry (without recording) to the children's bounds, angle 0.
    void FitToChildren();

protected:
    // The hidden test of Draw and Accept; pages differ.
    virtual bool IsHiddenForDrawing() const;

private:
    std::vector<Glyph*> m_children;
    size_t m_cursor { 0 };
};

// The group container that the MakeGroup command builds.
class GlyphGroup : public GlyphComposite {
public:
    int32_t GetType() const override { return tag::Group; }
};

} // namespace lum::editor
