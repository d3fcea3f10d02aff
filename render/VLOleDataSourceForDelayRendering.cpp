/*
 * Hands the bytes of kept items to a drop target when it asks for them, and makes the lists items
 * travel in. Items join through AddItem; a later request picks one by index, has the list made
 * ready and copies that item's file in blocks. The factories return a raw new list.
 */
#include "render/VLOleDataSourceForDelayRendering.h"

#include "render/WrapCoreList.h"
#include "render/WrapCoreReadyList.h"

#include "afxfile.h"
#include "appshared/ClipboardFormats.h"
#include "kernel.h"

#include <vector>

VLOleDataSourceForDelayRendering::VLOleDataSourceForDelayRendering(WrapCoreList* items) : m_items(items) { }

VLOleDataSourceForDelayRendering::~VLOleDataSourceForDelayRendering() = default;

BOOL VLOleDataSourceForDelayRendering::AddItem(WrapCore* item)
{
    if (!item)
        return FALSE;
    if (!m_items)
        m_items = std::make_unique<WrapCoreList>();
    m_items->Add(item);
    return TRUE;
}

BOOL VLOleDataSourceForDelayRendering::OnRenderFileData(LPFORMATETC format, CFile* file)
{
    // EnsureReady is tested last, so a request for another format does not start that work.
    if (!format || !file || format->cfFormat != ClipFormat::FileContents() || !m_items || !m_items->EnsureReady(FALSE))
        return FALSE;
    const LONG index = format->lindex;
    if (index < 0 || index >= m_items->Count() || !m_items->At(index) || !m_items->At(index)->GetPath())
        return FALSE;
    // Through the file layer, which opens files only (never a FIFO or device
    // named like a photo).
    HANDLE in = CreateFile(m_items->At(index)->GetPath(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return FALSE;
    std::vector<char> buffer(1 << 16);
    DWORD got = 0;
    BOOL read = FALSE;
    // Zero bytes read ends the loop with TRUE, a read error with FALSE; blocks written before the
    // error stay in the target.
    while ((read = ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) && got > 0)
        file->Write(buffer.data(), got);
    CloseHandle(in);
    return read;
}

WrapCoreList* WrapCoreListFactory::Create()
{
    return new WrapCoreList;
}

WrapCoreList* ReadyWrapCoreListFactory::Create()
{
    return new WrapCoreReadyList;
}
