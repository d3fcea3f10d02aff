// The tool protocol of the drawing window: the window converts mouse positions
// to page units of the current page and hands presses, drags, releases and keys
// to its current tool; the base turns them into press / drag / release with the
// mouse captured in between and keeps the start, previous and current points.
// Also the small observer classes the drawing window inherits.
//
// Tool kinds: 1 object tracker, 2 creation, 3 select, 4 pen, 5 keyboard move.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <vector>

class CWnd;

namespace lum::editor {

class Glyph;
class GlyphComposite;
class PageLayout;
class PageView;

enum DrawToolKind : int32_t {
    kToolNone = 0,
    kToolTracker = 1,
    kToolCreate = 2,
    kToolSelect = 3,
    TOOL_FREE_HAND = 4,
    kToolKeyMove = 5,
};

class DrawTool {
public:
    DrawTool() = default;
    virtual ~DrawTool() = default;
    DrawTool(const DrawTool&) = delete;
    DrawTool& operator=(const DrawTool&) = delete;

    virtual int32_t GetKind() const { return kToolNone; }
    virtual void AttachWindow(CWnd* window) { m_window = window; }
    // Called on the select and pen tools as the window goes; nothing to do.
    virtual void OnWindowGone() { }
    virtual bool Activate(bool active);
    virtual bool IsActive() const { return m_active; }
    virtual bool ButtonDown(UINT flags, POINT point);
    virtual bool ButtonUp(UINT flags, POINT point);
    virtual bool MouseMove(UINT flags, POINT point);
    // True: the key was consumed.
    virtual bool OnKeyDown(UINT key, UINT repeat, UINT flags) { return true; }
    virtual bool OnKeyUp(UINT key, UINT repeat, UINT flags) { return true; }
    virtual bool IsPressed() const { return m_pressed; }
    virtual void AdjustPoint(UINT flags, POINT* point) { }
    virtual bool OnPress(UINT flags, POINT point) { return false; }
    virtual bool OnRelease(UINT flags, POINT point) { return false; }
    virtual bool OnDrag(UINT flags, POINT point) { return false; }

    void SetLayout(PageLayout* layout) { m_layout = layout; }
    PageLayout* GetLayout() const { return m_layout; }
    CWnd* GetWindow() const { return m_window; }
    HWND GetWindowHandle() const;

    // The stored points while pressed, otherwise where the cursor is now.
    POINT GetStartPoint() const;
    POINT GetCurrentPoint() const;
    POINT GetPreviousPoint() const;
    POINT GetCursorPagePoint() const;
    // |current - start| in view pixels of the current page.
    SIZE GetDragPixels() const;
    PageView* GetPageView() const;
    GlyphComposite* GetLayer() const;
    GlyphComposite* GetLayerOf(int32_t index) const;

protected:
    CWnd* m_window { nullptr };
    bool m_active { false };
    bool m_pressed { false };
    bool m_drawn { false };
    POINT m_start {};
    POINT m_current {};
    POINT m_previous {};
    PageLayout* m_layout { nullptr };
};

// The record handed to Observer::Update; kind 1 is a window message.
struct ObserverMessage {
    int32_t kind { 1 };
    int32_t message { 0 };
    int32_t wParam { 0 };
    int32_t lParam { 0 };
    int32_t post { 0 }; // nonzero posts, zero sends
};

class ObserverList;

class Observer {
public:
    virtual ~Observer() = default;
    virtual bool IsEnabled() const { return false; }
    virtual bool Update(ObserverList* source, void* argument, const ObserverMessage* record) = 0;
};

class ObserverList {
public:
    virtual ~ObserverList() = default;
    virtual void Attach(Observer* observer);
    virtual void Detach(Observer* observer);
    virtual void DetachAll() { m_observers.clear(); }
    // Only after SetChanged: clears the flag and updates every observer in order.
    virtual void Notify(void* argument, const ObserverMessage* record);
    virtual void NotifyArgument(void* argument) { Notify(argument, nullptr); }
    virtual bool HasChanged() const { return m_changed; }
    virtual bool Contains(const Observer* observer) const;
    virtual void SetChanged() { m_changed = true; }
    virtual void ClearChanged() { m_changed = false; }
    void NotifyMessage(UINT message, WPARAM wParam, LPARAM lParam, bool post, void* argument);

private:
    std::vector<Observer*> m_observers;
    bool m_changed { false };
};

// Forwards message records to its window.
class WindowNotifier : public Observer {
public:
    explicit WindowNotifier(HWND window = nullptr) : m_notifierWindow(window) { }
    bool IsEnabled() const override { return true; }
    bool Update(ObserverList* source, void* argument, const ObserverMessage* record) override;
    HWND GetNotifierWindow() const { return m_notifierWindow; }
    void SetNotifierWindow(HWND window) { m_notifierWindow = window; }

private:
    HWND m_notifierWindow;
};

// The top-level glyph of the layer under a page point (child 0 first), or null.
Glyph* HitTopLevelGlyph(GlyphComposite* layer, POINT point);

} // namespace lum::editor
