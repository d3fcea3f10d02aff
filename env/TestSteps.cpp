/*
 * Keeps one process-wide hook in an atomic pointer, which PassStep loads once and calls if set.
 */
#include "env/TestSteps.h"

#include <atomic>

namespace lum {

namespace {

std::atomic<StepHook> g_hook { nullptr };

} // namespace

void SetStepHook(StepHook hook) { g_hook.store(hook); }

void PassStep(const char* step)
{
    if (const StepHook hook = g_hook.load())
        hook(step);
}

} // namespace lum
