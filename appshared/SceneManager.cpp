/*
 * Tracks scenes by name inside groups and remembers which group and scene are current. Groups
 * appear as their scenes are registered. EnterGroup changes the current group and SelectScene the
 * step within one group; neither calls the other. Unknown names give null or -1 in the lookups,
 * which the queries turn into FALSE, null or an empty text.
 */
#include "appshared/SceneManager.h"

#include <algorithm>
#include <cstring>

namespace {

// The manager the process runs with (user-interface thread only).
SceneManager* g_sceneManager = nullptr;

} // namespace

SceneManager* GetSceneManager() { return g_sceneManager; }

std::string CurrentSceneValueName()
{
    const SceneManager* manager = GetSceneManager();
    if (!manager)
        return {};
    const char* group = manager->GetCurrentGroup();
    const char* scene = manager->GetCurrentScene();
    // A scene "Layout" in a group "Print" gives "Layout - Print"; without this test a group just
    // reset would give " - Print".
    if (!group || !*group || !scene || !*scene)
        return {};
    return std::string(scene) + " - " + group;
}

int SceneGroup::FindScene(const char* scene) const
{
    if (!scene)
        return -1;
    for (size_t i = 0; i < m_scenes.size(); ++i) {
        if (m_scenes[i].name == scene)
            return static_cast<int>(i);
    }
    return -1;
}

// The pointer leads into the scene vector, so a later AddScene can invalidate it.
SceneEntry* SceneGroup::GetScene(const char* scene)
{
    int index = FindScene(scene);
    return index < 0 ? nullptr : &m_scenes[static_cast<size_t>(index)];
}

BOOL SceneGroup::AddScene(const char* scene)
{
    if (!scene || FindScene(scene) >= 0)
        return FALSE;
    m_scenes.push_back(SceneEntry { scene });
    return TRUE;
}

BOOL SceneGroup::SelectScene(const char* scene)
{
    if (!scene || m_current == scene)
        return FALSE;
    int index = FindScene(scene);
    if (index < 0)
        return FALSE;
    m_previous = m_current;
    m_current = scene;
    // Selecting index 2 enables steps 1 and 2 and raises the mark to 2; going back to index 1
    // lowers neither. Step 0 keeps its flag as it is, here and in Reset.
    m_highestStep = std::max(m_highestStep, index);
    for (int i = 1; i <= index; ++i)
        m_scenes[static_cast<size_t>(i)].enabled = TRUE;
    return TRUE;
}

void SceneGroup::Reset()
{
    for (size_t i = 1; i < m_scenes.size(); ++i)
        m_scenes[i].enabled = FALSE;
    m_previous.clear();
    m_current.clear();
    m_highestStep = 0;
}

SceneManager::SceneManager()
{
    m_values.SetInt32("Current core", 0); // no document core is active yet
    if (!g_sceneManager)
        g_sceneManager = this;
}

SceneManager::~SceneManager()
{
    // This runs before the members are destroyed, so GetSceneManager already answers null while
    // the bag writes its last values.
    if (g_sceneManager == this)
        g_sceneManager = nullptr;
}

SceneGroup* SceneManager::FindGroup(const char* name)
{
    // Casting const away is allowed because this overload runs on a non-const manager.
    return const_cast<SceneGroup*>(static_cast<const SceneManager*>(this)->FindGroup(name));
}

const SceneGroup* SceneManager::FindGroup(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& group : m_groups) {
        if (group->GetName() == name)
            return group.get();
    }
    return nullptr;
}

BOOL SceneManager::RegisterScene(const SceneRow& row)
{
    if (!row.group || !row.scene)
        return FALSE;
    SceneGroup* group = FindGroup(row.group);
    if (!group) {
        // Groups are held by pointer, so SceneGroup pointers stay valid when m_groups grows.
        m_groups.push_back(std::make_unique<SceneGroup>(row.group));
        group = m_groups.back().get();
    }
    return group->AddScene(row.scene);
}

void SceneManager::EnableScene(const char* scene, BOOL enabled, const char* group)
{
    SceneGroup* target = FindGroup(group ? group : m_currentGroup.c_str());
    if (!target)
        return;
    if (SceneEntry* entry = target->GetScene(scene))
        entry->enabled = enabled;
}

BOOL SceneManager::IsSceneEnabled(const char* scene, BOOL inGroupNamedAsScene) const
{
    const SceneGroup* group = FindGroup(inGroupNamedAsScene ? scene : m_currentGroup.c_str());
    if (!group)
        return FALSE;
    int index = group->FindScene(scene);
    return index < 0 ? FALSE : group->GetScenes()[static_cast<size_t>(index)].enabled;
}

const char* SceneManager::GetCurrentScene() const
{
    const SceneGroup* group = FindGroup(m_currentGroup.c_str());
    return group ? group->GetCurrentScene().c_str() : nullptr;
}

// The name is not checked against the groups; after an unknown one GetCurrentScene gives null.
// Entering the group that is already current resets it too, since both fields then hold its name.
void SceneManager::EnterGroup(const char* group)
{
    m_previousGroup = m_currentGroup;
    m_currentGroup = group ? group : "";
    if (!m_previousGroup.empty()) {
        if (SceneGroup* previous = FindGroup(m_previousGroup.c_str()))
            previous->Reset();
    }
}
