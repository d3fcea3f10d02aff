/*
 * Wraps a Win32 file handle in an object whose failing system calls become exceptions with a
 * general cause, the system's error number and the file name. Open differs: it returns FALSE and
 * fills in the caller's CFileException, which the constructor turns into a throw. The other calls
 * pass GetLastError to ThrowOsError, which maps the number and raises. After Close or Abort the
 * handle is hFileNull, so the destructor leaves it alone.
 */
#include "afxfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kernel_handles.h"

IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

void CopyMessage(LPSTR message, UINT maxLength, const CString& text)
{
    if (!message || !maxLength)
        return;
    // Cuts the text to fit and ends it with a null: with maxLength 5, "Seek failed" becomes
    // "Seek". The text is passed as an argument, since a percent sign in a file name would
    // otherwise be read as a format.
    std::snprintf(message, maxLength, "%s", static_cast<LPCSTR>(text));
}

} // namespace

// Several system errors share one cause: a refused access and an already existing file both give
// accessDenied, so only m_lOsError tells them apart. Numbers not listed give generic.
int CFileException::OsErrorToException(LONG osError)
{
    switch (osError) {
    case 0:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    default:
        return generic;
    }
}

// Does not return. The caller passes the error number, which it has to fetch before another system
// call can overwrite it.
void CFileException::ThrowOsError(LONG osError, LPCSTR fileName)
{
    AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

BOOL CFileException::GetErrorMessage(LPSTR message, UINT maxLength, UINT* helpContext)
{
    if (helpContext)
        *helpContext = static_cast<UINT>(m_cause);
    // Indexed by m_cause, so the order must follow the cause values, with endOfFile last. A new
    // cause needs its text at its own index.
    static const char* const texts[] = {
        "No error occurred",
        "An unknown error occurred while accessing %s.",
        "%s was not found.",
        "%s contains an invalid path.",
        "%s could not be opened because there are too many open files.",
        "Access to %s was denied.",
        "An unsupported operation was attempted on %s.",
        "%s could not be removed because it is the current folder.",
        "%s could not be created because the folder is full.",
        "Seek failed on %s.",
        "A hardware input/output error was reported while accessing %s.",
        "A sharing violation occurred while accessing %s.",
        "A locking violation occurred while accessing %s.",
        "The disk is full while accessing %s.",
        "An attempt was made to access %s past its end.",
    };
    // A cause outside the table, such as -1, gets the generic text instead of reading beyond the
    // array. The help context above still receives the raw value.
    const int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : generic;
    CString text;
    text.Format(texts[cause], m_strFileName.IsEmpty() ? "an unnamed file" : static_cast<LPCSTR>(m_strFileName));
    CopyMessage(message, maxLength, text);
    return TRUE;
}

void AfxThrowFileException(int cause, LONG osError, LPCSTR fileName)
{
    // Thrown as a pointer to a heap object, so the handler that ends it must call Delete, as
    // CDocument::OnSaveDocument does.
    throw new CFileException(cause, osError, fileName);
}

CFile::CFile(LPCSTR fileName, UINT openFlags)
{
    // This local ends with the constructor, so its values are copied into the exception that is
    // thrown. ~CFile does not run after that throw, but a failed Open leaves no handle to close.
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    // Abort is used because Close can throw, and an exception leaving a destructor ends the
    // program. A failure here goes unreported; a writer that needs to know must call Close itself.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

// Turns the flags into CreateFile arguments. modeRead with shareDenyWrite becomes GENERIC_READ,
// FILE_SHARE_READ and OPEN_EXISTING; modeCreate, modeWrite and shareExclusive become
// GENERIC_WRITE, no sharing and CREATE_ALWAYS. The object should hold no open file, since m_hFile
// is reset first.
BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error)
{
    m_bCloseOnDelete = FALSE;
    m_hFile = hFileNull;
    m_strFileName = fileName;

    DWORD access = GENERIC_READ;
    // The access mode is one value in the low two bits, so it is compared whole and not tested bit
    // by bit. The sharing mode is handled the same way below.
    switch (openFlags & 3) {
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    case modeReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        break;
    }
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    switch (openFlags & 0x70) {
    case shareExclusive:
        share = 0;
        break;
    case shareDenyWrite:
        share = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    default:
        break;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeNoTruncate counts only together with modeCreate: it keeps the contents of an existing
    // file, which CREATE_ALWAYS would empty.
    if (openFlags & modeCreate)
        disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    HANDLE file = CreateFile(fileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error) {
            const LONG os = static_cast<LONG>(GetLastError());
            error->m_lOsError = os;
            error->m_cause = CFileException::OsErrorToException(os);
            error->m_strFileName = fileName;
        }
        return FALSE;
    }
    m_hFile = file;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

// Near the end of the file the result can be less than count, and at the end it is 0, without an
// exception; callers have to check it.
UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return read;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, buffer, count, &written, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    // A write that succeeds but falls short is reported as a full disk, with -1 because there is
    // no system error to pass on.
    if (written != count)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

// Returns the new position counted from the start: offset -10 from the end of a 100-byte file
// gives 90.
LONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    LARGE_INTEGER distance {};
    distance.QuadPart = offset;
    LARGE_INTEGER position {};
    if (!SetFilePointerEx(m_hFile, distance, &position, from))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return position.QuadPart;
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero {};
    zero.QuadPart = 0;
    LARGE_INTEGER position {};
    // Moving by 0 from the current place reports the position without changing it.
    if (!SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(m_hFile, &size))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG newLength)
{
    // SetEndOfFile cuts or extends the file at its pointer, so the pointer has to move first. It
    // stays at newLength afterwards.
    Seek(static_cast<LONGLONG>(newLength), begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Close()
{
    const bool failed = m_hFile != hFileNull && !CloseHandle(m_hFile);
    // Marked as closed before the throw, so that neither the destructor nor Abort closes the same
    // handle again.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (failed)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}

CString CFile::GetFileName() const
{
    const int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
    return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    // Only the last extension goes: a.tar.gz gives a.tar. A dot in first place is kept, so
    // .profile stays whole.
    return dot > 0 ? name.Left(dot) : name;
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName)
{
    // MoveFile refuses an existing newName, unlike the replacing move in
    // CDocument::OnSaveDocument.
    if (!MoveFile(oldName, newName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), oldName);
}

void CFile::Remove(LPCSTR fileName)
{
    if (!DeleteFile(fileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}
