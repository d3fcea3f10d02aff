// A glyph that shows another glyph, its target, in its own place. The proxy keeps
// its own geometry and a fixed set of per-instance properties; while the target is
// drawn, framed or visited through the proxy those properties are pushed into the
// target and put back afterwards. Every other property read or written through the
// proxy is the target's. The proxy does not own its target.
#pragma once

#include "editor/ChangeRecorder.h"
#include "editor/Glyph.h"

namespace lum::editor {

class GlyphProxy : public Glyph {
public:
    GlyphProxy() = default;
    ~GlyphProxy() override;

    int32_t GetType() const override { return tag::Proxy; }
    void GetTypeInfo(int32_t* kind, int32_t* subKind) const override;
    void Draw(CanvasMapper* canvas) override;
    void Accept(GlyphVisitor* visitor, int32_t argument) override;
    void DrawOutline(CanvasMapper* canvas) override;
    void DrawXorFrame(HDC dc, const RECT* rect) override;
    bool SetEditFlag() override;
    bool ClearEditFlag() override;
    void ReleaseCache() override;
    std::unique_ptr<Glyph> Clone() const override;
    bool SetProperty(int32_t tag, int32_t type, int32_t size, const void* data, ChangeRecorder* recorder) override;
    bool GetProperty(int32_t tag, int32_t* type, int32_t* size, const void** data) const override;

    Glyph* GetTarget() const { return m_target; }
    // No editor operation attaches a target; proxies read from a glyph stream have
    // none. The suite's label program, which shares the format, attaches them.
    void SetTarget(Glyph* target) { m_target = target != this ? target : nullptr; }

    // Sets the proxy's own properties on the target, recording what they replaced.
    void PushProperties();
    // Gives the target back every value that PushProperties replaced.
    void RestoreProperties();

    // Whether the tag belongs to the proxy rather than to its target.
    static bool IsOwnTag(int32_t tag);

private:
    Glyph* m_target { nullptr };
    ChangeRecorder m_pushed;
};

// Follows proxies to the glyph they show; null when a proxy in the chain has no
// target (or the chain loops). (Also called ResolveGlyphProxy.)
Glyph* ResolveProxyGlyph(Glyph* glyph);

} // namespace lum::editor
