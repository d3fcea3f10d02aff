// The frame the drawing window draws around the selection: eight resize
// handles, a circle marking the move zone (within 3/8 of the larger side from
// the centre) and the rotation zone outside it. The select tool, the keyboard
// move tool and the window hand it presses, drags, releases and keys; while the
// user drags it shows the result as a second frame, and the release becomes one
// undoable Move, MoveBetweenPages, Rotate or Scale of the edit controller.
// All geometry is in page units of the current page.
#pragma once

#include "editor_ui/DrawTool.h"

#include "env/RotatedRect.h"

#include <memory>

class TimedDragAutoScroller;

namespace lum::editor {

class GlyphList;

// Handle codes; a corner combines two edges.
enum TrackHandle : int32_t {
    kHandleNone = 0,
    kHandleMove = 1,
    kHandleRotate = 2,
    kHandleTop = 4,
    kHandleBottom = 8,
    kHandleLeft = 16,
    kHandleRight = 32,
    kHandleTopLeft = 64,
    kHandleTopRight = 128,
    kHandleBottomLeft = 256,
    kHandleBottomRight = 512,
    kHandleAllResize = 1020,
};

class TrackFrame;

class TrackOp {
public:
    TrackOp(int32_t code, TrackFrame* frame);
    virtual ~TrackOp() = default;
    virtual void Track(POINT from, POINT to) = 0;
    int32_t GetCode() const { return m_code; }
    const RotatedRect& GetResult() const { return m_result; }

protected:
    int32_t m_code;
    TrackFrame* m_frame;
    RotatedRect m_result;
};

class TrackFrame {
public:
    static constexpr int32_t kHandleSize = 9;

    // The frame's handle under a page point; `tolerance` is the handle size in page units.
    int32_t HitTest(POINT point, SIZE tolerance) const;
    bool IsConstrained() const;
    void BeginOp(int32_t code);
    void EndOp();
    // The frame on the page's view (the viewport prepared for it), with
    // handles of `size` pixels, and the running operation's result frame.
    void DrawHandles(HDC dc, SIZE size, PageView& page) const;
    // The point of a handle code on a rectangle's corners (0 TL, 1 TR, 2 BR, 3 BL).
    static POINT HandlePoint(const POINT corners[4], int32_t code);
    static int32_t OppositeHandle(int32_t code);
    // The edge bits of a code (a corner's two edges).
    static int32_t EdgeBits(int32_t code);
    // The handle that shows under a frame turned by `angle`.
    static int32_t MapHandle(int32_t code, int32_t angle);

    bool visible { false };
    bool shiftToggle { false };
    int32_t forcedMask { 0 };
    int32_t excludedMask { 0 };
    RotatedRect rect;
    std::unique_ptr<TrackOp> op;
};

class ObjectTracker : public DrawTool {
public:
    ObjectTracker();
    ~ObjectTracker() override;

    int32_t GetKind() const override { return kToolTracker; }
    void UpdateFromSelection();
    int32_t HitHandle(POINT pagePoint) const;
    int32_t CursorCode(POINT pagePoint) const;
    void Draw(HDC dc);
    bool OnPress(UINT flags, POINT point) override;
    bool OnDrag(UINT flags, POINT point) override;
    bool OnRelease(UINT flags, POINT point) override;
    bool OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    bool OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void InvalidateFrame(const RotatedRect& frame);

    void SetKeyDrag(bool on) { m_keyDrag = on; }
    const TrackFrame& GetFrame() const { return m_frame; }
    // The result of the running operation, else the frame.
    const RotatedRect& GetResultFrame() const;
    const RotatedRect& GetLockedFrame() const { return m_lockedFrame; }
    bool HasOperation() const { return m_frame.op != nullptr; }

private:
    SIZE HandleTolerance() const;
    POINT GetTrackStart() const;
    POINT GetTrackPoint() const;
    void TrackTo(UINT flags, POINT point, bool commit);
    void Commit();
    void CancelOperation();

    TrackFrame m_frame;
    bool m_keyDrag { false };
    std::unique_ptr<TimedDragAutoScroller> m_autoScroller;
    RotatedRect m_lockedFrame;
};

// The frame around a list of glyphs: one glyph's own rotated rectangle, the
// axis-aligned box of several; false for an empty list.
bool SelectionFrame(const GlyphList& list, RotatedRect* frame);

// Which sides of the page (0, 0, W, H) a frame lies wholly beyond, as the
// edge codes: kHandleTop above, kHandleBottom below, kHandleLeft, kHandleRight.
int32_t OutsideFlags(const RotatedRect& frame, int32_t pageWidth, int32_t pageHeight);
// How far a frame lies beyond the page: of its corners and edge middles, the
// point nearest the page, as its distance beyond the page in x and in y.
POINT OutsideOffset(const RotatedRect& frame, int32_t pageWidth, int32_t pageHeight);

// The offset that keeps a move by (dx, dy) of the selection on a page of
// W x H page units: a glyph that would land wholly outside is pulled back 5
// percent inside; a move that would push glyphs off both sides is cancelled in
// that direction.
void KeepOnPage(const GlyphList& selection, int32_t* dx, int32_t* dy, int32_t pageWidth, int32_t pageHeight);

} // namespace lum::editor
