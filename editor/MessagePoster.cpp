/*
 * Keeps the process's one current poster in an atomic pointer, where null stands for the built-in
 * poster that calls PostMessage, so the getter can answer a reference in either case.
 */
#include "editor/MessagePoster.h"

#include "user.h"

#include <atomic>

namespace lum::editor {

namespace {

class WindowMessagePoster : public MessagePoster {
public:
    BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return PostMessage(window, message, wParam, lParam);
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
