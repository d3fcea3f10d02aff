// What the print screens' tests share: a parent window that keeps the
// messages its children send or post, template files and photos made on the
// spot, points inside a cell's areas, and pumping with a deadline.
#pragma once

#include "PrintTestSupport.h"

#include "afxctrl.h"
#include "afxwin.h"
#include "duzo_image.h"
#include "user.h"
#include "test_wait.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace printuitest {

namespace fs = std::filesystem;

struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level window that keeps every message of the given kinds.
class Recorder : public CWnd {
public:
    explicit Recorder(std::vector<UINT> kinds) : m_kinds(std::move(kinds)) { }
    std::vector<Heard> heard;
    int Count(UINT message) const
    {
        int count = 0;
        for (const Heard& h : heard)
            count += h.message == message;
        return count;
    }
    const Heard* Last(UINT message) const
    {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->message == message)
                return &*it;
        return nullptr;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        for (UINT kind : m_kinds)
            if (kind == message)
                heard.push_back({ message, wParam, lParam });
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::vector<UINT> m_kinds;
};

using lum::test::PumpUntil;

// Pumps as the program's own loop does, through the windows'
// PreTranslateMessage (where a grid hands the mouse to its tooltip), until the
// condition holds or the time is over; answers the condition.
inline bool PumpTranslatedUntil(const std::function<bool()>& condition, int milliseconds = 800)
{
    auto pump = [] {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
    };
    return lum::test::WaitFor(
        [&] {
            pump();
            return condition();
        },
        milliseconds, "the condition, pumping through PreTranslateMessage");
}

// The dark pixels of a window: some where a text is drawn.
inline int InkOf(HWND window)
{
    const lum::user::WindowPixels picture = lum::user::GrabWindowPixels(window);
    int ink = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const COLORREF c = picture.ColorAt(x, y);
            ink += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
        }
    return ink;
}

inline void PumpFor(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

inline POINT Screen(HWND window, POINT client)
{
    ::ClientToScreen(window, &client);
    return client;
}

inline void Press(HWND window, POINT client) { lum::user::InjectMouse(WM_LBUTTONDOWN, Screen(window, client)); }
inline void Release(HWND window, POINT client) { lum::user::InjectMouse(WM_LBUTTONUP, Screen(window, client)); }
inline void Click(HWND window, POINT client)
{
    lum::user::InjectMouse(WM_MOUSEMOVE, Screen(window, client));
    Press(window, client);
    Release(window, client);
    lum::user::PumpUntilIdle();
}
inline void ClickMiddle(HWND window)
{
    RECT client {};
    ::GetClientRect(window, &client);
    Click(window, POINT { client.right / 2, client.bottom / 2 });
}
inline void Key(UINT key, const std::u32string& text = {})
{
    lum::user::InjectKey(key, true, text);
    lum::user::InjectKey(key, false);
    lum::user::PumpUntilIdle();
}

// Opens a drop-down list and clicks its entry named `text`; `whileDropped`
// gets the dropped list's screen rectangle (a screenshot of it, say).
inline void ChooseInList(CComboBox* combo, const char* text, const std::function<void(const RECT&)>& whileDropped = {})
{
    ClickMiddle(combo->GetSafeHwnd());
    COMBOBOXINFO info {};
    ASSERT_TRUE(GetComboBoxInfo(combo->GetSafeHwnd(), &info));
    ASSERT_TRUE(info.hwndList && ::IsWindowVisible(info.hwndList)) << "the list drops down";
    RECT dropped {};
    ::GetWindowRect(info.hwndList, &dropped);
    if (whileDropped)
        whileDropped(dropped);
    const int index = combo->FindStringExact(-1, text);
    ASSERT_GE(index, 0) << text;
    RECT item {};
    ::SendMessage(info.hwndList, LB_GETITEMRECT, WPARAM(index), LPARAM(&item));
    Click(info.hwndList, POINT { (item.left + item.right) / 2, (item.top + item.bottom) / 2 });
    EXPECT_FALSE(::IsWindowVisible(info.hwndList)) << "the list closes";
}

// The middle of the first run of points of a rectangle where `inside` holds.
template <typename Test> POINT FindPoint(const RECT& area, Test inside)
{
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x)
            if (inside(POINT { x, y })) {
                LONG right = x;
                while (right + 1 < area.right && inside(POINT { right + 1, y }))
                    ++right;
                LONG bottom = y;
                while (bottom + 1 < area.bottom && inside(POINT { x, bottom + 1 }))
                    ++bottom;
                return POINT { (x + right) / 2, (y + bottom) / 2 };
            }
    ADD_FAILURE() << "no point found";
    return POINT { -1, -1 };
}

