/*
 * Implements CString on top of a std::string held in m_text, with int lengths and indexes. The
 * constructor and assignment from a C string take a pointer whose value fits in 16 bits as a
 * string resource id. Left, Right and the Span methods come down to Mid, which clamps its
 * arguments; the comparison operators rest on Compare, except equality of two CStrings, which uses
 * Str. Formatting measures first and then writes, under the C locale. A caller that writes through
 * GetBuffer must call ReleaseBuffer to make the length right again.
 */
#include "afxstr.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "kernel_locale.h"
#include "user.h"

namespace {

// MAKEINTRESOURCE puts an id in the low 16 bits of a pointer; 101 is such an id, while null is
// not.
bool IsIntResource(LPCSTR text)
{
    return text && (reinterpret_cast<ULONG_PTR>(text) >> 16) == 0;
}

// A fixed list, so trimming does not depend on the locale as isspace would.
bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

int Clamp(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

// The C locale for this thread while formatting, so that a user locale with a
// decimal comma never changes what Format produces.
class CLocaleScope {
public:
    CLocaleScope()
    {
        // Created once and kept; uselocale then switches this thread alone, and the destructor
        // puts the former locale back.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        m_previous = uselocale(c);
    }
    ~CLocaleScope() { uselocale(m_previous); }

private:
    locale_t m_previous;
};

// "%I64d" and friends (64-bit sizes of the Windows run time) become "%lld".
std::string TranslateFormat(LPCSTR format)
{
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += "%%";
            ++p;
            continue;
        }
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            out += "ll";
            p += 2;
            continue;
        }
        out += *p;
    }
    return out;
}

} // namespace

namespace {

// Serves the operator+ overloads below; working on the copy r leaves both operands as they were.
template <class A, class B>
CString Concat(const A& a, const B& b)
{
    CString r(a);
    r += b;
    return r;
}

} // namespace

CString::CString(LPCSTR text)
{
    if (IsIntResource(text))
        LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)));
    else if (text)
        m_text = text;
}

CString::CString(LPCSTR text, int length)
{
    // No resource check here. The text need not be terminated and may contain NULs, which suits
    // AfxLoadString, where a resource string comes as a pointer and a length.
    if (text && length > 0)
        m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(LPCWSTR text)
{
    if (!text || !*text)
        return;
    // The length -1 makes the count include the terminator, so a size of 1 means no text. The
    // final resize drops that byte: a text of two UTF-8 bytes gives size 3, then length 2.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return;
    m_text.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, m_text.data(), size, nullptr, nullptr);
    m_text.resize(static_cast<size_t>(size - 1));
}

CString::CString(char ch, int repeat)
{
    if (repeat > 0)
        m_text.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(LPCSTR text)
{
    if (IsIntResource(text)) {
        LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)));
        return *this;
    }
    // The source may point into this string's own buffer.
    std::string copy = text ? std::string(text) : std::string();
    m_text.swap(copy);
    return *this;
}

