// Input method contexts and the composition messages of the display's input
// method. There is one input method for the program (as there is one
// keyboard): it composes for the focus window of the foreground thread.
#include "user/Ime.h"

#include "user/Caret.h"
#include "user/Display.h"
#include "user/Harness.h"
#include "user/MessageQueue.h"
#include "user/Window.h"

#include "kernel.h"
#include "checked_mutex.h"

#include <cstring>
#include <map>

using namespace lum::user;

namespace {

// Text is held as whole code points and converted when read. Composition and result change in
// TakeComposition, not at the moment the input method injects them.
struct Context {
    std::u32string composition;
    std::u32string result;
    bool open { true };
    DWORD conversion { IME_CMODE_NATIVE };
    DWORD sentence { IME_SMODE_NONE };
    COMPOSITIONFORM form;
};

// One lock guards the whole state. Messages are posted and sent, and the reset handler called,
// after it is released.
struct ImeState {
    lum::Mutex lock;
    std::map<uintptr_t, Context> contexts GUARDED_BY(lock);
    std::map<DWORD, HIMC> threadDefaults GUARDED_BY(lock); // each thread's default context
    // A null entry differs from a missing one: null turns the input method off for the window,
    // missing means the thread's default context.
    std::map<HWND, HIMC> associated GUARDED_BY(lock); // windows given another context (or none)
    // Starts above zero, so a null HIMC matches no context in Find.
    uintptr_t next GUARDED_BY(lock) { 0x40000 }; // handles are never reused
    bool composing GUARDED_BY(lock) { false };
    HWND composingFor GUARDED_BY(lock) { nullptr };
    void (*resetHandler)(bool) GUARDED_BY(lock) { nullptr };
};

ImeState& TheImeState()
{
    static ImeState* state = new ImeState; // used by threads ending after main
    return *state;
}

// Handles go up in steps of 4: 0x40000, 0x40004 and so on.
HIMC NewContext(ImeState& state) REQUIRES(state.lock)
{
    uintptr_t value = state.next;
    state.next += 4;
    state.contexts[value] = Context {};
    return reinterpret_cast<HIMC>(value);
}

// The context of a window (call with the state's lock held).
HIMC ContextOf(ImeState& state, HWND hwnd) REQUIRES(state.lock)
{
    // The window's own association wins, even when it is null; otherwise a disabled window would
    // fall back to its thread's default.
    if (auto it = state.associated.find(hwnd); it != state.associated.end())
        return it->second;
    DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    if (!thread)
        return nullptr;
    auto it = state.threadDefaults.find(thread);
    if (it != state.threadDefaults.end())
        return it->second;
    // The default context is made at the first question about a window of the thread, so even a
    // plain query such as ImeEnabledFor can add one.
    HIMC context = NewContext(state);
    state.threadDefaults[thread] = context;
    return context;
}

// The pointer is good while the lock is held: after that, ImmDestroyContext may erase the context.
Context* Find(ImeState& state, HIMC context) REQUIRES(state.lock)
{
    auto it = state.contexts.find(reinterpret_cast<uintptr_t>(context));
    return it == state.contexts.end() ? nullptr : &it->second;
}

// The text travels with its message through PostInput instead of going straight into the context,
// which changes when TakeComposition is given the two.
void PostComposition(HWND target, UINT message, WPARAM wParam, LPARAM lParam, const std::u32string& text)
{
    MSG msg;
    msg.hwnd = target;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = TickCount();
    msg.pt = CursorPosition();
    PostInput(msg, text);
}

// Starts a composition for the target unless one runs (call without the lock).
void BeginComposition(HWND target)
{
    auto& state = TheImeState();
    bool start = false;
    {
        lum::MutexLock guard(state.lock);
        // Repeated preedits for one window give a single start message; a different target counts
        // as a new composition.
        if (!state.composing || state.composingFor != target) {
            start = true;
            state.composing = true;
            state.composingFor = target;
        }
    }
    // Decided under the lock but posted outside it.
    if (start)
        PostComposition(target, WM_IME_STARTCOMPOSITION, 0, 0, {});
}

// The state is cleared before the message is posted, so ImeComposing is already false while
// WM_IME_ENDCOMPOSITION waits to be handled.
void EndComposition(HWND target)
{
    auto& state = TheImeState();
    {
        lum::MutexLock guard(state.lock);
        state.composing = false;
        state.composingFor = nullptr;
    }
    PostComposition(target, WM_IME_ENDCOMPOSITION, 0, 0, {});
}

const LPARAM kCompositionFlags = GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS | GCS_DELTASTART;

// Returns a size in bytes, not characters, and adds no terminator. Without a buffer or with length
// 0 it reports the size needed.
template <class Char>
LONG CopyOut(const std::basic_string<Char>& text, LPVOID buffer, DWORD length)
{
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(Char));
    if (!buffer || length == 0)
        return static_cast<LONG>(bytes);
    // Rounds down to whole units: three UTF-16 units (6 bytes) into a 5-byte buffer copy 4 bytes.
    DWORD n = std::min(bytes, length) / sizeof(Char) * sizeof(Char);
    std::memcpy(buffer, text.data(), n);
    return static_cast<LONG>(n);
}

