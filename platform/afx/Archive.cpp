/*
 * Moves numbers, strings and raw bytes between memory and a CFile, in the one direction that the
 * mode allows. Inserters go through Store to Write and extractors through ReadExactly to Read,
 * each reaching the file at once without a buffer in between. The stream carries no type marks, so
 * values must be extracted with the same types and in the same order as they were inserted.
 * Strings put a variable-size length first. Failures leave as thrown CArchiveException pointers.
 */
#include "afxfile.h"

#include <cstdio>
#include <cstring>

#include "kernel_locale.h"

IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

template <class T>
void Store(CArchive& archive, T value)
{
    BYTE bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T)); // the platform is little-endian
    archive.Write(bytes, sizeof(T));
}

} // namespace

BOOL CArchiveException::GetErrorMessage(LPSTR message, UINT maxLength, UINT* helpContext)
{
    // The cause is handed out even when there is no buffer for the text and the answer is FALSE.
    if (helpContext)
        *helpContext = static_cast<UINT>(m_cause);
    if (!message || !maxLength)
        return FALSE;
    // The table is indexed by the cause itself, so its order must follow the values of the
    // exception's cause constants.
    static const char* const texts[] = {
        "No error occurred.",
        "An unexpected error occurred while reading or writing %s.",
        "An attempt was made to write to %s while reading it.",
        "An attempt was made to read %s past its end.",
        "An attempt was made to read from %s while writing it.",
        "%s has an invalid format.",
        "%s contains an unexpected object.",
        "%s contains an object of an unsupported version.",
    };
    // A cause outside 0 to badSchema is shown as generic, which keeps the index inside the table.
    const int cause = m_cause >= 0 && m_cause <= badSchema ? m_cause : generic;
    std::snprintf(message, maxLength, texts[cause],
                  m_strFileName.IsEmpty() ? "the file" : static_cast<LPCSTR>(m_strFileName));
    return TRUE;
}

void AfxThrowArchiveException(int cause, LPCSTR fileName)
{
    // Thrown as a pointer to a heap object, so handlers catch CArchiveException* and the one that
    // ends the handling has to free it.
    throw new CArchiveException(cause, fileName);
}

// The last two parameters, a buffer size and a buffer in MFC, are ignored. The archive only
// borrows the file: neither Close nor the destructor closes it.
CArchive::CArchive(CFile* file, UINT mode, int, void*) : m_pFile(file), m_nMode(mode) { }

CArchive::~CArchive()
{
    m_pFile = nullptr;
}

// Once the file is let go, Read answers 0 and Write does nothing, while ReadExactly throws for any
// count above 0.
void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}

void CArchive::Flush() { }

// May answer fewer bytes than asked near the end of the file; callers that need them all use
// ReadExactly. The direction is checked first, so reading a storing archive throws even for a
// count of 0.
UINT CArchive::Read(void* buffer, UINT count)
{
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly);
    return m_pFile && count ? m_pFile->Read(buffer, count) : 0;
}

void CArchive::Write(const void* buffer, UINT count)
{
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly);
    if (m_pFile && count)
        m_pFile->Write(buffer, count);
}

// Turns a short read into an endOfFile exception, by which time the buffer may already be partly
// filled.
void CArchive::ReadExactly(void* buffer, UINT count)
{
    if (Read(buffer, count) != count)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile ? static_cast<LPCSTR>(m_pFile->GetFilePath()) : nullptr);
}

// The result says whether a byte was consumed, not whether the line has text. "a\r\n\r\nb" gives
// "a", "" and "b", each with TRUE, and only the next call answers FALSE.
BOOL CArchive::ReadString(CString& line)
{
    std::string text;
    char ch = 0;
    bool any = false;
    while (Read(&ch, 1) == 1) {
        any = true;
        if (ch == '\n')
            break;
        text += ch;
    }
    // The carriage return goes only when a line feed ended the line; one that is the last byte of
    // the file stays in the text.
    if (ch == '\n' && !text.empty() && text.back() == '\r')
        text.pop_back();
    line = text;
    return any;
}

// Writes neither a length nor a line end, so the caller must add the "\n" that ReadString looks
// for.
void CArchive::WriteString(LPCSTR text)
{
    if (text)
        Write(text, static_cast<UINT>(std::strlen(text)));
}

