// CString: the class library's text string. Multibyte text is UTF-8, so lengths
// and indexes count bytes, as they count bytes of ANSI text on Windows.
// Format follows printf in the C locale whatever the user's locale is, so
// numbers read back the same everywhere; "%I64d" is accepted for "%lld".
//
// A CString cannot be handed to a "..." parameter by value (the compiler refuses
// it): pass (LPCTSTR)text or text.GetString().
#pragma once

#include <cstdarg>
#include <string>

#include "wintypes.h"

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    // A MAKEINTRESOURCE number in place of the text loads that resource string.
    CString(LPCSTR text);
    CString(LPCSTR text, int length);
    CString(const unsigned char* text) : CString(reinterpret_cast<LPCSTR>(text)) { }
    CString(LPCWSTR text);
    CString(char ch, int repeat = 1);
    CString(const std::string& text) : m_text(text) { }

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR text);
    CString& operator=(char ch);
    CString& operator=(const std::string& text);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }
    operator LPCSTR() const { return m_text.c_str(); }
    LPCSTR GetString() const { return m_text.c_str(); }
    const std::string& Str() const { return m_text; }

    CString& operator+=(const CString& text);
    CString& operator+=(LPCSTR text);
    CString& operator+=(char ch);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCSTR b);
    friend CString operator+(LPCSTR a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    // Byte order (UTF-8 orders by code point); NoCase folds ASCII letters only;
    // Collate uses the user's locale.
    int Compare(LPCSTR text) const;
    int CompareNoCase(LPCSTR text) const;
    int Collate(LPCSTR text) const;
    int CollateNoCase(LPCSTR text) const;

    // Out-of-range counts and starts are clamped to the string.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(LPCSTR charSet) const;
    CString SpanExcluding(LPCSTR charSet) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();

    // Without an argument: white space (blank, tab, new line, carriage return,
    // vertical tab, form feed).
    void TrimLeft();
    void TrimLeft(char target);
    void TrimLeft(LPCSTR targets);
    void TrimRight();
    void TrimRight(char target);
    void TrimRight(LPCSTR targets);
    void Trim() { TrimRight(); TrimLeft(); }

    // Answer the number of replacements or removals.
    int Replace(char oldChar, char newChar);
    int Replace(LPCSTR oldText, LPCSTR newText);
    int Remove(char ch);
    // Answer the new length. An index past the end appends.
    int Insert(int index, char ch);
    int Insert(int index, LPCSTR text);
    int Delete(int index, int count = 1);

    // Answer the zero-based index or -1.
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR text, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR charSet) const;

    void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    void Format(UINT formatId, ...);
    void FormatV(LPCSTR format, va_list args);
    // Resource string `id` of the resource source; FALSE (and empty) when absent.
    BOOL LoadString(UINT id);

    // The buffer holds at least minLength bytes and a terminating zero; after
    // writing into it, ReleaseBuffer sets the length (-1: up to the first zero).
    LPSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);
    LPSTR GetBufferSetLength(int newLength);
    LPSTR LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() { }
    void FreeExtra() { m_text.shrink_to_fit(); }

private:
    std::string m_text;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCSTR b);
bool operator==(LPCSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCSTR b);
bool operator!=(LPCSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCSTR b);
bool operator<(LPCSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCSTR b);
bool operator>(LPCSTR a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, LPCSTR b);
bool operator<=(LPCSTR a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, LPCSTR b);
bool operator>=(LPCSTR a, const CString& b);

// Loads resource string `id` into `text` through the resource source of the
// class library (AfxGetResourceHandle).
BOOL AfxLoadString(UINT id, CString& text);
