// Linked into every benchmark: before anything else, a benchmark of a build
// that is not optimised (no -O, or assertions on) says so in its first line,
// since its figures then measure code the program never ships.
#include <cstdio>

namespace {

#if !defined(__OPTIMIZE__)
constexpr const char* kOptimisation = " compiled without -O";
#else
constexpr const char* kOptimisation = "";
#endif
#if !defined(NDEBUG)
constexpr const char* kAssertions = " with assertions on";
#else
constexpr const char* kAssertions = "";
#endif

struct BuildWarning {
    BuildWarning()
    {
        if (*kOptimisation || *kAssertions) {
            std::printf("WARNING: this benchmark's build (%s) is not optimised:%s%s; its figures do not "
                        "measure the program as it ships\n",
                        LUM_BENCH_BUILD_TYPE, kOptimisation, kAssertions);
            std::fflush(stdout);
        }
    }
};

const BuildWarning warning;

} // namespace
