// The photos the browser hands to the print scenes, in the browser's order,
// each with whether it was chosen. The scenes' value bag carries the list
// (GlobalValues::SetPrintPhotos); the print layout lays it out.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

// One photo of the list the browser hands to the print scenes.
struct PrintPhotoEntry {
    std::string path;
    BOOL selected { FALSE };
    bool operator==(const PrintPhotoEntry&) const = default;
};
using PrintPhotoList = std::vector<PrintPhotoEntry>;
