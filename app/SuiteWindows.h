// Hands the toolkit's colour palettes the suite's shared window registry,
// which sits above the toolkit: the application installs it at start-up and
// removes it at exit.
#pragma once

void InstallSuiteWindows();
void RemoveSuiteWindows();
