// A mutating driver for fuzz targets where libFuzzer is not available:
//   <target> [seconds] [seed-file ...]
// Starts from the target's built-in seeds (LumFuzzSeeds) and the files given,
// and feeds LLVMFuzzerTestOneInput random mutations of them until the time is
// up. A crash or sanitizer report ends the run; the input being tried is
// written to fuzz-crash.bin first.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> LumFuzzSeeds();

namespace {

std::vector<uint8_t> Mutate(std::vector<uint8_t> in, std::mt19937& rng)
{
    static const uint32_t interesting[] = { 0, 1, 2, 4, 8, 0x7f, 0x80, 0xff, 0x100, 0x7fff, 0x8000, 0xffff,
                                            0x10000, 0x7fffffff, 0x80000000u, 0xfffffff0u, 0xffffffffu };
    int rounds = 1 + int(rng() % 8);
    for (int i = 0; i < rounds && !in.empty(); ++i) {
        size_t at = rng() % in.size();
        switch (rng() % 6) {
        case 0: in[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: in[at] = uint8_t(rng()); break;
        case 2: {
            // Overwrite an aligned word: sizes, counts and offsets live there.
            size_t word = (at & ~size_t(3));
            uint32_t v = interesting[rng() % (sizeof interesting / sizeof interesting[0])];
            for (int b = 0; b < 4 && word + size_t(b) < in.size(); ++b)
                in[word + size_t(b)] = uint8_t(v >> (8 * b));
            break;
        }
        case 3: in.resize(at); break;
        case 4: {
            size_t from = rng() % in.size(), length = std::min<size_t>(rng() % 64, in.size() - from);
            in.insert(in.begin() + ptrdiff_t(at), in.begin() + ptrdiff_t(from), in.begin() + ptrdiff_t(from + length));
            break;
        }
        default: {
            size_t length = std::min<size_t>(rng() % 32, in.size() - at);
            in.erase(in.begin() + ptrdiff_t(at), in.begin() + ptrdiff_t(at + length));
            break;
        }
        }
    }
    return in;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    std::vector<std::vector<uint8_t>> corpus = LumFuzzSeeds();
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (corpus.empty())
        corpus.emplace_back();
    std::mt19937 rng(std::random_device {}());
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    unsigned long runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::vector<uint8_t> input = Mutate(corpus[rng() % corpus.size()], rng);
        {
            std::ofstream crash("fuzz-crash.bin", std::ios::binary | std::ios::trunc);
            crash.write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
        if (rng() % 16 == 0 && corpus.size() < 256)
            corpus.push_back(std::move(input)); // keep some mutants to mutate further
        ++runs;
    }
    std::remove("fuzz-crash.bin");
    std::printf("%lu inputs in %.0f s, no failure\n", runs, seconds);
    return 0;
}
