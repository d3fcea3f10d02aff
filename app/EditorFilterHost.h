// Hands the program's image filters to the decoration editor's pictures and
// to the renderer's effect previews: both sit below the filter host, so the
// application installs these go-betweens at start-up and removes them at exit.
#pragma once

void InstallFilterHosts();
void RemoveFilterHosts();
