// The "Edit" control: single-line and multi-line text editing with the
// caret, selection by mouse and keyboard, the clipboard, one level of undo,
// the EM_ messages and EN_ notifications, and its own scroll bars.
#include "controls/ControlCommon.h"
#include "controls/EditLayout.h"
#include "controls/EditMenu.h"
#include "controls/StandardControls.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>

namespace lum::controls {

namespace {

// Runs a text editing window: its window procedure, the state behind it and the helpers both use.
// EditProc fetches the window's Edit state, handles mouse, focus, painting and clipboard messages,
// and passes what it does not list to EditMessage, which answers the EM_ messages or falls back to
// DefWindowProc. Typing, deleting, pasting and EM_REPLACESEL go through Replace, which applies the
// limits and records undo; AfterChange then stores, lays out, scrolls and notifies. Drawing, hit
// testing and scrolling read the lines made by Layout, so Layout must run first after a change of
// text, font, margins or size.
constexpr int kDefaultLimit = 32767;
constexpr int kMaxLimit = 0x7FFFFFFE;

// Tells Replace whether a change may join the one before it in a single undo step. Typing and
// Deleting can join their own kind; Other never joins and also ends a running series.
enum class Change { Other, Typing, Deleting };

// A snapshot of the whole text and selection before a change. There is one per edit, and DoUndo
// swaps it with the current state, so a second undo acts as a redo.
struct Undo {
    bool valid { false };
    std::u32string text;
    int anchor { 0 };
    int caret { 0 };
};

// The state of one edit window, created and deleted by StateFor. Positions are indices into `text`
// in code points, so a "\r\n" break counts as two. The anchor may lie after the caret; SelStart
// and SelEnd put them in order.
struct Edit {
    explicit Edit(const CREATESTRUCT& cs)
        : passwordChar((cs.style & ES_PASSWORD) ? U'*' : 0)
        , wantHScroll((cs.style & WS_HSCROLL) != 0)
        , wantVScroll((cs.style & WS_VSCROLL) != 0)
    {
    }
    std::u32string text;
    int anchor { 0 }; // where the selection started
    int caret { 0 };  // where it ends: the caret
    // Counted in code points and enforced only in Replace. WM_SETTEXT and DoUndo set the text
    // directly, so it can already be longer than the limit.
    int limit { kDefaultLimit };
    bool modified { false };
    bool focused { false };
    bool selecting { false }; // the left button went down in the edit
    // 0 means the text is shown as it is. It masks single-line edits only; Shown ignores it for a
    // multi-line one.
    char32_t passwordChar { 0 };
    HFONT font { nullptr };
    int leftMargin { 2 };
    int rightMargin { 2 };
    int scrollX { 0 };     // pixels scrolled off the left
    int firstLine { 0 };   // first line shown (multi-line)
    // The two scroll bar flags are read once from the creation styles and decide which bars
    // UpdateScrollBars feeds. WrapWidth, by contrast, asks for the window's current style each
    // time.
    bool wantHScroll { false };
    bool wantVScroll { false };
    Undo undo;
    Change lastChange { Change::Other };
    // Compared only while lastChange is Typing or Deleting, so code that wants to end a series
    // just sets lastChange to Other and can leave this value stale.
    int lastChangeEnd { -1 }; // where the last typing or deleting left the caret
    // Built by Layout from the text, font and width. The entries hold indices into `text`, so they
    // are out of date from the moment the text changes until Layout runs again.
    std::vector<EditLine> lines;
    int lineHeight { 16 };
};

LONG Style(HWND hwnd) { return GetWindowLong(hwnd, GWL_STYLE); }
bool Multiline(HWND hwnd) { return (Style(hwnd) & ES_MULTILINE) != 0; }
int Length(const Edit& e) { return static_cast<int>(e.text.size()); }
int SelStart(const Edit& e) { return std::min(e.anchor, e.caret); }
int SelEnd(const Edit& e) { return std::max(e.anchor, e.caret); }

// The masked copy has as many code points as the text, so indices from `lines`, the caret and the
// selection fit both. Measuring and drawing must use this string, or caret positions would not
// match the glyphs on screen.
std::u32string Shown(HWND hwnd, const Edit& e)
{
    if (e.passwordChar && !Multiline(hwnd))
        return std::u32string(e.text.size(), e.passwordChar);
    return e.text;
}

// A DC of the edit with its font selected.
class EditDC {
public:
    // Measuring needs the edit's own font in the DC, since widths taken with another font would
    // put the caret and line breaks in the wrong place.
    EditDC(HWND hwnd, const Edit& e)
        : m_hwnd(hwnd)
        , m_dc(GetDC(hwnd))
    {
        m_old = SelectObject(m_dc, ControlFont(e.font));
    }
    // The old font goes back before the DC is released, so the edit's font is no longer selected
    // in it and its owner can delete that font.
    ~EditDC()
    {
        SelectObject(m_dc, m_old);
        ReleaseDC(m_hwnd, m_dc);
    }
    // A copy would release the same DC twice.
    EditDC(const EditDC&) = delete;
    EditDC& operator=(const EditDC&) = delete;
    operator HDC() const { return m_dc; }

private:
    HWND m_hwnd;
    HDC m_dc;
    HGDIOBJ m_old;
};

// The area text is laid out in: the client area less the margins. Margins wider than the window
// give a width of 0 rather than a negative one, which the callers rely on when they divide or
// compare widths.
RECT FormatRect(HWND hwnd, const Edit& e)
{
    RECT r {};
    GetClientRect(hwnd, &r);
    r.left += e.leftMargin;
    r.right -= e.rightMargin;
    // A single-line edit with more than two spare pixels of height starts its text one pixel
    // lower. With a line height of 16 that means a client height of 19 or more.
    if (!Multiline(hwnd) && r.bottom > e.lineHeight + 2)
        r.top += 1;
    r.right = std::max(r.right, r.left);
    return r;
}

// Counts whole lines only and never answers less than 1, so paging still moves in a window lower
// than one line. A height of 50 with 16 pixel lines gives 3.
int VisibleLines(HWND hwnd, const Edit& e)
{
    RECT r = FormatRect(hwnd, e);
    return std::max(1, (r.bottom - r.top) / std::max(1, e.lineHeight));
}

// The width a multi-line edit wraps its lines at; 0 when it does not wrap.
int WrapWidth(HWND hwnd, const RECT& format)
{
    LONG style = Style(hwnd);
    // Either horizontal scrolling style turns wrapping off, because a line may then run past the
    // right edge and be scrolled to.
    bool wrap = (style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL) && !(style & WS_HSCROLL);
    return wrap ? format.right - format.left : 0;
}

// Rebuilds everything derived from text, font and size. It neither scrolls nor repaints; callers
// do that afterwards with ScrollToCaret, UpdateScrollBars and InvalidateRect.
void Layout(HWND hwnd, Edit& e)
{
    EditDC dc(hwnd, e);
    TEXTMETRICA tm {};
    GetTextMetrics(dc, &tm);
    // Set before FormatRect is called, which reads it. The minimum of 1 also protects CharFromPos,
    // which divides by it.
    e.lineHeight = std::max(1, static_cast<int>(tm.tmHeight));
    RECT r = FormatRect(hwnd, e);
    e.lines = BreakLines(dc, e.text, Shown(hwnd, e), Multiline(hwnd), WrapWidth(hwnd, r));
}

int LineWidth(HWND hwnd, const Edit& e, HDC dc, const EditLine& line)
{
    return TextWidth(dc, Shown(hwnd, e).substr(static_cast<size_t>(line.start), static_cast<size_t>(line.end - line.start)));
}

// Pixel offset of a line's text from the format rectangle's left edge, for alignment.
int AlignOffset(HWND hwnd, const Edit& e, HDC dc, const EditLine& line)
{
    LONG style = Style(hwnd);
    if (!(style & (ES_RIGHT | ES_CENTER)))
        return 0;
    RECT r = FormatRect(hwnd, e);
    // In a 100 pixel wide area a 60 pixel line leaves 40 free: right-aligned text starts at 40,
    // centred text at 20. A line too wide for the area starts at 0, so that scrollX counts from
    // its first character.
    int free = (r.right - r.left) - LineWidth(hwnd, e, dc, line);
    if (free <= 0)
        return 0;
    return (style & ES_RIGHT) ? free : free / 2;
}

// Client position of the caret before character `index`.
POINT PosFromChar(HWND hwnd, const Edit& e, HDC dc, int index)
{
    RECT r = FormatRect(hwnd, e);
    int lineIndex = LineOfChar(e.lines, index);
    const EditLine& line = e.lines[static_cast<size_t>(lineIndex)];
    // An index among the break characters after a line's text is placed at the end of that text,
    // since the break itself has no width here.
    int within = std::clamp(index, line.start, line.end) - line.start;
    int x = 0;
    if (within > 0) {
        std::u32string part = Shown(hwnd, e).substr(static_cast<size_t>(line.start), static_cast<size_t>(within));
        x = TextWidth(dc, part);
    }
    return { r.left + AlignOffset(hwnd, e, dc, line) + x - e.scrollX, r.top + (lineIndex - e.firstLine) * e.lineHeight };
}

// The reverse of PosFromChar: picks the line from y, then the character boundary nearest to x. A
// point beyond the text is held to the first or last line, and one right of the text answers the
// line's end.
int CharFromPos(HWND hwnd, const Edit& e, HDC dc, POINT pt, int* lineOut = nullptr)
{
    RECT r = FormatRect(hwnd, e);
    // A point above the area picks the line before the first one shown, so dragging a selection
    // upwards scrolls. The test is needed because integer division rounds towards zero: -5 / 16 is
    // 0 and would stay on the first line.
    int lineIndex = e.firstLine + (pt.y >= r.top ? (pt.y - r.top) / e.lineHeight : -1);
    lineIndex = std::clamp(lineIndex, 0, static_cast<int>(e.lines.size()) - 1);
    if (lineOut)
        *lineOut = lineIndex;
    const EditLine& line = e.lines[static_cast<size_t>(lineIndex)];
    int x = pt.x - r.left - AlignOffset(hwnd, e, dc, line) + e.scrollX;
    std::vector<int> extents = PrefixExtents(
        dc, Shown(hwnd, e).substr(static_cast<size_t>(line.start), static_cast<size_t>(line.end - line.start)));
    int before = 0;
    for (size_t i = 0; i < extents.size(); ++i) {
        // The boundary switches at the middle of each character, rounded up. For a character from
        // 10 to 17 the sum is 27, giving 13 + 1 = 14: x = 13 answers the place before it, x = 14
        // moves on to the next.
        if (x < (before + extents[i]) / 2 + (before + extents[i]) % 2)
            return line.start + static_cast<int>(i);
        before = extents[i];
    }
    return line.end;
}

// Puts the focused edit's caret before the caret character.
void PlaceCaret(HWND hwnd, const Edit& e)
{
    // The system caret is shared by the windows of a thread, so an edit without the focus must not
    // move it.
    if (!e.focused)
        return;
    EditDC dc(hwnd, e);
    POINT pt = PosFromChar(hwnd, e, dc, e.caret);
    SetCaretPos(pt.x, pt.y);
}

// Passes the current line count, text width and scroll position to the bars. Call it after Layout
// and after any change of firstLine or scrollX, or the thumb shows an old position.
void UpdateScrollBars(HWND hwnd, const Edit& e)
{
    if (!Multiline(hwnd))
        return;
    if (e.wantVScroll) {
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        info.nMin = 0;
        // With an inclusive maximum and a page size, the furthest thumb position is nMax - nPage +
        // 1. For 50 lines and 10 visible that is 49 - 10 + 1 = 40, the same last position
        // ScrollLines allows.
        info.nMax = static_cast<int>(e.lines.size()) - 1;
        info.nPage = static_cast<UINT>(VisibleLines(hwnd, e));
        info.nPos = e.firstLine;
        SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    }
    if (e.wantHScroll) {
        EditDC dc(hwnd, e);
        int widest = 0;
        for (const EditLine& line : e.lines)
            widest = std::max(widest, LineWidth(hwnd, e, dc, line));
        RECT r = FormatRect(hwnd, e);
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        info.nMin = 0;
        info.nMax = widest;
        info.nPage = static_cast<UINT>(std::max(1L, static_cast<long>(r.right - r.left)));
        info.nPos = e.scrollX;
        SetScrollInfo(hwnd, SB_HORZ, &info, TRUE);
    }
}

// Scrolls so that the caret is visible; answers whether anything moved.
bool ScrollToCaret(HWND hwnd, Edit& e)
{
    bool moved = false;
    RECT r = FormatRect(hwnd, e);
    if (Multiline(hwnd)) {
        int line = LineOfChar(e.lines, e.caret);
        int visible = VisibleLines(hwnd, e);
        int first = e.firstLine;
        if (line < first)
            first = line;
        else if (line >= first + visible)
            first = line - visible + 1;
        first = std::clamp(first, 0, std::max(0, static_cast<int>(e.lines.size()) - 1));
        if (first != e.firstLine) {
            e.firstLine = first;
            moved = true;
        }
    }
    EditDC dc(hwnd, e);
    POINT pt = PosFromChar(hwnd, e, dc, e.caret);
    int width = r.right - r.left;
    int x = e.scrollX;
    if (pt.x < r.left)
        x -= (r.left - pt.x) + width / 4;
    else if (pt.x > r.right - 1)
        x += (pt.x - (r.right - 1)) + width / 4;
    // Never leave room on the left that text could fill.
    if (x < 0)
        x = 0;
    // Nor text scrolled off the left while room on the right is empty (an
    // edit widened after it scrolled, as one that grows with its text).
    if (x > 0) {
        int textWidth = 0;
        for (const EditLine& line : e.lines)
            textWidth = std::max(textWidth, LineWidth(hwnd, e, dc, line));
        // Example: an area from 2 to 102 and unscrolled text 120 wide with the caret at its end,
        // at 122. The step above gives 21 + 25 = 46, and this cuts it to 120 - 100 + 1 = 21. The
        // caret lands at 101, the last pixel inside; the + 1 keeps that pixel for it.
        x = std::min(x, std::max(0, textWidth - width + 1));
        // pt was measured with the old scrollX, so adding that and subtracting x gives the caret's
        // new place. If the cut above would push it past the right edge, showing the caret takes
        // priority.
        if (pt.x + e.scrollX - x > r.right - 1)
            x = std::max(x, (pt.x + e.scrollX) - r.left - width + 1);
    }
    if (x != e.scrollX) {
        e.scrollX = x;
        moved = true;
    }
    if (moved)
        InvalidateRect(hwnd, nullptr, TRUE);
    PlaceCaret(hwnd, e);
    return moved;
}

// Sets both ends of the selection from any integers: values out of range are clamped, so callers
// may pass caret - 1 at the start of the text. It does not scroll; MoveCaret adds that.
void SetSelection(HWND hwnd, Edit& e, int anchor, int caret)
{
    anchor = std::clamp(anchor, 0, Length(e));
    caret = std::clamp(caret, 0, Length(e));
    // Never inside a "\r\n" pair.
    auto fix = [&](int i) {
        // An index between the two characters moves back before the "\r". In "a\r\nb" index 2
        // becomes 1. Otherwise typing or deleting there could split a line break.
        if (i > 0 && i < Length(e) && e.text[static_cast<size_t>(i) - 1] == U'\r' && e.text[static_cast<size_t>(i)] == U'\n')
            return i - 1;
        return i;
    };
    anchor = fix(anchor);
    caret = fix(caret);
    // An unchanged selection costs no repaint, which matters while the mouse is dragged within one
    // character.
    if (anchor == e.anchor && caret == e.caret)
        return;
    e.anchor = anchor;
    e.caret = caret;
    InvalidateRect(hwnd, nullptr, FALSE);
    PlaceCaret(hwnd, e);
}

// Whether the user may make the text `next`: a single-line edit without
// ES_AUTOHSCROLL takes no more than its width shows, a multi-line edit
// without ES_AUTOVSCROLL no more lines than it shows (or than it has).
bool Fits(HWND hwnd, const Edit& e, const std::u32string& next)
{
    LONG style = Style(hwnd);
    bool multi = Multiline(hwnd);
    // With the automatic scrolling style set, the edit can scroll to whatever is added, so its
    // size sets no bound.
    if (multi ? (style & ES_AUTOVSCROLL) != 0 : (style & ES_AUTOHSCROLL) != 0)
        return true;
    EditDC dc(hwnd, e);
    RECT r = FormatRect(hwnd, e);
    if (!multi) {
        // Measures the masked form in a password edit, as that is what has to fit on screen.
        std::u32string shown = e.passwordChar ? std::u32string(next.size(), e.passwordChar) : next;
        return TextWidth(dc, shown) <= r.right - r.left;
    }
    size_t lines = BreakLines(dc, next, next, true, WrapWidth(hwnd, r)).size();
    // Comparing with the present line count as well lets a text that is already too long be
    // edited, as long as the change adds no further line.
    return lines <= std::max(static_cast<size_t>(VisibleLines(hwnd, e)), e.lines.size());
}

void StoreWindowText(HWND hwnd, const Edit& e)
{
    std::string utf8 = ToUtf8(e.text);
    // Calls DefWindowProc directly, because sending WM_SETTEXT would come back to EditProc and
    // reset the caret and undo. The stored copy is what WM_GETTEXT answers, since that message is
    // left to DefWindowProc.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(utf8.c_str()));
}

// Runs after the text, anchor and caret have been set. The order matters: scrolling needs the new
// lines, and the bars need the new scroll position. EN_UPDATE goes out before the repaint is
// requested and EN_CHANGE after it. The state is not touched once the parent has been told.
void AfterChange(HWND hwnd, Edit& e, bool notify)
{
    StoreWindowText(hwnd, e);
    Layout(hwnd, e);
    ScrollToCaret(hwnd, e);
    UpdateScrollBars(hwnd, e);
    if (notify)
        NotifyParent(hwnd, EN_UPDATE);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (notify)
        NotifyParent(hwnd, EN_CHANGE);
}

// Replaces [from, to) by `insert` for the user or EM_REPLACESEL: keeps the
// limit (EN_MAXTEXT when cut), records undo, notifies. Answers whether the
// text changed.
bool Replace(HWND hwnd, Edit& e, int from, int to, std::u32string insert, Change kind, bool canUndo)
{
    from = std::clamp(from, 0, Length(e));
    to = std::clamp(to, from, Length(e));
    // Counts what remains after the replaced range is gone. With a limit of 10, a text of 8 and 2
    // selected, the room is 10 - (8 - 2) = 4, so an insert of 6 is cut to 4. The room is negative
    // when the text is already over the limit, hence the max with 0.
    long long room = static_cast<long long>(e.limit) - (Length(e) - (to - from));
    if (static_cast<long long>(insert.size()) > room) {
        insert.resize(static_cast<size_t>(std::max(0LL, room)));
        NotifyParent(hwnd, EN_MAXTEXT);
    }
    if (insert.empty() && from == to)
        return false;
    // The change is built in a copy so that Fits can judge it and refuse it with the edit still
    // untouched.
    std::u32string next = e.text;
    next.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insert);
    // Typing is held to what the edit shows; in a multi-line edit so are new
    // lines and pasted text.
    if ((kind != Change::Other || Multiline(hwnd)) && !insert.empty() && !Fits(hwnd, e, next)) {
        NotifyParent(hwnd, EN_MAXTEXT);
        return false;
    }
    if (canUndo) {
        // Typing on where the last typing stopped (or deleting on from where the
        // last deletion stopped) joins that change: one undo takes all of it back.
        bool continues = kind != Change::Other && kind == e.lastChange
            && (from == e.lastChangeEnd || (kind == Change::Deleting && to == e.lastChangeEnd));
        // A joined change keeps the older snapshot, which is what lets one undo take back the
        // whole series. This must happen before the new text is stored below.
        if (!continues || !e.undo.valid) {
            e.undo.valid = true;
            e.undo.text = e.text;
            e.undo.anchor = e.anchor;
            e.undo.caret = e.caret;
        }
        e.lastChange = kind;
    } else {
        // A change that cannot be undone also drops the earlier snapshot, because restoring it
        // would silently take this change back as well.
        e.undo = {};
        e.lastChange = Change::Other;
    }
    e.text = std::move(next);
    e.anchor = e.caret = from + static_cast<int>(insert.size());
    e.lastChangeEnd = e.caret;
    e.modified = true;
    AfterChange(hwnd, e, true);
    return true;
}

bool ReplaceSelection(HWND hwnd, Edit& e, const std::u32string& insert, Change kind, bool canUndo = true)
{
    return Replace(hwnd, e, SelStart(e), SelEnd(e), insert, kind, canUndo);
}

// Restores the snapshot and puts the present state in its place. It sets the text without going
// through Replace, so no limit applies.
void DoUndo(HWND hwnd, Edit& e)
{
    if (!e.undo.valid)
        return;
    Undo redo { true, e.text, e.anchor, e.caret };
    e.text = e.undo.text;
    e.anchor = std::clamp(e.undo.anchor, 0, Length(e));
    e.caret = std::clamp(e.undo.caret, 0, Length(e));
    e.undo = redo; // undoing again brings the change back
    // Typing after an undo must start a new snapshot instead of joining the series that was just
    // taken back.
    e.lastChange = Change::Other;
    e.modified = true;
    AfterChange(hwnd, e, true);
}

// ---- Clipboard ----

bool CopyToClipboard(HWND hwnd, const std::u32string& text)
{
    std::string utf8 = ToUtf8(text);
    if (!OpenClipboard(hwnd))
        return false;
    EmptyClipboard();
    // The extra byte holds the terminating NUL that CF_TEXT data ends with.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, utf8.size() + 1);
    if (block) {
        if (auto* p = static_cast<char*>(GlobalLock(block))) {
            std::memcpy(p, utf8.c_str(), utf8.size() + 1);
            GlobalUnlock(block);
            // Once SetClipboardData succeeds the system owns the block, so it is freed here only
            // when the call fails.
            if (!SetClipboardData(CF_TEXT, block))
                GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
    return true;
}

std::u32string ClipboardText(HWND hwnd)
{
    std::u32string text;
    if (!OpenClipboard(hwnd))
        return text;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        if (auto* p = static_cast<const char*>(GlobalLock(block))) {
            SIZE_T size = GlobalSize(block);
            // The search for the NUL stops at the block's size, because another program supplied
            // the data and may have left the NUL out. The block still belongs to the clipboard and
            // is only unlocked, not freed.
            text = FromUtf8(p, static_cast<int>(strnlen(p, size)));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

std::u32string Selected(const Edit& e)
{
    return e.text.substr(static_cast<size_t>(SelStart(e)), static_cast<size_t>(SelEnd(e) - SelStart(e)));
}

void Copy(HWND hwnd, const Edit& e)
{
    // Copying nothing must leave the clipboard's present content alone, and a password edit never
    // gives its text to the clipboard. WM_COPY, Ctrl+C and Ctrl+Insert all rely on this test.
    if (SelStart(e) == SelEnd(e) || (Style(hwnd) & ES_PASSWORD))
        return;
    CopyToClipboard(hwnd, Selected(e));
}

bool ReadOnly(HWND hwnd) { return (Style(hwnd) & ES_READONLY) != 0; }

// Text to insert: line breaks made "\r\n" in a multi-line edit, cut at the
// first one in a single-line edit.
std::u32string Normalise(HWND hwnd, const std::u32string& in)
{
    std::u32string out;
    bool multi = Multiline(hwnd);
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c == U'\r' || c == U'\n') {
            if (!multi)
                break;
            // A "\r\n" pair is taken as one break. In a multi-line edit "a\nb\r\nc" becomes
            // "a\r\nb\r\nc"; a single-line edit keeps only "a".
            if (c == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n')
                ++i;
            out += U"\r\n";
            continue;
        }
        // The window text is stored as a NUL-terminated string, so text after a NUL would be in
        // the edit but missing from WM_GETTEXT.
        if (c == 0)
            break;
        out += c;
    }
    LONG style = Style(hwnd);
    if (style & (ES_UPPERCASE | ES_LOWERCASE)) {
        // Case conversion works on the whole string and can change its length, as "ß" becomes "SS"
        // in upper case. Callers must take the length from the result, not from their input.
        QString s = QString::fromUcs4(out.data(), static_cast<qsizetype>(out.size()));
        s = (style & ES_UPPERCASE) ? s.toUpper() : s.toLower();
        auto ucs4 = s.toUcs4();
        out.assign(reinterpret_cast<const char32_t*>(ucs4.data()), static_cast<size_t>(ucs4.size()));
    }
    return out;
}

void Paste(HWND hwnd, Edit& e)
{
    if (ReadOnly(hwnd))
        return;
    std::u32string text = Normalise(hwnd, ClipboardText(hwnd));
    if (!text.empty())
        ReplaceSelection(hwnd, e, text, Change::Other);
}

// ---- Words ----

bool IsWordChar(char32_t c) { return c != U' ' && c != U'\t' && c != U'\r' && c != U'\n'; }

// Passes the blanks before `i` first and then the word, ending at a word's start. In "one  two" it
// goes from 5 to 0.
int WordLeft(const Edit& e, int i)
{
    while (i > 0 && !IsWordChar(e.text[static_cast<size_t>(i) - 1]))
        --i;
    while (i > 0 && IsWordChar(e.text[static_cast<size_t>(i) - 1]))
        --i;
    return i;
}

// Passes the rest of the word and then the blanks after it, so it ends at the next word's start or
// the end of the text. In "one  two" it goes from 0 to 5.
int WordRight(const Edit& e, int i)
{
    int n = Length(e);
    while (i < n && IsWordChar(e.text[static_cast<size_t>(i)]))
        ++i;
    while (i < n && !IsWordChar(e.text[static_cast<size_t>(i)]))
        ++i;
    return i;
}

// ---- Painting ----

void Paint(HWND hwnd, Edit& e, HDC dc)
{
    // Everything set on the DC below, the font, colours, background mode and clip, is undone by
    // RestoreDC at the end.
    int saved = SaveDC(dc);
    SelectObject(dc, ControlFont(e.font));
    bool disabled = !IsWindowEnabled(hwnd);
    // Must come before the text colour is read, since the parent sets its colours on the DC while
    // it answers. Read-only and disabled edits ask with the message for static controls.
    HBRUSH background = ParentColor(hwnd, dc, (ReadOnly(hwnd) || disabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    COLORREF textColor = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
    RECT client {};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, background);
    RECT r = FormatRect(hwnd, e);
    // Keeps scrolled text out of the left and right margins. The fill comes first, so the margins
    // still get the background.
    IntersectClipRect(dc, r.left, client.top, r.right, client.bottom);
    SetBkMode(dc, TRANSPARENT);
    std::u32string shown = Shown(hwnd, e);
    bool showSelection = e.focused || (Style(hwnd) & ES_NOHIDESEL);
    int selStart = SelStart(e);
    int selEnd = SelEnd(e);
    // One line more than fits whole, for the line cut off at the bottom edge.
    int visible = VisibleLines(hwnd, e) + 1;
    for (int i = e.firstLine; i < static_cast<int>(e.lines.size()) && i < e.firstLine + visible; ++i) {
        const EditLine& line = e.lines[static_cast<size_t>(i)];
        int x = r.left + AlignOffset(hwnd, e, dc, line) - e.scrollX;
        int y = r.top + (i - e.firstLine) * e.lineHeight;
        std::u16string all = ToUtf16(shown.substr(static_cast<size_t>(line.start), static_cast<size_t>(line.end - line.start)));
        SetTextColor(dc, textColor);
        ExtTextOutW(dc, x, y, 0, nullptr, all.data(), static_cast<UINT>(all.size()), nullptr);
        int from = std::max(selStart, line.start);
        int to = std::min(selEnd, line.end);
        // True when the selection runs on past this line's text and characters lie between its end
        // and the next line. With start 0, end 2, next 4 and a selection from 1 to 5, `from` is 1,
        // `to` is 2 and the break is selected.
        bool breakSelected = selEnd > line.end && selStart <= line.end && line.next > line.end;
        if (showSelection && (from < to || breakSelected)) {
            int x0 = x + TextWidth(dc, shown.substr(static_cast<size_t>(line.start), static_cast<size_t>(from - line.start)));
            int x1 = x + TextWidth(dc, shown.substr(static_cast<size_t>(line.start), static_cast<size_t>(to - line.start)));
            // A selected line break shows as 4 extra pixels, so that selected empty lines are
            // visible too.
            RECT band { x0, y, x1 + (breakSelected ? 4 : 0), y + e.lineHeight };
            FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
            std::u16string part = ToUtf16(shown.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            // The selected part is drawn a second time over the band, in the highlight colour. Its
            // x comes from the width of the text before it, so it lies over the first drawing.
            ExtTextOutW(dc, x0, y, 0, nullptr, part.data(), static_cast<UINT>(part.size()), nullptr);
        }
    }
    RestoreDC(dc, saved);
}



// ---- Keyboard ----

void MoveCaret(HWND hwnd, Edit& e, int to, bool extend)
{
    // Without `extend` both ends move to `to`, which drops the selection. Scrolling follows even
    // when the position did not change, so a key press brings a caret back into view after the
    // bars were used.
    SetSelection(hwnd, e, extend ? e.anchor : to, to);
    ScrollToCaret(hwnd, e);
}

int LineStep(HWND hwnd, Edit& e, int lines)
{
    EditDC dc(hwnd, e);
    POINT pt = PosFromChar(hwnd, e, dc, e.caret);
    pt.y += lines * e.lineHeight;
    // Steps by laid-out lines, so a wrapped line counts as several. A step before the first line
    // goes to its start and one past the last goes to the end of the text.
    int line = LineOfChar(e.lines, e.caret) + lines;
    if (line < 0)
        return e.lines.empty() ? 0 : e.lines[0].start;
    if (line >= static_cast<int>(e.lines.size()))
        return Length(e);
    RECT r = FormatRect(hwnd, e);
    pt.y = r.top + (line - e.firstLine) * e.lineHeight;
    return CharFromPos(hwnd, e, dc, pt);
}

// Handles keys that move, delete or use the clipboard without producing a character. Backspace,
// Enter and the Ctrl+letter commands arrive as WM_CHAR and are handled in Char.
void KeyDown(HWND hwnd, Edit& e, WPARAM vk)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool multi = Multiline(hwnd);
    int caret = e.caret;
    switch (vk) {
    case VK_LEFT:
        // An arrow without Shift or Ctrl first collapses a selection to the side it points to
        // instead of moving on from the caret.
        if (!shift && SelStart(e) != SelEnd(e) && !ctrl)
            MoveCaret(hwnd, e, SelStart(e), false);
        else
            MoveCaret(hwnd, e, ctrl ? WordLeft(e, caret) : caret - ((caret >= 2 && e.text[static_cast<size_t>(caret) - 1] == U'\n' && e.text[static_cast<size_t>(caret) - 2] == U'\r') ? 2 : 1), shift);
        break;
    case VK_RIGHT:
        if (!shift && SelStart(e) != SelEnd(e) && !ctrl)
            MoveCaret(hwnd, e, SelEnd(e), false);
        else
            MoveCaret(hwnd, e, ctrl ? WordRight(e, caret) : caret + ((caret + 1 < Length(e) && e.text[static_cast<size_t>(caret)] == U'\r' && e.text[static_cast<size_t>(caret) + 1] == U'\n') ? 2 : 1), shift);
        break;
    case VK_UP: MoveCaret(hwnd, e, multi ? LineStep(hwnd, e, -1) : caret - 1, shift); break;
    case VK_DOWN: MoveCaret(hwnd, e, multi ? LineStep(hwnd, e, 1) : caret + 1, shift); break;
    case VK_PRIOR:
        if (multi)
            MoveCaret(hwnd, e, LineStep(hwnd, e, -VisibleLines(hwnd, e)), shift);
        break;
    case VK_NEXT:
        if (multi)
            MoveCaret(hwnd, e, LineStep(hwnd, e, VisibleLines(hwnd, e)), shift);
        break;
    case VK_HOME:
        // In a multi-line edit Home goes to the start of the laid-out line, and with Ctrl to the
        // start of the text. A single-line edit treats both alike.
        MoveCaret(hwnd, e, (ctrl || !multi) ? 0 : e.lines[static_cast<size_t>(LineOfChar(e.lines, caret))].start, shift);
        break;
    case VK_END:
        MoveCaret(hwnd, e, (ctrl || !multi) ? Length(e) : e.lines[static_cast<size_t>(LineOfChar(e.lines, caret))].end, shift);
        break;
    case VK_DELETE:
        if (ReadOnly(hwnd))
            break;
        if (shift) {
            Copy(hwnd, e);
            ReplaceSelection(hwnd, e, U"", Change::Other);
        } else if (SelStart(e) != SelEnd(e)) {
            ReplaceSelection(hwnd, e, U"", Change::Other);
        } else if (caret < Length(e)) {
            int end = ctrl ? WordRight(e, caret) : caret + 1;
            // Both characters of a break go together, so that no lone "\n" stays behind.
            if (!ctrl && e.text[static_cast<size_t>(caret)] == U'\r' && caret + 1 < Length(e) && e.text[static_cast<size_t>(caret) + 1] == U'\n')
                end = caret + 2;
            Replace(hwnd, e, caret, end, U"", Change::Deleting, true);
        }
        break;
    case VK_INSERT:
        if (ctrl)
            Copy(hwnd, e);
        else if (shift)
            Paste(hwnd, e);
        break;
    default: break;
    }
}

// Takes the characters made from key presses, with the Ctrl commands arriving as control codes.
// Select all and copy come before the read-only test because they change nothing; the commands
// that do change text test it themselves.
void Char(HWND hwnd, Edit& e, char32_t c)
{
    switch (c) {
    // Leaves the view where it is, as SetSelection does not scroll.
    case 1: SetSelection(hwnd, e, 0, Length(e)); return;             // Ctrl+A
    case 3: Copy(hwnd, e); return;                                  // Ctrl+C
    case 0x16: Paste(hwnd, e); return;                              // Ctrl+V
    case 0x18:                                                      // Ctrl+X
        if (!ReadOnly(hwnd) && !(Style(hwnd) & ES_PASSWORD) && SelStart(e) != SelEnd(e)) {
            Copy(hwnd, e);
            ReplaceSelection(hwnd, e, U"", Change::Other);
        }
        return;
    case 0x1A:                                                      // Ctrl+Z
        if (!ReadOnly(hwnd))
            DoUndo(hwnd, e);
        return;
    default: break;
    }
    if (ReadOnly(hwnd))
        return;
    if (c == 8) {
        if (SelStart(e) != SelEnd(e)) {
            ReplaceSelection(hwnd, e, U"", Change::Deleting);
        } else if (e.caret > 0) {
            int from = e.caret - 1;
            if (from > 0 && e.text[static_cast<size_t>(from)] == U'\n' && e.text[static_cast<size_t>(from) - 1] == U'\r')
                --from;
            Replace(hwnd, e, from, e.caret, U"", Change::Deleting, true);
        }
        return;
    }
    bool multi = Multiline(hwnd);
    if (c == U'\r' || c == U'\n') {
        // Counts as Other, so Enter is an undo step of its own and the typing after it starts
        // another.
        if (multi)
            ReplaceSelection(hwnd, e, U"\r\n", Change::Other);
        return;
    }
    if (c == U'\t') {
        if (multi)
            ReplaceSelection(hwnd, e, U"\t", Change::Typing);
        return;
    }
    if (c < 0x20 || c == 0x7F)
        return;
    if ((Style(hwnd) & ES_NUMBER) && !(c >= U'0' && c <= U'9'))
        return;
    // Normalise applies the upper or lower case style. Kind Typing lets successive characters
    // share one undo step and holds them to the width in an edit that does not scroll.
    ReplaceSelection(hwnd, e, Normalise(hwnd, std::u32string(1, c)), Change::Typing);
}

// ---- Scrolling by the bars ----

void ScrollLines(HWND hwnd, Edit& e, int first)
{
    // The last full page: 50 lines with 10 visible allow a first line up to 40. A text shorter
    // than the window stays at 0.
    int maxFirst = std::max(0, static_cast<int>(e.lines.size()) - VisibleLines(hwnd, e));
    first = std::clamp(first, 0, maxFirst);
    if (first == e.firstLine)
        return;
    e.firstLine = first;
    UpdateScrollBars(hwnd, e);
    InvalidateRect(hwnd, nullptr, TRUE);
    PlaceCaret(hwnd, e);
}

void VScroll(HWND hwnd, Edit& e, int code, int track)
{
    int page = VisibleLines(hwnd, e);
    switch (code) {
    case SB_LINEUP: ScrollLines(hwnd, e, e.firstLine - 1); break;
    case SB_LINEDOWN: ScrollLines(hwnd, e, e.firstLine + 1); break;
    case SB_PAGEUP: ScrollLines(hwnd, e, e.firstLine - page); break;
    case SB_PAGEDOWN: ScrollLines(hwnd, e, e.firstLine + page); break;
    case SB_TOP: ScrollLines(hwnd, e, 0); break;
    // Deliberately past the end; ScrollLines brings it back to the last full page.
    case SB_BOTTOM: ScrollLines(hwnd, e, static_cast<int>(e.lines.size())); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollLines(hwnd, e, track); break;
    default: return;
    }
}

void HScroll(HWND hwnd, Edit& e, int code, int track)
{
    RECT r = FormatRect(hwnd, e);
    int width = r.right - r.left;
    int x = e.scrollX;
    switch (code) {
    case SB_LINELEFT: x -= 8; break;
    case SB_LINERIGHT: x += 8; break;
    case SB_PAGELEFT: x -= width; break;
    case SB_PAGERIGHT: x += width; break;
    case SB_LEFT: x = 0; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = track; break;
    default: return;
    }
    x = std::max(0, x);
    if (x == e.scrollX)
        return;
    e.scrollX = x;
    UpdateScrollBars(hwnd, e);
    InvalidateRect(hwnd, nullptr, TRUE);
    PlaceCaret(hwnd, e);
}

// ---- Context menu ----

void ContextMenu(HWND hwnd, Edit& e, LPARAM lParam)
{
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    // Taking the focus notifies the parent, which may destroy the window. The state is deleted
    // with it, so `e` must not be read before this test.
    if (!IsWindow(hwnd))
        return;
    POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    // An lParam of -1 gives -1 for both coordinates, which is how EditProc sends the request for
    // the menu key and Shift+F10.
    if (pt.x == -1 && pt.y == -1) {
        // Asked from the keyboard: below the caret.
        EditDC dc(hwnd, e);
        pt = PosFromChar(hwnd, e, dc, e.caret);
        pt.y += e.lineHeight;
        ClientToScreen(hwnd, &pt);
    }
    // The menu works from a copy of the facts it needs, and the state is not used again once the
    // menu has run.
    EditMenuState state;
    state.canUndo = e.undo.valid;
    state.hasSelection = SelStart(e) != SelEnd(e);
    state.allSelected = SelStart(e) == 0 && SelEnd(e) == Length(e);
    state.empty = e.text.empty();
    state.readOnly = ReadOnly(hwnd);
    state.password = (Style(hwnd) & ES_PASSWORD) != 0;
    RunEditMenu(hwnd, pt, state);
}

// Tells a dialog which keys the edit wants. The answer depends on the key being asked about, given
// as a MSG in lParam; without one a multi-line edit asks for all keys.
UINT DialogCode(HWND hwnd, LPARAM lParam)
{
    UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (!Multiline(hwnd))
        return code;
    // A multi-line edit takes every key but those that work the dialog.
    auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE)
            return code;
        // Without ES_WANTRETURN Enter is left to the dialog, usually for its default button. The
        // same key is tested again below as a WM_CHAR.
        if (msg->wParam == VK_RETURN && !(Style(hwnd) & ES_WANTRETURN))
            return code;
    }
    if (msg && msg->message == WM_CHAR && (msg->wParam == '\t' || msg->wParam == 0x1B))
        return code;
    if (msg && msg->message == WM_CHAR && msg->wParam == '\r' && !(Style(hwnd) & ES_WANTRETURN))
        return code;
    return code | DLGC_WANTALLKEYS;
}

int LineLength(const Edit& e, int index)
{
    const EditLine& line = e.lines[static_cast<size_t>(LineOfChar(e.lines, index))];
    return line.end - line.start;
}

LRESULT EditMessage(HWND hwnd, Edit& e, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelStart(e));
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelEnd(e));
        // The return value has 16 bits for each end, so larger positions are held at 65535. The
        // two pointers receive the full values.
        return MAKELRESULT(std::min(SelStart(e), 0xFFFF), std::min(SelEnd(e), 0xFFFF));
    case EM_SETSEL: {
        int start = static_cast<int>(wParam);
        int end = static_cast<int>(lParam);
        // A start of -1 removes the selection and leaves the caret where it is. This must be
        // tested before the range checks, which would turn -1 into the end of the text.
        if (start == -1) {
            SetSelection(hwnd, e, e.caret, e.caret);
            return 0;
        }
        // A negative end means the end of the text, so 0 and -1 select everything.
        if (end < 0 || end > Length(e))
            end = Length(e);
        if (start < 0 || start > Length(e))
            start = Length(e);
        SetSelection(hwnd, e, start, end);
        return 0;
    }
    case EM_REPLACESEL:
        // A wParam of 0 makes the change one that cannot be undone and discards the present undo.
        // The read-only style is not consulted, so the program can still change a text the user
        // cannot.
        ReplaceSelection(hwnd, e, Normalise(hwnd, FromUtf8(reinterpret_cast<const char*>(lParam))), Change::Other,
                         wParam != 0);
        return 0;
    case EM_LIMITTEXT: e.limit = (wParam == 0 || wParam > static_cast<WPARAM>(kMaxLimit)) ? kMaxLimit : static_cast<int>(wParam); return 0;
    case EM_GETLIMITTEXT: return e.limit;
    case EM_SCROLLCARET: ScrollToCaret(hwnd, e); UpdateScrollBars(hwnd, e); return TRUE;
    case EM_GETMODIFY: return e.modified;
    case EM_SETMODIFY: e.modified = wParam != 0; return 0;
    case EM_CANUNDO: return e.undo.valid;
    case EM_UNDO:
    case WM_UNDO:
        if (!e.undo.valid)
            return FALSE;
        DoUndo(hwnd, e);
        return TRUE;
    case EM_EMPTYUNDOBUFFER: e.undo = {}; e.lastChange = Change::Other; return 0;
    case EM_GETLINECOUNT: return Multiline(hwnd) ? static_cast<LRESULT>(e.lines.size()) : 1;
    case EM_LINEFROMCHAR: {
        if (!Multiline(hwnd))
            return 0;
        int index = static_cast<int>(wParam);
        if (index < 0)
            index = SelStart(e);
        return LineOfChar(e.lines, std::min(index, Length(e)));
    }
    case EM_LINEINDEX: {
        int line = static_cast<int>(wParam);
        if (line < 0)
            line = LineOfChar(e.lines, e.caret);
        if (line >= static_cast<int>(e.lines.size()))
            return -1;
        return e.lines[static_cast<size_t>(line)].start;
    }
    case EM_LINELENGTH: {
        int index = static_cast<int>(wParam);
        if (index < 0) {
            // The characters of the selected lines that are not selected.
            if (SelStart(e) == SelEnd(e))
                return LineLength(e, e.caret);
            const EditLine& first = e.lines[static_cast<size_t>(LineOfChar(e.lines, SelStart(e)))];
            const EditLine& last = e.lines[static_cast<size_t>(LineOfChar(e.lines, SelEnd(e)))];
            // Counts the part before the selection on its first line and the part after it on its
            // last. A selection from 3 to 12, on lines starting at 0 and ending at 20, gives 3 + 8
            // = 11.
            return (SelStart(e) - first.start) + std::max(0, last.end - SelEnd(e));
        }
        if (index > Length(e))
            return 0;
        return LineLength(e, index);
    }
    case EM_GETLINE: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer)
            return 0;
        WORD size = 0;
        // The caller passes the buffer's size in its first two bytes, so it must be read before
        // the line is copied over it. memcpy is used because the buffer need not be aligned for a
        // WORD.
        std::memcpy(&size, buffer, sizeof(size));
        int line = Multiline(hwnd) ? static_cast<int>(wParam) : 0;
        if (line < 0 || line >= static_cast<int>(e.lines.size()))
            return 0;
        const EditLine& l = e.lines[static_cast<size_t>(line)];
        std::string utf8 = ToUtf8(e.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.end - l.start)));
        // The size is in bytes of UTF-8, and a character that does not fit whole is left out. No
        // NUL is added; the caller goes by the returned count.
        size_t n = Utf8Prefix(utf8, size);
        std::memcpy(buffer, utf8.data(), n);
        return static_cast<LRESULT>(n);
    }
    case EM_SETREADONLY: {
        LONG style = Style(hwnd);
        SetWindowLong(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        // The read-only state changes which colours Paint asks the parent for, so the whole edit
        // is redrawn.
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
        e.passwordChar = static_cast<char32_t>(wParam);
        LONG style = Style(hwnd);
        SetWindowLong(hwnd, GWL_STYLE, wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD));
        // The masked text has other widths than the plain one, so the lines are measured again.
        Layout(hwnd, e);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_GETPASSWORDCHAR: return static_cast<LRESULT>(e.passwordChar);
    case EM_SETMARGINS: {
        EditDC dc(hwnd, e);
        TEXTMETRICA tm {};
        GetTextMetrics(dc, &tm);
        // EC_USEFONTINFO asks for a margin taken from the font: half its average character width,
        // so 7 gives 3. Other values are pixels.
        auto margin = [&](WORD value) { return value == EC_USEFONTINFO ? static_cast<int>(tm.tmAveCharWidth) / 2 : static_cast<int>(value); };
        if (wParam & EC_LEFTMARGIN)
            e.leftMargin = margin(LOWORD(lParam));
        if (wParam & EC_RIGHTMARGIN)
            e.rightMargin = margin(HIWORD(lParam));
        Layout(hwnd, e);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_GETMARGINS: return MAKELRESULT(e.leftMargin, e.rightMargin);
    case EM_GETRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = FormatRect(hwnd, e);
        return 0;
    case EM_POSFROMCHAR: {
        int index = static_cast<int>(wParam);
        // An index equal to the length is valid and answers the place after the last character.
        if (index < 0 || index > Length(e))
            return -1;
        EditDC dc(hwnd, e);
        POINT pt = PosFromChar(hwnd, e, dc, index);
        return MAKELRESULT(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
    }
    case EM_CHARFROMPOS: {
        EditDC dc(hwnd, e);
        int line = 0;
        int index = CharFromPos(hwnd, e, dc, { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }, &line);
        return MAKELRESULT(static_cast<WORD>(index), static_cast<WORD>(line));
    }
    case EM_GETFIRSTVISIBLELINE: return Multiline(hwnd) ? e.firstLine : 0;
    case EM_LINESCROLL:
        if (Multiline(hwnd))
            ScrollLines(hwnd, e, e.firstLine + static_cast<int>(lParam));
        return TRUE;
    case EM_SCROLL: {
        if (!Multiline(hwnd))
            return FALSE;
        int before = e.firstLine;
        VScroll(hwnd, e, static_cast<int>(wParam), 0);
        return MAKELRESULT(static_cast<WORD>(e.firstLine - before), TRUE);
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// StateFor has already created or deleted the state for the first and last messages and answers
// null for them. Below that test the state exists, but handlers that call out to the parent or
// move the focus can lose it.
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Edit* e = StateFor<Edit>(hwnd, msg, lParam);
    if (!e)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // The initial text is normalised and stored back, so the window text matches the edit from
        // the start. The parent is not notified, unlike with WM_SETTEXT.
        e->text = Normalise(hwnd, FromUtf8(cs->lpszName));
        StoreWindowText(hwnd, *e);
        Layout(hwnd, *e);
        UpdateScrollBars(hwnd, *e);
        return 0;
    }
    case WM_SETTEXT: {
        e->text = Normalise(hwnd, FromUtf8(reinterpret_cast<const char*>(lParam)));
        // Positions, scrolling and undo refer to the old text, so they are reset before
        // AfterChange lays out the new one.
        e->anchor = e->caret = 0;
        e->scrollX = 0;
        e->firstLine = 0;
        e->undo = {};
        e->lastChange = Change::Other;
        e->modified = false;
        AfterChange(hwnd, *e, true);
        return TRUE;
    }
    case WM_SETFONT:
        e->font = reinterpret_cast<HFONT>(wParam);
        Layout(hwnd, *e);
        if (e->focused) {
            // The caret takes the new line height.
            CreateCaret(hwnd, nullptr, 1, e->lineHeight);
            ShowCaret(hwnd);
        }
        ScrollToCaret(hwnd, *e);
        UpdateScrollBars(hwnd, *e);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e->font);
    case WM_SIZE:
        Layout(hwnd, *e);
        // A wider window can wrap the text into fewer lines, leaving firstLine beyond the last
        // one.
        e->firstLine = std::min(e->firstLine, std::max(0, static_cast<int>(e->lines.size()) - 1));
        ScrollToCaret(hwnd, *e);
        UpdateScrollBars(hwnd, *e);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // Paint fills the whole client area itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, *e, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DialogCode(hwnd, lParam);
    case WM_SETFOCUS:
        // Set before PlaceCaret, which does nothing without the focus. The parent is told last,
        // when the caret is complete.
        e->focused = true;
        CreateCaret(hwnd, nullptr, 1, e->lineHeight);
        PlaceCaret(hwnd, *e);
        ShowCaret(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        e->focused = false;
        DestroyCaret();
        // Typing after the focus returns becomes a new undo step.
        e->lastChange = Change::Other;
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursor(nullptr, IDC_IBEAM));
            return TRUE;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // Moving the focus runs the parent's handlers, which may destroy the window and with it
        // the state `e` points to.
        if (!IsWindow(hwnd))
            return 0;
        EditDC dc(hwnd, *e);
        int index = CharFromPos(hwnd, *e, dc, { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
        SetSelection(hwnd, *e, (wParam & MK_SHIFT) ? e->anchor : index, index);
        e->selecting = true;
        e->lastChange = Change::Other;
        // With the capture the edit keeps getting mouse moves outside its window, so a drag can
        // select and scroll beyond the edge.
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (e->selecting && GetCapture() == hwnd) {
            EditDC dc(hwnd, *e);
            int index = CharFromPos(hwnd, *e, dc, { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            SetSelection(hwnd, *e, e->anchor, index);
            ScrollToCaret(hwnd, *e);
        }
        return 0;
    case WM_LBUTTONUP:
        if (e->selecting) {
            e->selecting = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    // Another window took the capture, so the button release may never arrive here; the drag ends
    // now.
    case WM_CAPTURECHANGED: e->selecting = false; return 0;
    case WM_LBUTTONDBLCLK: {
        EditDC dc(hwnd, *e);
        int index = CharFromPos(hwnd, *e, dc, { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
        int start = index;
        int end = index;
        // Grows both ways from the boundary nearest the click. Between two blanks neither loop
        // moves, and the selection is empty.
        while (start > 0 && IsWordChar(e->text[static_cast<size_t>(start) - 1]))
            --start;
        while (end < Length(*e) && IsWordChar(e->text[static_cast<size_t>(end)]))
            ++end;
        SetSelection(hwnd, *e, start, end);
        return 0;
    }
    case WM_RBUTTONUP: {
        POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        ClientToScreen(hwnd, &pt);
        // Sent as a message rather than by calling ContextMenu, so a procedure that subclasses the
        // edit can put up its own menu.
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_KEYUP:
        if (wParam == VK_APPS) {
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SYSKEYUP:
        // Shift+F10 asks for the context menu rather than the menu bar.
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CONTEXTMENU: ContextMenu(hwnd, *e, lParam); return 0;
    case WM_KEYDOWN: KeyDown(hwnd, *e, wParam); return 0;
    case WM_CHAR: Char(hwnd, *e, static_cast<char32_t>(wParam)); return 0;
    case WM_CUT:
        if (!ReadOnly(hwnd) && !(Style(hwnd) & ES_PASSWORD) && SelStart(*e) != SelEnd(*e)) {
            Copy(hwnd, *e);
            ReplaceSelection(hwnd, *e, U"", Change::Other);
        }
        return 0;
    case WM_COPY: Copy(hwnd, *e); return 0;
    case WM_PASTE: Paste(hwnd, *e); return 0;
    case WM_CLEAR:
        if (!ReadOnly(hwnd))
            ReplaceSelection(hwnd, *e, U"", Change::Other);
        return 0;
    case WM_MOUSEWHEEL:
        if (Multiline(hwnd)) {
            int lines = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
            ScrollLines(hwnd, *e, e->firstLine - lines);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_VSCROLL:
        // An lParam of 0 means the window's own bar; otherwise the message comes from a separate
        // scroll bar control. The parent hears of it only when the first line really changed.
        if (Multiline(hwnd) && !lParam) {
            int before = e->firstLine;
            VScroll(hwnd, *e, LOWORD(wParam), HIWORD(wParam));
            if (before != e->firstLine)
                NotifyParent(hwnd, EN_VSCROLL);
        }
        return 0;
    case WM_HSCROLL:
        if (!lParam) {
            int before = e->scrollX;
            HScroll(hwnd, *e, LOWORD(wParam), HIWORD(wParam));
            if (before != e->scrollX)
                NotifyParent(hwnd, EN_HSCROLL);
        }
        return 0;
    default: return EditMessage(hwnd, *e, msg, wParam, lParam);
    }
}

} // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive; without it a second click would be another
// WM_LBUTTONDOWN and no word would be selected.
void RegisterEditClass() { RegisterControlClass("Edit", EditProc, CS_DBLCLKS); }

} // namespace lum::controls
