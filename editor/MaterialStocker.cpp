/*
 * Keeps materials in a table indexed by id, shares equal sources under one id, and stores
 * in-memory picture data under 16-bit ids. Creating the stocker also registers the source through
 * which canvases look up and draw materials. A material is handed to Add, found again by the id
 * returned, and given up through ReleaseId. Emptied slots are never reused, so an id cannot come
 * to mean another material while the stocker lives.
 */
#include "editor/MaterialStocker.h"

#include "editor/CanvasMapper.h"
#include "editor/Material.h"

#include <cstring>

namespace lum::editor {

namespace {

lum::Mutex g_instanceLock;
MaterialStocker* g_stocker GUARDED_BY(g_instanceLock) = nullptr;

// Lets canvases find and draw the background picture through the stocker.
class StockerMaterialSource : public CanvasMaterialSource {
public:
    Material* GetMaterial(int32_t id) override { return MaterialStocker::Instance().Get(id); }
    void DrawMaterial(Material* material, CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width,
        int32_t height, int32_t angle, bool toComposite) override
    {
        if (material)
            material->Draw(canvas, centerX, centerY, width, height, angle, toComposite);
    }
};

StockerMaterialSource g_source;

} // namespace

MaterialStocker& MaterialStocker::Instance()
{
    lum::MutexLock hold(g_instanceLock);
    // After Release the next call makes a new, empty stocker, whose ids start over.
    if (!g_stocker) {
        g_stocker = new MaterialStocker;
        SetCanvasMaterialSource(&g_source);
    }
    return *g_stocker;
}

// References from Instance must not be used after this call.
void MaterialStocker::Release()
{
    lum::MutexLock hold(g_instanceLock);
    delete g_stocker;
    g_stocker = nullptr;
}

MaterialStocker::MaterialStocker()
{
    lum::MutexLock hold(m_lock);
    // Fills slot 0, so the first material added gets id 1 and 0 can mean none.
    m_materials.push_back(new Material);
}

MaterialStocker::~MaterialStocker()
{
    lum::MutexLock hold(m_lock);
    for (Material* material : m_materials) {
        if (material)
            material->Release();
    }
}

bool MaterialStocker::Matches(Material* stored, Material* material)
{
    if (!stored || stored->GetType() != material->GetType())
        return false;
    // Offset and length count too, so two parts of one file stay separate. Blob ids are compared
    // only when the stored material has no path.
    if (!stored->GetPath().empty())
        return stored->GetPath() == material->GetPath() && stored->GetOffset() == material->GetOffset()
            && stored->GetLength() == material->GetLength();
    return stored->GetBlobId() != 0 && stored->GetBlobId() == material->GetBlobId();
}

int32_t MaterialStocker::Add(Material* material)
{
    if (!material)
        return 0;
    lum::MutexLock hold(m_lock);
    if (material->IsShareable()) {
        for (size_t i = 0; i < m_materials.size(); ++i) {
            if (Matches(m_materials[i], material)) {
                // Add takes over the caller's reference: on a match it moves to the stored
                // material and the one passed in is released. Callers must go on with the returned
                // id, not their pointer.
                m_materials[i]->AddRef();
                material->Release();
                return static_cast<int32_t>(i);
            }
        }
    }
    m_materials.push_back(material);
    return static_cast<int32_t>(m_materials.size() - 1);
}

Material* MaterialStocker::Get(int32_t id) const
{
    lum::MutexLock hold(m_lock);
    return GetLocked(id);
}

Material* MaterialStocker::GetLocked(int32_t id) const
{
    // Refusing id 0 keeps the filler material out of reach.
    if (id <= 0 || static_cast<size_t>(id) >= m_materials.size())
        return nullptr;
    return m_materials[id];
}

size_t MaterialStocker::GetSize() const
{
    lum::MutexLock hold(m_lock);
    return m_materials.size();
}

int32_t MaterialStocker::ReleaseId(int32_t id)
{
    lum::MutexLock hold(m_lock);
    Material* material = GetLocked(id);
    if (!material)
        return 0;
    // The slot is emptied, not erased, because erasing would shift every later id.
    if (material->Release() == 0)
        m_materials[id] = nullptr;
    return id;
}

BlobStore& BlobStore::Instance()
{
    static BlobStore store;
    return store;
}

bool BlobStore::Get(uint32_t id, DWORD* size, const BYTE** data) const
{
    // Only the low 16 bits select a blob, so 0x10005 and 5 find the same entry. The data pointer
    // handed out belongs to the store and ends with the entry.
    auto it = m_entries.find(static_cast<uint16_t>(id & 0xFFFF));
    if (it == m_entries.end())
        return false;
    if (size)
        *size = static_cast<DWORD>(it->second.data.size());
    if (data)
        *data = it->second.data.data();
    return true;
}

void BlobStore::Store(uint32_t key, DWORD size, const void* data)
{
    // Would overwrite an existing entry, so both adding functions make sure the id is free first.
    Entry& entry = m_entries[static_cast<uint16_t>(key & 0xFFFF)];
    entry.key = key;
    entry.data.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
}

bool BlobStore::Add(uint32_t key, DWORD size, const void* data)
{
    uint16_t id = static_cast<uint16_t>(key & 0xFFFF);
    if (id == 0 || !data || m_entries.count(id))
        return false;
    Store(key, size, data);
    return true;
}

uint32_t BlobStore::AddShared(uint32_t key, DWORD size, const void* data)
{
    if (key == 0 || !data)
        return 0;
    // Equal bytes are stored once and answer with the first key. The size test skips the
    // comparison for empty data.
    for (const auto& [id, entry] : m_entries) {
        if (entry.data.size() == size && (size == 0 || std::memcmp(entry.data.data(), data, size) == 0))
            return entry.key;
    }
    uint32_t id = key & 0xFFFF;
    // Id 0 means no blob to every reader, so it is never handed out.
    if (id == 0 || m_entries.count(static_cast<uint16_t>(id))) {
        // Searches upward only: if 7 and 8 are taken, a request for 7 gets 9. Lower ids are not
        // tried, and 0 is returned when none is free up to 0xFFFF.
        uint32_t free = id == 0 ? 1 : id;
        while (free <= 0xFFFF && m_entries.count(static_cast<uint16_t>(free)))
            ++free;
        if (free > 0xFFFF)
            return 0;
        key = free;
    }
    Store(key, size, data);
    return key;
}

bool BlobStore::IsFlagged(uint32_t id) const
{
    auto it = m_entries.find(static_cast<uint16_t>(id & 0xFFFF));
    // The flag is bit 16 of the full key, which is why the entry keeps it beside the 16-bit map
    // key.
    return it != m_entries.end() && (it->second.key & 0x10000) != 0;
}

void BlobStore::Clear() { m_entries.clear(); }

} // namespace lum::editor
