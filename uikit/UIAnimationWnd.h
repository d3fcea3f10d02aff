// A child window showing a DIB picture fitted into its client area with its
// aspect kept, the rest in the background colour; it holds a list of frames
// it can step through on timer 417. The photo property dialog shows the
// photo's thumbnail with it.
#pragma once

#include "afxwin.h"

#include <vector>

#define UIANIMATION_TIMER 417

class UIAnimationWnd : public CWnd {
public:
    UIAnimationWnd() = default;

    // Appends a copy of a packed DIB (a 40-byte header followed directly by
    // the pixel rows of 16, 24 or 32 bits, no colour table). A block whose
    // header does not describe the pixels it holds is refused.
    BOOL AddFrame(const void* packedDib, unsigned size, BOOL makeCurrent);
    void Start();
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    int GetCurrentFrame() const { return m_current; }
    // Where the current frame is drawn in a client area of `client`.
    CRect GetPictureRect(const CRect& client) const;

    int m_interval { 100 };
    COLORREF m_background { RGB(0, 0, 0) };

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void MakeCurrent(int index);

    BITMAPINFOHEADER m_header {};
    const BYTE* m_bits { nullptr };
    std::vector<std::vector<BYTE>> m_frames;
    int m_current { 0 };
    UINT_PTR m_timer { 0 };
};

// Copies the bitmap resource `id` of the program's resources into a new heap
// block (released with free()); FALSE for null arguments or a missing resource.
BOOL LoadBitmapResource(UINT id, void** data, unsigned* size);
