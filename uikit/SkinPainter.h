// The main window's skin: one continuous picture (caption band, menu band,
// header strip, body and footer, framed by grey lines) of which the main frame,
// its view and every scene window paint the part that falls inside them. The
// header and footer are kept as back buffers, rebuilt only when stale.
#pragma once

#include "afxgdi.h"
#include "duzo_image.h"

#include <string>

class CWnd;

class SkinPainter {
public:
    static constexpr int kHeaderHeight = 62;
    static constexpr int kFooterHeight = 11;
    static constexpr int kMenuBandHeight = 21;

    SkinPainter();
    virtual ~SkinPainter() = default;
    SkinPainter(const SkinPainter&) = delete;
    SkinPainter& operator=(const SkinPainter&) = delete;

    // The window whose picture this is; without one, the application's main window.
    void SetMainWindow(CWnd* main) { m_main = main; }

    void SetActive(BOOL active) { m_active = active; }
    BOOL IsActive() const { return m_active; }
    // A PNG of the shared skin folder (the resource library's when the folder
    // has none); kept only when it is a valid 32-bit image.
    BOOL SetHeaderImage(const char* fileName);
    // A PNG of the program's own skin folder (the resource library's when the
    // folder has none), else the text drawn as an image (FALSE then, the text
    // image is used all the same).
    BOOL SetTitleImage(const char* fileName, const char* text);

    // Rebuilds the buffers when forced, stale, or the main window's size changed.
    void Compose(BOOL force);
    // Paints every skin part inside `window`. A CWindowDC counts from the
    // window's top-left corner, any other DC from its client area's.
    void PaintFrame(CWnd* window, CDC* dc);
    // The header buffer into a DC whose origin lies at main-window point (x, y).
    void BlitHeader(CDC* dc, int x, int y);
    // The theme gradient, for a DC whose origin lies at main-window point (x, y).
    void DrawBackground(CDC* dc, int x, int y);

    // For inspection: the buffers and how often they were composed.
    const TImage& GetHeaderBuffer() const { return m_header; }
    const TImage& GetFooterBuffer() const { return m_footer; }
    int GetCompositionCount() const { return m_compositions; }
    const TImage& GetHeaderImage() const { return m_headerImage; }
    const TImage& GetTitleImage() const { return m_titleImage; }
    const std::string& GetTitleText() const { return m_titleText; }
    int GetBufferWidth() const { return m_bufferWidth; }

private:
    CWnd* MainWindow() const;
    void ComposeHeader(int mainWidth, int mainHeight);
    void ComposeFooter(int mainWidth, int mainHeight);
    // The caption plus the menu band and its border line: where the header starts.
    static int HeaderTop();

    CWnd* m_main { nullptr };
    BOOL m_dirty { TRUE };
    BOOL m_active { TRUE };
    int m_bufferWidth { 0 };
    int m_mainWidth { 0 };
    int m_mainHeight { 0 };
    TImage m_header;
    TImage m_footer;
    TImage m_baseImage;
    TImage m_patternImage;
    TImage m_headerImage;
    TImage m_titleImage;
    std::string m_titleText;
    int m_compositions { 0 };
};

// A two-colour gradient over the rectangle, left to right (horizontal) or top
// to bottom.
void GradientFillRect(CDC* dc, const CRect& rect, COLORREF first, COLORREF second, BOOL horizontal);
