// What the desktop offers other programs beyond files: the applications it
// associates with images (desktop entries and their MIME associations), the
// splitting of a parameter text into arguments, and the desktop's wallpaper.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

namespace lum::desktop {

// One desktop application that opens images.
struct Application {
    std::string id;                      // the desktop entry's id ("org.example.Viewer.desktop")
    std::string name;                    // its display name
    std::string path;                    // the program, an absolute path when it was found on PATH
    std::vector<std::string> arguments;  // the entry's own arguments before the files
};

// The applications the desktop associates with JPEG, PNG, TIFF, BMP and GIF
// files, each once, the desktop's preferred ones first; the program's own
// entry is left out. Empty where the desktop has none.
std::vector<Application> ImageApplications();

// Splits a parameter text into arguments as a POSIX shell splits words:
// blanks separate, single and double quotes group, a backslash escapes. No
// expansion of any kind happens ("$(x)" stays that text). FALSE (and `out`
// emptied) for an unbalanced quote. An empty text gives no argument.
bool SplitArguments(const std::string& text, std::vector<std::string>& out);

// Wallpaper placements.
enum class WallpaperStyle { Centre = 0, Tile = 1, Stretch = 2, Fit = 3 };

// Makes the picture file the desktop's wallpaper: through the desktop's
// wallpaper portal (org.freedesktop.portal.Wallpaper) where there is one, and
// the desktop's own background setting where it has one (which also carries
// the placement). FALSE when neither took it.
bool SetWallpaper(const char* path, WallpaperStyle style);

} // namespace lum::desktop
