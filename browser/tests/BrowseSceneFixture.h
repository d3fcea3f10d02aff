// The browse scene of a test: made in a recording frame of 980 x 620 on a
// private registry, with a temporary folder for the test's photos, and
// destroyed after the test.
#pragma once

#include "BrowserTestSupport.h"
#include "appshared/NavigationHistory.h"
#include "browser/LumarcSceneBrowse.h"
#include "browser/UIThumbnailListWnd.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace browsertest {

class BrowseSceneFixture : public ::testing::Test {
protected:
    explicit BrowseSceneFixture(const char* folderPrefix) : m_folder(folderPrefix) { }

    void SetUp() override
    {
        ASSERT_TRUE(m_frame.Make(980, 620));
        m_scene = std::make_unique<LumarcSceneBrowse>(&m_history);
        ASSERT_TRUE(m_scene->CreateScene(nullptr, &m_frame, 125));
        m_scene->MoveWindow(0, 0, 980, 620);
        lum::user::PumpUntilIdle();
    }
    void TearDown() override
    {
        if (m_scene && m_scene->GetSafeHwnd())
            m_scene->DestroyWindow();
        m_scene.reset();
        lum::user::PumpUntilIdle();
    }
    UIThumbnailListWnd& List() { return *m_scene->GetThumbnailList(); }

    uitest::PrivateRegistry m_registry;
    TempDir m_folder;
    RecordingFrame m_frame { 0, 0 };
    NavigationHistory m_history;
    std::unique_ptr<LumarcSceneBrowse> m_scene;
};

} // namespace browsertest
