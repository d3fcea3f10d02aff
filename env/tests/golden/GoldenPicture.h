// What the golden-picture tests share: a font configuration of their own that
// knows only the fonts the kept pictures were made with, a window's picture
// (also written to the test output folder for a person to look at), and the
// comparison with a kept PNG.
//
// LUM_UPDATE_GOLDEN=1 writes the kept pictures afresh (look at them before
// they are committed); otherwise a picture that differs is left in the
// temporary folder as <kept name>.actual.png for a person to compare.
#pragma once

#include "duzo_image.h"
#include "wintypes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace golden {

// The font files (from the packages scripts/setup installs), the faces of
// those files to leave out (so that one face draws a script on every
// machine), and the families, in order, that stand for "sans-serif", "serif"
// and "monospace"; without them the font library chooses among the files.
struct FontSet {
    std::vector<std::string> files {};
    std::vector<std::string> rejectedFaces {};
    std::vector<std::string> preferredFamilies {};
};

// Runs the program's tests with the fonts pinned: the configuration must be
// in place before the GUI application starts, which reads it once.
int RunWithPinnedFonts(int argc, char** argv, const FontSet& fonts);
// Why the fonts could not be pinned; empty when they are. A test asserts it
// is empty before it draws.
const std::string& FontProblem();

// Starts the display for a program that has no GUI application of its own.
void StartDisplay(const char* program);

// What `window` shows as a 24-bit picture; also written to the test output
// folder as `name`.png.
TImage CaptureWindow(HWND window, const std::string& name);

// Compares `shown` with the kept picture: the same size, and at most 0.4% of
// the pixels differ by more than 40 in a channel (anti-aliased edges may move
// a little between machines, a changed look moves many more).
void ExpectLooksAsKept(TImage& shown, const std::filesystem::path& kept);

} // namespace golden
