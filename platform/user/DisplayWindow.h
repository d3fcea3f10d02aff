// Private to the window system: the Qt window that shows one top-level
// window of ours. GUI thread only.
#pragma once

#include "user.h"

#include "gdi/Surface.h"

#include <QInputMethodEvent>
#include <QTabletEvent>
#include <QBackingStore>
#include <QWindow>

#include <memory>

namespace lum::user {

class DisplayWindow : public QWindow {
public:
    explicit DisplayWindow(HWND hwnd);

    HWND Handle() const { return m_hwnd; }
    // The window is gone: input and geometry changes no longer reach it.
    void Detach() { m_hwnd = nullptr; }
    // Shows the window's backing image; a new image shows in full.
    void SetSurface(std::shared_ptr<lum::gdi::Surface> surface);
    // Moves and sizes the Qt window to our rectangle without echoing it back.
    void ApplyGeometry(const QRect& rect);
    // The window region (mask) and layered-window opacity of our window.
    void ApplyShape();
    // Repaints what was drawn into the backing image since it was last shown.
    void ShowDirty();
    int Frames() const { return m_frames; }

protected:
    void exposeEvent(QExposeEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void InputMethod(QInputMethodEvent* event);
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void Mouse(QMouseEvent* event, bool down);
    // Shift, Control and Alt held here that the input says are up are let go
    // first; `vk` is the key of the input at hand (0 for a press of a button).
    void ReleaseStale(Qt::KeyboardModifiers modifiers, UINT vk);
    // Copies the area of the backing image to the screen (window coordinates).
    void Render(const QRegion& area);
    void GeometryFromWindowManager();
    // The window region and the pixels not of the key colour, together.
    void SetShownMask();

    HWND m_hwnd { nullptr };
    std::shared_ptr<lum::gdi::Surface> m_surface;
    QBackingStore m_store;
    QRect m_applied;         // the geometry we last gave Qt
    bool m_applying { false };
    int m_frames { 0 };
    bool m_keyed { false };  // a layered window with a key colour
    QRegion m_keyShape;      // its pixels not of the key colour, as last rendered
};

} // namespace lum::user
