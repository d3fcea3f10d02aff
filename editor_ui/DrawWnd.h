// The window in which the user edits a decorated page: it shows the pages of a
// page source through its page layout, owns the editing tools and switches
// between them, routes mouse and keyboard input to the current tool, offers the
// editing commands (undo, redo, clipboard, order, group, zoom, grid) and the
// context menu, sets the cursor, accepts drops and tells the palette host about
// tool changes and text-edit requests.
//
// User-interface thread only.
#pragma once

#include "editor_ui/DrawTool.h"
#include "editor_ui/EditTools.h"
#include "editor_ui/ObjectTracker.h"
#include "editor_ui/PageLayout.h"

#include "uikit/CScrollWnd.h"

#include <memory>

class UIInPlaceWnd;

namespace lum::print {
class PageSource;
}

namespace lum::editor {

class DrawDropTarget;

// Messages of the drawing window (the editor's private numbers; its undo and
// redo notices to the palette host are program-wide, in env/PrivateMessages.h).
inline constexpr UINT WM_PAGE_CHANGED = 5050;
inline constexpr UINT WM_VIEW_PAGE_CHANGED = 5051;

// Commands of the drawing window.
enum DrawCommand : UINT {
    kCmdTextEdit = 30001,
    kCmdZoomIn = 30002,
    kCmdZoomOut = 30003,
    kCmdClearSelection = 30005,
    kCmdGroup = 30006,
    kCmdUngroup = 30007,
    kCmdToFront = 30008,
    kCmdForward = 30009,
    kCmdBackward = 30010,
    kCmdToBack = 30011,
    kCmdGrid = 30012,
    kCmdDelete = 30013,
};

// What the drawing window needs of the palettes' host window.
class DrawPaletteHost {
public:
    virtual ~DrawPaletteHost() = default;
    // Where WM_UNDO_REDO_BEGIN / END and WM_EDIT_TEXT_REQUEST go.
    virtual HWND GetHostWindow() const = 0;
    virtual void OnEditModeChanged(int32_t mode) = 0;
    virtual void CancelTool() = 0;
    virtual void SetToolMode(int32_t mode, int32_t flags) = 0;
    virtual void SelectTool(int32_t index) = 0;
    virtual void ShowPalettes() = 0;
    // The width the scene keeps free at the drawing window's left, where a
    // window of the host's floats (the tool selector), so that the page does
    // not lie under it; 0 for none.
    virtual int GetLeftReserve() const { return 0; }
};

class DrawWnd : public CScrollWnd, public WindowNotifier, public ObserverList {
public:
    DrawWnd();
    ~DrawWnd() override;

    // Makes the window as the decoration scene does (child "DrawWnd").
    BOOL CreateDrawWnd(CWnd* parent, const RECT& rect, UINT id = 0);

    virtual void SetDocument(int32_t width, int32_t height, float scaleX, float scaleY, int32_t gap, int32_t top);
    virtual void DrawOverlay(HDC dc);
    virtual int32_t IsToolEditing() const;

    void SetPageSource(print::PageSource* source);
    print::PageSource* GetPageSource() const { return m_document; }
    void SetPaletteHost(DrawPaletteHost* host) { m_paletteHost = host; }
    DrawPaletteHost* GetPaletteHost() const { return m_paletteHost; }

    void BuildPages();
    int32_t SetTool(int32_t mode);
    void RefreshTool();
    // Undo is offered while there is history to undo or a pen stroke being
    // drawn (which Undo first makes a glyph, then takes away).
    bool CanUndo() const;
    void CancelTextEdit();
    int32_t FitZoom(int32_t width, int32_t height);
    bool CanEditObjects() const;
    int32_t GetDocumentPage() const { return m_documentPage; }

    // Hosts that show several pages of a document side by side.
    // Makes document page `index` (clamped to the document's pages) current:
    // tool work ends, the row is rebuilt when the page is not in it, the
    // selection is cleared and the window scrolls to the page.
    void SelectPage(int32_t index);
    // Pages shown side by side (the first and the last page always alone).
    void SetPagesPerView(int32_t count);
    int32_t GetPagesPerView() const { return m_pagesPerView; }
    int32_t GetFirstShown() const { return m_firstShown; }
    void ShowPageFrame(bool show);
    void SetPageFrameColor(COLORREF color);
    bool IsPageFrameShown() const { return m_layout.IsFrameCurrentPage(); }
    PageView* GetCurrentPageView() const { return m_layout.GetCurrentPage(); }
    bool IsPageShown(int32_t index) const;
    // Rebuilds the row, or renders every page again.
    void Refresh(bool rebuild);
    // A new page size, gap and top (-1: 0); the pages keep their size in pixels.
    void ResizePages(int32_t width, int32_t height, int32_t gap, int32_t top);

    PageLayout& GetLayout() { return m_layout; }
    DrawTool* GetCurrentTool() const { return m_currentTool; }
    ObjectTracker& GetTracker() { return m_tracker; }
    RubberBand& GetSelectTool() { return m_selectTool; }
    PenTool& GetPenTool() { return m_penTool; }
    CreateTool& GetCreateTool() { return m_createTool; }
    KeyMoveTool& GetKeyMoveTool() { return m_moveTool; }
    UIInPlaceWnd* GetInPlace() const { return m_inPlace.get(); }
    DrawDropTarget* GetDropTarget() const { return m_dropTarget.get(); }
    bool IsInPlaceVisible() const;

    void OnDraw(CDC* dc) override;
    // Each page sets the origin of what it draws (PageView::PrepareDC): nothing here.
    void OnPrepareDC(CDC* dc, void* printInfo = nullptr) override { }
    void CreateScrollBars() override;

    // The cursor resource id for a page point (0: the default cursor).
    int32_t CursorIdAt(POINT pagePoint) const;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool RunCommand(UINT id);
    // `reuse`: pages already in the row only take the new roots when their number stays.
    void BuildRow(bool reuse);
    POINT ClientToPage(POINT client) const;
    void SwitchToPageAt(POINT client);
    void OnLeftDown(UINT flags, POINT client);
    void OnLeftUp(UINT flags, POINT client);
    void OnRightDown(UINT flags, POINT client);
    void ShowContextMenu(int x, int y);
    bool OnSetCursorMessage();
    void RefreshCalendars();
    // The wheel at this screen point is the page's: over it, a child of it
    // or one of its scroll bars, or while the window holds the mouse.
    bool IsWheelOverPage(POINT screen) const;

    PageLayout m_layout;
    DrawTool* m_currentTool { nullptr };
    ObjectTracker m_tracker;
    RubberBand m_selectTool;
    PenTool m_penTool;
    CreateTool m_createTool;
    std::unique_ptr<UIInPlaceWnd> m_inPlace;
    KeyMoveTool m_moveTool;
    std::unique_ptr<DrawDropTarget> m_dropTarget;
    bool m_leftDown { false };
    // Where the pointer was last seen over the window (client points): a
    // gesture that loses the mouse ends there.
    POINT m_lastPointer {};
    bool m_rightDown { false };
    print::PageSource* m_document { nullptr };
    int32_t m_documentPage { 0 };
    bool m_menuOpen { false };
    int32_t m_pagesPerView { 1 };
    int32_t m_pageGap { 0 };
    int32_t m_pageTop { 0 };
    int32_t m_pageWidth { 0 };
    int32_t m_pageHeight { 0 };
    float m_scaleX { 1.0f };
    float m_scaleY { 1.0f };
    int32_t m_firstShown { 0 };
    DrawPaletteHost* m_paletteHost { nullptr };
    int32_t m_modeBeforeRelease { 0 };
};

} // namespace lum::editor
