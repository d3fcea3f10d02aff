// What the menu tests share: an owner window that records what it is sent and
// posted, and a script of input steps that runs on a thread timer, so that a
// popup's own modal loop handles the input as it would a person's.
#pragma once

#include "UiTest.h"

#include "afxwin.h"
#include "kernel.h"
#include "user.h"
#include "user_harness.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace menutest {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Received>& OwnerLog()
{
    static std::vector<Received> log;
    return log;
}

// WM_INITMENUPOPUP goes through this when set (the command-update handlers).
inline std::function<void(HMENU)>& OnInitMenuPopup()
{
    static std::function<void(HMENU)> handler;
    return handler;
}

inline LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND || msg == WM_INITMENUPOPUP || msg >= 0x8000 || msg == WM_LBUTTONDOWN ||
        msg == WM_RBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_NCLBUTTONDOWN) {
        OwnerLog().push_back({ msg, wParam, lParam });
        if (msg == WM_INITMENUPOPUP && OnInitMenuPopup())
            OnInitMenuPopup()(reinterpret_cast<HMENU>(wParam));
        if (msg != WM_NCLBUTTONDOWN)
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A visible, focused top-level window at (0, 0), 600 x 500.
inline HWND MakeOwner()
{
    WNDCLASS wc {};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "MenuTestOwner";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "MenuTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr,
                                nullptr, nullptr);
    SetForegroundWindow(owner);
    SetFocus(owner);
    lum::user::PumpUntilIdle();
    OwnerLog().clear();
    return owner;
}

inline size_t CountOf(UINT message)
{
    size_t n = 0;
    for (const Received& r : OwnerLog())
        n += r.message == message;
    return n;
}

// Steps run one per tick of a thread timer, inside whatever loop is running.
class Script {
public:
    static Script& Current()
    {
        static Script script;
        return script;
    }
    // Runs `steps` `periodMs` apart once the next loop dispatches timers; a
    // last step may close a popup that is still open so that no test hangs.
    void Start(std::vector<std::function<void()>> steps, UINT periodMs = 30)
    {
        m_steps = std::move(steps);
        m_next = 0;
        m_timer = SetTimer(nullptr, 0, periodMs, Tick);
    }
    bool Finished() const { return m_next >= m_steps.size(); }
    // Drops the steps not yet run (a test that ends early leaves none behind).
    void Stop()
    {
        if (m_timer)
            KillTimer(nullptr, m_timer);
        m_timer = 0;
        m_steps.clear();
        m_next = 0;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Script& self = Current();
        if (self.m_next >= self.m_steps.size()) {
            KillTimer(nullptr, self.m_timer);
            return;
        }
        // A step may open a nested loop that runs the following steps.
        auto step = self.m_steps[self.m_next++];
        if (self.m_next >= self.m_steps.size())
            KillTimer(nullptr, self.m_timer);
        step();
    }
    std::vector<std::function<void()>> m_steps;
    size_t m_next { 0 };
    UINT_PTR m_timer { 0 };
};

inline void Key(UINT vk)
{
    lum::user::InjectKey(vk, true);
    lum::user::InjectKey(vk, false);
}

// Three moves to one point: a popup ignores the first two after it opens.
inline void Hover(POINT screen)
{
    for (int i = 0; i < 3; ++i)
        lum::user::InjectMouse(WM_MOUSEMOVE, { screen.x, screen.y + (i == 2 ? 0 : 1) });
}

inline void Click(POINT screen, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP)
{
    lum::user::InjectMouse(down, screen);
    lum::user::InjectMouse(up, screen);
}

// A resource module of the tests' own, in the resource library's file layout:
// "LUMRES1\0", count, name pool offset and size, 0; entries {type, name,
// language, 0, offset, size}; the data 4-aligned. Types and names are numbers.
struct Resource {
    DWORD type;
    DWORD name;
    std::vector<BYTE> data;
};