CString& CString::operator=(char ch)
{
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator=(const std::string& text)
{
    m_text = text;
    return *this;
}

char CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        return '\0';
    return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch)
{
    if (index >= 0 && index < GetLength())
        m_text[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& text)
{
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(LPCSTR text)
{
    if (text)
        m_text += std::string(text);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_text += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    return Concat(a, b);
}

CString operator+(const CString& a, LPCSTR b)
{
    return Concat(a, b);
}

CString operator+(LPCSTR a, const CString& b)
{
    return Concat(a, b);
}

CString operator+(const CString& a, char b)
{
    return Concat(a, b);
}

CString operator+(char a, const CString& b)
{
    return Concat(a, b);
}

int CString::Compare(LPCSTR text) const
{
    return _mbscmp(m_text.c_str(), text ? text : "");
}

int CString::CompareNoCase(LPCSTR text) const
{
    return _mbsicmp(m_text.c_str(), text ? text : "");
}

int CString::Collate(LPCSTR text) const
{
    // CompareString returns 1, 2 or 3 for less, equal or greater; taking 2 away gives the usual
    // -1, 0 or 1.
    return CompareString(GetUserDefaultLCID(), 0, m_text.c_str(), -1, text ? text : "", -1) - 2;
}

int CString::CollateNoCase(LPCSTR text) const
{
    return CompareString(GetUserDefaultLCID(), NORM_IGNORECASE, m_text.c_str(), -1, text ? text : "", -1) - 2;
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    // first is clamped before count, since the room left depends on it. For "hello", Mid(3, 10)
    // gives first 3, count 2 and "lo".
    first = Clamp(first, 0, GetLength());
    count = Clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    count = Clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(LPCSTR charSet) const
{
    // A null set matches nothing, so this gives an empty string, while SpanExcluding then stops at
    // no character of the text.
    return Left(static_cast<int>(std::strspn(m_text.c_str(), charSet ? charSet : "")));
}

CString CString::SpanExcluding(LPCSTR charSet) const
{
    return Left(static_cast<int>(std::strcspn(m_text.c_str(), charSet ? charSet : "")));
}

void CString::MakeUpper()
{
    CharUpper(m_text.data());
}

void CString::MakeLower()
{
    CharLower(m_text.data());
}

void CString::MakeReverse()
{
    std::reverse(m_text.begin(), m_text.end());
}

void CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_text.size() && IsSpace(m_text[i]))
        ++i;
    m_text.erase(0, i);
}

void CString::TrimLeft(char target)
{
    // When every character is target the search gives npos, and min turns that into the length, so
    // the whole text goes.
    m_text.erase(0, std::min(m_text.find_first_not_of(target), m_text.size()));
}

void CString::TrimLeft(LPCSTR targets)
{
    if (targets)
        m_text.erase(0, std::min(m_text.find_first_not_of(targets), m_text.size()));
}

void CString::TrimRight()
{
    size_t n = m_text.size();
    while (n > 0 && IsSpace(m_text[n - 1]))
        --n;
    m_text.resize(n);
}

void CString::TrimRight(char target)
{
    const size_t last = m_text.find_last_not_of(target);
    // last is an index, so last + 1 is the length to keep: "a--" trimmed of '-' has last 0 and
    // keeps 1. npos means nothing else was found, and the string becomes empty.
    m_text.resize(last == std::string::npos ? 0 : last + 1);
}

void CString::TrimRight(LPCSTR targets)
{
    if (!targets)
        return;
    const size_t last = m_text.find_last_not_of(targets);
    m_text.resize(last == std::string::npos ? 0 : last + 1);
}

int CString::Replace(char oldChar, char newChar)
{
    int count = 0;
    for (char& ch : m_text) {
        if (ch == oldChar) {
            ch = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCSTR oldText, LPCSTR newText)
{
    // An empty oldText would match without moving pos, so the loop below would never end.
    if (!oldText || !*oldText)
        return 0;
    const std::string from(oldText);
    const std::string to(newText ? newText : "");
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        // Searching resumes behind each hit in the original text, so replacements are not searched
        // again. In "aaa", replacing "aa" by "b" hits once at 0 and gives "ba".
        const size_t hit = m_text.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++count;
    }
    if (count) {
        out.append(m_text, pos, std::string::npos);
        m_text.swap(out);
    }
    return count;
}

int CString::Remove(char ch)
{
    const size_t before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, char ch)
{
    index = Clamp(index, 0, GetLength());
    m_text.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, LPCSTR text)
{
    index = Clamp(index, 0, GetLength());
    if (text)
        m_text.insert(static_cast<size_t>(index), std::string(text));
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // A negative index becomes 0 without shortening count, so Delete(-2, 3) removes the first
    // three characters.
    index = std::max(index, 0);
    if (count > 0 && index < GetLength())
        m_text.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
    return GetLength();
}

int CString::Find(char ch, int start) const
{
    // No character can start at the length itself, whereas the text overload accepts it, because
    // an empty text matches there.
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t hit = m_text.find(ch, static_cast<size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::Find(LPCSTR text, int start) const
{
    if (!text || start < 0 || start > GetLength())
        return -1;
    const size_t hit = m_text.find(text, static_cast<size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::ReverseFind(char ch) const
{
    const size_t hit = m_text.rfind(ch);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(LPCSTR charSet) const
{
    if (!charSet || !*charSet)
        return -1;
    const size_t hit = m_text.find_first_of(charSet);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

void CString::Format(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::Format(UINT formatId, ...)
{
    CString format;
    // A failed load leaves format empty, and the result is then empty too.
    format.LoadString(formatId);
    va_list args;
    va_start(args, formatId);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(LPCSTR format, va_list args)
{
    if (!format) {
        m_text.clear();
        return;
    }
    const std::string translated = TranslateFormat(format);
    CLocaleScope cLocale;
    // The measuring pass uses up its argument list, so it works on a copy and args stays fresh for
    // the second pass.
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, translated.c_str(), copy);
    va_end(copy);
    if (size < 0) {
        m_text.clear();
        return;
    }
    // One extra byte for the terminator vsnprintf writes, removed again by the resize.
    std::string out(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), translated.c_str(), args);
    out.resize(static_cast<size_t>(size));
    // m_text changes only now, so a format or argument that points into this string is still
    // intact while it is read.
    m_text.swap(out);
}

BOOL CString::LoadString(UINT id)
{
    return AfxLoadString(id, *this);
}

LPSTR CString::GetBuffer(int minLength)
{
    // Grows but never shrinks, and the added bytes are NULs that count towards the length until
    // ReleaseBuffer. The pointer holds only until the string is next changed.
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length means up to the first NUL, searched for within the string's size.
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_text.c_str(), m_text.size()));
    // Never lengthens the string: a newLength beyond the current length has no effect.
    m_text.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

LPSTR CString::GetBufferSetLength(int newLength)
{
    m_text.resize(static_cast<size_t>(std::max(newLength, 0)));
    return m_text.data();
}

bool operator==(const CString& a, const CString& b) { return a.Str() == b.Str(); }
// Compare treats null as empty, so a null b equals an empty string.
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
// The operands are swapped for Compare, so the sign is turned round: a < b holds when b compares
// greater than a.
bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }
