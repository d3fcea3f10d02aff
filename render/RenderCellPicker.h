// The tiles of the editor palettes' thumbnail pickers: a picture in a grey pad
// with a one-pixel dark frame; a selected tile is a solid block of its frame
// colour around the picture. The kinds differ only in their margins, colours
// and small extras (a name, an eraser overlay, an index for the grid).
// Their grids make them directly, give them their item and lay them out.
#pragma once

#include "render/RenderCell.h"

#include <memory>
#include <string>

class TImage;

class RenderCellPicker : public RenderCell {
public:
    void Layout(const RECT* rect) override;
    int Draw(CDC* dc, const RECT* clip, const POINT* cursor, BOOL pressed) override;
    void SetFrameColor(COLORREF color) override { m_frameColor = color; }
    COLORREF GetFrameColor() const { return m_frameColor; }

    static constexpr COLORREF kPadColor = 0xAFB3B1;
    static constexpr COLORREF kDarkFrame = 0x402B27;
    static constexpr COLORREF kSelectedFrame = 0x771818;

protected:
    RenderCellPicker(RECT margins, COLORREF frameColor) : m_margins(margins), m_frameColor(frameColor) { }

    // Draws the item's picture; `out` is what was drawn.
    virtual void DrawPicture(HDC dc, RECT* out);
    virtual RECT PadRect() const;
    virtual COLORREF PadColor() const { return kPadColor; }
    virtual bool HasDarkFrame() const { return true; }
    // The pad turns the frame colour when the tile is selected.
    virtual bool PadShowsSelection() const { return true; }

    RECT m_margins;
    COLORREF m_frameColor;
};

// A picker tile that keeps a name for its grid.
class RenderCellNamedPicker : public RenderCellPicker {
public:
    // Null clears the name.
    void SetName(const char* name) { m_name = name ? name : ""; }
    const char* GetName() const { return m_name.c_str(); }

protected:
    using RenderCellPicker::RenderCellPicker;

private:
    std::string m_name;
};

class RenderCellCalendarTemplate : public RenderCellPicker {
public:
    RenderCellCalendarTemplate() : RenderCellPicker(RECT { 4, 3, 4, 3 }, kSelectedFrame) { }
};

// The effect picker: the picture one pixel inside its rectangle, whose pad
// stays grey when selected.
class RenderCellEffect : public RenderCellNamedPicker {
public:
    RenderCellEffect() : RenderCellNamedPicker(RECT { 2, 2, 2, 2 }, kSelectedFrame) { }

protected:
    void DrawPicture(HDC dc, RECT* out) override;
    RECT PadRect() const override { return m_picture; }
    bool PadShowsSelection() const override { return false; }
};

class RenderCellPhotoFrame : public RenderCellNamedPicker {
public:
    RenderCellPhotoFrame() : RenderCellNamedPicker(RECT { 4, 3, 4, 3 }, kSelectedFrame) { }
};

// The tiles of the "Image Render For Original Image Window" grids.
class RenderCellOriginal : public RenderCellPicker {
public:
    RenderCellOriginal() : RenderCellPicker(RECT { 3, 3, 3, 3 }, 0x39D645) { }

protected:
    RECT PadRect() const override { return m_picture; }
    COLORREF PadColor() const override { return 0xC0C0C0; }
    bool HasDarkFrame() const override { return false; }
};

// The pen-type picker, with an eraser picture beside the pen when asked.
class RenderCellPenType : public RenderCellPicker {
public:
    RenderCellPenType();
    ~RenderCellPenType() override;
    // With TRUE loads "Eraser.bmp" of the suite's shared interface folder (the
    // resource library's when the folder has none); a picture that cannot be
    // loaded leaves the tile without overlay.
    void LoadEraserOverlay(BOOL load);
    bool HasEraserOverlay() const { return m_eraser != nullptr; }

    static constexpr int kEraserWidth = 25;

protected:
    void DrawPicture(HDC dc, RECT* out) override;

private:
    std::unique_ptr<TImage> m_eraser;
};

// The postmark picker: the pad 2 pixels wider on each side, 1 taller.
class RenderCellPostmark : public RenderCellNamedPicker {
public:
    RenderCellPostmark() : RenderCellNamedPicker(RECT { 4, 4, 4, 4 }, kSelectedFrame) { }

protected:
    RECT PadRect() const override { return DeflatedRect(m_picture, -2, -1, -2, -1); }
};

class RenderCellShape : public RenderCellPicker {
public:
    RenderCellShape() : RenderCellPicker(RECT { 4, 4, 4, 4 }, kSelectedFrame) { }
};

class RenderCellTextStyle : public RenderCellPicker {
public:
    RenderCellTextStyle() : RenderCellPicker(RECT { 4, 3, 4, 3 }, kSelectedFrame) { }
    void SetIndex(int index) { m_index = index; }
    int GetIndex() const { return m_index; }
    void SetFlag(BYTE flag) { m_flag = flag; }
    BYTE GetFlag() const { return m_flag; }

private:
    int m_index { -1 };
    BYTE m_flag { 0 };
};

class RenderCellTexture : public RenderCellPicker {
public:
    RenderCellTexture() : RenderCellPicker(RECT { 3, 3, 3, 3 }, kSelectedFrame) { }
};
