/*
 * Turns the lists of photos left out of a hand-over into one message of bare file names and shows
 * it; TellLeftOutPhotos relies on an empty text to mean that nothing was left out.
 */
#include "apphandover/LeftOutPhotos.h"

#include "afxwin.h"

#include <filesystem>

namespace {

// Puts each name on its own line without its folder: /p/a.jpg and /q/b.jpg give "a.jpg" and
// "b.jpg".
std::string NamedIn(UINT format, const std::vector<std::string>& paths)
{
    std::string names;
    for (const std::string& path : paths)
        names += (names.empty() ? "" : "\n") + std::filesystem::path(path).filename().string();
    CString text;
    text.Format(format, names.c_str());
    return text.GetString();
}

} // namespace

std::string LeftOutPhotosText(UINT unreadFormat, const std::vector<std::string>& unread, UINT damagedFormat,
                              const std::vector<std::string>& damaged)
{
    std::string text;
    if (!damaged.empty())
        text = NamedIn(damagedFormat, damaged);
    // The blank line comes only between two parts; without damaged photos this part stands alone.
    if (!unread.empty())
        text += (text.empty() ? "" : "\n\n") + NamedIn(unreadFormat, unread);
    return text;
}

BOOL TellLeftOutPhotos(UINT unreadFormat, const std::vector<std::string>& unread, UINT damagedFormat,
                       const std::vector<std::string>& damaged)
{
    const std::string text = LeftOutPhotosText(unreadFormat, unread, damagedFormat, damaged);
    if (text.empty())
        return FALSE;
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}
