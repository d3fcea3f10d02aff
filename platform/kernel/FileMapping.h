// Private to the platform layer: the object behind a file-mapping handle.
#pragma once

#include "kernel/KernelObject.h"

#include <string>

#include <sys/types.h>

namespace lum::kernel {

// The mapped bytes are [dataOffset, dataOffset + size) of dataFd: the file of
// a file-backed mapping, a memfd for an unnamed one, or the name's own file
// after its header page for a named one without a file.
class FileMappingObject final : public KernelObject {
public:
    ~FileMappingObject() override;

    int dataFd { -1 };
    off_t dataOffset { 0 };
    uint64_t size { 0 };
    bool writable { false };
    bool copyOnWrite { false };
    // A named mapping's own file; its shared flock says the mapping exists.
    int nameFd { -1 };
    std::string namePath;
};

} // namespace lum::kernel
