// The way the editor's notifiers post messages to their listener windows. The
// default posts through the window system; tests put a recorder in its place.
#pragma once

#include "wintypes.h"

namespace lum::editor {

class MessagePoster {
public:
    virtual ~MessagePoster() = default;
    virtual BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

MessagePoster& GetMessagePoster();
// Replaces the poster (not owned); null puts the default back.
void SetMessagePoster(MessagePoster* poster);

inline BOOL PostEditorMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return GetMessagePoster().Post(window, message, wParam, lParam);
}

} // namespace lum::editor
