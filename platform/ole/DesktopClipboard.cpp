// The desktop clipboard through Qt. Everything here runs on the GUI thread;
// the state below is touched only there.
#include "ole/DesktopClipboard.h"

#include "ole/GuiThread.h"
#include "ole/MimeFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <memory>

namespace lum::ole {
namespace {

// Links Qt's clipboard with the process's by posting work to the GUI thread or waiting for it
// there. PublishToDesktop remembers the MIME data it hands to Qt, and the two reading functions
// compare against it to leave out our own contents. A change counter lets ForeignFormatsIfChanged
// report each foreign change once per caller's `seen`.
struct GuiState {
    // Turns null when Qt deletes the data, so later data at the same address isn't taken for ours.
    QPointer<QMimeData> published; // what we last gave Qt's clipboard (Qt owns it)
    uint64_t changes { 1 }; // counts Qt's dataChanged; starts ahead of any caller
    bool connected { false };
};

GuiState& Gui()
{
    static GuiState state;
    return state;
}

QClipboard* Clipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    GuiState& gui = Gui();
    if (clipboard && !gui.connected) {
        gui.connected = true;
        QObject::connect(clipboard, &QClipboard::dataChanged, [] { ++Gui().changes; });
    }
    return clipboard;
}

} // namespace

void PublishToDesktop(std::vector<UINT> formats, FormatFetcher fetch)
{
    PostToGuiThread([formats = std::move(formats), fetch = std::move(fetch)]() mutable {
        QClipboard* clipboard = Clipboard();
        if (!clipboard)
            return;
        auto* data = new FormatMimeData(std::move(formats), std::move(fetch));
        Gui().published = data;
        clipboard->setMimeData(data);
    });
}

std::optional<std::vector<UINT>> ForeignFormatsIfChanged(uint64_t& seen)
{
    struct Result {
        std::optional<std::vector<UINT>> formats;
        uint64_t changes { 0 };
    };
    // Shared with the task, which may still write its result after the wait has ended.
    auto result = std::make_shared<Result>();
    const uint64_t last = seen;
    const bool ran = RunOnGuiThread([result, last] {
        QClipboard* clipboard = Clipboard();
        if (!clipboard)
            return;
        GuiState& gui = Gui();
        // Recorded before the checks below, so our own publication also counts as seen.
        result->changes = gui.changes;
        const QMimeData* mime = clipboard->mimeData();
        if (!mime || mime == gui.published.data() || gui.changes == last)
            return;
        result->formats = FormatsOfMime(*mime);
    }, 1000);
    if (!ran)
        return std::nullopt;
    // Zero means there was no clipboard, as the counter starts at 1. A caller starting with `seen`
    // 0 thus gets foreign contents already present, then nothing until the next change.
    if (result->changes)
        seen = result->changes;
    return result->formats;
}

std::optional<FormatBytes> ForeignData(UINT format)
{
    auto result = std::make_shared<std::optional<FormatBytes>>();
    const bool ran = RunOnGuiThread([result, format] {
        QClipboard* clipboard = Clipboard();
        const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
        if (mime && mime != Gui().published.data())
            *result = FormatDataOfMime(*mime, format);
    });
    if (!ran)
        return std::nullopt;
    return *result;
}

} // namespace lum::ole
