// The whole notches of a turn of the wheel, for a control that steps once a
// notch: a fine wheel sends parts of a notch, which add up across turns.
#pragma once

#include "wintypes.h"

// Adds `delta` to what is left of earlier turns and answers the whole notches
// (positive away from the user); the part of a notch stays in `rest`.
inline int TakeWheelNotches(int& rest, int delta)
{
    rest += delta;
    const int notches = rest / WHEEL_DELTA;
    rest -= notches * WHEEL_DELTA;
    return notches;
}
