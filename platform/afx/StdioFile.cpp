/*
 * Adds a read buffer and line-based text access on top of CFile. Reads are served from m_buffer,
 * filled in blocks, so the file's own position runs ahead of the reader by the unread bytes;
 * writes and seeks first call DropBuffer to undo that. In text mode the line methods translate
 * between CR LF and a bare newline, while Read and Write pass bytes through unchanged.
 */
#include "afxfile.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {

constexpr size_t kBufferSize = 4096;

} // namespace

CStdioFile::CStdioFile(LPCSTR fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

BOOL CStdioFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error)
{
    DropBuffer();
    m_text = (openFlags & typeBinary) == 0;
    return CFile::Open(fileName, openFlags & ~(typeText | typeBinary), error);
}

bool CStdioFile::FillBuffer()
{
    // Call only when every buffered byte has been read, since the old contents are overwritten.
    // The buffer shrinks to what arrived, so its size marks the end of valid data.
    m_buffer.resize(kBufferSize);
    const UINT got = CFile::Read(m_buffer.data(), static_cast<UINT>(kBufferSize));
    m_buffer.resize(got);
    m_bufferPos = 0;
    return got > 0;
}

// Puts the file position back where the reader stands, so that a write or
// seek after reading acts at the right place.
void CStdioFile::DropBuffer()
{
    // After a 4096-byte fill with 100 bytes consumed, 3996 are unread and the file moves back by
    // that much.
    const size_t unread = m_buffer.size() - m_bufferPos;
    m_buffer.clear();
    m_bufferPos = 0;
    if (unread && m_hFile != hFileNull)
        CFile::Seek(-static_cast<LONGLONG>(unread), current);
}

int CStdioFile::GetChar()
{
    if (m_bufferPos == m_buffer.size() && !FillBuffer())
        return -1;
    // Through unsigned char, byte 0xFF comes back as 255 and not as the -1 that means end of file.
    return static_cast<unsigned char>(m_buffer[m_bufferPos++]);
}

BOOL CStdioFile::ReadString(CString& line)
{
    std::string text;
    int ch = GetChar();
    // FALSE only when nothing is left; an empty line or a last line without a newline still gives
    // TRUE.
    if (ch < 0) {
        line.Empty();
        return FALSE;
    }
    for (; ch >= 0 && ch != '\n'; ch = GetChar())
        text += static_cast<char>(ch);
    if (ch == '\n' && m_text && !text.empty() && text.back() == '\r')
        text.pop_back();
    line = text;
    return TRUE;
}

LPSTR CStdioFile::ReadString(LPSTR buffer, UINT maxLength)
{
    if (!buffer || maxLength == 0)
        return nullptr;
    UINT n = 0;
    while (n + 1 < maxLength) {
        const int ch = GetChar();
        if (ch < 0)
            break;
        // The newline is kept here, unlike in the CString overload, but it overwrites a CR just
        // before it.
        if (ch == '\n' && m_text && n > 0 && buffer[n - 1] == '\r')
            --n;
        buffer[n++] = static_cast<char>(ch);
        if (ch == '\n')
            break;
    }
    buffer[n] = '\0';
    return n ? buffer : nullptr;
}

void CStdioFile::WriteString(LPCSTR text)
{
    if (!text)
        return;
    if (!m_text) {
        Write(text, static_cast<UINT>(std::strlen(text)));
        return;
    }
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            out += '\r';
        out += *p;
    }
    Write(out.data(), static_cast<UINT>(out.size()));
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    const size_t buffered = std::min<size_t>(count, m_buffer.size() - m_bufferPos);
    if (buffered) {
        std::memcpy(out, m_buffer.data() + m_bufferPos, buffered);
        m_bufferPos += buffered;
        done = static_cast<UINT>(buffered);
    }
    if (done < count)
        done += CFile::Read(out + done, count - done);
    return done;
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    DropBuffer();
    CFile::Write(buffer, count);
}

LONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    DropBuffer();
    return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() - (m_buffer.size() - m_bufferPos);
}

void CStdioFile::Close()
{
    m_buffer.clear();
    m_bufferPos = 0;
    CFile::Close();
}
