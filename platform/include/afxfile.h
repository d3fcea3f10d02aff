// Files of the class library: CFile over the kernel's files, CStdioFile for
// lines of text, CMemFile in memory, CFileFind over folder listings, and
// CArchive, the binary stream that stores values and strings little-endian.
// Failures raise CFileException (CArchiveException for a damaged or short
// archive) as pointers; the catcher calls Delete.
#pragma once

#include <vector>

#include "afxobj.h"
#include "afxstr.h"
#include "kernel_files.h"
#include "kernel_memory.h"

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }
    static int OsErrorToException(LONG osError);
    [[noreturn]] static void ThrowOsError(LONG osError, LPCSTR fileName = nullptr);
    BOOL GetErrorMessage(LPSTR message, UINT maxLength, UINT* helpContext = nullptr) override;

    int m_cause { none };
    LONG m_lOsError { -1 };
    CString m_strFileName;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCSTR fileName = nullptr);

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    explicit CFile(HANDLE file) : m_hFile(file) { }
    // Throws CFileException when the file cannot be opened.
    CFile(LPCSTR fileName, UINT openFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Answers FALSE and fills `error` (when given) instead of throwing.
    virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual LONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return static_cast<ULONGLONG>(Seek(0, end)); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual void Flush();
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    CString GetFileName() const;
    CString GetFileTitle() const;
    CString GetFilePath() const { return m_strFileName; }
    void SetFilePath(LPCSTR path) { m_strFileName = path; }
    operator HANDLE() const { return m_hFile; }

    static void Rename(LPCSTR oldName, LPCSTR newName);
    static void Remove(LPCSTR fileName);

    HANDLE m_hFile { INVALID_HANDLE_VALUE };
    static const HANDLE hFileNull;

protected:
    BOOL m_bCloseOnDelete { FALSE };
    CString m_strFileName;
};

// Text lines: ReadString stops after "\n" and drops it (with a "\r" before it
// in text mode); WriteString writes "\n" as "\r\n" in text mode, as the
// suite's text files have it.
class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(LPCSTR fileName, UINT openFlags);

    BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    // FALSE at the end of the file with nothing read.
    BOOL ReadString(CString& line);
    // Keeps the "\n" (as fgets); null at the end of the file.
    LPSTR ReadString(LPSTR buffer, UINT maxLength);
    void WriteString(LPCSTR text);

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    LONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    void Close() override;

private:
    bool FillBuffer();
    void DropBuffer();
    int GetChar();

    bool m_text { true };
    std::vector<char> m_buffer;
    size_t m_bufferPos { 0 };
};

// A file in memory that grows in steps of growBytes. Memory attached with
// growBytes 0 is fixed: writing past it throws diskFull.
class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT growBytes = 1024);
    CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
    // Hands the memory (malloc'ed) to the caller, who frees it with free().
    BYTE* Detach();

    BOOL Open(LPCSTR, UINT, CFileException* = nullptr) override { return FALSE; }
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    LONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG newLength) override;
    void Flush() override { }
    void Close() override;
    void Abort() override { Close(); }

protected:
    virtual BYTE* Alloc(SIZE_T bytes);
    virtual BYTE* Realloc(BYTE* memory, SIZE_T bytes);
    virtual void Free(BYTE* memory);
    void GrowFile(SIZE_T newLength);

    UINT m_nGrowBytes { 1024 };
    SIZE_T m_nPosition { 0 };
    SIZE_T m_nBufferSize { 0 };
    SIZE_T m_nFileSize { 0 };
    BYTE* m_lpBuffer { nullptr };
    BOOL m_bAutoDelete { TRUE };
};

// A CMemFile in a global memory block, for data handed to the clipboard or a
// drag; Detach hands the (unlocked) block to the caller.
class CSharedFile : public CMemFile {
    DECLARE_DYNAMIC(CSharedFile)
public:
    explicit CSharedFile(UINT allocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, UINT growBytes = 4096);
    ~CSharedFile() override;

    HGLOBAL Detach();
    // Takes over `memory` (its whole size is the file's contents).
    void SetHandle(HGLOBAL memory, BOOL allowGrow = TRUE);

protected:
    BYTE* Alloc(SIZE_T bytes) override;
    BYTE* Realloc(BYTE* memory, SIZE_T bytes) override;
    void Free(BYTE* memory) override;

    UINT m_nAllocFlags;
    HGLOBAL m_hGlobalMemory { nullptr };
    BOOL m_bAllowGrow { TRUE };
};

class CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind() = default;
    ~CFileFind() override { Close(); }

    BOOL FindFile(LPCSTR name = nullptr, DWORD unused = 0);
    // Moves to the next entry; answers FALSE when that entry is the last one
    // (its data is still valid), as the usual loop expects.
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetFileTitle() const;
    CString GetRoot() const { return m_root; }
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(FILETIME* time) const;
    BOOL GetCreationTime(FILETIME* time) const;
    BOOL GetLastAccessTime(FILETIME* time) const;
    BOOL MatchesMask(DWORD mask) const { return (m_found.dwFileAttributes & mask) != 0; }
    BOOL IsDots() const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }

private:
    HANDLE m_find { INVALID_HANDLE_VALUE };
    WIN32_FIND_DATA m_found {};
    WIN32_FIND_DATA m_next {};
    bool m_hasNext { false };
    bool m_hasFound { false };
    CString m_root;
    char m_separator { '\\' };
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(int cause = none, LPCSTR fileName = nullptr) : m_cause(cause), m_strFileName(fileName) { }
    BOOL GetErrorMessage(LPSTR message, UINT maxLength, UINT* helpContext = nullptr) override;

    int m_cause { none };
    CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR fileName = nullptr);

class CDocument;

// Values are stored little-endian at their natural size (int and UINT as 32
// bits). A string is its length (one byte below 255; else 0xFF and 16 bits
// below 0xFFFE; else 0xFF, 0xFFFF and 32 bits) followed by its bytes.
class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }
    void Close();
    void Abort() { m_pFile = nullptr; }
    void Flush();

    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // A line up to "\n" (dropped, with a "\r" before it); FALSE at the end.
    BOOL ReadString(CString& line);
    void WriteString(LPCSTR text);

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(char value) { return *this << static_cast<BYTE>(value); }
    CArchive& operator<<(WORD value);
    CArchive& operator<<(short value) { return *this << static_cast<WORD>(value); }
    CArchive& operator<<(LONG value);
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(LONGLONG value);
    CArchive& operator<<(ULONGLONG value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(char& value) { return *this >> reinterpret_cast<BYTE&>(value); }
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(short& value) { return *this >> reinterpret_cast<WORD&>(value); }
    CArchive& operator>>(LONG& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(LONGLONG& value);
    CArchive& operator>>(ULONGLONG& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);

    CDocument* m_pDocument { nullptr };

private:
    void ReadExactly(void* buffer, UINT count);

    CFile* m_pFile { nullptr };
    UINT m_nMode { store };
};

CArchive& operator<<(CArchive& archive, const CString& text);
CArchive& operator>>(CArchive& archive, CString& text);
