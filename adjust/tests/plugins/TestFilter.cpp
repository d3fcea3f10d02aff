// A filter for the host's tests. "CODE ADD<n>;" (n 0..255, default 1) adds n
// to every byte, saturating; "CODE FAIL;" makes the next apply fail; anything
// else is refused.
#include "adjust/filters/FilterKit.h"

namespace {

using namespace lum::filters;

class TestFilter {
public:
    static constexpr uint32_t kCode = Code(TEST_CODE);
    static constexpr const char* kDefaultCommand = TEST_CODE " ADD1;";

    const char* Parse(const char* entry)
    {
        EntryReader reader(entry);
        if (!reader.Code(kCode))
            return nullptr;
        int add = 1;
        bool fail = false;
        while (!reader.AtEnd()) {
            const char* word = nullptr;
            size_t length = 0;
            long value = 0;
            if (!reader.Word(word, length))
                return nullptr;
            if (WordIs(word, length, "FAIL"))
                fail = true;
            else if (WordIs(word, length, "ADD") && reader.Int(value) && value >= 0 && value <= 255)
                add = static_cast<int>(value);
            else
                return nullptr;
        }
        m_add = add;
        m_fail = fail;
        return reader.End();
    }

    bool Apply(const Picture& picture, int32_t)
    {
        if (m_fail)
            return false;
        for (int32_t row = 0; row < picture.height; ++row) {
            const uint8_t* in = picture.SourceRow(row);
            uint8_t* out = picture.DestinationRow(row);
            for (size_t i = 0; i < picture.RowBytes(); ++i)
                out[i] = static_cast<uint8_t>(std::min(255, in[i] + m_add));
        }
        return true;
    }

private:
    int m_add { 1 };
    bool m_fail { false };
};

} // namespace

#if defined(TEST_BAD_VERSION)
// A filter built against another interface version: its table must never be
// used beyond the version field.
namespace {
LumFilterTable g_otherTable { 99, sizeof(LumFilterTable), nullptr, nullptr, nullptr, nullptr, nullptr };
LumFilter g_other { &g_otherTable };
} // namespace
extern "C" __attribute__((visibility("default"))) LumFilter* CreateInstance(void) { return &g_other; }
#elif defined(TEST_NO_ENTRY)
extern "C" __attribute__((visibility("default"))) LumFilter* MakeSomethingElse(void)
{
    return lum::filters::FilterBinding<TestFilter>::Create();
}
#else
LUM_EXPORT_FILTER(TestFilter)
#endif
