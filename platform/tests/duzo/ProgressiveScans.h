// Progressive JPEGs of many scans for the imaging tests and the decoder fuzz
// target, made from a file libjpeg wrote with two scans: its DC scan and one
// first scan of every AC coefficient.
#pragma once

#include "wintypes.h"

#include <cstddef>
#include <vector>

namespace duzotest {

// `twoScans` with its AC scan repeated until there are `scans` (at least 2),
// each copy with the table before it. A repeated first scan decodes to the
// same coefficients, so the picture is whole whatever the count; only its
// cost grows.
inline std::vector<BYTE> WithAcScanRepeated(const std::vector<BYTE>& twoScans, int scans)
{
    // The end of the first scan's coded data: the first marker after its SOS
    // that is neither a stuffed byte nor a restart.
    const std::vector<BYTE>& bytes = twoScans;
    size_t at = 2;
    while (at + 4 <= bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] == 0xDA))
        at += 2 + ((size_t(bytes[at + 2]) << 8) | bytes[at + 3]);
    at += 2 + ((size_t(bytes[at + 2]) << 8) | bytes[at + 3]);
    while (at + 1 < bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] != 0 && (bytes[at + 1] < 0xD0 || bytes[at + 1] > 0xD7)))
        ++at;
    const size_t end = bytes.size() - 2; // the EOI
    const std::vector<BYTE> second(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(end));
    std::vector<BYTE> out(bytes.begin(), bytes.begin() + std::ptrdiff_t(end));
    for (int n = 2; n < scans; ++n)
        out.insert(out.end(), second.begin(), second.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

} // namespace duzotest
