// The process's clipboard: the formats last put there (by this process or, on
// the desktop's clipboard, by another program) and who has it open.
//
// Data this process sets is kept here as global blocks and published to the
// desktop when the clipboard is closed; another program's data is fetched from
// the desktop, format by format, when it is asked for. Promised formats (set
// with null data) are rendered by their owner's WM_RENDERFORMAT.
#include "user_clipboard.h"
#include "checked_mutex.h"
#include "kernel_handles.h"
#include "kernel_locale.h"
#include "kernel_sync.h"
#include "user.h"

#include "ole/ClipboardStore.h"
#include "ole/DesktopClipboard.h"
#include "user/SharedAtoms.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace lum::ole {
namespace {

// Keeps an ordered list of formats whose data may be present, promised by a renderer or window,
// waiting on the desktop, or derivable from the other text format. Opening imports a changed
// desktop clipboard, setting data edits the list, and closing publishes the format list if
// something changed; the bytes are produced later, on request. One locked state is shared by all
// threads, and the opening thread's id decides who may change or read data. Since the lock is
// released around outside calls, a sequence number tells whether the contents were replaced
// meanwhile.
struct Entry {
    UINT format { 0 };
    // Owned by the entry and freed with it. Null means the data has yet to be rendered, fetched or
    // converted.
    HGLOBAL data { nullptr };
    bool foreign { false }; // to be fetched from the desktop
    bool synthesized { false }; // made from another text format, not listed first
};

struct ClipboardState {
    lum::Mutex lock;
    // Zero while the clipboard is closed. Ownership goes by thread, not by window, so one thread
    // may open it again without closing.
    DWORD openThread GUARDED_BY(lock) { 0 };
    // Becomes the owner only when EmptyClipboard runs; opening alone leaves the previous owner in
    // place.
    HWND openWindow GUARDED_BY(lock) { nullptr };
    HWND owner GUARDED_BY(lock) { nullptr };
    // Tells CloseClipboard whether there is something to publish, so opening just to read doesn't
    // offer the contents to the desktop again.
    bool changedWhileOpen GUARDED_BY(lock) { false };
    std::vector<Entry> entries GUARDED_BY(lock);
    ClipboardRenderer renderer GUARDED_BY(lock); // renders promised formats when set (a data object)
    // Goes up whenever the contents are replaced or set, but not when a promise is fulfilled,
    // since that adds no new contents.
    DWORD sequence GUARDED_BY(lock) { 1 };
    uint64_t desktopSeen GUARDED_BY(lock) { 0 };
    // Set with `renderingFormat` only while WM_RENDERFORMAT is being sent; together they let
    // SetClipboardData accept that one format without the clipboard being open.
    DWORD renderingThread GUARDED_BY(lock) { 0 };
    UINT renderingFormat GUARDED_BY(lock) { 0 };
};

ClipboardState& State()
{
    static ClipboardState* state = new ClipboardState; // lives past static destructors
    return *state;
}

// The pointer goes into the vector, so inserting, erasing or letting go of the lock can invalidate
// it. Look the entry up again after any of these.
Entry* FindEntry(ClipboardState& s, UINT format) REQUIRES(s.lock)
{
    for (Entry& e : s.entries)
        if (e.format == format)
            return &e;
    return nullptr;
}

void FreeEntries(std::vector<Entry>& entries)
{
    for (Entry& e : entries)
        if (e.data)
            GlobalFree(e.data);
    entries.clear();
}

// The caller owns the new block. Null means the allocation failed.
HGLOBAL BlockFromBytes(const void* bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block && size) {
        memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
    }
    return block;
}

// An empty block gives an empty vector; no value means that the block could not be locked.
std::optional<FormatBytes> BytesOfBlock(HGLOBAL block)
{
    const SIZE_T size = GlobalSize(block);
    FormatBytes bytes(size);
    if (size) {
        const void* data = GlobalLock(block);
        if (!data)
            return std::nullopt;
        memcpy(bytes.data(), data, size);
        GlobalUnlock(block);
    }
    return bytes;
}

// The other text format's entry is listed after the set ones, as Windows does.
void AddSynthesizedText(ClipboardState& s) REQUIRES(s.lock)
{
    const bool hasText = FindEntry(s, CF_TEXT);
    const bool hasUnicode = FindEntry(s, CF_UNICODETEXT);
    if (hasText && !hasUnicode)
        s.entries.push_back(Entry { CF_UNICODETEXT, nullptr, false, true });
    else if (hasUnicode && !hasText)
        s.entries.push_back(Entry { CF_TEXT, nullptr, false, true });
}

