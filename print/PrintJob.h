// The base of print jobs: the banded canvas of the current page and the tile
// loop with progress and cancel, and the abort procedure of every printed
// document.
#pragma once

#include "print/BandedCanvas.h"

#include "wintypes.h"

#include <functional>
#include <memory>

namespace lum::editor {
class Glyph;
}

namespace lum::print {

// What a job reports to and asks of its progress window: the first bar counts
// tiles, the second pages; the worker polls the cancel request.
class PrintProgress {
public:
    virtual ~PrintProgress() = default;
    virtual bool IsCancelled() = 0;
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPos(int position) = 0;
    virtual void SetRange2(int low, int high) = 0;
    virtual void SetPos2(int position) = 0;
    // Null while there is no window to report to.
    virtual HWND GetWindow() = 0;
    // The job has ended; the window closes.
    virtual void WorkDone(bool cancelled) = 0;
    // Runs the job: calls `start`, which begins the job's worker, and answers
    // whether the job may count as done. A window runs its modal loop here,
    // starts the job once it is open and returns when WorkDone closes it,
    // false when it was cancelled or never opened. Without a window the job
    // is started at once and the caller waits for the worker.
    virtual bool Run(const std::function<void()>& start)
    {
        start();
        return true;
    }
};

class PrintJob {
public:
    PrintJob() = default;
    virtual ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Releases and deletes the page's canvas.
    virtual void ReleaseRenderer();
    // Renders the current page tile by tile into the DC; a tile rendered after
    // a cancel is not copied.
    virtual void PrintBands(HDC dc);

    // Dispatches the thread's waiting messages; printing goes on.
    static BOOL PrintAbortProc(HDC dc, int error);

protected:
    editor::Glyph* m_page { nullptr };
    int m_tileCount { 0 };
    std::unique_ptr<BandedCanvas> m_renderer;
    PrintProgress* m_progress { nullptr };
};

} // namespace lum::print
