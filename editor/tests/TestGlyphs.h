// Small fixtures shared by the editor tests.
#pragma once

#include "editor/Glyph.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphList.h"
#include "editor/MessagePoster.h"
#include "editor/PropertyValue.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lum::editor::test {

// A leaf kind ("TLEF") whose Draw records the text it sees, so tests can tell
// what was drawn and with which properties.
class LeafGlyph : public Glyph {
public:
    static inline std::vector<std::string> drawn;
    int32_t GetType() const override { return GlyphTag("TLEF"); }
    void Draw(CanvasMapper* canvas) override
    {
        Glyph::Draw(canvas);
        const char* text = GetString(tag::Text);
        if (!text)
            text = GetString(GlyphTag("NAME"));
        drawn.push_back(std::string(text ? text : "?") + "@" + std::to_string(GetInt(tag::PX)));
    }
};

// Centre, size and angle 0, without a recorder.
template <typename G>
G* SetBox(G* g, int32_t x, int32_t y, int32_t w, int32_t h)
{
    g->SetInt(tag::PX, x);
    g->SetInt(tag::PY, y);
    g->SetInt(tag::PW, w);
    g->SetInt(tag::PH, h);
    g->SetInt(tag::PA, 0);
    return g;
}

inline Glyph* MakeLeaf(const char* name, int32_t x = 0, int32_t y = 0, int32_t w = 100, int32_t h = 100)
{
    auto* g = new LeafGlyph;
    g->SetString(GlyphTag("NAME"), name);
    return SetBox(g, x, y, w, h);
}

inline std::string NameOf(const Glyph* g)
{
    const char* name = g ? g->GetString(GlyphTag("NAME")) : nullptr;
    return name ? name : "?";
}

// The names of a container's children, top first: "A B C".
inline std::string ChildNames(const GlyphComposite& c)
{
    std::string out;
    for (size_t i = 0; i < c.GetChildCount(); ++i) {
        if (i)
            out += ' ';
        out += NameOf(c.GetChild(i));
    }
    return out;
}

inline std::string Names(const GlyphList& list)
{
    std::string out;
    for (Glyph* g : list) {
        if (!out.empty())
            out += ' ';
        out += NameOf(g);
    }
    return out;
}

// The whole tree as text: kind, every property byte for byte, parent links and
// children in order. Two trees print alike only when they are equal.
inline std::string DumpTree(Glyph* g, const Glyph* expectedParent = nullptr)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "<%08x%s", static_cast<uint32_t>(g->GetType()),
        g->GetParent() == expectedParent || !expectedParent ? "" : " BADPARENT");
    std::string out = buf;
    g->RestartPropertyWalk();
    for (int32_t t = g->NextPropertyTag(); t != 0; t = g->NextPropertyTag()) {
        const PropertyValue* v = g->FindOwnProperty(t);
        std::snprintf(buf, sizeof buf, " %08x:%d:", static_cast<uint32_t>(t), v->GetType());
        out += buf;
        auto* bytes = static_cast<const uint8_t*>(v->GetData());
        for (int32_t i = 0; i < v->GetSize(); ++i) {
            std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
            out += buf;
        }
    }
    if (GlyphComposite* c = g->AsComposite())
        for (size_t i = 0; i < c->GetChildCount(); ++i)
            out += DumpTree(c->GetChild(i), g);
    return out + ">";
}

struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Records what the editor posts, for as long as it lives.
class RecordingPoster : public MessagePoster {
public:
    RecordingPoster() { SetMessagePoster(this); }
    ~RecordingPoster() override { SetMessagePoster(nullptr); }
    BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        posted.push_back({ window, message, wParam, lParam });
        return TRUE;
    }
    std::vector<PostedMessage> posted;
};

inline HWND FakeWindow(uintptr_t n) { return reinterpret_cast<HWND>(n); }

} // namespace lum::editor::test