// Both directions treat CF_TEXT as UTF-8 and stop at the first zero or at the end of the data, so
// a missing terminator is harmless. The first conversion call only counts, the second fills. For
// "é", two UTF-8 bytes give a count of 1, and the output has two characters, the last one the zero
// it was initialised with.
std::optional<FormatBytes> ConvertText(UINT to, const FormatBytes& from)
{
    if (to == CF_UNICODETEXT) {
        const size_t length = strnlen(reinterpret_cast<const char*>(from.data()), from.size());
        const int count = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(from.data()), int(length), nullptr, 0);
        FormatBytes out((size_t(count) + 1) * sizeof(WCHAR), 0);
        MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(from.data()), int(length), reinterpret_cast<LPWSTR>(out.data()), count);
        return out;
    }
    const auto* wide = reinterpret_cast<const WCHAR*>(from.data());
    // The division drops an odd trailing byte, which can't form a whole character.
    size_t length = 0;
    while (length < from.size() / sizeof(WCHAR) && wide[length])
        ++length;
    const int count = WideCharToMultiByte(CP_UTF8, 0, wide, int(length), nullptr, 0, nullptr, nullptr);
    FormatBytes out(size_t(count) + 1, 0);
    WideCharToMultiByte(CP_UTF8, 0, wide, int(length), reinterpret_cast<char*>(out.data()), count, nullptr, nullptr);
    return out;
}

// Makes sure an entry's data is present (rendering a promise, fetching from the
// desktop, converting text) and answers it. Lets go of the lock around the
// calls that may run other code, and holds it again after them.
HGLOBAL Materialize(ClipboardState& s, UINT format, int depth = 0) REQUIRES(s.lock)
{
    Entry* entry = FindEntry(s, format);
    if (!entry)
        return nullptr;
    if (entry->data)
        return entry->data;
    // Remembered so that, after the lock has been released, data belonging to replaced contents
    // isn't stored in an entry that merely has the same format.
    const DWORD sequence = s.sequence;
    // The depth check limits this to one step, so the two text formats can't keep asking each
    // other for data.
    if (entry->synthesized && depth == 0) {
        const UINT from = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
        HGLOBAL source = Materialize(s, from, depth + 1);
        // Getting the source may have released the lock, so its block is used only if the contents
        // are still the same ones.
        if (!source || s.sequence != sequence)
            return nullptr;
        const std::optional<FormatBytes> bytes = BytesOfBlock(source);
        if (!bytes)
            return nullptr;
        const std::optional<FormatBytes> converted = ConvertText(format, *bytes);
        // Looked up again because the recursive call may have let other threads rearrange the
        // vector.
        entry = FindEntry(s, format);
        if (!converted || !entry)
            return nullptr;
        entry->data = BlockFromBytes(converted->data(), converted->size());
        return entry->data;
    }
    if (entry->foreign) {
        s.lock.Unlock();
        std::optional<FormatBytes> bytes = ForeignData(format);
        s.lock.Lock();
        entry = FindEntry(s, format);
        if (!bytes || !entry || s.sequence != sequence)
            return nullptr;
        // Another thread may have fetched the same format while the lock was free; its block is
        // kept, as callers may already hold it.
        if (!entry->data)
            entry->data = BlockFromBytes(bytes->data(), bytes->size());
        return entry->data;
    }
    // A promise: its data object renders it, or its owner window through
    // WM_RENDERFORMAT, which calls SetClipboardData without opening.
    if (ClipboardRenderer renderer = s.renderer) {
        s.lock.Unlock();
        HGLOBAL block = renderer(format);
        s.lock.Lock();
        entry = FindEntry(s, format);
        if (!block)
            return nullptr;
        // The renderer handed over ownership of its block. If the contents changed or another
        // thread filled the entry first, this block has no place to go and must be freed.
        if (!entry || s.sequence != sequence || entry->data) {
            GlobalFree(block);
            return entry ? entry->data : nullptr;
        }
        entry->data = block;
        return block;
    }
    const HWND owner = s.owner;
    if (!owner || !IsWindow(owner))
        return nullptr;
    s.renderingThread = GetCurrentThreadId();
    s.renderingFormat = format;
    s.lock.Unlock();
    SendMessage(owner, WM_RENDERFORMAT, format, 0);
    s.lock.Lock();
    s.renderingThread = 0;
    s.renderingFormat = 0;
    // The window's answer arrives through SetClipboardData, not as a result of the message, so the
    // entry is read again. It is still null if the window set nothing.
    entry = FindEntry(s, format);
    return entry ? entry->data : nullptr;
}

// False for a closed clipboard too, since no thread has the id 0.
bool IsOpenByCaller(const ClipboardState& s) REQUIRES(s.lock) { return s.openThread == GetCurrentThreadId(); }

