// The process-wide registry of materials and the table of byte blobs that
// image materials may read their pictures from.
//
// A glyph names a material by its id, the material's index here: ids start at
// 1 (index 0 holds an empty placeholder, so 0 always means none), are never
// reused while the stocker lives, and are valid only until Release empties it.
// Pictures, file parts and stamps of one source share one material; photos,
// shapes, pen paths, postmarks and metafiles always get their own.
//
// Every holder of an id owns one reference: Add returns the caller's, a clone
// or a further stream glyph takes one with Material::AddRef, and ReleaseId
// gives one back. The table is guarded by the stocker lock, which every call
// takes; a material Get answers is used under the edit lock, under which every
// rendering, edit and stream operation runs, so that no ReleaseId destroys it
// in the meantime.
#pragma once

#include "env/Mutex.h"

#include "wintypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace lum::editor {

class Material;

class MaterialStocker {
public:
    // Made on first use; installs itself as the canvases' material source.
    static MaterialStocker& Instance();
    // Releases every material once and deletes the stocker; the next Instance starts afresh.
    static void Release();

    // Takes the caller's reference; answers the id to use from now on (the
    // material passed may have been destroyed in favour of an equal stored one).
    int32_t Add(Material* material) EXCLUDES(m_lock);
    // None for 0 or less, beyond the table or released; no reference added.
    Material* Get(int32_t id) const EXCLUDES(m_lock);
    // Gives back one reference; the entry goes empty when the material dies.
    // Answers the id, or 0 for an id that names nothing.
    int32_t ReleaseId(int32_t id) EXCLUDES(m_lock);
    // Entries, placeholder included.
    size_t GetSize() const EXCLUDES(m_lock);

    MaterialStocker(const MaterialStocker&) = delete;
    MaterialStocker& operator=(const MaterialStocker&) = delete;

private:
    MaterialStocker();
    ~MaterialStocker();
    static bool Matches(Material* stored, Material* material);
    Material* GetLocked(int32_t id) const REQUIRES(m_lock);

    mutable lum::Mutex m_lock;
    std::vector<Material*> m_materials GUARDED_BY(m_lock);
};

// Blobs keyed by a 16-bit id; bit 16 of a key is a flag kept with the entry.
class BlobStore {
public:
    static BlobStore& Instance();

    // The stored bytes (owned by the store) of the id's low 16 bits.
    bool Get(uint32_t id, DWORD* size, const BYTE** data) const;
    // False for an id of 0, no data, or an id already stored.
    bool Add(uint32_t key, DWORD size, const void* data);
    // The key of equal stored bytes, else stores the bytes under the key's id or
    // the first free id above it (a bare id then); 0 when nothing could be stored.
    uint32_t AddShared(uint32_t key, DWORD size, const void* data);
    bool IsFlagged(uint32_t id) const;
    void Clear();

private:
    struct Entry {
        uint32_t key { 0 };
        std::vector<BYTE> data;
    };
    void Store(uint32_t key, DWORD size, const void* data);

    std::map<uint16_t, Entry> m_entries;
};

} // namespace lum::editor
