// DrawText for texts of any length: long texts go out in pieces of at most
// 252 bytes side by side, the last piece with the caller's format.
#pragma once

#include "afxgdi.h"

int DrawTextLong(CDC* dc, const char* text, int length, LPRECT rect, UINT format);