// Brings in the desktop's clipboard when another program replaced it.
void ImportDesktop(ClipboardState& s) REQUIRES(s.lock)
{
    uint64_t seen = s.desktopSeen;
    s.lock.Unlock();
    std::optional<std::vector<UINT>> formats = ForeignFormatsIfChanged(seen);
    s.lock.Lock();
    // The lock was free during the query and another thread may have recorded a later value, so
    // this one may only move forward.
    s.desktopSeen = std::max(s.desktopSeen, seen);
    if (!formats)
        return;
    FreeEntries(s.entries);
    s.renderer = nullptr;
    // Only the format numbers are taken over; each entry is marked foreign and its bytes are
    // fetched on first use. Duplicates are dropped.
    for (UINT format : *formats)
        if (!FindEntry(s, format))
            s.entries.push_back(Entry { format, nullptr, true, false });
    AddSynthesizedText(s);
    // The contents now belong to another program, so no window here may be asked to render them or
    // be told that they are gone.
    s.owner = nullptr;
    ++s.sequence;
}

// What to offer the desktop, taken under the lock and published after it is
// released (publishing may wait for the GUI thread, which may want the lock).
struct Publication {
    std::vector<UINT> formats;
    DWORD sequence { 0 };
};

// Formats to be synthesized are included, so AddSynthesizedText has to run first.
Publication TakePublication(const ClipboardState& s) REQUIRES(s.lock)
{
    Publication publication { {}, s.sequence };
    for (const Entry& e : s.entries)
        publication.formats.push_back(e.format);
    return publication;
}

// Call without the lock, because the callback takes it. The callback carries the sequence number
// by value and so serves only the contents it was published for: if 5 was published and the
// clipboard has moved on to 6, it answers nothing.
void Publish(Publication publication)
{
    const DWORD sequence = publication.sequence;
    PublishToDesktop(std::move(publication.formats), [sequence](UINT format) -> std::optional<FormatBytes> {
        ClipboardState& state = State();
        lum::MutexLock guard(state.lock);
        if (state.sequence != sequence)
            return std::nullopt;
        HGLOBAL block = Materialize(state, format);
        // Checked a second time because Materialize may have released the lock while the data was
        // being made.
        if (!block || state.sequence != sequence)
            return std::nullopt;
        return BytesOfBlock(block);
    });
}

} // namespace

// Works without the clipboard being open, since the whole replacement happens under one hold of
// the lock. Zero and repeated formats are skipped, and the renderer isn't called until a format's
// data is wanted.
bool SetClipboardFromRenderer(HWND owner, std::vector<UINT> formats, ClipboardRenderer renderer)
{
    ClipboardState& s = State();
    Publication publication;
    {
        lum::MutexLock guard(s.lock);
        if (s.openThread && !IsOpenByCaller(s)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        FreeEntries(s.entries);
        for (UINT format : formats)
            if (format && !FindEntry(s, format))
                s.entries.push_back(Entry { format, nullptr, false, false });
        AddSynthesizedText(s);
        s.renderer = std::move(renderer);
        s.owner = owner;
        ++s.sequence;
        publication = TakePublication(s);
    }
    Publish(std::move(publication));
    return true;
}

// From a sequence of 1, setting a renderer gives 2, and this holds for 2. A later EmptyClipboard
// makes it 3 and drops the renderer, so it no longer does.
bool ClipboardHoldsRenderer(DWORD sequence)
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    return s.renderer && s.sequence == sequence;
}

DWORD ClipboardSequence() { return GetClipboardSequenceNumber(); }

} // namespace lum::ole

using namespace lum::ole;

