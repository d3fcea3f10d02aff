// A stand-in for the printer maker's image-matching library, built by the
// print tests: two entry points that answer what they were given, and none of
// the others, so the wrappers' forwarding and their missing-entry answer show.
#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) int EP_CreatePimHandle(intptr_t path, intptr_t handle)
{
    return int(path + 2 * handle);
}

__attribute__((visibility("default"))) int EP_NotifyPIMMode(intptr_t handle, intptr_t flags)
{
    return int(handle * 10 + flags);
}
}
