// Private to the platform layer: the bridge between the process's clipboard and
// the desktop's (Qt's clipboard, which must be used on the GUI thread). Without
// a Qt GUI application the clipboard stays within the process.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lum::ole {

using FormatBytes = std::vector<BYTE>;
// Answers the bytes of one of the published formats, or nothing when it can no
// longer be had. Called on the GUI thread.
using FormatFetcher = std::function<std::optional<FormatBytes>(UINT format)>;

// Offers `formats` (in order of preference) to the desktop; the bytes are
// fetched when another program asks for them.
void PublishToDesktop(std::vector<UINT> formats, FormatFetcher fetch);

// When the desktop clipboard now holds data that this process did not put
// there and that differs from the data last seen (`seen` carries the change
// count between calls): the formats it can be had in.
std::optional<std::vector<UINT>> ForeignFormatsIfChanged(uint64_t& seen);
// The desktop clipboard's data in one of our formats.
std::optional<FormatBytes> ForeignData(UINT format);

} // namespace lum::ole