BOOL OpenClipboard(HWND newOwner)
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    if (s.openThread && !IsOpenByCaller(s)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Claimed before the import, which releases the lock: another thread trying to open in that
    // gap is turned away.
    s.openThread = GetCurrentThreadId();
    s.openWindow = newOwner;
    s.changedWhileOpen = false;
    ImportDesktop(s);
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    if (!IsOpenByCaller(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    s.openThread = 0;
    s.openWindow = nullptr;
    if (s.changedWhileOpen) {
        s.changedWhileOpen = false;
        // Adds the missing text format before the list is taken, so the desktop is offered both.
        AddSynthesizedText(s);
        Publication publication = TakePublication(s);
        guard.Unlock();
        Publish(std::move(publication));
    }
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    if (!IsOpenByCaller(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    const HWND previousOwner = s.owner;
    FreeEntries(s.entries);
    s.renderer = nullptr;
    s.owner = s.openWindow;
    s.changedWhileOpen = true;
    ++s.sequence;
    // The previous owner is told with the lock released, since its window procedure may call
    // clipboard functions that take it. An owner emptying its own contents gets no message.
    if (previousOwner && previousOwner != s.owner && IsWindow(previousOwner)) {
        guard.Unlock();
        SendMessage(previousOwner, WM_DESTROYCLIPBOARD, 0, 0);
    }
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    // Lets the thread recorded by Materialize deliver exactly the format being asked for, although
    // it may not have the clipboard open.
    const bool rendering = s.renderingThread == GetCurrentThreadId() && s.renderingFormat == format;
    if (!IsOpenByCaller(s) && !rendering) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Checked up front because the entry takes over the block and will later read and free it.
    // Null passes, as it stands for a promise.
    if (data && GlobalFlags(data) == GMEM_INVALID_HANDLE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Entry* entry = FindEntry(s, format);
    if (!entry) {
        // Formats made from others stay listed after the ones that were set.
        auto at = std::find_if(s.entries.begin(), s.entries.end(), [](const Entry& e) { return e.synthesized; });
        entry = &*s.entries.insert(at, Entry { format });
    } else if (entry->data && entry->data != data) {
        GlobalFree(entry->data);
    }
    entry->data = data;
    entry->foreign = false;
    entry->synthesized = false;
    // A text format set now replaces the one that would be made from the other.
    if (format == CF_TEXT || format == CF_UNICODETEXT) {
        const UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
        // A synthesized counterpart may hold a conversion of the old text. It is removed with its
        // block, and AddSynthesizedText lists a fresh one to be converted when next needed.
        if (Entry* made = FindEntry(s, other); made && made->synthesized) {
            if (made->data)
                GlobalFree(made->data);
            s.entries.erase(s.entries.begin() + (made - s.entries.data()));
        }
    }
    AddSynthesizedText(s);
    // Fulfilling a promise must leave the sequence alone, or the Publish callback and a waiting
    // text conversion would take the contents for replaced and discard the data.
    if (!rendering) {
        s.changedWhileOpen = true;
        ++s.sequence;
    }
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    if (!IsOpenByCaller(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // The block still belongs to the clipboard; the caller must not free it.
    return Materialize(s, format);
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    // Looks at the desktop only while the clipboard is closed, so the contents aren't swapped
    // under the thread that has it open.
    if (!s.openThread)
        ImportDesktop(s);
    return FindEntry(s, format) != nullptr;
}

int CountClipboardFormats()
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    if (!s.openThread)
        ImportDesktop(s);
    return int(s.entries.size());
}

UINT EnumClipboardFormats(UINT format)
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    if (!IsOpenByCaller(s)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    // Cleared so that a 0 at the end of the list can be told from the 0 of a failure.
    SetLastError(ERROR_SUCCESS);
    if (format == 0)
        return s.entries.empty() ? 0 : s.entries.front().format;
    // Starting from 0, each answer is passed back in to get the next: with CF_UNICODETEXT and
    // CF_TEXT listed, the calls give those two and then 0. An unlisted format also gives 0.
    for (size_t i = 0; i + 1 < s.entries.size(); ++i)
        if (s.entries[i].format == format)
            return s.entries[i + 1].format;
    return 0;
}

HWND GetClipboardOwner()
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    return s.owner;
}

HWND GetOpenClipboardWindow()
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    return s.openThread ? s.openWindow : nullptr;
}

DWORD GetClipboardSequenceNumber()
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    return s.sequence;
}

UINT RegisterClipboardFormat(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return lum::user::RegisterSharedAtom(name);
}

int GetClipboardFormatName(UINT format, LPSTR name, int maxCount)
{
    if (!name || maxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Numbers below 0xC000 aren't registered names, so predefined formats such as CF_TEXT fail
    // like unknown ones.
    const std::string text = format >= 0xC000 ? lum::user::SharedAtomName(format) : std::string();
    if (text.empty()) {
        name[0] = '\0';
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Cut at a character boundary so the name stays valid UTF-8.
    size_t length = std::min(text.size(), size_t(maxCount - 1));
    // For "aé" and a `maxCount` of 3, the length starts at 2, where the next byte continues "é";
    // it drops to 1 and the result is "a".
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    memcpy(name, text.data(), length);
    name[length] = '\0';
    return int(length);
}

// The caller's order decides, not the clipboard's. 0 means an empty clipboard and -1 that none of
// the formats is there.
int GetPriorityClipboardFormat(UINT* formats, int count)
{
    ClipboardState& s = State();
    lum::MutexLock guard(s.lock);
    if (!s.openThread)
        ImportDesktop(s);
    if (s.entries.empty())
        return 0;
    for (int i = 0; i < count; ++i)
        if (FindEntry(s, formats[i]))
            return int(formats[i]);
    return -1;
}
