/*
 * Reads the environment variable at each call and counts passages only for the point it names, in
 * a map that threads share under g_passagesLock.
 */
#include "env/KillPoint.h"

#include "env/Mutex.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace lum {

namespace {

lum::Mutex g_passagesLock;
std::map<std::string, long> g_passages GUARDED_BY(g_passagesLock);

} // namespace

void KillPoint(const char* name)
{
    const char* wanted = std::getenv(kKillPointVariable);
    if (!wanted || !*wanted || !name)
        return;
    const char* hash = std::strchr(wanted, '#');
    const size_t length = hash ? size_t(hash - wanted) : std::strlen(wanted);
    if (std::strlen(name) != length || std::strncmp(wanted, name, length) != 0)
        return;
    // With "save#3" four characters are compared and passage is 3, so the third KillPoint("save")
    // kills.
    const long passage = hash ? std::strtol(hash + 1, nullptr, 10) : 1;
    long count = 0;
    {
        lum::MutexLock guard(g_passagesLock);
        count = ++g_passages[name];
    }
    if (count == passage)
        std::raise(SIGKILL);
}

} // namespace lum
