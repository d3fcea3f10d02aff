// Private to the platform layer: the file behind a named kernel object, and
// the rule that makes "exists" mean "some live process holds a handle".
//
// A process that has the object open holds a shared flock on its file; the
// lock goes with the process, however it ends. Creating and opening are
// serialised between processes by an exclusive flock on the folder's guard
// file; under it, an exclusive flock that succeeds on an object's file proves
// nobody holds it, so the file is stale: it is unlinked and, when creating, a
// fresh file is made. A fresh inode, not a reset of the old one, so a process
// that still maps the stale state (a robust mutex on one of its threads'
// robust lists) never sees it change underneath.
#pragma once

#include "kernel/KernelObject.h"
#include "kernel/NamedObjects.h"
#include "checked_mutex.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace lum::kernel {

// An open object file: fd holds the shared flock until closed.
struct NamedFile {
    int fd { -1 };
    bool created { false };
    std::string path;
};

// Closes an object file that OpenNamedFile opened. When no other process holds
// the object any more its file goes too, so that the folder keeps only live
// objects (under the guard, as opening is).
void CloseNamedFile(int fd, const std::string& path);

// Serialises Create/Open of names within this process and keeps the per-name
// objects (all handles to one name in a process share one object).
lum::Mutex& NamedRegistryMutex();

// With NamedRegistryMutex() held. create: make the file when nobody holds it,
// calling initialise(fd) on the new, empty file (answers false with the last
// error set to give up). Without create, fails with ERROR_FILE_NOT_FOUND when
// nobody holds it. Answers false with the last error set on failure.
bool OpenNamedFile(const char* name, bool create, const std::function<bool(int fd)>& initialise, NamedFile& out)
    REQUIRES(NamedRegistryMutex());

// The registry of live objects by name, NamedRegistryMutex() held.
std::shared_ptr<KernelObject> FindNamedObject(const std::string& name) REQUIRES(NamedRegistryMutex());
void RememberNamedObject(const std::string& name, const std::shared_ptr<KernelObject>& object)
    REQUIRES(NamedRegistryMutex());

// The kind stored first in every named object's state, for the kind check.
struct NamedHeader {
    uint32_t magic;
    uint32_t kind; // NamedKind
};
constexpr uint32_t kNamedMagic = 0x4f4d554cu; // "LUMO"

} // namespace lum::kernel