inline void PutU16(std::vector<BYTE>& out, unsigned value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

inline void PutU32(std::vector<BYTE>& out, DWORD value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

inline bool WriteResourceFile(const std::string& path, const std::vector<Resource>& resources)
{
    std::vector<BYTE> out { 'L', 'U', 'M', 'R', 'E', 'S', '1', '\0' };
    const DWORD dataStart = 24 + 20 * static_cast<DWORD>(resources.size());
    PutU32(out, static_cast<DWORD>(resources.size()));
    PutU32(out, dataStart); // an empty name pool
    PutU32(out, 0);
    PutU32(out, 0);
    DWORD offset = dataStart;
    for (const Resource& r : resources) {
        PutU32(out, r.type);
        PutU32(out, r.name);
        PutU16(out, 0);
        PutU16(out, 0);
        PutU32(out, offset);
        PutU32(out, static_cast<DWORD>(r.data.size()));
        offset += (static_cast<DWORD>(r.data.size()) + 3) & ~3u;
    }
    for (const Resource& r : resources) {
        out.insert(out.end(), r.data.begin(), r.data.end());
        out.resize((out.size() + 3) & ~size_t { 3 });
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

// A menu template in the classic layout: items {option, id unless MF_POPUP,
// UTF-16 text}, MF_END (0x80) on the last item of each level. ASCII texts.
struct TemplateItem {
    WORD option;
    WORD id;
    const char* text;
};

inline std::vector<BYTE> MenuTemplate(const std::vector<TemplateItem>& items)
{
    std::vector<BYTE> out;
    PutU16(out, 0);
    PutU16(out, 0);
    for (const TemplateItem& item : items) {
        PutU16(out, item.option);
        if (!(item.option & 0x10))
            PutU16(out, item.id);
        for (const char* c = item.text; *c; ++c)
            PutU16(out, static_cast<unsigned char>(*c));
        PutU16(out, 0);
    }
    return out;
}

// The string block that holds `id` (resource name id / 16 + 1): a byte count
// and the UTF-8 bytes per id of the block.
inline Resource StringBlock(UINT id, const std::string& text)
{
    Resource block { 6, id / 16 + 1, {} };
    for (UINT i = 0; i < 16; ++i) {
        const bool mine = i == id % 16;
        PutU16(block.data, mine ? static_cast<unsigned>(text.size()) : 0);
        if (mine)
            block.data.insert(block.data.end(), text.begin(), text.end());
    }
    return block;
}

// Menus 7001 (File: Open 11, Zoom 12; Edit: Copy 21) and 7002 (a plain item
// first, then a submenu), and the string of command 11 naming an icon key,
// in a module made the resource source while the object lives.
class TestResources {
public:
    TestResources() : m_key("MenuResKey" + std::to_string(GetCurrentProcessId()))
    {
        const std::string path = (m_folder / "TestRes").string();
        const bool written = WriteResourceFile(
            path, { { 4, 7001,
                      MenuTemplate({ { 0x10, 0, "&File" }, { 0, 11, "&Open" }, { 0x80, 12, "Zoom" },
                                     { 0x90, 0, "&Edit" }, { 0x80, 21, "&Copy" } }) },
                    { 4, 7002, MenuTemplate({ { 0, 31, "Plain" }, { 0x90, 0, "&Later" }, { 0x80, 32, "x" } }) },
                    StringBlock(11, m_key) });
        m_module = written ? LoadLibrary(path.c_str()) : nullptr;
        if (m_module)
            AfxSetResourceHandle(m_module);
    }
    ~TestResources()
    {
        AfxSetResourceHandle(nullptr);
        if (m_module)
            FreeLibrary(m_module);
    }
    TestResources(const TestResources&) = delete;
    TestResources& operator=(const TestResources&) = delete;

    bool Loaded() const { return m_module != nullptr; }
    const std::string& IconKey() const { return m_key; }

private:
    uitest::TempFolder m_folder;
    std::string m_key;
    HMODULE m_module { nullptr };
};

} // namespace menutest
