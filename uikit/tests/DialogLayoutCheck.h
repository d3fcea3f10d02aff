// What a person sees wrong in a dialog, found by program: a label, button,
// check box, radio button or group box whose text does not fit its control in
// the control's font, a number or an id's name where a word belongs (a string
// missing from the string table shows as its number), a control reaching out
// of the dialog, and two controls covering each other.
#pragma once

#include "uikit/FontManager.h"
#include "uikit/UIFlatButton.h"

#include "afxwin.h"
#include "comctl.h"
#include "gdi.h"
#include "user.h"
#include "user_controls.h"
#include "user_harness.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dialogcheck {

// Room a check box's or radio button's box and its gap take before the text.
constexpr int kCheckBoxRoom = 17;
// Room a push button's frame takes on both sides together.
constexpr int kPushButtonRoom = 4;
// Room a group box's caption takes beside its text (the indent and the gaps).
constexpr int kGroupBoxRoom = 10;
// Room a flat button's frame takes on both sides together.
constexpr int kFlatButtonRoom = 6;

struct Finding {
    int dialog { 0 };
    int control { 0 };
    std::string text;
    std::string problem;
};

// Deliberate exceptions, by dialog and control id.
using Exceptions = std::set<std::pair<int, int>>;

// What a dialog is checked as. In a template a bare number is a string
// missing from the string table and a "%s" is a form the dialog fills in; in
// a shown dialog the value fields hold counts, sizes and settings, and a
// form left unfilled is a fault.
enum class Stage { Template, Shown };

// A printf-like pattern left in a text.
inline bool HasPattern(const std::string& text)
{
    for (const char* pattern : { "%s", "%d", "%u", "%1" })
        if (text.find(pattern) != std::string::npos)
            return true;
    return false;
}

