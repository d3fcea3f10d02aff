// The cells of the browser's lists: a thumbnail with its name underneath
// (RenderCellCaption; online-album and media-server photos are the same with
// a smaller base size), or, in the details look, the picture with name, size
// and date in a row beside it; and a folder drawn with up to four of its
// pictures (RenderCellFolder, shown only by grids that draw into a back
// buffer).
#pragma once

#include "render/RenderCell.h"

class RenderCellCaption : public RenderCell {
public:
    RenderCellCaption() { m_baseSize = SIZE { 114, 114 }; }

    void Layout(const RECT* rect) override;
    void SetCurrentRect(const RECT* rect) override;
    // Recomputed from the target rectangle: only the picture square takes clicks.
    RECT* GetHitRect() override;
    int Draw(CDC* dc, const RECT* clip, const POINT* cursor, BOOL pressed) override;
    int DrawToImage(TImage* target, const RECT* clip, int, int) override;
    int DrawToImageAt(TImage* target, const POINT* origin, const RECT* clip, int, int) override;

    // The picture square for a cell rectangle in this cell's look.
    RECT PictureRectFor(const RECT& rect) const;
    // The 15-pixel name line of the thumbnail look.
    static RECT NameLineFor(const RECT& rect);
    static RECT TextRectFor(const RECT& rect) { return DeflatedRect(rect, 7, 7, 7, 7); }
    // Loads the captions' font and draws the characters of file names in it
    // once on the calling thread, as a caption does, into a scratch picture:
    // the first frame of a list would otherwise pay for it.
    static void PrepareCaptionText();

protected:
    // Draws the cell laid out at `cell` (picture `picture`) into a device
    // context or a back buffer.
    int Paint(HDC dc, TImage* image, const RECT& cell, const RECT& picture);
    void PaintTexts(HDC dc, const RECT& cell, const RECT& picture, bool intoImage);
};

class RenderCellOnlinePhoto : public RenderCellCaption {
public:
    RenderCellOnlinePhoto() { m_baseSize = SIZE { 106, 106 }; }
};

class RenderCellMediaServerPhoto : public RenderCellCaption {
public:
    RenderCellMediaServerPhoto() { m_baseSize = SIZE { 106, 106 }; }
};

class RenderCellFolder : public RenderCell {
public:
    RenderCellFolder() { m_baseSize = SIZE { 114, 114 }; }

    void Layout(const RECT* rect) override;
    void SetCurrentRect(const RECT* rect) override;
    int HitTest(const POINT* point, int mode) override;
    // Draws nothing: a folder is shown only through a back buffer.
    int Draw(CDC*, const RECT*, const POINT*, BOOL) override { return 0; }
    int DrawToImage(TImage* target, const RECT* clip, int, int) override;
    int DrawToImageAt(TImage* target, const POINT* origin, const RECT* clip, int, int) override;

    RECT PictureRectFor(const RECT& rect) const;

protected:
    RECT StepPictureMargins() const override { return RECT { 26, 21, 26, 32 }; }

private:
    int Paint(TImage* image, const RECT& cell, const RECT& picture);
};

// The font and colours of cell captions.
namespace CellText {
// Text colour of an unselected caption.
COLORREF Color();
} // namespace CellText
