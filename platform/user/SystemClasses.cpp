#include "user/SystemClasses.h"

namespace lum::user {

bool RegisterSystemClass(const std::string& key)
{
    // Each control family registers its own classes and answers false for names it lacks.
    static thread_local bool busy = false; // a family's registration never asks again
    if (busy)
        return false;
    busy = true;
    bool registered = lum::controls::RegisterStandardClass(key) || lum::comctl::RegisterCommonClass(key);
    busy = false;
    return registered;
}

} // namespace lum::user
