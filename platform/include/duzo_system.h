// System classes of the imaging library: text, re-entrant locks, OS facts,
// byte streams and temporary files.
#pragma once

#include "checked_mutex.h"
#include "wintypes.h"

#include <string>
#include <vector>

// A growable multibyte (UTF-8) string.
class TString {
public:
    TString() = default;
    TString(const char* text) : m_text(text ? text : "") { }
    TString(const std::string& text) : m_text(text) { }

    TString& operator=(const char* text)
    {
        m_text = text ? text : "";
        return *this;
    }
    TString& operator+=(const char* text)
    {
        if (text)
            m_text += text;
        return *this;
    }
    TString& operator+=(const TString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    TString& operator+=(char c)
    {
        m_text += c;
        return *this;
    }
    void Append(const char* text, int length = -1);

    operator const char*() const { return m_text.c_str(); }
    const char* GetString() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    bool operator==(const TString& other) const { return m_text == other.m_text; }
    bool operator==(const char* text) const { return m_text == (text ? text : ""); }

private:
    std::string m_text;
};

// Anything a TAutoLock can hold.
class TSyncObject {
public:
    virtual ~TSyncObject() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// Re-entrant for its owner thread: the edit lock is taken again by code that
// already holds it (an edit command that renders, a render that measures).
// Its Lock and Unlock are separate calls, as the interface it implements wants,
// which the lock analysis cannot pair: new code uses lum::RecursiveMutex.
class TCriticalSection : public TSyncObject {
public:
    void Lock() NO_THREAD_SAFETY_ANALYSIS override { m_mutex.Lock(); }
    void Unlock() NO_THREAD_SAFETY_ANALYSIS override { m_mutex.Unlock(); }
    BOOL TryLock() NO_THREAD_SAFETY_ANALYSIS { return m_mutex.TryLock() ? TRUE : FALSE; }

private:
    lum::RecursiveMutex m_mutex;
};

// Holds a sync object for its lifetime; a null object holds nothing.
class TAutoLock {
public:
    explicit TAutoLock(TSyncObject* object) : m_object(object)
    {
        if (m_object)
            m_object->Lock();
    }
    explicit TAutoLock(TSyncObject& object) : TAutoLock(&object) { }
    ~TAutoLock()
    {
        if (m_object)
            m_object->Unlock();
    }
    TAutoLock(const TAutoLock&) = delete;
    TAutoLock& operator=(const TAutoLock&) = delete;

private:
    TSyncObject* m_object { nullptr };
};

// Facts about the operating system as the program's checks expect them: this
// port always answers the NT family (platform kind 4), version 5.1.
class TOSInfo {
public:
    static constexpr int kPlatformNT = 4;
    TOSInfo() = default;
    static TOSInfo& Instance();
    int GetPlatformId() const { return m_platform; }
    int GetMajorVersion() const { return m_major; }
    int GetMinorVersion() const { return m_minor; }
    BOOL IsNT() const { return m_platform == kPlatformNT; }

private:
    int m_platform { kPlatformNT };
    int m_major { 5 };
    int m_minor { 1 };
};

// A byte stream. Every operation answers a negative value on failure.
class TStream {
public:
    virtual ~TStream() = default;
    virtual LONGLONG Read(void* buffer, LONGLONG count) = 0;
    virtual LONGLONG Write(const void* buffer, LONGLONG count) = 0;
    virtual LONGLONG Seek(LONGLONG offset, int origin) = 0; // origin: SEEK_SET/CUR/END values 0/1/2
    virtual LONGLONG GetPosition() const = 0;
    virtual LONGLONG GetLength() const = 0;
    LONGLONG SeekFromBegin(LONGLONG offset) { return Seek(offset, 0); }
    LONGLONG SeekToEnd() { return Seek(0, 2); }
};

// A file stream. Open modes: 1 read, 2 write (created or truncated),
// 3 read and write (created when missing, kept otherwise).
class TStreamFile : public TStream {
public:
    static constexpr int kRead = 1;
    static constexpr int kWrite = 2;
    static constexpr int kReadWrite = 3;

    TStreamFile() = default;
    ~TStreamFile() override;
    TStreamFile(const TStreamFile&) = delete;
    TStreamFile& operator=(const TStreamFile&) = delete;

    BOOL Open(const char* path, int mode);
    void Close();
    BOOL IsOpen() const { return m_fd >= 0; }
    // Reads and writes an open descriptor that stays its opener's: Detach
    // hands it back (Close and the destructor then leave it open).
    void Attach(int fd)
    {
        Close();
        m_fd = fd;
    }
    int Detach()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

    LONGLONG Read(void* buffer, LONGLONG count) override;
    LONGLONG Write(const void* buffer, LONGLONG count) override;
    LONGLONG Seek(LONGLONG offset, int origin) override;
    LONGLONG GetPosition() const override;
    LONGLONG GetLength() const override;

private:
    int m_fd { -1 };
};

// A stream over a growable memory block.
class TStreamMemory : public TStream {
public:
    TStreamMemory() = default;
    TStreamMemory(const void* data, LONGLONG size); // a copy to read from

    LONGLONG Read(void* buffer, LONGLONG count) override;
    LONGLONG Write(const void* buffer, LONGLONG count) override;
    LONGLONG Seek(LONGLONG offset, int origin) override;
    LONGLONG GetPosition() const override { return m_position; }
    LONGLONG GetLength() const override { return static_cast<LONGLONG>(m_data.size()); }

    BYTE* GetBuffer() { return m_data.data(); }
    const BYTE* GetBuffer() const { return m_data.data(); }
    void Clear();

private:
    std::vector<BYTE> m_data;
    LONGLONG m_position { 0 };
};

// Temporary files in the user's private temporary folder
// ($LUM_TEMP_DIR, else $XDG_CACHE_HOME/lumarchive/temp, mode 0700).
class TTempFile {
public:
    // A new unique path "<folder>/duzo-XXXXXX.<extension>"; the file is created
    // empty so that the name stays taken. FALSE when the folder is unusable.
    static BOOL GetTempFileNameA(const char* extension, TString& path);
    static BOOL GetTempFileNameA(const char* extension, char* buffer, int size);
    // The folder with a trailing '/'; FALSE when it cannot be made.
    static BOOL GetTempDirectory(char* buffer, int size);
    static BOOL IsTempFile(const char* path);
    // Deletes the file only when it lies in the temporary folder.
    static BOOL DeleteTempFile(const char* path);
};