// The overload chosen fixes the stored width: a WORD of 0x1234 becomes the two bytes 34 12.
// Changing the type of an inserted variable therefore changes the file format.
CArchive& CArchive::operator<<(BYTE value) { Store(*this, value); return *this; }
CArchive& CArchive::operator<<(WORD value) { Store(*this, value); return *this; }
CArchive& CArchive::operator<<(LONG value) { Store(*this, value); return *this; }
CArchive& CArchive::operator<<(DWORD value) { Store(*this, value); return *this; }
CArchive& CArchive::operator<<(LONGLONG value) { Store(*this, value); return *this; }
CArchive& CArchive::operator<<(ULONGLONG value) { Store(*this, value); return *this; }
CArchive& CArchive::operator<<(float value) { Store(*this, value); return *this; }
CArchive& CArchive::operator<<(double value) { Store(*this, value); return *this; }
// The bytes land directly in the variable, which relies on the same little-endian layout as Store.
CArchive& CArchive::operator>>(BYTE& value) { ReadExactly(&value, sizeof value); return *this; }
CArchive& CArchive::operator>>(WORD& value) { ReadExactly(&value, sizeof value); return *this; }
CArchive& CArchive::operator>>(LONG& value) { ReadExactly(&value, sizeof value); return *this; }
CArchive& CArchive::operator>>(DWORD& value) { ReadExactly(&value, sizeof value); return *this; }
CArchive& CArchive::operator>>(LONGLONG& value) { ReadExactly(&value, sizeof value); return *this; }
CArchive& CArchive::operator>>(ULONGLONG& value) { ReadExactly(&value, sizeof value); return *this; }
CArchive& CArchive::operator>>(float& value) { ReadExactly(&value, sizeof value); return *this; }
CArchive& CArchive::operator>>(double& value) { ReadExactly(&value, sizeof value); return *this; }

namespace {

// Short lengths take one byte and longer ones are escaped with 0xFF: 254 is FE, 300 is FF 2C 01,
// and 65534 is FF FF FF FE FF 00 00.
void StoreLength(CArchive& archive, DWORD length)
{
    if (length < 255) {
        // 255 cannot use this form, because the byte 0xFF announces a WORD.
        archive << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        // The WORD form stops at 0xFFFD, since 0xFFFE marks UTF-16 text and 0xFFFF announces a
        // DWORD.
        archive << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else {
        archive << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << length;
    }
}

// Answers the length; `wide` becomes true when the writer marked the text as
// UTF-16 (the 0xFFFE marker before the real length).
DWORD LoadLength(CArchive& archive, bool& wide)
{
    wide = false;
    for (;;) {
        BYTE b = 0;
        archive >> b;
        if (b < 0xFF)
            return b;
        WORD w = 0;
        archive >> w;
        if (w == 0xFFFE) {
            wide = true;
            // The real length follows in the same escaped form, so reading starts over: FF FE FF
            // 05 means five UTF-16 units.
            continue;
        }
        if (w < 0xFFFF)
            return w;
        DWORD d = 0;
        archive >> d;
        return d;
    }
}

} // namespace

// Stores the narrow form only, without a terminator; an empty string is the single byte 0.
CArchive& operator<<(CArchive& archive, const CString& text)
{
    StoreLength(archive, static_cast<DWORD>(text.GetLength()));
    archive.Write(static_cast<LPCSTR>(text), static_cast<UINT>(text.GetLength()));
    return archive;
}

CArchive& operator>>(CArchive& archive, CString& text)
{
    bool wide = false;
    const DWORD length = LoadLength(archive, wide);
    // A length the file cannot hold is damage, not a reason to allocate.
    CFile* file = archive.GetFile();
    // The length counts units, not bytes. The product is taken in 64 bits because 0x80000000 wide
    // units would wrap to 0 in 32.
    const ULONGLONG unitSize = wide ? 2 : 1;
    if (file && static_cast<ULONGLONG>(length) * unitSize > file->GetLength() - file->GetPosition())
        AfxThrowArchiveException(CArchiveException::endOfFile, file->GetFilePath());
    if (!wide) {
        std::string bytes(length, '\0');
        if (length && archive.Read(bytes.data(), length) != length)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        text = bytes;
        return archive;
    }
    std::u16string units(length, u'\0');
    if (length && archive.Read(units.data(), length * 2) != length * 2)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    // Only a pointer is passed on, so the converted text ends at the first zero unit.
    text = CString(units.c_str());
    return archive;
}
