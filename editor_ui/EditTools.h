// The drawing window's working tools: the creation tool (places what the tool
// settings hold), the select tool (clicks, marquee, hand-over of drags to the
// tracker, in-place text editing), the pen tool (freehand strokes, with
// pressure from a tablet) and the keyboard move tool (arrow keys drive the
// tracker as a simulated drag).
#pragma once

#include "editor_ui/DrawTool.h"

#include <memory>
#include <string>
#include <vector>

class UIInPlaceWnd;
struct MOUSEHOOKSTRUCT;

namespace lum::editor {

class ObjectTracker;
class PenStroke;

class CreateTool : public DrawTool {
public:
    CreateTool();
    ~CreateTool() override;
    int32_t GetKind() const override { return kToolCreate; }
    void Attach(CWnd* window, ObjectTracker* tracker, UIInPlaceWnd* inPlace);
    void AdjustPoint(UINT flags, POINT* point) override;
    bool OnPress(UINT flags, POINT point) override;
    bool OnDrag(UINT flags, POINT point) override;
    bool OnRelease(UINT flags, POINT point) override;
    static void InPlaceCallback(void* tool, HWND edit, int code);
    Glyph* GetNewGlyph() const { return m_newGlyph.get(); }

    // The width of a text created by a click.
    static constexpr int32_t kClickTextWidth = 2500;

private:
    POINT Snapped(POINT point) const;
    void DrawRubberBand(HDC dc, POINT from, POINT to);

    ObjectTracker* m_tracker { nullptr };
    std::unique_ptr<Glyph> m_newGlyph;
    std::unique_ptr<Glyph> m_preview;
    UIInPlaceWnd* m_inPlace { nullptr };
    bool m_defaultSize { false };
    bool m_textChanged { false };
    int32_t m_mode { 0 };
};

class RubberBand : public DrawTool {
public:
    static constexpr UINT kTextEditTimer = 112;
    int32_t GetKind() const override { return kToolSelect; }
    void Attach(CWnd* window, ObjectTracker* tracker, UIInPlaceWnd* inPlace);
    bool OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    bool OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    bool OnPress(UINT flags, POINT point) override;
    bool OnDrag(UINT flags, POINT point) override;
    bool OnRelease(UINT flags, POINT point) override;
    // The glyph to edit in place, or null.
    Glyph* CanEditText() const;
    bool BeginTextEdit();
    void StartTextEditTimer();
    void StopTextEditTimer();
    static void InPlaceProc(void* tool, HWND edit, int code);
    Glyph* GetPressedGlyph() const { return m_pressedGlyph; }
    // The timer's work: the window's command 30001 (in-place editing).
    void OnTextEditTimer();

private:
    void DrawMarquee(HDC dc, POINT from, POINT to);

    ObjectTracker* m_tracker { nullptr };
    Glyph* m_pressedGlyph { nullptr };
    UIInPlaceWnd* m_inPlace { nullptr };
};

// One point of pressure from a tablet: screen position scaled so that 4096
// spans the primary screen, pressure 0..255.
struct TabletPacket {
    int32_t x { 0 };
    int32_t y { 0 };
    int32_t pressure { 0 };
};

// The pen tool's tablet packets, fed by the window from the desktop's tablet
// (WT_PACKET); it becomes active with the first packet.
class PenTablet {
public:
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    void Push(const TabletPacket& packet) { m_packets.push_back(packet); }
    // The packets waiting; 0 for none.
    int32_t OnPeekMessage() const { return static_cast<int32_t>(m_packets.size()); }
    bool GetNextInfo(TabletPacket* packet);
    void Clear() { m_packets.clear(); }

private:
    bool m_active { false };
    std::vector<TabletPacket> m_packets;
};

class PenTool : public DrawTool {
public:
    PenTool();
    ~PenTool() override;
    int32_t GetKind() const override { return TOOL_FREE_HAND; }
    void Attach(CWnd* window, ObjectTracker* tracker);
    bool Activate(bool active) override;
    bool OnPress(UINT flags, POINT point) override;
    bool OnDrag(UINT flags, POINT point) override;
    bool OnRelease(UINT flags, POINT point) override;
    void SetBrush(int32_t mode, uint32_t color, const char* path);
    void SetColor(uint32_t color);
    void SetWidth(int32_t width);
    void SetBorderColor(uint32_t color);
    void SetBorderWidth(int32_t width);
    void CommitStroke();
    // True while the strokes drawn since the tool was taken up are waiting
    // to become a glyph (they do when the tool is let go).
    bool HasStrokeToCommit() const;
    PenTablet& GetTablet() { return m_tablet; }
    const PenStroke* GetStroke() const { return m_stroke.get(); }

private:
    // The waiting tablet packets as stroke points; answers how many were usable.
    int32_t ReadTabletPackets(POINT point) { return ReadTablet(point, false); }
    // At a press only the packets since the pen came down near the point.
    int32_t ReadTabletAtPress(POINT point) { return ReadTablet(point, true); }
    int32_t ReadTablet(POINT point, bool atPress);
    void AddPoint(POINT point, int32_t width);
    void DrawLinePreview();

    ObjectTracker* m_tracker { nullptr };
    PenTablet m_tablet;
    int32_t m_width { 30 };
    uint32_t m_color { 0xFFFFFF };
    int32_t m_borderWidth { 0 };
    uint32_t m_borderColor { 0 };
    int32_t m_brushMode { 1 };
    std::string m_texturePath;
    std::unique_ptr<PenStroke> m_stroke;
    int32_t m_penKind { 0 };
    int32_t m_shiftLine { 0 };
    POINT m_lineStart {};
    POINT m_lineEnd {};
};

class KeyMoveTool : public DrawTool {
public:
    int32_t GetKind() const override { return kToolKeyMove; }
    void Attach(CWnd* window, ObjectTracker* tracker);
    bool Activate(bool active) override;
    bool OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void Nudge(UINT key);
    static int MouseHookProc(void* tool, UINT message, MOUSEHOOKSTRUCT* data);
    POINT GetMovePoint() const { return m_movePoint; }

private:
    ObjectTracker* m_tracker { nullptr };
    POINT m_pressPoint {};
    POINT m_movePoint {};
};

// A text glyph after following proxies ("GTXT", "GETX", "GTRK", "GWRD"), or null.
Glyph* ResolveTextGlyph(Glyph* glyph);

} // namespace lum::editor
