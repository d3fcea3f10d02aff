/*
 * Shows a target glyph in the proxy's place by lending it the proxy's own properties for the
 * length of one call. A fixed tag table decides whether a property access stays with the proxy or
 * goes to the target. Drawing, framing and visiting push the values, forward the call and restore
 * the old values from a change record. Without a target, these calls fall back to the plain Glyph
 * behaviour.
 */
#include "editor/GlyphProxy.h"

#include "editor/PropertyValue.h"

#include <algorithm>
#include <array>

namespace lum::editor {

namespace {

// PushProperties relies on this table as well: SetProperty lets just these tags into the proxy's
// bag, and whatever is in the bag is written to the target. The array size must match the entries,
// since a surplus would be filled with zero tags.
constexpr std::array<int32_t, 18> kOwnTags = {
    GlyphTag("PX  "), GlyphTag("PY  "), GlyphTag("PW  "), GlyphTag("PH  "), GlyphTag("PA  "),
    GlyphTag("PHD "), GlyphTag("PTXT"), GlyphTag("PPFT"), GlyphTag("PPFC"), GlyphTag("PPOU"),
    GlyphTag("FLID"), GlyphTag("FLGN"), GlyphTag("FLCO"), GlyphTag("FLFO"), GlyphTag("FLPO"),
    GlyphTag("FLCT"), GlyphTag("FLTP"), GlyphTag("FLFL"),
};

// Pushes on construction and restores on destruction, so that the target gets its
// values back on every path.
class PushedProperties {
public:
    // One push at a time per proxy: PushProperties starts by clearing the record, so a second push
    // before the restore would lose the target's original values.
    explicit PushedProperties(GlyphProxy& proxy) : m_proxy(proxy) { m_proxy.PushProperties(); }
    ~PushedProperties() { m_proxy.RestoreProperties(); }

private:
    GlyphProxy& m_proxy;
};

} // namespace

GlyphProxy::~GlyphProxy() = default;

bool GlyphProxy::IsOwnTag(int32_t tag)
{
    return std::find(kOwnTags.begin(), kOwnTags.end(), tag) != kOwnTags.end();
}

void GlyphProxy::GetTypeInfo(int32_t* kind, int32_t* subKind) const
{
    if (m_target) {
        // Reports the target's kind, although GetType still answers that this is a proxy.
        // ResolveProxyGlyph depends on the latter.
        m_target->GetTypeInfo(kind, subKind);
        return;
    }
    Glyph::GetTypeInfo(kind, subKind);
}

void GlyphProxy::Draw(CanvasMapper* canvas)
{
    if (!m_target) {
        Glyph::Draw(canvas);
        return;
    }
    if (GetInt(tag::Hidden) == 1)
        return;
    // The guard lives until the function returns, so the restore follows the target's drawing even
    // when that throws.
    PushedProperties pushed(*this);
    m_target->Draw(canvas);
}

void GlyphProxy::DrawOutline(CanvasMapper* canvas)
{
    if (!m_target) {
        Glyph::DrawOutline(canvas);
        return;
    }
    PushedProperties pushed(*this);
    m_target->DrawOutline(canvas);
}

void GlyphProxy::Accept(GlyphVisitor* visitor, int32_t argument)
{
    if (!m_target) {
        Glyph::Accept(visitor, argument);
        return;
    }
    if (GetInt(tag::Hidden) == 1)
        return;
    PushedProperties pushed(*this);
    m_target->Accept(visitor, argument);
}

void GlyphProxy::DrawXorFrame(HDC dc, const RECT* rect)
{
    if (!m_target) {
        Glyph::DrawXorFrame(dc, rect);
        return;
    }
    PushedProperties pushed(*this);
    m_target->DrawXorFrame(dc, rect);
}

// The edit flags are forwarded without a push and so reach the target with its own property values
// in place.
bool GlyphProxy::SetEditFlag() { return m_target ? m_target->SetEditFlag() : Glyph::SetEditFlag(); }

bool GlyphProxy::ClearEditFlag() { return m_target ? m_target->ClearEditFlag() : Glyph::ClearEditFlag(); }

void GlyphProxy::ReleaseCache()
{
    if (m_target)
        m_target->ReleaseCache();
}

std::unique_ptr<Glyph> GlyphProxy::Clone() const
{
    auto clone = std::make_unique<GlyphProxy>();
    CopyInto(clone.get());
    // Both proxies show the same target, which neither owns. The record of pushed values is not
    // copied.
    clone->m_target = m_target;
    return clone;
}

bool GlyphProxy::SetProperty(int32_t tag, int32_t type, int32_t size, const void* data, ChangeRecorder* recorder)
{
    if (IsOwnTag(tag))
        return Glyph::SetProperty(tag, type, size, data, recorder);
    // Writing a foreign tag changes the target itself, and thereby its look wherever else it is
    // shown. Without a target the write is refused.
    return m_target ? m_target->SetProperty(tag, type, size, data, recorder) : false;
}

bool GlyphProxy::GetProperty(int32_t tag, int32_t* type, int32_t* size, const void** data) const
{
    if (IsOwnTag(tag))
        return Glyph::GetProperty(tag, type, size, data);
    return m_target ? m_target->GetProperty(tag, type, size, data) : false;
}

void GlyphProxy::PushProperties()
{
    m_pushed.Clear();
    if (!m_target)
        return;
    // Only own tags are in the proxy's bag, except "FO  " which CopyInto or a
    // stream may have put there; it is created on the target and left there.
    RestartPropertyWalk();
    // A tag of 0 ends the walk. Values are taken from the proxy's own bag, and each replaced
    // target value goes into m_pushed, except for the outline, which is set without a recorder and
    // so survives RestoreProperties.
    for (int32_t t = NextPropertyTag(); t != 0; t = NextPropertyTag()) {
        const PropertyValue* value = FindOwnProperty(t);
        if (!value)
            continue;
        if (t == tag::Outline)
            m_target->SetPropertyValue(t, *value, nullptr);
        else
            m_target->SetPropertyValue(t, *value, &m_pushed);
    }
}

void GlyphProxy::RestoreProperties()
{
    m_pushed.ReplayOldValues();
    // Cleared after the replay, so that a second restore does not put outdated values back.
    m_pushed.Clear();
}

Glyph* ResolveProxyGlyph(Glyph* glyph)
{
    // A chain longer than this can only be a loop of proxies.
    for (int hops = 0; glyph && hops < 1024; ++hops) {
        // Proxy to proxy to picture takes three passes and answers the picture. A proxy without a
        // target makes the glyph null, which ends the loop and answers null.
        if (glyph->GetType() != tag::Proxy)
            return glyph;
        auto* proxy = dynamic_cast<GlyphProxy*>(glyph);
        if (!proxy)
            return nullptr;
        glyph = proxy->GetTarget();
    }
    return nullptr;
}

} // namespace lum::editor
