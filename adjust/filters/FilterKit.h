// What every filter plug-in shares: the binding of a C++ filter class to the
// plug-in interface's function table, the reading of command entries, and
// the walk over 24-bit rows. Header-only, so that each plug-in stays one
// self-contained shared object.
#pragma once

#include "adjust/FilterPlugInAbi.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace lum::filters {

constexpr uint32_t Code(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0]))
        | static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8
        | static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16
        | static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

constexpr int32_t kFullScale = 0x10000;

// The pixels handed to apply: rows of 24 bits padded to 4 bytes, in memory
// order (the first row is the bottom line of the picture).
struct Picture {
    int32_t width { 0 };
    int32_t height { 0 };
    size_t stride { 0 };
    const uint8_t* source { nullptr };
    uint8_t* destination { nullptr };

    Picture(int32_t w, int32_t h, const uint8_t* s, uint8_t* d)
        : width(w), height(h), stride((static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3)), source(s),
          destination(d) { }
    size_t RowBytes() const { return static_cast<size_t>(width) * 3; }
    const uint8_t* SourceRow(int32_t row) const { return source + stride * static_cast<size_t>(row); }
    uint8_t* DestinationRow(int32_t row) const { return destination + stride * static_cast<size_t>(row); }
    // The destination as a copy of the source (a no-op when they are one buffer).
    void CopySource() const
    {
        if (source == destination)
            return;
        for (int32_t row = 0; row < height; ++row)
            std::memcpy(DestinationRow(row), SourceRow(row), RowBytes());
    }
};

// One lookup table per channel, in B, G, R order.
struct ChannelTables {
    uint8_t blue[256];
    uint8_t green[256];
    uint8_t red[256];
};

inline void ApplyTables(const Picture& picture, const ChannelTables& tables)
{
    for (int32_t row = 0; row < picture.height; ++row) {
        const uint8_t* in = picture.SourceRow(row);
        uint8_t* out = picture.DestinationRow(row);
        for (int32_t x = 0; x < picture.width; ++x) {
            out[0] = tables.blue[in[0]];
            out[1] = tables.green[in[1]];
            out[2] = tables.red[in[2]];
            in += 3;
            out += 3;
        }
    }
}

// Row loops worth more than the baseline instruction set: the loader picks
// the variant for the processor it runs on.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LUM_FILTER_X86 1
#define LUM_FILTER_CLONES __attribute__((target_clones("default", "arch=x86-64-v3", "arch=x86-64-v4")))
#else
#define LUM_FILTER_CLONES
#endif

using TableRunner = void (*)(const uint8_t* in, uint8_t* out, size_t count, const uint8_t (&table)[256]);

inline void TableRun(const uint8_t* in, uint8_t* out, size_t count, const uint8_t (&table)[256])
{
    for (size_t i = 0; i < count; ++i)
        out[i] = table[in[i]];
}

#ifdef LUM_FILTER_X86
#define LUM_FILTER_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi2")))

