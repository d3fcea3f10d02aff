// Hands the decoration editor's pictures the program's image filters: the
// editor sits below the filter host, so the application installs this
// go-between at start-up and removes it at exit.
#pragma once

void InstallEditorFilterHost();
void RemoveEditorFilterHost();
