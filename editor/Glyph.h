// The drawing object of the decoration editor and the print layout: a bag of
// typed properties keyed by four-character tags plus a kind tag. Position, size
// and angle live in the bag ("PX  ", "PY  ", "PW  ", "PH  ", "PA  "; page units of
// 1/100 mm, angles in tenths of a degree); the glyph caches the geometry derived
// from them, answers hit tests, and records property changes into an optional
// ChangeRecorder so that edit commands can undo and redo them.
//
// Glyph has no lock of its own: every change and every rendering of a glyph tree
// runs under the process-wide edit lock (EditLock.h).
#pragma once

#include "editor/GlyphTag.h"

#include "wintypes.h"

#include <cstdint>
#include <map>
#include <memory>

namespace lum::editor {

class CanvasMapper;
class ChangeRecorder;
class GlyphComposite;
class GlyphVisitor;
class PropertyValue;

class Glyph {
public:
    Glyph();
    virtual ~Glyph();
    Glyph(const Glyph&) = delete;
    Glyph& operator=(const Glyph&) = delete;

    virtual int32_t GetType() const { return 0; }
    virtual void GetTypeInfo(int32_t* kind, int32_t* subKind) const;
    virtual void Draw(CanvasMapper* canvas);
    // The glyph's four corners as a closed dotted outline, recalculated first,
    // on the canvas's outline (the drawing window's selection); nothing on a
    // canvas that shows no outlines.
    virtual void DrawOutline(CanvasMapper* canvas);
    // An XOR rectangle in device units, the caller's; the glyph's geometry is not used.
    virtual void DrawXorFrame(HDC dc, const RECT* rect);
    virtual void Accept(GlyphVisitor* visitor, int32_t argument) { }
    virtual bool SetEditFlag();
    virtual bool ClearEditFlag();
    virtual Glyph* HitTest(const POINT* point);
    virtual Glyph* HitTestRect(const RECT* rect);
    virtual bool GetBounds(RECT* bounds);
    // The page area the glyph's drawing may cover: its bounds, and beyond them
    // what a kind draws around its box (a text's outline and shadow). What is
    // repainted after a change.
    virtual bool GetPaintBounds(RECT* bounds) { return GetBounds(bounds); }
    virtual std::unique_ptr<Glyph> Clone() const;
    virtual void ReleaseCache() { }
    virtual void Recalc(bool force);
    virtual bool SetProperty(int32_t tag, int32_t type, int32_t size, const void* data, ChangeRecorder* recorder);
    virtual bool GetProperty(int32_t tag, int32_t* type, int32_t* size, const void** data) const;
    virtual void Hook(int32_t value) { }

    // The composite behind a container kind, null for a leaf. Walkers use this
    // instead of casting on the kind tag alone.
    virtual GlyphComposite* AsComposite() { return nullptr; }
    bool IsContainer() const { return IsContainerKind(GetType()); }

    bool SetBool(int32_t tag, bool value, ChangeRecorder* recorder = nullptr);
    bool SetInt(int32_t tag, int32_t value, ChangeRecorder* recorder = nullptr);
    bool SetFloat(int32_t tag, float value, ChangeRecorder* recorder = nullptr);
    // A null text stores the empty string without a recorder and is refused with one.
    bool SetString(int32_t tag, const char* text, ChangeRecorder* recorder = nullptr);
    // A referenced tag of -1 names the same tag.
    bool SetReference(int32_t tag, int32_t referencedTag, ChangeRecorder* recorder = nullptr);
    bool SetRect(int32_t tag, const RECT* rect, ChangeRecorder* recorder = nullptr);
    bool SetPropertyValue(int32_t tag, const PropertyValue& value, ChangeRecorder* recorder = nullptr);

    bool GetBool(int32_t tag) const;
    int32_t GetInt(int32_t tag) const;
    float GetFloat(int32_t tag) const;
    // Valid until the property changes; null unless the property is a string.
    const char* GetString(int32_t tag) const;
    const RECT* GetRect(int32_t tag) const;

    bool HasProperty(int32_t tag) const;
    bool RemoveProperty(int32_t tag);
    // The glyph's own value holder (references not followed), or null.
    const PropertyValue* FindOwnProperty(int32_t tag) const;
    size_t GetPropertyCount() const { return m_properties.size(); }

    Glyph* CopyInto(Glyph* target) const;

    void RestartPropertyWalk();
    // The next own tag in map order; 0 after the last, and on every call after that.
    int32_t NextPropertyTag();

    // Reads a "$" expression from the property and stores its result (see Glyph.cpp).
    bool EvaluateExpression(int32_t tag);

    Glyph* GetParent() const { return m_parent; }
    void SetParent(Glyph* parent) { m_parent = parent; }
    bool IsDirty() const { return m_dirty; }
    int32_t GetEditFlag() const { return m_editFlag; }

    // The geometry of the last recalculation.
    const RECT& GetFrame() const { return m_frame; }
    const RECT& GetCachedBounds() const { return m_bounds; }
    const POINT* GetCorners() const { return m_corners; }

protected:
    void SetDirty(bool dirty) { m_dirty = dirty; }
    void RecalcOwnFrame();

private:
    int32_t m_centerX { 0 };
    int32_t m_centerY { 0 };
    int32_t m_angle { 0 };
    RECT m_frame {};
    RECT m_bounds {};
    POINT m_corners[4] {};
    std::map<int32_t, std::unique_ptr<PropertyValue>> m_properties;
    std::map<int32_t, std::unique_ptr<PropertyValue>>::iterator m_cursor;
    int32_t m_editFlag { 0 };
    bool m_dirty { true };
    Glyph* m_parent { nullptr };
};

// Answers the composite when the glyph is a container kind, else null.
GlyphComposite* AsContainer(Glyph* glyph);

} // namespace lum::editor