// Each half of the table answers the low seven bits of 64 indexes in one byte
// permutation, and each index's top bit picks the half.
LUM_FILTER_WIDE_TARGET inline __m512i LookUp64(__m512i v, __m512i t0, __m512i t1, __m512i t2, __m512i t3)
{
    const __m512i low = _mm512_permutex2var_epi8(t0, v, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, v, t3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

LUM_FILTER_WIDE_TARGET inline void TableRunWide(const uint8_t* in, uint8_t* out, size_t count,
                                                const uint8_t (&table)[256])
{
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    size_t i = 0;
    for (; i + 64 <= count; i += 64)
        _mm512_storeu_si512(out + i, LookUp64(_mm512_loadu_si512(in + i), t0, t1, t2, t3));
    if (i < count) {
        const __mmask64 rest = _bzhi_u64(~0ULL, static_cast<unsigned>(count - i));
        _mm512_mask_storeu_epi8(out + i, rest, LookUp64(_mm512_maskz_loadu_epi8(rest, in + i), t0, t1, t2, t3));
    }
}
#endif

inline TableRunner ChooseTableRun()
{
#ifdef LUM_FILTER_X86
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2"))
        return TableRunWide;
#endif
    return TableRun;
}

// Every byte of every row through one table: the brightness, contrast and
// gamma curves.
inline void ApplyTable(const Picture& picture, const uint8_t (&table)[256])
{
    static const TableRunner run = ChooseTableRun();
    for (int32_t row = 0; row < picture.height; ++row)
        run(picture.SourceRow(row), picture.DestinationRow(row), picture.RowBytes(), table);
}

inline uint8_t ClampToByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<uint8_t>(value + 0.5);
}

// Reads the text of one command entry: its four-character code, then words
// followed at once by a number ("BRIGHTNESS-20", "PT0.500,0.250"), separated
// by blanks, up to ";" or the end of the text. Numbers always take a decimal
// point, whatever the user's locale. Nothing past the terminator is read.
class EntryReader {
public:
    explicit EntryReader(const char* entry) : m_p(entry) { }

    // Steps over the code; false when the entry does not start with it.
    bool Code(uint32_t code)
    {
        for (int i = 0; i < 4; ++i) {
            if (*m_p == 0 || static_cast<unsigned char>(*m_p) != ((code >> (8 * i)) & 0xFF))
                return false;
            ++m_p;
        }
        return true;
    }

    // Skips blanks; true when the entry ends here (";" or the text's end).
    bool AtEnd()
    {
        SkipBlanks();
        return *m_p == ';' || *m_p == 0;
    }

    // Just past the entry's ";", or at the text's end; call when AtEnd.
    const char* End() const { return *m_p == ';' ? m_p + 1 : m_p; }

    // Skips blanks and reads a word of capitals; false when there is none.
    bool Word(const char*& word, size_t& length)
    {
        SkipBlanks();
        word = m_p;
        while (*m_p >= 'A' && *m_p <= 'Z')
            ++m_p;
        length = static_cast<size_t>(m_p - word);
        return length > 0;
    }

    bool Char(char c)
    {
        if (*m_p != c)
            return false;
        ++m_p;
        return true;
    }

    bool Int(long& value)
    {
        const char* end = NumberEnd();
        const char* start = *m_p == '+' ? m_p + 1 : m_p;
        if (start == end)
            return false;
        const auto [stop, error] = std::from_chars(start, end, value);
        if (error != std::errc() || stop != end)
            return false;
        m_p = end;
        return true;
    }

    bool Double(double& value)
    {
        const char* end = NumberEnd();
        const char* start = *m_p == '+' ? m_p + 1 : m_p;
        if (start == end)
            return false;
        const auto [stop, error] = std::from_chars(start, end, value, std::chars_format::fixed);
        if (error != std::errc() || stop != end || !std::isfinite(value))
            return false;
        m_p = end;
        return true;
    }

private:
    void SkipBlanks()
    {
        while (*m_p == ' ' || *m_p == '\t')
            ++m_p;
    }
    // The end of the run of characters a number may hold.
    const char* NumberEnd() const
    {
        const char* q = m_p;
        if (*q == '+' || *q == '-')
            ++q;
        while ((*q >= '0' && *q <= '9') || *q == '.')
            ++q;
        return q;
    }

    const char* m_p;
};

inline bool WordIs(const char* word, size_t length, const char* name)
{
    return std::strlen(name) == length && std::memcmp(word, name, length) == 0;
}

// Entries of the form "CODE NAME<int> NAME<int>...;": each name at most once,
// in any order, each value within its range; names left out keep the value
// they were given. Answers the position past the entry, or null.
struct IntParam {
    const char* name;
    long minimum;
    long maximum;
    long value;
};

template <size_t N>
const char* ParseIntEntry(const char* entry, uint32_t code, IntParam (&params)[N])
{
    EntryReader reader(entry);
    if (!reader.Code(code))
        return nullptr;
    bool seen[N] = {};
    while (!reader.AtEnd()) {
        const char* word = nullptr;
        size_t length = 0;
        if (!reader.Word(word, length))
            return nullptr;
        size_t i = 0;
        while (i < N && !WordIs(word, length, params[i].name))
            ++i;
        long value = 0;
        if (i == N || seen[i] || !reader.Int(value) || value < params[i].minimum || value > params[i].maximum)
            return nullptr;
        seen[i] = true;
        params[i].value = value;
    }
    return reader.End();
}

// Binds a filter class to the plug-in interface. The class offers
//   static constexpr uint32_t kCode; static constexpr const char* kDefaultCommand;
//   const char* Parse(const char* entry);   // null when refused
//   bool Apply(const Picture& picture, int32_t scale);
// and is told by the binding whether its last parse succeeded: a refused
// entry makes Apply fail until a good one is parsed. No exception leaves the
// plug-in.
template <class Filter>
class FilterBinding {
public:
    static LumFilter* Create()
    {
        auto* object = new (std::nothrow) Object;
        if (!object)
            return nullptr;
        object->header.table = &kTable;
        object->filter = new (std::nothrow) Filter;
        if (!object->filter) {
            delete object;
            return nullptr;
        }
        return &object->header;
    }

private:
    struct Object {
        LumFilter header; // first: the host sees only this
        Filter* filter { nullptr };
        bool parsed { true };
    };
    static Object& Of(LumFilter* filter) { return *reinterpret_cast<Object*>(filter); }

    static uint32_t GetId(const LumFilter*) { return Filter::kCode; }

    static int32_t Apply(LumFilter* filter, int32_t width, int32_t height, const uint8_t* source,
                         uint8_t* destination, int32_t scale)
    {
        Object& object = Of(filter);
        if (!object.parsed || width <= 0 || height <= 0 || !source || !destination)
            return 0;
        try {
            return object.filter->Apply(Picture(width, height, source, destination), scale) ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }

    static void Destroy(LumFilter* filter)
    {
        Object* object = &Of(filter);
        delete object->filter;
        delete object;
    }

    static const char* DefaultCommand(const LumFilter*) { return Filter::kDefaultCommand; }

    static const char* Parse(LumFilter* filter, const char* entry)
    {
        Object& object = Of(filter);
        const char* end = nullptr;
        try {
            end = entry ? object.filter->Parse(entry) : nullptr;
        } catch (...) {
            end = nullptr;
        }
        object.parsed = end != nullptr;
        return end;
    }

    static constexpr LumFilterTable kTable { LUM_FILTER_INTERFACE_VERSION, sizeof(LumFilterTable), &GetId, &Apply,
                                             &Destroy, &DefaultCommand, &Parse };
};

} // namespace lum::filters

#define LUM_EXPORT_FILTER(FilterClass)                                                                     \
    extern "C" __attribute__((visibility("default"))) LumFilter* CreateInstance(void)                      \
    {                                                                                                      \
        return lum::filters::FilterBinding<FilterClass>::Create();                                         \
    }
