// Sizes and time spans as the shell writes them.
#include "shell.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Text longer than size - 1 is cut so that the terminator fits. Without a buffer or with a size of
// 0 nothing is written.
LPSTR CopyTextOut(const std::string& text, LPSTR buffer, UINT size)
{
    if (!buffer || !size)
        return buffer;
    const size_t length = std::min<size_t>(text.size(), size - 1);
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return buffer;
}

} // namespace

LPSTR StrFormatByteSize64(LONGLONG size, LPSTR buffer, UINT bufferSize)
{
    // Negative sizes are shown as "0 bytes".
    if (size < 1000)
        return CopyTextOut(std::to_string(size < 0 ? 0 : size) + " bytes", buffer, bufferSize);
    static const char* const units[] = { "KB", "MB", "GB", "TB", "PB", "EB" };
    double value = double(size) / 1024.0;
    int unit = 0;
    // A unit is left at 1000, not 1024, so the number never needs four digits: 1000 bytes is "0.97
    // KB" and 1,024,000 bytes is "0.97 MB". The bound keeps the index inside units; the largest
    // LONGLONG comes to about 8 EB.
    while (value >= 1000.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    // Three significant digits, the rest cut off rather than rounded up, so a
    // size is never shown larger than it is.
    char text[32];
    if (value < 10.0)
        snprintf(text, sizeof text, "%.2f %s", std::floor(value * 100.0) / 100.0, units[unit]);
    else if (value < 100.0)
        snprintf(text, sizeof text, "%.1f %s", std::floor(value * 10.0) / 10.0, units[unit]);
    else
        snprintf(text, sizeof text, "%.0f %s", std::floor(value), units[unit]);
    return CopyTextOut(text, buffer, bufferSize);
}

LPSTR StrFormatByteSizeA(DWORD size, LPSTR buffer, UINT bufferSize) { return StrFormatByteSize64(size, buffer, bufferSize); }

// Writes a space before each number and leaves out fields that are zero. For 5,645,000 ms, which
// is 1 hr 34 min 5 sec, 3 digits give " 1 hr 34 min" and 2 digits give " 1 hr 30 min".
int StrFromTimeInterval(LPSTR buffer, UINT bufferSize, DWORD milliseconds, int digits)
{
    DWORD seconds = (milliseconds + 500) / 1000;
    DWORD fields[3] = { seconds / 3600, seconds / 60 % 60, seconds % 60 };
    static const char* const names[3] = { "hr", "min", "sec" };
    // Keep `digits` significant digits counted from the first field shown;
    // later fields have two digits each.
    if (digits < 1)
        digits = 1;
    int first = 0;
    // Stops at the seconds even when they are zero, so an empty span still has a field to show: "
    // 0 sec".
    while (first < 2 && fields[first] == 0)
        ++first;
    int left = digits;
    for (int i = first; i < 3; ++i) {
        const int width = i == first ? int(std::to_string(fields[i]).size()) : 2;
        if (left <= 0) {
            fields[i] = 0;
        } else if (left < width) {
            DWORD scale = 1;
            for (int k = 0; k < width - left; ++k)
                scale *= 10;
            // Integer division cuts the digits beyond the allowance: 34 with one digit left has a
            // scale of 10 and becomes 30.
            fields[i] = fields[i] / scale * scale;
        }
        left -= width;
    }
    std::string text;
    for (int i = first; i < 3; ++i)
        if (fields[i] || (i == 2 && text.empty()))
            text += " " + std::to_string(fields[i]) + " " + names[i];
    CopyTextOut(text, buffer, bufferSize);
    // The count of characters that fit in the buffer, without the terminator.
    return buffer && bufferSize ? int(std::min<size_t>(text.size(), bufferSize - 1)) : 0;
}
