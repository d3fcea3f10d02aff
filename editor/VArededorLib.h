// The suite's postmark and photo-frame resource library, "VArededor.so" in the
// suite's root folder ("RootPath"), loaded on first use. It is not part of
// this program: without it every query answers 0 or null, so no postmark
// draws and only the built-in photo frames exist.
//
// The library exports four C functions taking and answering 32-bit integers,
// except that buffers and records are native pointers:
//   int GetLocalizedName(int code, char* buffer, int size);
//   const void* GetPhotoFrameState(int index, int portrait);   // index -1: the count
//   const void* GetPhotoFrameColor(int index);                 // index -1: the count
//   const void* GetPostmarkState(int kind);                    // kind -1: the count
// Records are owned by the library. Where a record refers to further data it
// holds the byte offset of that data from the record's start (a 32-bit field
// cannot hold a pointer here).
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <string>

namespace lum::editor {

class VArededorLib {
public:
    static VArededorLib& Instance();
    // Unloads and forgets the library, so that the next query looks again
    // (tests that change the root folder).
    static void Reset();

    bool IsLoaded() const { return m_module != nullptr; }
    // The folder the library is looked for in (the suite's root folder, with
    // a trailing separator); empty when no root folder is set.
    static std::string GetFolder();
    // Non-zero when a name was written.
    int GetLocalizedName(int code, char* buffer, int size) const;
    const BYTE* GetPhotoFrameState(int index, int portrait) const;
    int GetPhotoFrameCount() const;
    // The code of frame record `index` (its first field); 0 without one.
    int32_t GetPhotoFrameCode(int index) const;
    const BYTE* GetPhotoFrameColor(int index) const;
    int GetPhotoFrameColorCount() const;
    const BYTE* GetPostmarkState(int kind) const;
    int GetPostmarkCount() const;

    VArededorLib(const VArededorLib&) = delete;
    VArededorLib& operator=(const VArededorLib&) = delete;

private:
    using NameProc = int (*)(int, char*, int);
    using FrameStateProc = const void* (*)(int, int);
    using IndexProc = const void* (*)(int);

    VArededorLib();
    ~VArededorLib();
    // A pointer answer used as a count (the index -1 calls).
    static int AsCount(const void* answer);

    HMODULE m_module { nullptr };
    NameProc m_name { nullptr };
    FrameStateProc m_frameState { nullptr };
    IndexProc m_frameColor { nullptr };
    IndexProc m_postmarkState { nullptr };
};

// Reads a little-endian 32-bit field of a library record.
int32_t RecordInt(const BYTE* record, size_t offset);

} // namespace lum::editor