// Copies the text under the lock and converts it afterwards, to UTF-16 for the wide call and UTF-8
// for the other. An unknown context gives IMM_ERROR_GENERAL, an index not handled here
// IMM_ERROR_NODATA.
LONG GetString(HIMC himc, DWORD index, LPVOID buffer, DWORD length, bool wide)
{
    auto& state = TheImeState();
    std::u32string text;
    {
        lum::MutexLock guard(state.lock);
        Context* context = Find(state, himc);
        if (!context)
            return IMM_ERROR_GENERAL;
        switch (index) {
        case GCS_COMPSTR:
        case GCS_COMPREADSTR: text = context->composition; break;
        case GCS_RESULTSTR:
        case GCS_RESULTREADSTR: text = context->result; break;
        case GCS_CURSORPOS: return static_cast<LONG>(context->composition.size());
        case GCS_DELTASTART: return 0;
        case GCS_COMPATTR: {
            // Every character of the composition is being input (ATTR_INPUT, 0).
            std::string attributes(context->composition.size(), '\0');
            return CopyOut(attributes, buffer, length);
        }
        default: return IMM_ERROR_NODATA;
        }
    }
    if (wide) {
        std::u16string utf16;
        for (char32_t c : text) {
            // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // giving 0xD83D and 0xDE00.
            if (c >= 0x10000) {
                utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                utf16.push_back(static_cast<char16_t>(c));
            }
        }
        return CopyOut(utf16, buffer, length);
    }
    std::string utf8;
    for (char32_t c : text) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Two bytes: U+00E9 becomes C3 A9.
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes: U+20AC becomes E2 82 AC.
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    // Never hand out half a character.
    if (buffer && length && length < utf8.size()) {
        // utf8[n] is the first byte left out; while it is a continuation byte, the cut lies inside
        // a character and moves back. For 61 C3 A9 and length 2, n goes from 2 to 1 and just 61 is
        // copied.
        size_t n = length;
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
        utf8.resize(n);
    }
    return CopyOut(utf8, buffer, length);
}

} // namespace

