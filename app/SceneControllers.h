// The controllers of the scene table's rows, installed before the main view
// makes the scene manager.
#pragma once

// A scene subsystem puts its controller into the table in SceneControllers.cpp;
// a row without one stays a disabled scene.
void InstallSceneControllers();
