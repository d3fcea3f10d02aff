#include "photodb/DbUserInterface.h"

#include <atomic>

namespace {

// Set once at start-up and read from any thread that reports to the user.
std::atomic<DbUserInterface*> g_userInterface { nullptr };

} // namespace

void SetDbUserInterface(DbUserInterface* ui) { g_userInterface.store(ui, std::memory_order_release); }

DbUserInterface* GetDbUserInterface() { return g_userInterface.load(std::memory_order_acquire); }
