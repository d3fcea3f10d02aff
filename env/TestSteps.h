// Named points in the program's writes of several steps (a temporary complete
// but not yet renamed, a photo's file written but not yet its library row),
// where a test may stop the process to see that the next start puts things
// right. The program itself sets no hook: a step is then a test of a pointer.
#pragma once

namespace lum {

using StepHook = void (*)(const char* step);

// Sets (or with null clears) the hook every step calls; for tests.
void SetStepHook(StepHook hook);
void PassStep(const char* step);

} // namespace lum
