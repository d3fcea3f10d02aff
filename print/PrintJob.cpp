/*
 * Renders the current page into a device context tile by tile, telling the progress window where
 * it stands, and pumps waiting messages while a document prints.
 */
#include "print/PrintJob.h"

#include "user.h"

namespace lum::print {

// From a destructor this reaches the class's own ReleaseRenderer, not an override in a derived
// class.
PrintJob::~PrintJob()
{
    ReleaseRenderer();
}

void PrintJob::ReleaseRenderer()
{
    if (m_renderer)
        m_renderer->Release();
    m_renderer.reset();
    m_tileCount = 0;
}

void PrintJob::PrintBands(HDC dc)
{
    if (!m_renderer)
        return;
    PrintProgress* reporter = m_progress && m_progress->GetWindow() ? m_progress : nullptr;
    if (reporter)
        reporter->SetRange(0, m_tileCount);
    for (int i = 0; i < m_tileCount;) {
        if (reporter) {
            reporter->SetPos(i);
            if (reporter->IsCancelled())
                break;
        }
        if (!m_renderer->PrepareTile(i))
            break;
        if (m_page) {
            m_renderer->Render(m_page);
        } else {
            // Without a page nothing is drawn, but the tile's dirty rectangles are still taken
            // off, and the tile is blitted all the same.
            while (m_renderer->HasDirtyRect()) {
                m_renderer->PrepareDirtyRect();
                m_renderer->PopDirtyRect();
            }
        }
        // Advanced before the second report, so the bar counts finished tiles: 4 after the last of
        // 4.
        ++i;
        if (reporter) {
            reporter->SetPos(i);
            if (reporter->IsCancelled())
                break;
        }
        m_renderer->BlitTile(dc);
    }
}

BOOL PrintJob::PrintAbortProc(HDC, int)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return TRUE;
}

} // namespace lum::print
