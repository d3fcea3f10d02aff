// For libFuzzer builds: with LUM_FUZZ_SEEDS=<folder> set, a target writes its
// built-in seeds (LumFuzzSeeds) there as a starting corpus and exits, so that
// a run can start from valid inputs:
//   LUM_FUZZ_SEEDS=corpus <target>; <target> -max_total_time=600 corpus
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

std::vector<std::vector<uint8_t>> LumFuzzSeeds();

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("LUM_FUZZ_SEEDS");
    if (!folder)
        return 0;
    int n = 0;
    for (const std::vector<uint8_t>& seed : LumFuzzSeeds())
        std::ofstream(std::string(folder) + "/seed" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    std::exit(0);
}
