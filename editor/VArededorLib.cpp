/*
 * Loads an optional shared library from the suite's root folder and wraps its exported functions.
 * The first call of Instance builds the wrapper under a lock, and a failed load is remembered
 * until Reset. Queries test the function pointers, so they answer 0 or null without the library.
 * The lock covers creation and removal only, not the queries.
 */
#include "editor/VArededorLib.h"

#include "env/AppEnv.h"
#include "env/Mutex.h"

#include "kernel_system.h"

#include <cstring>

namespace lum::editor {

namespace {

lum::Mutex g_libraryLock;
VArededorLib* g_library GUARDED_BY(g_libraryLock) = nullptr;

} // namespace

std::string VArededorLib::GetFolder()
{
    const char* root = AppEnv::Instance()->GetRootPath();
    if (!root || !*root)
        return {};
    std::string folder = std::string(root) + "/";
    folder.erase(folder.find_last_of("/\\") + 1);
    return folder;
}

// Builds the value from the highest byte down, so neither the alignment of the field nor the byte
// order of the machine matters: bytes 34 12 00 00 (hex) give 0x1234. A null record gives 0; the
// offset is not checked against the record's length.
int32_t RecordInt(const BYTE* record, size_t offset)
{
    uint32_t value = 0;
    if (record) {
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | record[offset + i];
    }
    return static_cast<int32_t>(value);
}

VArededorLib& VArededorLib::Instance()
{
    lum::MutexLock hold(g_libraryLock);
    if (!g_library)
        g_library = new VArededorLib;
    return *g_library;
}

// References from Instance and record pointers obtained earlier must not be used after this.
void VArededorLib::Reset()
{
    lum::MutexLock hold(g_libraryLock);
    delete g_library;
    g_library = nullptr;
}

VArededorLib::VArededorLib()
{
    const std::string folder = GetFolder();
    if (folder.empty())
        return;
    // "X.dll" is the shared object "X.so" of the folder.
    const std::string path = folder + "VArededor.dll";
    m_module = LoadLibraryEx(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_module)
        return;
    m_name = reinterpret_cast<NameProc>(GetProcAddress(m_module, "GetLocalizedName"));
    m_frameState = reinterpret_cast<FrameStateProc>(GetProcAddress(m_module, "GetPhotoFrameState"));
    m_frameColor = reinterpret_cast<IndexProc>(GetProcAddress(m_module, "GetPhotoFrameColor"));
    m_postmarkState = reinterpret_cast<IndexProc>(GetProcAddress(m_module, "GetPostmarkState"));
    // The frame colour function may be absent, and its queries then answer null or 0. If one of
    // the others is missing, all pointers are cleared, because the queries would otherwise call
    // into an unloaded module.
    if (!m_name || !m_frameState || !m_postmarkState) {
        FreeLibrary(m_module);
        m_module = nullptr;
        m_name = nullptr;
        m_frameState = nullptr;
        m_frameColor = nullptr;
        m_postmarkState = nullptr;
    }
}

VArededorLib::~VArededorLib()
{
    if (m_module)
        FreeLibrary(m_module);
}

// The count arrives as the pointer's own value and is not an address to read. Negative values and
// those above 0x7FFFFFFF count as 0.
int VArededorLib::AsCount(const void* answer)
{
    intptr_t count = reinterpret_cast<intptr_t>(answer);
    return count < 0 || count > 0x7FFFFFFF ? 0 : static_cast<int>(count);
}

int VArededorLib::GetLocalizedName(int code, char* buffer, int size) const
{
    if (!m_name || !buffer || size <= 0)
        return 0;
    // Ending the buffer before the call makes it read as empty if nothing is written; ending it
    // again afterwards bounds a name that filled it.
    buffer[0] = '\0';
    int written = m_name(code, buffer, size);
    buffer[size - 1] = '\0';
    return written;
}

const BYTE* VArededorLib::GetPhotoFrameState(int index, int portrait) const
{
    // Negative indices are kept out because -1 asks for the count; the upper bound is not checked
    // here.
    return m_frameState && index >= 0 ? static_cast<const BYTE*>(m_frameState(index, portrait)) : nullptr;
}

int VArededorLib::GetPhotoFrameCount() const { return m_frameState ? AsCount(m_frameState(-1, 0)) : 0; }

int32_t VArededorLib::GetPhotoFrameCode(int index) const
{
    if (index < 0 || index >= GetPhotoFrameCount())
        return 0;
    return RecordInt(GetPhotoFrameState(index, 0), 0);
}

const BYTE* VArededorLib::GetPhotoFrameColor(int index) const
{
    return m_frameColor && index >= 0 ? static_cast<const BYTE*>(m_frameColor(index)) : nullptr;
}

int VArededorLib::GetPhotoFrameColorCount() const { return m_frameColor ? AsCount(m_frameColor(-1)) : 0; }

const BYTE* VArededorLib::GetPostmarkState(int kind) const
{
    if (!m_postmarkState || kind < 0 || kind >= GetPostmarkCount())
        return nullptr;
    return static_cast<const BYTE*>(m_postmarkState(kind));
}

int VArededorLib::GetPostmarkCount() const { return m_postmarkState ? AsCount(m_postmarkState(-1)) : 0; }

} // namespace lum::editor
