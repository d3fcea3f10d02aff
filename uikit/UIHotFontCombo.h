// The list of font faces in the editor's text-font palette: every face name in
// the open list is shown in its own typeface, rendered ahead of time by a
// worker thread into small smoothed images (plain text until an image is
// ready); the closed box has the program's flat look; a hint shows the face's
// name when the mouse rests on an entry. Choices go to the parent as
// WM_FONT_CHOSEN, the end of the worker's run as WM_FONT_PREVIEW_IDLE.
#pragma once

#include "uikit/ScrollBarPainter.h"
#include "uikit/UIBalloonWnd.h"
#include "uikit/UIComboBox.h"

#include "env/Mutex.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class TImage;

// One entry's previews, shared by the painter and the worker.
struct FontPreviewRecord {
    lum::Mutex lock;
    bool rendered GUARDED_BY(lock) { false };
    std::string faceName;
    int height { 0 };
    // A 40-byte BITMAPINFOHEADER followed by the 24-bit pixels, 245 x height.
    std::vector<BYTE> normalPreview GUARDED_BY(lock);
    std::vector<BYTE> selectedPreview GUARDED_BY(lock);
    // Being rendered or painted: the other side skips the record meanwhile.
    std::atomic<bool> busy { false };
};

class UIHotFontCombo : public UIComboBox {
public:
    static constexpr UINT_PTR kHintTimer = 1130;
    static constexpr UINT kHintInterval = 1000;
    static constexpr int kListWidth = 245;

    UIHotFontCombo();
    // Stops the worker (waiting up to 10 s) before the records go.
    ~UIHotFontCombo() override;

    // After the names are in the list: records for them, and the entry height.
    void InitItems(const char* plainFace);
    // Renders the previews still missing on a worker; FALSE when one runs already.
    BOOL StartRenderThread();
    BOOL IsRunning() const;
    // Waits for the worker; TRUE when none runs any more.
    BOOL WaitForRenderThread(DWORD milliseconds);

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    const std::string& GetCurrentFaceName() const { return m_currentFace; }
    int GetRecordCount() const;
    FontPreviewRecord* GetRecord(int index) const;
    int GetPreviewHeight() const { return m_height; }
    UIBalloonWnd& GetHint() { return m_hint; }

protected:
    // What the worker needs, kept alive by it even past the box.
    struct RenderState {
        std::atomic<bool> running { false };
        std::vector<std::unique_ptr<FontPreviewRecord>> records;
        HWND parent { nullptr };
        HWND box { nullptr };
        std::atomic<bool> boxAlive { true };
    };
    static DWORD WINAPI ThdProc(LPVOID state);
    static void RenderRecord(FontPreviewRecord& record, TImage& work, TImage& output) REQUIRES(record.lock);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawDropButton(CDC* dc, const CRect& rect, BOOL disabled, BOOL pressed) override;
    void DrawPlainItem(CDC* dc, const CRect& rect, const char* text, BOOL selected);
    void StopRenderThread();

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnFontChange();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg BOOL OnReflectSelChange();
    afx_msg BOOL OnReflectCloseUp();
    DECLARE_MESSAGE_MAP()

    void SelectCurrentFace();
    // The hover looks, and the hint's timer while the list is open.
    void FollowPointer(CPoint point);

    std::string m_currentFace;
    std::string m_plainFace;
    BYTE m_hintPoll { 0 };
    int m_lastHinted { 0 };
    int m_height { 0 };
    UIBalloonWnd m_hint;
    ScrollBarPainter m_scrollPainter;
    bool m_listHooked { false };
    std::shared_ptr<RenderState> m_state;
    HANDLE m_thread { nullptr };
};
