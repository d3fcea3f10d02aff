// Private to the platform layer: the objects behind HICON and HCURSOR, and the
// cursor the program shows.
//
// An icon keeps its own copy of its pictures, so it outlives the bitmaps it
// was made from. Objects live in a process-wide table under one lock; a handle
// read by another thread stays usable while that thread holds the shared_ptr.
#pragma once

#include "user.h"
#include "gdi_types.h"

#include <QImage>

#include <memory>

namespace lum::user {

struct IconObject {
    bool isIcon { true };
    POINT hotspot {};
    int width { 0 };
    int height { 0 };
    // The AND mask (Format_Mono... kept as Format_RGB32, white = 1) and the XOR
    // picture (Format_ARGB32). `hasAlpha`: the picture's alpha is meaningful
    // and the mask is ignored for drawing.
    QImage mask;
    QImage color;
    bool monochrome { false }; // made without a colour bitmap
    bool hasAlpha { false };
    // A system cursor or icon: its IDC_/IDI_ number, shared and never destroyed.
    int systemId { 0 };

    // What the icon looks like drawn over nothing, with alpha: pixels where the
    // mask lets the screen through are transparent; inverting pixels show black.
    QImage Composed() const;
};

std::shared_ptr<IconObject> LookupIcon(HICON icon);

// The header of a top-down 32-bit DIB of the given size.
BITMAPINFO TopDown32Header(int width, int height);

// The cursor the program asks to show (null while hidden by ShowCursor or SetCursor(NULL)).
HCURSOR ShownCursor();

// Told when the shown cursor changes (the display sets it on its windows).
void SetCursorObserver(void (*observer)());

// Loading from the program's resources (set by the resource library): LoadCursor
// and LoadIcon with a module handle go there.
using IconResourceLoader = HICON (*)(HINSTANCE instance, LPCSTR name, bool cursor);
void SetIconResourceLoader(IconResourceLoader loader);

// Moves the point into the ClipCursor rectangle; answers whether one is set.
bool ClipCursorPoint(POINT* point);

} // namespace lum::user
