/*
 * Walks the entries that match a pattern, reading one entry ahead. FindFile fetches the first into
 * m_next; FindNextFile moves it to m_found, where the getters look, and fetches the one after. So
 * FindNextFile must run once before a getter is used, and its FALSE means that the entry just
 * delivered is the last, not that there is none. Close resets the state, so an object can search
 * again.
 */
#include "afxfile.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CFileFind, CObject)

BOOL CFileFind::FindFile(LPCSTR name, DWORD)
{
    Close();
    const CString pattern = name && *name ? name : "*.*";
    const int backslash = pattern.ReverseFind('\\');
    const int slash = pattern.ReverseFind('/');
    const int cut = backslash > slash ? backslash : slash;
    if (cut >= 0) {
        m_separator = pattern[cut];
        m_root = pattern.Left(cut);
    }
    m_find = ::FindFirstFile(pattern, &m_next);
    m_hasNext = m_find != INVALID_HANDLE_VALUE;
    return m_hasNext;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_hasNext)
        return FALSE;
    m_found = m_next;
    m_hasFound = true;
    m_hasNext = ::FindNextFile(m_find, &m_next) != FALSE;
    return m_hasNext;
}

void CFileFind::Close()
{
    if (m_find != INVALID_HANDLE_VALUE)
        ::FindClose(m_find);
    m_find = INVALID_HANDLE_VALUE;
    m_hasNext = m_hasFound = false;
    m_root.Empty();
    m_separator = '\\';
}

CString CFileFind::GetFileName() const
{
    return m_hasFound ? CString(m_found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    if (!m_hasFound)
        return CString();
    // The root "" of a pattern like "\*.*" is the filesystem root.
    if (m_root.IsEmpty() && m_separator == '/')
        return CString('/') + m_found.cFileName;
    if (m_root.IsEmpty())
        return GetFileName();
    return m_root + m_separator + m_found.cFileName;
}

CString CFileFind::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

ULONGLONG CFileFind::GetLength() const
{
    // Widened before the shift, which a 32-bit value could not hold: high 1 and low 5 give
    // 4294967301.
    return (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const
{
    if (!m_hasFound || !time)
        return FALSE;
    *time = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* time) const
{
    if (!m_hasFound || !time)
        return FALSE;
    *time = m_found.ftCreationTime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* time) const
{
    if (!m_hasFound || !time)
        return FALSE;
    *time = m_found.ftLastAccessTime;
    return TRUE;
}

BOOL CFileFind::IsDots() const
{
    return m_hasFound && IsDirectory()
        && (std::strcmp(m_found.cFileName, ".") == 0 || std::strcmp(m_found.cFileName, "..") == 0);
}