inline std::string ClassOf(HWND control)
{
    char name[64] = {};
    GetClassName(control, name, sizeof name);
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

inline std::string TextOf(HWND control)
{
    std::string text(static_cast<size_t>(GetWindowTextLength(control)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowText(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A text that is a number, or that looks like a resource id's name, where a
// word is expected.
inline bool LooksLikeId(const std::string& text)
{
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return true;
    for (const char* prefix : { "IDS_", "IDC_", "IDD_", "IDM_", "ID_" }) {
        if (text.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// The size the text needs in the control's font (or `font`): one line, or
// wrapped at `wrapWidth` when it is positive.
inline SIZE Measure(HWND control, const std::string& text, UINT format, int wrapWidth, HGDIOBJ font = nullptr)
{
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font ? font : reinterpret_cast<HGDIOBJ>(SendMessage(control, WM_GETFONT, 0, 0)));
    RECT rect { 0, 0, wrapWidth > 0 ? wrapWidth : 0, 0 };
    DrawText(dc, text.c_str(), -1, &rect, format | DT_CALCRECT | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return { rect.right - rect.left, rect.bottom - rect.top };
}

inline bool IsGroupBox(HWND control)
{
    return ClassOf(control) == "button" && (GetWindowLong(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// A static that draws a frame, a rectangle or an etched line: it lies under
// or around other controls on purpose.
inline bool IsFrameStatic(HWND control)
{
    if (ClassOf(control) != "static")
        return false;
    const LONG type = GetWindowLong(control, GWL_STYLE) & SS_TYPEMASK;
    return (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) || type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT ||
        type == SS_ETCHEDFRAME;
}

// Whether a shown button draws no text at all on its face: no pixel inside
// its frame stands out from the rest of its row (text does; a plain or a
// shaded face does not). An owner-drawn button that no code draws shows so.
inline bool ShowsNoText(HWND control)
{
    const lum::user::WindowPixels face = lum::user::GrabWindowPixels(control);
    constexpr int kFrame = 3;
    if (face.width <= 2 * kFrame || face.height <= 2 * kFrame)
        return false;
    auto level = [](std::uint32_t p) { return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)); };
    for (int y = kFrame; y < face.height - kFrame; ++y) {
        std::vector<int> row;
        for (int x = kFrame; x < face.width - kFrame; ++x)
            row.push_back(level(face.At(x, y)));
        std::vector<int> sorted = row;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        const int median = sorted[sorted.size() / 2];
        for (int value : row)
            if (std::abs(value - median) > 45)
                return false;
    }
    return true;
}

// What is wrong with the control's text, empty when nothing is.
inline std::string LabelProblem(HWND control, Stage stage = Stage::Template)
{
    const std::string kind = ClassOf(control);
    const std::string text = TextOf(control);
    if (text.empty())
        return {};
    const LONG style = GetWindowLong(control, GWL_STYLE);
    RECT client {};
    GetClientRect(control, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    std::ostringstream problem;
    if (stage == Stage::Shown && (kind == "static" || kind == "button") && HasPattern(text))
        return "shows an unfilled pattern";
    if (kind == "static") {
        const LONG type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
            return {};
        const bool number = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
        if (LooksLikeId(text) && !(number && stage == Stage::Shown))
            return "shows an id or number where a word belongs";
        if (style & SS_ELLIPSISMASK)
            return {}; // shortened on purpose to fit
        const UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
        const SIZE needed = Measure(control, text, format, wraps ? width : 0);
        if (needed.cx > width || needed.cy > height)
            problem << "needs " << needed.cx << "x" << needed.cy << ", has " << width << "x" << height;
        return problem.str();
    }
    if (kind != "button")
        return {};
    const LONG type = style & BS_TYPEMASK;
    if (style & (BS_BITMAP | BS_ICON))
        return {};
    const bool pushButton = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
    if (stage == Stage::Shown && pushButton && IsWindowVisible(control) && ShowsNoText(control))
        return "shows no text";
    if (type == BS_OWNERDRAW) {
        // The toolkit's flat button draws its text in the interface font;
        // what another owner draws is not known here.
        if (!dynamic_cast<UIFlatButton*>(CWnd::FromHandlePermanent(control)))
            return {};
        if (LooksLikeId(text))
            return "shows an id or number where a word belongs";
        const SIZE needed = Measure(control, text, 0, 0, FontManager::Instance()->GetFont()->GetSafeHandle());
        if (needed.cx + kFlatButtonRoom > width || needed.cy + kFlatButtonRoom > height)
            problem << "needs " << needed.cx + kFlatButtonRoom << "x" << needed.cy + kFlatButtonRoom << ", has "
                    << width << "x" << height;
        return problem.str();
    }
    if (LooksLikeId(text))
        return "shows an id or number where a word belongs";
    const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
        type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
    const bool pushLike = !box || (style & BS_PUSHLIKE);
    int room = kPushButtonRoom;
    if (type == BS_GROUPBOX)
        room = kGroupBoxRoom;
    else if (!pushLike)
        room = kCheckBoxRoom;
    const bool multiLine = (style & BS_MULTILINE) && type != BS_GROUPBOX;
    const SIZE needed = Measure(control, text, 0, multiLine ? std::max(1, width - room) : 0);
    // A group box's caption sits on its frame, so only its width counts.
    if (needed.cx + room > width || (type != BS_GROUPBOX && needed.cy > height))
        problem << "needs " << needed.cx + room << "x" << needed.cy << ", has " << width << "x" << height;
    return problem.str();
}

// The dialog's direct child controls that show.
inline std::vector<HWND> ShownControls(HWND dialog)
{
    std::vector<HWND> controls;
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT))
        if (GetWindowLong(control, GWL_STYLE) & WS_VISIBLE)
            controls.push_back(control);
    return controls;
}

// An up-down control sits on the edge of the field it steps.
inline bool AreBuddies(HWND one, HWND other)
{
    for (auto [updown, field] : { std::pair { one, other }, std::pair { other, one } })
        if (ClassOf(updown) == "msctls_updown32" && reinterpret_cast<HWND>(SendMessage(updown, UDM_GETBUDDY, 0, 0)) == field)
            return true;
    return false;
}

// The control's rectangle in the dialog's client coordinates.
inline RECT RectInDialog(HWND control, HWND dialog)
{
    RECT rect {};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
        std::to_string(r.bottom) + ")";
}

// The controls of `dialog` (template `id`) whose text is clipped or shows an
// id; hidden ones too, which the dialog may show later.
inline std::vector<Finding> CheckLabels(HWND dialog, int id, const Exceptions& exceptions = {},
                                        Stage stage = Stage::Template)
{
    std::vector<Finding> findings;
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        const int controlId = GetDlgCtrlID(control);
        if (exceptions.count({ id, controlId }))
            continue;
        std::string problem = LabelProblem(control, stage);
        if (!problem.empty())
            findings.push_back({ id, controlId, TextOf(control), problem });
    }
    return findings;
}

// The shown controls of `dialog` that reach out of its client area, and the
// pairs that cover each other; a group box and a frame may hold others, and a
// window that holds another wholly is its panel (a splitter's frame, say).
inline std::vector<Finding> CheckPlacement(HWND dialog, int id, const Exceptions& exceptions = {})
{
    std::vector<Finding> findings;
    RECT client {};
    GetClientRect(dialog, &client);
    const std::vector<HWND> controls = ShownControls(dialog);
    for (size_t i = 0; i < controls.size(); ++i) {
        const int controlId = GetDlgCtrlID(controls[i]);
        if (exceptions.count({ id, controlId }))
            continue;
        const RECT rect = RectInDialog(controls[i], dialog);
        if (rect.left < client.left || rect.top < client.top || rect.right > client.right || rect.bottom > client.bottom)
            findings.push_back({ id, controlId, TextOf(controls[i]),
                                 "at " + Describe(rect) + " reaches out of the dialog's " + Describe(client) });
        if (IsGroupBox(controls[i]) || IsFrameStatic(controls[i]))
            continue;
        for (size_t j = i + 1; j < controls.size(); ++j) {
            if (IsGroupBox(controls[j]) || IsFrameStatic(controls[j]) || exceptions.count({ id, GetDlgCtrlID(controls[j]) }))
                continue;
            if (AreBuddies(controls[i], controls[j]))
                continue;
            const RECT other = RectInDialog(controls[j], dialog);
            RECT common {};
            // Dialog units round to pixels separately for a control's left and
            // right edges, so neighbours may share a pixel.
            const bool covers =
                IntersectRect(&common, &rect, &other) && common.right - common.left > 1 && common.bottom - common.top > 1;
            if (covers && !EqualRect(&common, &rect) && !EqualRect(&common, &other))
                findings.push_back({ id, controlId, TextOf(controls[i]),
                                     "at " + Describe(rect) + " covers control " + std::to_string(GetDlgCtrlID(controls[j])) +
                                         " \"" + TextOf(controls[j]) + "\" at " + Describe(other) });
        }
    }
    return findings;
}

inline std::string Report(const std::vector<Finding>& findings)
{
    std::ostringstream report;
    for (const Finding& f : findings)
        report << "dialog " << f.dialog << ", control " << f.control << " \"" << f.text << "\": " << f.problem << "\n";
    return report.str();
}

// What both checks find.
inline std::vector<Finding> CheckAll(HWND dialog, int id, const Exceptions& exceptions, Stage stage)
{
    std::vector<Finding> findings = CheckLabels(dialog, id, exceptions, stage);
    const std::vector<Finding> placed = CheckPlacement(dialog, id, exceptions);
    findings.insert(findings.end(), placed.begin(), placed.end());
    return findings;
}

// What both checks find in a shown dialog, a line each; empty when nothing.
inline std::string Problems(HWND dialog) { return Report(CheckAll(dialog, 0, {}, Stage::Shown)); }

} // namespace dialogcheck
