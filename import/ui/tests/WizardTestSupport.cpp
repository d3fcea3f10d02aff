/*
 * Prepares the process and the picture folder around each test, then drives the window by pumping
 * messages from the test itself. SetUp settles the folder and the scanners before the base fixture
 * starts, and empties the folder afterwards. It opens no window: a test calls MakeWizardWindow
 * when it is ready for one.
 */
#include "WizardTestSupport.h"

#include "ImportTestSupport.h"

#include "appframe/SceneTable.h"
#include "import/ui/AcquisitionScenes.h"

#include "env/PrivateMessages.h"
#include "kernel.h"
#include "user_harness.h"

#include <chrono>
#include <cstdlib>

namespace wiztest {

void EnsurePictureFolder()
{
    // The static's initialiser runs on the first call only; without HOME it creates nothing, and
    // later calls do not try again.
    static const bool made = [] {
        const char* home = std::getenv("HOME");
        if (home)
            fs::create_directories(fs::path(home) / "Pictures");
        return true;
    }();
    (void)made;
}

void WizardTest::SetUp()
{
    EnsurePictureFolder();
    // Scanners only where a test asks for the test backend: never the
    // machine's own, which its backends would probe for.
    ConfigureScanners(false);
    ShellTest::SetUp();
    const std::string pictures = PictureFolder();
    // Stops before the loop, since directory_iterator throws on an empty path. The loop deletes
    // whatever the folder holds, so HOME must be disposable.
    ASSERT_FALSE(pictures.empty());
    for (const auto& entry : fs::directory_iterator(pictures))
        fs::remove_all(entry.path());
}

void WizardTest::TearDown()
{
    ShellTest::TearDown();
    // Keeps one test's scanner configuration from reaching the next.
    unsetenv("SANE_CONFIG_DIR");
}

void WizardTest::MakeWizardWindow()
{
    auto factories = shelltest::TestScenes();
    factories[4] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<AcquisitionSceneInterface>()); };
    factories[5] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<AcquisitionSceneInterface2>()); };
    factories[6] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<AcquisitionSceneInterface3>()); };
    MakeMainWindow(factories);
}

std::string WizardTest::SavePicture(HWND window, const std::string& name)
{
    return lum::user::SaveTestPicture(lum::user::GrabWindowPixels(window), "import-" + name);
}

bool WizardTest::PumpUntil(const std::function<bool()>& condition, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Tested before the deadline, so a condition that already holds succeeds even with a timeout
    // of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        uitest::Pump();
        ::Sleep(5);
    }
    return true;
}

} // namespace wiztest
