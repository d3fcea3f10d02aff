// The scene manager: the program's scene groups (a single page or the steps of
// a wizard) and which group and scene are current. The main view creates the
// program's one manager; code below the shell reaches it through
// GetSceneManager, which answers null while none exists.
//
// This holds the groups, their scenes and the current names; the scene
// controllers and the switch between scene windows join it with the shell.
#pragma once

#include "appshared/GlobalValues.h"
#include "wintypes.h"

#include <memory>
#include <string>
#include <vector>

// One row of the scene table: a scene and the group it belongs to.
struct SceneRow {
    const char* group;
    const char* scene;
};

// One scene of a group.
struct SceneEntry {
    std::string name; // unique within its group, compared exactly
    BOOL enabled { FALSE }; // a disabled scene cannot be switched to
};

// A group of scenes; a scene's index is its step number in the group.
class SceneGroup {
public:
    explicit SceneGroup(std::string name) : m_name(std::move(name)) { }

    const std::string& GetName() const { return m_name; }
    const std::vector<SceneEntry>& GetScenes() const { return m_scenes; }
    // -1 when the group has no scene of that name.
    int FindScene(const char* scene) const;
    SceneEntry* GetScene(const char* scene);
    // FALSE when the group already has a scene of that name.
    BOOL AddScene(const char* scene);

    const std::string& GetCurrentScene() const { return m_current; }
    const std::string& GetPreviousScene() const { return m_previous; }
    int GetHighestStep() const { return m_highestStep; }

    // Makes `scene` current; every step after the first up to it becomes
    // enabled, so a wizard's steps reached once stay reachable. FALSE when it
    // is current already or missing.
    BOOL SelectScene(const char* scene);
    // Only the first step stays enabled and none is current: the wizard is
    // entered again from its start.
    void Reset();

private:
    std::string m_name;
    std::vector<SceneEntry> m_scenes;
    std::string m_current;
    std::string m_previous;
    int m_highestStep { 0 };
};

class SceneManager {
public:
    // The first manager made becomes the process's (GetSceneManager) until it
    // is destroyed.
    SceneManager();
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Appends a disabled scene to its group, made on first use. FALSE for a
    // null text or a scene the group has already.
    BOOL RegisterScene(const SceneRow& row);
    // `group` null: the current group. Unknown groups and scenes are ignored.
    void EnableScene(const char* scene, BOOL enabled, const char* group = nullptr);
    // With `inGroupNamedAsScene` 0 the scene is looked up in the current group,
    // otherwise in the group whose name equals the scene's; 0 when not found.
    BOOL IsSceneEnabled(const char* scene, BOOL inGroupNamedAsScene) const;

    // The current group's name; empty before the first switch.
    const char* GetCurrentGroup() const { return m_currentGroup.c_str(); }
    // The current group's current scene (empty after a reset); null when there
    // are no groups or the current group does not exist.
    const char* GetCurrentScene() const;

    // The value bag the scenes hand values through, loaded with the manager.
    GlobalValues& GetValues() { return m_values; }

    // What the main window asks before it closes and before it runs the
    // preferences itself; the shell's manager answers from its current scene
    // window. Here: the program may close, and no scene window is shown.
    virtual BOOL CanCloseProgram() const { return TRUE; }
    virtual bool HasSceneWindow() const { return false; }

    SceneGroup* FindGroup(const char* name);
    const SceneGroup* FindGroup(const char* name) const;

protected:
    // The naming part of a switch to another group: the current group becomes
    // the previous one and is reset, `group` becomes current.
    void EnterGroup(const char* group);

private:
    std::vector<std::unique_ptr<SceneGroup>> m_groups;
    std::string m_currentGroup;
    std::string m_previousGroup;
    GlobalValues m_values;
};

// The process's scene manager, or null before it exists and after it is gone;
// it never makes one.
SceneManager* GetSceneManager();

// The name a window of the current scene keeps its settings under (a scene's
// splitter its bar position): "<scene> - <group>"; empty without a manager, a
// current group or a current scene.
std::string CurrentSceneValueName();
