// The caption band of skinned windows (dialogs and the main frame), painted
// from two process-wide caption bitmaps, active and inactive.
#pragma once

#include "afxgdi.h"

class TImage;

// Loads both caption bitmaps once (24 bits per pixel); later calls do nothing.
void LoadCaptionBitmaps();
// The active or inactive caption bitmap, empty until loaded (or when missing).
TImage& GetCaptionBitmap(BOOL active);

// Paints the caption band of `window` into `dc`: the DC's origin stands for
// the window point (x, y - 1). The band spans the window's width and its frame
// and caption rows; the bitmap is tiled along it, its top and bottom rows
// stretched over the rows it does not cover.
void PaintSkinCaption(CWnd* window, CDC* dc, int x, int y, BOOL active);

// The band itself, in DC coordinates: columns left to right (inclusive), rows
// top to top + cyFrame + cyCaption - 1 (inclusive). The bitmap is tiled at the
// row where it is centred on the caption (rounded to an even offset).
void PaintCaptionBand(CDC* dc, BOOL active, int left, int right, int top, int cyFrame, int cyCaption);
