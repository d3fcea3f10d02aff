/*
 * Turns lists of file paths into two clipboard byte layouts, written piece by piece into an open
 * file. The item variants gather the non-empty paths with PathsOf and hand them to the path
 * variants, so each layout is built in one place. Nothing seeks back: counts and offsets are
 * worked out before the bytes they describe go out, so the order of the writes is the layout
 * itself.
 */
#include "render/ShellDropBlocks.h"

#include "render/WrapCoreList.h"

#include "afxcoll.h"
#include "afxfile.h"
#include "duzo_shell.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The header's values: the names follow it, a drop point of (400, 400) in
// non-client coordinates, names in the program's own (multibyte) encoding.
constexpr uint32_t kHDropHeader[5] = { 20, 400, 400, 1, 0 };

// Low byte first whatever the host's order: 400 (0x190) goes out as 90 01 00 00.
void WriteUint32(CFile& file, uint32_t value)
{
    const BYTE bytes[4] = { static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                            static_cast<BYTE>(value >> 24) };
    file.Write(bytes, 4);
}

CStringArray PathsOf(const WrapCoreList& items)
{
    CStringArray paths;
    for (const WrapCoreRef& item : items) {
        if (const char* path = item->GetPath(); path && *path)
            paths.Add(path);
    }
    return paths;
}

} // namespace

BOOL WriteHDrop(const CStringArray& paths, CFile& file)
{
    if (paths.GetSize() == 0)
        return FALSE;
    for (uint32_t value : kHDropHeader)
        WriteUint32(file, value);
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        const CString& path = paths[i];
        // Written with its terminating zero.
        file.Write(static_cast<const char*>(path), static_cast<UINT>(strlen(path) + 1));
    }
    const BYTE end = 0;
    file.Write(&end, 1);
    return TRUE;
}

BOOL WriteShellIdList(const CStringArray& paths, CFile& file)
{
    // The lists first: the count and the table hold only the files that have one.
    std::vector<std::unique_ptr<TShellFolder>> folders;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        auto folder = std::make_unique<TShellFolder>();
        if (folder->Create(paths[i]))
            folders.push_back(std::move(folder));
    }
    const auto count = static_cast<uint32_t>(folders.size());
    // Two 32-bit fields and one offset per file come before the parent list. With two files it
    // starts at 16, and the first file's list at 19, past the three bytes of desktop below; that 3
    // must stay equal to the array's size.
    const uint32_t parentOffset = 8 + 4 * count;

    WriteUint32(file, count);
    WriteUint32(file, parentOffset);
    uint32_t offset = parentOffset + 3;
    for (const auto& folder : folders) {
        WriteUint32(file, offset);
        offset += folder->GetIDListSize();
    }
    const BYTE desktop[3] = { 0, 0, 0 };
    file.Write(desktop, 3);
    for (const auto& folder : folders)
        file.Write(folder->GetIDList(), folder->GetIDListSize());
    return TRUE;
}

BOOL WriteItemsAsHDrop(const WrapCoreList& items, CFile& file) { return WriteHDrop(PathsOf(items), file); }

BOOL WriteItemsAsShellIdList(const WrapCoreList& items, CFile& file) { return WriteShellIdList(PathsOf(items), file); }
