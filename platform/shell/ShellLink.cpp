// Shell links read from symbolic links and desktop entries: the program only
// loads a link and asks for its target.
#include "shell/ShellLink.h"

#include "kernel.h"
#include "shell.h"
#include "shell/Namespace.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::shell {
namespace {

// The first call measures and counts the terminator, so "ab" gives 3 and a string of 2. The second
// call writes its terminator over the string's own. A failed measurement gives an empty string.
std::string LinkUtf8(LPCOLESTR text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs both digits inside the text, so a '%' among the last two characters is
        // kept as it stands. "a%20b" becomes "a b": 20 in base 16 is 32, a space, and i skips the
        // two digits.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The target of a desktop entry of type Link with a file URL.
std::string DesktopEntryTarget(const std::string& path)
{
    std::istringstream in(ReadDesktopEntry(path));
    std::string line, type, url, name;
    bool inGroup = false;
    while (std::getline(in, line)) {
        // Each header switches the state, so keys of other groups are ignored even when they are
        // also called Type or URL. When a key is repeated in the group, the last one counts.
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup)
            continue;
        if (line.rfind("Type=", 0) == 0)
            type = line.substr(5);
        else if (line.rfind("URL=", 0) == 0)
            url = line.substr(4);
    }
    if (type != "Link" || url.rfind("file://", 0) != 0)
        return {};
    return PercentDecoded(url.substr(7));
}

// Text that does not fit is cut and still reported as S_OK: "hello" into a size of 4 gives "hel"
// and the terminator. A missing buffer or a size below 1 is refused before anything is written.
HRESULT CopyOut(const std::string& text, LPSTR out, int size)
{
    if (!out || size <= 0)
        return E_INVALIDARG;
    size_t length = std::min<size_t>(text.size(), size_t(size - 1));
    memcpy(out, text.data(), length);
    out[length] = '\0';
    return S_OK;
}

// One object behind two interfaces: IPersistFile::Load fills m_target, and the IShellLinkA getters
// answer from it. Before a successful Load, SetPath or SetIDList there is no target. The other
// setters accept their value and drop it, so the matching getters return empty text or fixed
// numbers.
class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // Each interface has its own base subobject, so the pointer must be cast to the right one
        // before it is stored as void*. IUnknown goes through IShellLinkA each time, because COM
        // compares IUnknown pointers to tell whether two interfaces belong to one object.
        if (iid == IID_IUnknown || iid == IID_IShellLinkA)
            *object = static_cast<IShellLinkA*>(this);
        else if (iid == IID_IPersistFile)
            *object = static_cast<IPersistFile*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is kept in a local because the members are gone after the delete.
        const ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }

    // IPersistFile
    HRESULT GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_INVALIDARG;
        *clsid = CLSID_ShellLink;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(LPCOLESTR fileName, DWORD) override
    {
        if (!fileName)
            return E_INVALIDARG;
        m_file = LinkUtf8(fileName);
        // Cleared before the first check that can fail, so a failed Load does not leave the
        // previous link's target behind.
        m_target.clear();
        struct stat st {};
        // lstat looks at the link itself, so a symbolic link whose target is missing still loads;
        // Resolve is what tests the target.
        if (::lstat(m_file.c_str(), &st) != 0)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            // readlink adds no terminator, so the length it returns is what bounds the text.
            const ssize_t length = ::readlink(m_file.c_str(), target, sizeof target - 1);
            if (length <= 0)
                return E_FAIL;
            m_target.assign(target, size_t(length));
            // "/home/u/pic" pointing to "../x" gives "/home/u/../x"; the dots are not folded. With
            // no slash in m_file, rfind gives npos, npos + 1 wraps to 0 and nothing is put in
            // front.
            if (m_target[0] != '/') // relative to the link's folder
                m_target = m_file.substr(0, m_file.rfind('/') + 1) + m_target;
            return S_OK;
        }
        m_target = DesktopEntryTarget(m_file);
        return m_target.empty() ? E_FAIL : S_OK;
    }
    HRESULT Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT GetCurFile(LPOLESTR* fileName) override
    {
        if (!fileName)
            return E_INVALIDARG;
        // The length includes the terminator. The caller owns the returned string and releases it
        // with CoTaskMemFree. Before any Load it is an empty string.
        const int length = MultiByteToWideChar(CP_UTF8, 0, m_file.c_str(), -1, nullptr, 0);
        *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(size_t(length) * sizeof(OLECHAR)));
        MultiByteToWideChar(CP_UTF8, 0, m_file.c_str(), -1, *fileName, length);
        return S_OK;
    }

    // IShellLinkA
    HRESULT GetPath(LPSTR file, int size, WIN32_FIND_DATA* data, DWORD) override
    {
        if (data)
            *data = WIN32_FIND_DATA {};
        // S_FALSE tells the caller that there is no target, while the buffer, if there is one,
        // still gets an empty string. The find data is zeroed in either case and carries nothing
        // about the target.
        if (m_target.empty()) {
            CopyOut("", file, size);
            return S_FALSE;
        }
        return CopyOut(m_target, file, size);
    }
    HRESULT GetIDList(LPITEMIDLIST* items) override
    {
        if (!items)
            return E_INVALIDARG;
        *items = m_target.empty() ? nullptr : ILCreateFromPath(m_target.c_str());
        return *items ? S_OK : S_FALSE;
    }
    HRESULT SetIDList(LPCITEMIDLIST items) override
    {
        char path[MAX_PATH];
        if (!SHGetPathFromIDList(items, path))
            return E_INVALIDARG;
        // Changes only the target in memory, as SetPath does: Save is not implemented, so the link
        // on disk stays as it was.
        m_target = path;
        return S_OK;
    }
    HRESULT GetDescription(LPSTR name, int size) override { return CopyOut("", name, size); }
    HRESULT SetDescription(LPCSTR) override { return S_OK; }
    HRESULT GetWorkingDirectory(LPSTR dir, int size) override { return CopyOut("", dir, size); }
    HRESULT SetWorkingDirectory(LPCSTR) override { return S_OK; }
    HRESULT GetArguments(LPSTR args, int size) override { return CopyOut("", args, size); }
    HRESULT SetArguments(LPCSTR) override { return S_OK; }
    HRESULT GetHotkey(WORD* hotkey) override
    {
        if (hotkey)
            *hotkey = 0;
        return S_OK;
    }
    HRESULT SetHotkey(WORD) override { return S_OK; }
    HRESULT GetShowCmd(int* show) override
    {
        if (show)
            *show = 1;
        return S_OK;
    }
    HRESULT SetShowCmd(int) override { return S_OK; }
    HRESULT GetIconLocation(LPSTR path, int size, int* icon) override
    {
        if (icon)
            *icon = 0;
        return CopyOut("", path, size);
    }
    HRESULT SetIconLocation(LPCSTR, int) override { return S_OK; }
    HRESULT SetRelativePath(LPCSTR, DWORD) override { return S_OK; }
    HRESULT Resolve(HWND, DWORD) override
    {
        struct stat st {};
        // stat follows links, so a target that is itself a link counts only when its end exists.
        // Nothing is searched for and m_target is not changed.
        return !m_target.empty() && ::stat(m_target.c_str(), &st) == 0 ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    HRESULT SetPath(LPCSTR file) override
    {
        if (!file)
            return E_INVALIDARG;
        m_target = file;
        return S_OK;
    }

private:
    std::string m_file;
    std::string m_target;
    std::atomic<ULONG> m_references { 1 };
};

} // namespace

HRESULT CreateShellLink(REFIID iid, void** object)
{
    auto* link = new ShellLink;
    // The new object starts with one reference. A successful query makes it two and the Release
    // below brings it back to one, the caller's. A failed query adds none, so the same Release
    // deletes the object.
    const HRESULT result = static_cast<IShellLinkA*>(link)->QueryInterface(iid, object);
    static_cast<IShellLinkA*>(link)->Release();
    return result;
}

} // namespace lum::shell
