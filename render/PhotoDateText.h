// The text under a thumbnail for a photo date: the user's short date, a blank
// and the time without seconds. Photo dates are wall-clock FILETIMEs (the
// Exif date as the camera wrote it), so no time zone is applied.
#pragma once

#include "wintypes.h"

#include <string>

// Empty for a zero date or one that cannot be converted.
std::string MakePhotoDateText(const FILETIME& photoDate);