namespace lum::user {

void InjectComposition(const std::u32string& preedit)
{
    HWND target = ForegroundFocus();
    if (!target || !ImeEnabledFor(target))
        return;
    // An empty preedit with nothing running would otherwise give the window a start and an end for
    // no composition.
    if (preedit.empty() && !ImeComposing())
        return;
    BeginComposition(target);
    // wParam carries the last character typed. An empty preedit goes out with no flags, which
    // makes TakeComposition store the empty text.
    PostComposition(target, WM_IME_COMPOSITION, preedit.empty() ? 0 : preedit.back(),
                    preedit.empty() ? 0 : kCompositionFlags, preedit);
    if (preedit.empty())
        EndComposition(target); // the user dropped the composition
}

void InjectCommittedText(const std::u32string& text)
{
    HWND target = ForegroundFocus();
    if (!target || text.empty())
        return;
    if (!ImeEnabledFor(target)) {
        // No input method for this window: the text arrives as typed characters.
        for (char32_t c : text)
            PostComposition(target, WM_CHAR, c, 1, {});
        return;
    }
    // Text may be committed with no preedit before it; the window still gets the full order of
    // start, result, end.
    BeginComposition(target);
    PostComposition(target, WM_IME_COMPOSITION, text.front(), GCS_RESULTSTR | GCS_RESULTREADSTR, text);
    EndComposition(target);
}

// Brings the context up to date with a composition message, so that ImmGetCompositionString
// answers for that message and not for input still queued behind it.
void TakeComposition(const MSG& msg, const std::u32string& text)
{
    if (msg.message != WM_IME_COMPOSITION)
        return;
    auto& state = TheImeState();
    lum::MutexLock guard(state.lock);
    Context* context = Find(state, ContextOf(state, msg.hwnd));
    if (!context)
        return;
    // A result finishes the composition, so the preedit is cleared with it. A later preedit leaves
    // the old result in place.
    if (msg.lParam & GCS_RESULTSTR) {
        context->result = text;
        context->composition.clear();
    } else {
        context->composition = text;
    }
}

bool ImeComposing()
{
    auto& state = TheImeState();
    lum::MutexLock guard(state.lock);
    return state.composing;
}

bool ImeEnabledFor(HWND hwnd)
{
    auto& state = TheImeState();
    lum::MutexLock guard(state.lock);
    Context* context = Find(state, ContextOf(state, hwnd));
    // False for a window associated with null as well as for a context that was closed with
    // ImmSetOpenStatus.
    return context && context->open;
}

// Tells where the input method should place its window, relative to the top-level's window
// rectangle. Empty when the focus is not inside this top-level, or when there is neither a
// position set by the program nor a caret.
RECT CompositionCaretRect(HWND top)
{
    HWND focus = ForegroundFocus();
    if (!focus || !top || GetAncestor(focus, GA_ROOT) != top)
        return {};
    COMPOSITIONFORM form;
    {
        auto& state = TheImeState();
        lum::MutexLock guard(state.lock);
        if (Context* context = Find(state, ContextOf(state, focus)))
            form = context->form;
    }
    RECT caret {};
    bool hasCaret = CaretRectOf(focus, &caret);
    RECT rect {};
    // A position set through ImmSetCompositionWindow goes before the caret, which then lends its
    // height alone.
    if (form.dwStyle & (CFS_POINT | CFS_FORCE_POSITION | CFS_RECT)) {
        int height = hasCaret ? caret.bottom - caret.top : 16;
        // One pixel wide: point (10, 20) with a caret 18 high gives {10, 20, 11, 38}.
        rect = { form.ptCurrentPos.x, form.ptCurrentPos.y, form.ptCurrentPos.x + 1, form.ptCurrentPos.y + height };
    } else if (hasCaret) {
        rect = caret;
    } else {
        return {};
    }
    // Client coordinates of the focus window to those of the top-level's whole window.
    POINT origin { 0, 0 };
    ClientToScreen(focus, &origin);
    RECT topRect {};
    GetWindowRect(top, &topRect);
    // With the client origin at (130, 250) on screen and the top-level at (100, 200), the
    // rectangle moves by (30, 50).
    OffsetRect(&rect, origin.x - topRect.left, origin.y - topRect.top);
    return rect;
}

// Turns a committed result into one WM_IME_CHAR per code point; messages without a result are
// ignored.
void DefaultComposition(HWND hwnd, LPARAM flags)
{
    if (!(flags & GCS_RESULTSTR))
        return;
    // Copied out because SendMessage runs the window procedure, which may call Imm functions that
    // take the lock.
    std::u32string result;
    {
        auto& state = TheImeState();
        lum::MutexLock guard(state.lock);
        if (Context* context = Find(state, ContextOf(state, hwnd)))
            result = context->result;
    }
    for (char32_t c : result)
        SendMessage(hwnd, WM_IME_CHAR, c, 1);
}

// Replaces the previous handler; null removes it, and ImmNotifyIME then skips the call.
void SetImeActionHandler(void (*handler)(bool))
{
    auto& state = TheImeState();
    lum::MutexLock guard(state.lock);
    state.resetHandler = handler;
}

} // namespace lum::user

HIMC ImmGetContext(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return nullptr;
    auto& state = TheImeState();
    lum::MutexLock guard(state.lock);
    return ContextOf(state, hwnd);
}

// ImmGetContext hands out the handle without counting its users, so there is nothing to give back.
BOOL ImmReleaseContext(HWND, HIMC) { return TRUE; }

HIMC ImmCreateContext()
{
    auto& state = TheImeState();
    lum::MutexLock guard(state.lock);
    return NewContext(state);
}

BOOL ImmDestroyContext(HIMC context)
{
    auto& state = TheImeState();
    lum::MutexLock guard(state.lock);
    for (auto& [thread, himc] : state.threadDefaults)
        if (himc == context)
            return FALSE; // a thread's default context lives as long as the thread
    if (!state.contexts.erase(reinterpret_cast<uintptr_t>(context)))
        return FALSE;
    // Windows that used the context lose their association and go back to their thread's default,
    // so no dead handle is left behind.
    for (auto it = state.associated.begin(); it != state.associated.end();)
        it = it->second == context ? state.associated.erase(it) : std::next(it);
    return TRUE;
}

