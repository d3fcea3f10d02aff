#include "afxfile.h"

IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)

CSharedFile::CSharedFile(UINT allocFlags, UINT growBytes) : CMemFile(growBytes), m_nAllocFlags(allocFlags) { }

CSharedFile::~CSharedFile()
{
    // The block is freed here, while Free is still this class's.
    Close();
}

BYTE* CSharedFile::Alloc(SIZE_T bytes)
{
    m_hGlobalMemory = ::GlobalAlloc(m_nAllocFlags, bytes);
    return m_hGlobalMemory ? static_cast<BYTE*>(::GlobalLock(m_hGlobalMemory)) : nullptr;
}

BYTE* CSharedFile::Realloc(BYTE*, SIZE_T bytes)
{
    if (!m_bAllowGrow)
        return nullptr;
    ::GlobalUnlock(m_hGlobalMemory);
    HGLOBAL grown = ::GlobalReAlloc(m_hGlobalMemory, bytes, m_nAllocFlags);
    if (!grown) {
        // The old block is still there and still ours: lock it again for the caller's buffer.
        ::GlobalLock(m_hGlobalMemory);
        return nullptr;
    }
    m_hGlobalMemory = grown;
    return static_cast<BYTE*>(::GlobalLock(m_hGlobalMemory));
}

void CSharedFile::Free(BYTE*)
{
    if (!m_hGlobalMemory)
        return;
    ::GlobalUnlock(m_hGlobalMemory);
    ::GlobalFree(m_hGlobalMemory);
    m_hGlobalMemory = nullptr;
}

HGLOBAL CSharedFile::Detach()
{
    HGLOBAL memory = m_hGlobalMemory;
    if (memory)
        ::GlobalUnlock(memory);
    m_hGlobalMemory = nullptr;
    CMemFile::Detach();
    return memory;
}

void CSharedFile::SetHandle(HGLOBAL memory, BOOL allowGrow)
{
    Close();
    m_hGlobalMemory = memory;
    m_lpBuffer = static_cast<BYTE*>(::GlobalLock(memory));
    m_nBufferSize = m_nFileSize = m_lpBuffer ? ::GlobalSize(memory) : 0;
    m_nPosition = 0;
    m_bAllowGrow = allowGrow;
    if (!allowGrow)
        m_nGrowBytes = 0; // writing past the block is "disk full"
    m_bAutoDelete = TRUE;
}
