// For tests of where a progressive JPEG is decoded, and how far: the scans of
// coded data that the last JPEG decode of the calling thread began to read (1
// for a baseline picture). Every decode stops at its 501st scan.
#pragma once

namespace lum::duzo {
int LastJpegScanCount();
}
