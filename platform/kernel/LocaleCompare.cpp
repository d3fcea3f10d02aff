// Collation by locale, and the C run time's byte-wise comparisons.

#include "kernel_locale.h"

#include "kernel_handles.h"
#include "kernel/LocaleData.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <map>
#include <utility>

namespace {

// Lets CompareString fail in one statement; 0 differs from all three CSTR_ results.
int CompareFail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// A negative length means the text ends with a nul. Otherwise length counts UTF-8 bytes, not
// characters.
QString Text(LPCSTR text, int length)
{
    return length < 0 ? QString::fromUtf8(text) : QString::fromUtf8(text, length);
}

// Symbols are everything but letters, digits and the marks that belong to them.
QString WithoutSymbols(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    // Blanks and punctuation go, so "co-op" and "coop" become equal. Characters beyond 16 bits
    // arrive as two surrogates, which cannot be classified singly and are therefore kept.
    for (QChar c : text)
        if (c.isLetterOrNumber() || c.isMark() || c.isSurrogate())
            kept += c;
    return kept;
}

// Making a collator is costly, so each thread keeps one per locale and flags.
QCollator& CollatorFor(const lum::kernel::LocaleData& locale, DWORD flags)
{
    // Being per thread, the map needs no lock, and its entries do not move when others are added,
    // so the reference answered stays valid on this thread.
    thread_local std::map<std::pair<LCID, DWORD>, QCollator> collators;
    const auto key = std::make_pair(locale.lcid, flags);
    auto it = collators.find(key);
    if (it == collators.end()) {
        // A locale without a name is collated as en_US.
        std::string name = locale.name.empty() ? std::string("en_US") : locale.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        QCollator collator { QLocale(QString::fromLatin1(name.c_str())) };
        collator.setCaseSensitivity(flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE) ? Qt::CaseInsensitive
                                                                                     : Qt::CaseSensitive);
        collator.setNumericMode((flags & SORT_DIGITSASNUMBERS) != 0);
        it = collators.emplace(key, std::move(collator)).first;
    }
    return it->second;
}

int CompareBytes(const unsigned char* a, const unsigned char* b, bool ignoreCase)
{
    // Folds only ASCII letters; bytes from 0x80 up are compared as they are.
    auto fold = [&](unsigned char c) -> unsigned char {
        return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    };
    while (true) {
        const unsigned char ca = fold(*a++);
        const unsigned char cb = fold(*b++);
        // Tested before the end check, so a shorter string sorts first: for "ab" and "abc" the nul
        // meets 'c' and the result is -1.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

} // namespace

int CompareString(LCID lcid, DWORD flags, LPCSTR string1, int length1, LPCSTR string2, int length2)
{
    const lum::kernel::LocaleData* locale = lum::kernel::FindLocale(lcid);
    // A length of -1 asks for the nul-terminated reading; anything lower is refused.
    if (!locale || !string1 || !string2 || length1 < -1 || length2 < -1)
        return CompareFail(ERROR_INVALID_PARAMETER);
    constexpr DWORD kKnown = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE
        | NORM_IGNOREWIDTH | LINGUISTIC_IGNORECASE | SORT_STRINGSORT | SORT_DIGITSASNUMBERS | LOCALE_USE_CP_ACP;
    if (flags & ~kKnown)
        return CompareFail(ERROR_INVALID_FLAGS);
    QString a = Text(string1, length1);
    QString b = Text(string2, length2);
    if (flags & NORM_IGNORESYMBOLS) {
        a = WithoutSymbols(a);
        b = WithoutSymbols(b);
    }
    // Only the flags a collator is built from are passed on, so calls that differ in other flags
    // share one collator.
    const int order = CollatorFor(*locale, flags & (NORM_IGNORECASE | LINGUISTIC_IGNORECASE | SORT_DIGITSASNUMBERS))
                          .compare(a, b);
    return order < 0 ? CSTR_LESS_THAN : order > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

int _stricmp(const char* string1, const char* string2)
{
    // As unsigned bytes, values above 0x7F sort after ASCII instead of turning negative.
    return CompareBytes(reinterpret_cast<const unsigned char*>(string1), reinterpret_cast<const unsigned char*>(string2),
                        true);
}

int _mbsicmp(const unsigned char* string1, const unsigned char* string2) { return CompareBytes(string1, string2, true); }

int _mbscmp(const unsigned char* string1, const unsigned char* string2) { return CompareBytes(string1, string2, false); }
