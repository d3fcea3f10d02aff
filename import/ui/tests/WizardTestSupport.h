// Fixture of the wizard's window tests: the shell's real main frame with the
// three import scenes in the scene table (test scenes elsewhere), a picture
// folder of the test's own, a library with the import keyword, prompts that
// answer instead of a person, and screenshots into the tests' output folder.
#pragma once

#include "ShellTest.h"

#include "import/ImportPrompts.h"
#include "import/ui/AcquisitionScenes.h"

#include "photodb/DbManager.h"

#include "env/AppEnv.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wiztest {

namespace fs = std::filesystem;

// Answers each prompt with the next reply of a list (the last one repeats)
// and remembers the texts and styles.
class ScriptedPrompts : public ImportPrompts {
public:
    explicit ScriptedPrompts(std::vector<int> replies = { IDOK }) : m_replies(std::move(replies))
    {
        SetImportPrompts(this);
    }
    ~ScriptedPrompts() override { SetImportPrompts(nullptr); }
    int Show(const std::string& text, UINT style) override
    {
        texts.push_back(text);
        styles.push_back(style);
        if (onShow)
            onShow(text);
        const size_t i = std::min(texts.size() - 1, m_replies.size() - 1);
        return m_replies[i];
    }
    std::vector<std::string> texts;
    std::vector<UINT> styles;
    std::function<void(const std::string&)> onShow;

private:
    std::vector<int> m_replies;
};

// The user's picture folder ($HOME/Pictures here), emptied.
inline std::string PictureFolder()
{
    const char* folder = AppEnv::Instance()->GetMyPicturesPath();
    return folder ? folder : "";
}

class WizardTest : public shelltest::ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The main window with the three import scenes.
    void MakeWizardWindow();
    // Writes a PNG of the window into the import tests' output folder.
    static std::string SavePicture(HWND window, const std::string& name);
    // The values of the scene manager.
    GlobalValues& Values() const { return Manager()->GetValues(); }
    // Pumps until the condition holds or ten seconds pass.
    static bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000);
    template <typename Window> Window* Current() const
    {
        return dynamic_cast<Window*>(Manager()->GetCurrentSceneWnd());
    }
};

// Creates the folder "<Pictures>" the program takes for the user's pictures,
// once per process, before anything asks for it.
void EnsurePictureFolder();

} // namespace wiztest
