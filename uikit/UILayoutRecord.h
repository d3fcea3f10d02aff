// The geometry of a splitter or a layout panel: thirteen 32-bit fields, in
// the order the scenes write them.
#pragma once

#include <cstdint>

struct UILayoutRecord {
    int32_t size { 52 };
    // Below 0: one region, no bar; 0: a horizontal bar (regions above and
    // below); 1 (any value above 0): a vertical bar (regions left and right).
    int32_t orientation { 0 };
    int32_t firstMinimum { 0 };
    int32_t secondMinimum { 0 };
    int32_t leftMargin { 0 };
    int32_t topMargin { 0 };
    int32_t bottomMargin { 0 };
    int32_t rightMargin { 0 };
    int32_t barThickness { 0 };
    int32_t cornerRadius { 0 };
    int32_t fixed { 0 }; // the bar neither drags nor is saved
    int32_t noDivider { 0 };
    int32_t noFrame { 0 }; // everything outside the panes is the header band colour
};
static_assert(sizeof(UILayoutRecord) == 52);