struct Frame {
    int left, top, width, height; // 1/100 mm
};

// A layout template file `<name>.xml` on A4 with the frames given.
inline std::string WriteTemplate(const fs::path& folder, const std::string& name, const std::string& maker,
                                 const std::vector<Frame>& frames, const std::string& model = "Model")
{
    std::string xml = "<label_template version=\"2.0\"><maker>" + maker + "</maker><model number=\"" + name + "-no\">"
        + model + "</model><paper size=\"A4\" width=\"21000\" height=\"29700\" type=\"Glossy\"/>"
        + "<support_printer type=\"All\"/><frame_group id=\"0\">";
    for (const Frame& f : frames)
        xml += "<frame type=\"0\"><origin left=\"" + std::to_string(f.left) + "\" top=\"" + std::to_string(f.top)
            + "\" angle=\"0\"/><size width=\"" + std::to_string(f.width) + "\" height=\"" + std::to_string(f.height)
            + "\"/></frame>";
    xml += "</frame_group></label_template>";
    const std::string path = (folder / (name + ".xml")).string();
    TempDir::Write(path, xml);
    return path;
}

// Two frames, one above the other, each over most of its half of the sheet.
inline const std::vector<Frame>& TwoUp()
{
    static const std::vector<Frame> frames { { 2000, 2000, 17000, 11800 }, { 2000, 15900, 17000, 11800 } };
    return frames;
}

// A photo of one colour (RGB), landscape to match the two-up frames.
inline std::string WritePhoto(const fs::path& folder, const std::string& name, BYTE r, BYTE g, BYTE b)
{
    const std::string path = (folder / name).string();
    lum::print::test::WriteBytes(path, lum::print::test::EncodeJpeg(120, 84, b, g, r));
    return path;
}

// The colour of a preview's A4 page at a point given in millimetres (the
// preview draws the page 11 pixels in from its image's edges).
// Where the preview shows an A4 page: inside the grey frame and the 10-pixel
// white band, at the page's own proportions, centred.
inline RECT PreviewA4PageRect(const TImage* image)
{
    const int w = image->GetWidth() - 22, h = image->GetHeight() - 22;
    const int pageW = std::min(w, int(std::lround(h * 210.0 / 297.0)));
    const int pageH = std::min(h, int(std::lround(w * 297.0 / 210.0)));
    const int left = 11 + (w - pageW) / 2, top = 11 + (h - pageH) / 2;
    return RECT { left, top, left + pageW, top + pageH };
}

inline COLORREF PreviewColourAt(const TImage* image, double xMm, double yMm)
{
    const RECT page = PreviewA4PageRect(image);
    const BYTE* p = image->GetLine(page.top + int(yMm / 297.0 * (page.bottom - page.top)))
        + (page.left + int(xMm / 210.0 * (page.right - page.left))) * 3;
    return RGB(p[2], p[1], p[0]);
}

// Each channel within 50: a photo's colour after scaling and colour handling.
inline bool NearColour(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) < 50 && std::abs(GetGValue(a) - GetGValue(b)) < 50
        && std::abs(GetBValue(a) - GetBValue(b)) < 50;
}

inline std::string SavePicture(HWND window, const std::string& name)
{
    return lum::user::SaveTestPicture(lum::user::GrabWindowPixels(window), "print-" + name);
}

} // namespace printuitest

#include "print/ui/PrintPrompts.h"

namespace printuitest {

// Answers every message box with `reply` and keeps the texts.
class ScriptedPrompts : public PrintPrompts {
public:
    explicit ScriptedPrompts(int reply = IDOK) : m_reply(reply) { SetPrintPrompts(this); }
    ~ScriptedPrompts() override { SetPrintPrompts(nullptr); }
    int Show(const std::string& text, UINT style) override
    {
        texts.push_back(text);
        styles.push_back(style);
        return m_reply;
    }
    bool Said(UINT id) const { return std::find(texts.begin(), texts.end(), LoadPrintString(id)) != texts.end(); }
    std::vector<std::string> texts;
    std::vector<UINT> styles;

private:
    int m_reply;
};

} // namespace printuitest
