// Private to the platform layer: FILETIME <-> Unix time, used wherever a file
// time meets a struct stat or a timespec.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <ctime>

namespace lum::kernel {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
inline constexpr int64_t kUnixEpochInFileTime = 116444736000000000LL;

inline uint64_t FileTimeToU64(const FILETIME& ft)
{
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline FILETIME U64ToFileTime(uint64_t value)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

// Times before 1601 clamp to 0.
inline FILETIME TimespecToFileTime(const timespec& ts)
{
    int64_t ticks = static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kUnixEpochInFileTime;
    return U64ToFileTime(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

inline timespec FileTimeToTimespec(const FILETIME& ft)
{
    int64_t since1970 = static_cast<int64_t>(FileTimeToU64(ft)) - kUnixEpochInFileTime;
    int64_t seconds = since1970 / 10000000;
    int64_t rest = since1970 % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>(rest * 100);
    return ts;
}

} // namespace lum::kernel
