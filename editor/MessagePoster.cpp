#include "editor/MessagePoster.h"

#include <atomic>

namespace lum::editor {

namespace {

class WindowMessagePoster : public MessagePoster {
public:
    BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The window system's PostMessage takes over here once it is available.
        return FALSE;
    }
};

WindowMessagePoster g_defaultPoster;
std::atomic<MessagePoster*> g_poster { nullptr };

} // namespace

MessagePoster& GetMessagePoster()
{
    MessagePoster* poster = g_poster.load();
    return poster ? *poster : g_defaultPoster;
}

void SetMessagePoster(MessagePoster* poster) { g_poster.store(poster); }

} // namespace lum::editor
