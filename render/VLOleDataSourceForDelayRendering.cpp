#include "render/VLOleDataSourceForDelayRendering.h"

#include "render/WrapCoreList.h"
#include "render/WrapCoreReadyList.h"

#include "afxfile.h"
#include "app/shared/ClipboardFormats.h"

#include <fstream>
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
    if (!format || !file || format->cfFormat != ClipFormat::FileContents() || !m_items || !m_items->EnsureReady(FALSE))
        return FALSE;
    const LONG index = format->lindex;
    if (index < 0 || index >= m_items->Count() || !m_items->At(index) || !m_items->At(index)->GetPath())
        return FALSE;
    std::ifstream in(m_items->At(index)->GetPath(), std::ios::binary);
    if (!in)
        return FALSE;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0)
            file->Write(buffer.data(), static_cast<UINT>(in.gcount()));
    }
    return in.eof() ? TRUE : FALSE;
}

WrapCoreList* WrapCoreListFactory::Create()
{
    return new WrapCoreList;
}

WrapCoreList* ReadyWrapCoreListFactory::Create()
{
    return new WrapCoreReadyList;
}