HIMC ImmAssociateContext(HWND hwnd, HIMC context)
{
    if (!IsWindow(hwnd))
        return nullptr;
    auto& state = TheImeState();
    lum::MutexLock guard(state.lock);
    // Null is let through on purpose: it turns the input method off for the window.
    if (context && !Find(state, context))
        return nullptr;
    // Read before the association is replaced, so the caller can pass the returned handle back
    // later to restore it.
    HIMC previous = ContextOf(state, hwnd);
    state.associated[hwnd] = context;
    return previous;
}

LONG ImmGetCompositionString(HIMC context, DWORD index, LPVOID buffer, DWORD bufferLength)
{
    return GetString(context, index, buffer, bufferLength, false);
}

LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bufferLength)
{
    return GetString(context, index, buffer, bufferLength, true);
}

namespace {

// Runs `use` on the context under the lock; FALSE for an unknown context.
template <class Use>
BOOL WithContext(HIMC himc, Use use)
{
    auto& state = TheImeState();
    lum::MutexLock guard(state.lock);
    Context* context = Find(state, himc);
    // The callback runs with the lock held, so it must not call anything that takes the lock
    // again, such as ImeComposing.
    return context ? use(*context) : FALSE;
}

} // namespace

BOOL ImmSetCompositionWindow(HIMC himc, LPCOMPOSITIONFORM form)
{
    // The lock is held just while the form is stored; it is free again by the time
    // DisplayWindowChanged runs.
    if (!form || !WithContext(himc, [&](Context& context) {
            context.form = *form;
            return TRUE;
        }))
        return FALSE;
    // The input method asks again where its window belongs.
    if (HWND focus = ForegroundFocus())
        DisplayWindowChanged(focus);
    return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC himc, LPCOMPOSITIONFORM form)
{
    // A null form fails before the context is looked up.
    return form && WithContext(himc, [&](Context& context) {
        *form = context.form;
        return TRUE;
    });
}

BOOL ImmGetOpenStatus(HIMC himc)
{
    return WithContext(himc, [](Context& context) { return context.open ? TRUE : FALSE; });
}

BOOL ImmSetOpenStatus(HIMC himc, BOOL open)
{
    return WithContext(himc, [&](Context& context) {
        context.open = open != FALSE;
        return TRUE;
    });
}

BOOL ImmGetConversionStatus(HIMC himc, LPDWORD conversion, LPDWORD sentence)
{
    // Either pointer may be null when the caller wants one value; the call still succeeds.
    return WithContext(himc, [&](Context& context) {
        if (conversion)
            *conversion = context.conversion;
        if (sentence)
            *sentence = context.sentence;
        return TRUE;
    });
}

BOOL ImmSetConversionStatus(HIMC himc, DWORD conversion, DWORD sentence)
{
    return WithContext(himc, [&](Context& context) {
        context.conversion = conversion;
        context.sentence = sentence;
        return TRUE;
    });
}

// Lets the program finish (CPS_COMPLETE) or drop (CPS_CANCEL) the running composition; other
// requests return FALSE.
BOOL ImmNotifyIME(HIMC himc, DWORD action, DWORD index, DWORD)
{
    if (action != NI_COMPOSITIONSTR || (index != CPS_COMPLETE && index != CPS_CANCEL))
        return FALSE;
    auto& state = TheImeState();
    HWND target = nullptr;
    std::u32string composition;
    void (*reset)(bool) = nullptr;
    {
        lum::MutexLock guard(state.lock);
        Context* context = Find(state, himc);
        // Nothing to do if no composition runs or it belongs to another context: that still
        // succeeds for a known handle and fails for an unknown one.
        if (!context || !state.composing || ContextOf(state, state.composingFor) != himc)
            return context != nullptr;
        target = state.composingFor;
        // Copied before the handler runs, as the text is needed afterwards for the result message.
        composition = context->composition;
        reset = state.resetHandler;
    }
    // The input method forgets its composition; what it had is committed or dropped here.
    if (reset)
        reset(index == CPS_COMPLETE);
    // Completing sends the preedit back as a result, which TakeComposition moves into the
    // context's result. Otherwise an empty message without flags clears the preedit.
    if (index == CPS_COMPLETE && !composition.empty())
        PostComposition(target, WM_IME_COMPOSITION, composition.front(), GCS_RESULTSTR | GCS_RESULTREADSTR,
                        composition);
    else
        PostComposition(target, WM_IME_COMPOSITION, 0, 0, {});
    // Comes last, so the window sees the result or the cleared text before the end of the
    // composition.
    EndComposition(target);
    return TRUE;
}
