// Shared fixture of the toolkit's tests: a private registry, a top-level test
// window, input and pumping through the window system's harness, and pixels
// read back from windows or from an off-screen canvas.
#pragma once

#include "afxwin.h"
#include "env/RegKey.h"
#include "gdi.h"
#include "user.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace uitest {

// A fresh folder, removed with everything in it when the object ends.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "uikit-test.XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Points both registry hives into a folder of this object's own: ctest runs
// every test in a process of its own, side by side, and the hives are read at
// every call. The machine hive is writable there, so tests can set machine values.
class PrivateRegistry {
public:
    PrivateRegistry()
    {
        Save("XDG_CONFIG_HOME", m_savedConfig);
        Save("LUM_MACHINE_REGISTRY", m_savedMachine);
        setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        setenv("LUM_MACHINE_REGISTRY", (m_folder / "machine.json").c_str(), 1);
    }
    // The hives of before come back (tests run one after another in one
    // process when the executable is run by hand).
    ~PrivateRegistry()
    {
        Restore("XDG_CONFIG_HOME", m_savedConfig);
        Restore("LUM_MACHINE_REGISTRY", m_savedMachine);
    }
    PrivateRegistry(const PrivateRegistry&) = delete;
    PrivateRegistry& operator=(const PrivateRegistry&) = delete;

    // The folder the hives are in, removed with everything in it when the object ends.
    const std::filesystem::path& Folder() const { return m_folder.Path(); }

    // Values of the program key (kind 1 machine, kind 3 per user) or its subkeys.
    static void SetMachineString(const char* subkey, const char* name, const char* value)
    {
        ASSERT_TRUE(RegKey(RegKey::MachineProgramVersion, subkey).SetString(name, value));
    }
    static void SetMachineDWORD(const char* subkey, const char* name, DWORD value)
    {
        ASSERT_TRUE(RegKey(RegKey::MachineProgramVersion, subkey).SetDWORD(name, value));
    }
    static void SetUserString(const char* subkey, const char* name, const char* value)
    {
        ASSERT_TRUE(RegKey(RegKey::UserProgramVersion, subkey).SetString(name, value));
    }

private:
    struct Saved {
        bool set { false };
        std::string value;
    };
    static void Save(const char* name, Saved& saved)
    {
        const char* value = getenv(name);
        saved.set = value != nullptr;
        saved.value = value ? value : "";
    }
    static void Restore(const char* name, const Saved& saved)
    {
        if (saved.set)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }

    TempFolder m_folder;
    Saved m_savedConfig;
    Saved m_savedMachine;
};

// Points the cache home (and with it the temporary folder) into a folder of
// this object's own: the tests running side by side share the run's home, and
// a cache named by what it holds (an online album's photos, say) would be
// written and read by all of them.
class PrivateCacheHome {
public:
    PrivateCacheHome()
    {
        const char* value = getenv("XDG_CACHE_HOME");
        m_had = value != nullptr;
        m_saved = value ? value : "";
        setenv("XDG_CACHE_HOME", m_folder.Path().c_str(), 1);
    }
    ~PrivateCacheHome()
    {
        if (m_had)
            setenv("XDG_CACHE_HOME", m_saved.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    PrivateCacheHome(const PrivateCacheHome&) = delete;
    PrivateCacheHome& operator=(const PrivateCacheHome&) = delete;

private:
    TempFolder m_folder;
    bool m_had { false };
    std::string m_saved;
};

// Input at client coordinates of a window, then pumped.
inline POINT ToScreen(HWND hwnd, POINT client)
{
    ClientToScreen(hwnd, &client);
    return client;
}
inline void Pump()
{
    lum::user::PumpUntilIdle();
}
inline void MouseMove(HWND hwnd, POINT client, WPARAM keys = 0)
{
    lum::user::InjectMouse(WM_MOUSEMOVE, ToScreen(hwnd, client), keys);
    Pump();
}
inline void MouseDown(HWND hwnd, POINT client, WPARAM keys = 0)
{
    lum::user::InjectMouse(WM_LBUTTONDOWN, ToScreen(hwnd, client), keys | MK_LBUTTON);
    Pump();
}
inline void MouseUp(HWND hwnd, POINT client, WPARAM keys = 0)
{
    lum::user::InjectMouse(WM_LBUTTONUP, ToScreen(hwnd, client), keys);
    Pump();
}
inline void Click(HWND hwnd, POINT client)
{
    lum::user::InjectMouse(WM_MOUSEMOVE, ToScreen(hwnd, client));
    lum::user::InjectMouse(WM_LBUTTONDOWN, ToScreen(hwnd, client), MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, ToScreen(hwnd, client));
    Pump();
}

// What the window shows, with helpers to read it in window or client coordinates.
class Shot {
public:
    explicit Shot(HWND hwnd) : m_pixels(lum::user::GrabWindowPixels(hwnd))
    {
        RECT window {};
        GetWindowRect(hwnd, &window);
        POINT origin { 0, 0 };
        ClientToScreen(hwnd, &origin);
        m_clientX = origin.x - window.left;
        m_clientY = origin.y - window.top;
    }
    bool Empty() const { return m_pixels.pixels.empty(); }
    int Width() const { return m_pixels.width; }
    int Height() const { return m_pixels.height; }
    // Whole-window coordinates (non-client area included).
    COLORREF Window(int x, int y) const { return m_pixels.ColorAt(x, y); }
    // Client coordinates.
    COLORREF Client(int x, int y) const { return m_pixels.ColorAt(x + m_clientX, y + m_clientY); }
    // How many pixels of the window rectangle (x, y, width, height) have the colour.
    int CountWindow(int x, int y, int width, int height, COLORREF color) const
    {
        int count = 0;
        for (int row = y; row < y + height && row < Height(); ++row)
            for (int column = x; column < x + width && column < Width(); ++column)
                count += Window(column, row) == color;
        return count;
    }
    int CountClient(int x, int y, int width, int height, COLORREF color) const
    {
        return CountWindow(x + m_clientX, y + m_clientY, width, height, color);
    }

private:
    lum::user::WindowPixels m_pixels;
    int m_clientX { 0 };
    int m_clientY { 0 };
};

// An off-screen 32-bit canvas, white to start with, for painters that take a DC.
class Canvas {
public:
    Canvas(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_dc.CreateCompatibleDC(nullptr);
        m_old = SelectObject(m_dc, m_bitmap);
        Fill(RGB(255, 255, 255));
    }
    ~Canvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    CDC* DC() { return &m_dc; }
    HDC Handle() const { return m_dc.GetSafeHdc(); }
    COLORREF At(int x, int y) const { return GetPixel(m_dc.GetSafeHdc(), x, y); }
    void Fill(COLORREF color)
    {
        const RECT all { 0, 0, m_width, m_height };
        m_dc.FillSolidRect(&all, color);
    }
    int Count(int x, int y, int width, int height, COLORREF color) const
    {
        int count = 0;
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                count += At(column, row) == color;
        return count;
    }

private:
    CDC m_dc;
    HBITMAP m_bitmap { nullptr };
    HGDIOBJ m_old { nullptr };
    int m_width { 0 };
    int m_height { 0 };
};

// A plain visible top-level window for controls to live in, with its own
// registry, made before each test and destroyed after it.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "uikit test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 400,
                                     300, nullptr, nullptr));
        Pump();
    }
    void TearDown() override
    {
        if (m_frame.GetSafeHwnd())
            m_frame.DestroyWindow();
        Pump();
    }
    HWND Frame() const { return m_frame.GetSafeHwnd(); }

    PrivateRegistry m_registry;
    CWnd m_frame;
};

} // namespace uitest
