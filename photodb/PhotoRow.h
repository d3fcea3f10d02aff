// The values of one new Photo row.
#pragma once

#include "wintypes.h"

#include <optional>
#include <string>

struct PhotoRow {
    std::string FullPath;
    // Absent: the column is left out of the insert.
    std::optional<std::string> PhotoComment;
    FILETIME PhotoDate {};
    FILETIME CreateDate {};
    // The whole size; files beyond 4 GB keep their real size.
    int64_t FileSize { 0 };
    BYTE IsPrivate { 0 };
};
