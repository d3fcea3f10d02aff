// Writes the machine settings of an installation (or of the build) anew:
// "lum_machine_hive <hive file> <shared root> <current version> <template folder>".
// The shared root holds the filter plug-ins, the installation's holidays.txt
// and version.txt; the version names the per-program settings key, under which
// "TemplatePath" names the folder of the layout templates the program ships.
#include "env/RegKey.h"

#include "kernel_files.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <hive file> <shared root> <current version> <template folder>\n", argv[0]);
        return 2;
    }
    const std::string hive = argv[1];
    setenv("LUM_MACHINE_REGISTRY", hive.c_str(), 1);
    DeleteFile(hive.c_str());
    const RegKey product(RegKey::MachineProduct, nullptr);
    const RegKey suite(RegKey::MachineSuite, nullptr);
    const RegKey program(RegKey::MachinePath, (std::string(RegKey::kProductKey) + "\\" + RegKey::AppTitle()).c_str());
    if (!product.SetString("RootPath", argv[2]) || !suite.SetString("RootPath", argv[2])
        || !program.SetString("CurrentVersion", argv[3])
        // Opened after the version is written: the key is the version's subkey.
        || !RegKey(RegKey::MachineProgramVersion, nullptr).SetString("TemplatePath", argv[4])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], hive.c_str());
        return 1;
    }
    // The writers' lock file is of no use to an installation.
    DeleteFile((hive + ".lock").c_str());
    return 0;
}
