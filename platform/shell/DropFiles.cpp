/*
 * Builds and reads the DROPFILES block that carries dropped file names: a header, then
 * zero-terminated names, then one more zero that ends the list. MakeDropFiles writes the names as
 * UTF-8, while ReadDropFiles also accepts UTF-16 and returns UTF-8 either way. The name queries
 * parse the whole block again on each call and keep nothing between calls, so the handle must stay
 * valid until DragFinish frees it.
 */
#include "shell/DropFiles.h"

#include "kernel_handles.h"
#include "kernel_locale.h"
#include "shell.h"

#include <cstring>

namespace lum::shell {

HGLOBAL MakeDropFiles(const std::vector<std::string>& paths, POINT point, bool nonClient)
{
    // The extra byte is the zero ending the list: "/a" and "/bc" need 3 + 4 + 1 = 8 bytes after
    // the header.
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths)
        size += path.size() + 1;
    // GMEM_ZEROINIT supplies that final zero; no line below writes it. The caller owns the
    // returned block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    auto* header = reinterpret_cast<DROPFILES*>(bytes);
    header->pFiles = sizeof(DROPFILES);
    header->pt = point;
    header->fNC = nonClient;
    header->fWide = FALSE;
    char* name = bytes + sizeof(DROPFILES);
    for (const std::string& path : paths) {
        memcpy(name, path.c_str(), path.size() + 1);
        name += path.size() + 1;
    }
    GlobalUnlock(block);
    return block;
}

std::vector<std::string> ReadDropFiles(const void* data, size_t size)
{
    std::vector<std::string> names;
    if (!data || size < sizeof(DROPFILES))
        return names;
    DROPFILES header;
    // Copied out, so `data` need not be aligned for the structure.
    memcpy(&header, data, sizeof header);
    // The names may start after a longer header, but not inside this one or past the end of the
    // block.
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size)
        return names;
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t at = header.pFiles;
    if (header.fWide) {
        while (at + 1 < size) {
            std::u16string name;
            while (at + 1 < size) {
                // Put together from two bytes, low byte first, since pFiles may place the names at
                // an odd address.
                const char16_t c = char16_t(bytes[at] | (bytes[at + 1] << 8));
                at += 2;
                if (!c)
                    break;
                name.push_back(c);
            }
            // A zero right where a name should start ends the list.
            if (name.empty())
                break;
            // The first call only measures; the second fills a string of exactly that length.
            const int length = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(name.data()), int(name.size()), nullptr, 0, nullptr, nullptr);
            std::string utf8(size_t(length), '\0');
            WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(name.data()), int(name.size()), utf8.data(), length, nullptr, nullptr);
            names.push_back(std::move(utf8));
        }
    } else {
        while (at < size && bytes[at]) {
            // `end` is a length, not a position. Bounded by the bytes left, it also accepts a last
            // name that lacks its zero.
            const size_t end = strnlen(reinterpret_cast<const char*>(bytes + at), size - at);
            names.emplace_back(reinterpret_cast<const char*>(bytes + at), end);
            at += end + 1;
        }
    }
    return names;
}

} // namespace lum::shell

namespace {

std::vector<std::string> NamesOf(HDROP drop)
{
    HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
    const SIZE_T size = GlobalSize(block);
    // A size of 0 means there is nothing to read, so the block is not locked.
    const void* data = size ? GlobalLock(block) : nullptr;
    if (!data)
        return {};
    // The names are copies and outlive the unlock.
    std::vector<std::string> names = lum::shell::ReadDropFiles(data, size);
    GlobalUnlock(block);
    return names;
}

} // namespace

UINT DragQueryFile(HDROP drop, UINT index, LPSTR file, UINT size)
{
    const std::vector<std::string> names = NamesOf(drop);
    // This index asks for the number of files instead of a name.
    if (index == 0xFFFFFFFF)
        return UINT(names.size());
    if (index >= names.size())
        return 0;
    const std::string& name = names[index];
    // Without a buffer the answer is the length without the terminator, so the caller must
    // allocate one more.
    if (!file)
        return UINT(name.size());
    if (size == 0)
        return 0;
    // Cut at a character boundary so the name stays valid UTF-8.
    size_t length = std::min<size_t>(name.size(), size - 1);
    // Steps back while the first byte left out continues a character. A name that fits whole is
    // not shortened, and name[length] is not looked at.
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    memcpy(file, name.data(), length);
    file[length] = '\0';
    return UINT(length);
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT size)
{
    const std::vector<std::string> names = NamesOf(drop);
    if (index == 0xFFFFFFFF)
        return UINT(names.size());
    if (index >= names.size())
        return 0;
    const std::string& name = names[index];
    // Lengths and `size` count UTF-16 units here, not bytes, hence the multiplication by
    // sizeof(WCHAR) in the copy.
    const int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), int(name.size()), nullptr, 0);
    if (!file)
        return UINT(length);
    if (size == 0)
        return 0;
    std::u16string wide(size_t(length), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), int(name.size()), reinterpret_cast<LPWSTR>(wide.data()), length);
    const size_t copied = std::min<size_t>(wide.size(), size - 1);
    memcpy(file, wide.data(), copied * sizeof(WCHAR));
    file[copied] = u'\0';
    return UINT(copied);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point)
{
    HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
    if (GlobalSize(block) < sizeof(DROPFILES) || !point)
        return FALSE;
    DROPFILES header;
    memcpy(&header, GlobalLock(block), sizeof header);
    GlobalUnlock(block);
    *point = header.pt;
    // TRUE means the point lies in the client area; the point is filled in either way.
    return !header.fNC;
}

void DragFinish(HDROP drop) { GlobalFree(reinterpret_cast<HGLOBAL>(drop)); }
