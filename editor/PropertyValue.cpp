/*
 * Stores a property's bytes in the holder or in a heap block, with m_size alone deciding which
 * union member is in use. The old block must therefore be freed while the old size still stands.
 * Assign copies the incoming bytes, and Copy goes through Assign to make the independent snapshots
 * that a change record receives.
 */
#include "editor/PropertyValue.h"

#include "editor/ChangeRecorder.h"

#include <cstring>

namespace lum::editor {

namespace {
constexpr int32_t kInlineSize = 4;
}

PropertyValue::~PropertyValue() { FreeBlock(); }

void PropertyValue::FreeBlock()
{
    if (m_size > kInlineSize)
        delete[] m_block;
    // Size zero selects the inline member, so a repeated call deletes nothing.
    m_size = 0;
    std::memset(m_inline, 0, sizeof m_inline);
}

const void* PropertyValue::GetData() const
{
    return m_size > kInlineSize ? static_cast<const void*>(m_block) : static_cast<const void*>(m_inline);
}

bool PropertyValue::SameBytes(const PropertyValue& other) const
{
    return m_size == other.m_size && (m_size == 0 || std::memcmp(GetData(), other.GetData(), m_size) == 0);
}

bool PropertyValue::Assign(int32_t type, int32_t size, const void* data, PropertyChange* record)
{
    // Handing a holder its own data pointer changes nothing, whatever type and size come with it.
    if (data != nullptr && data == GetData())
        return true;
    // Sizes come from glyph streams too: a negative size or a size without bytes
    // would read outside the caller's buffer.
    if (size < 0 || (size > 0 && data == nullptr))
        return false;

    bool changed = size != m_size || (size > 0 && std::memcmp(GetData(), data, size) != 0);
    // The old value has to be copied now, before FreeBlock destroys it.
    if (record && changed)
        record->SetOldValue(Copy());

    // Build the new storage before freeing the old, in case data points into it.
    uint8_t* block = nullptr;
    if (size > kInlineSize) {
        block = new uint8_t[size];
        std::memcpy(block, data, size);
    }
    uint8_t small[kInlineSize] = {};
    if (size > 0 && size <= kInlineSize)
        std::memcpy(small, data, size);
    FreeBlock();
    m_size = size;
    m_type = type;
    if (block)
        m_block = block;
    else
        std::memcpy(m_inline, small, sizeof small);

    if (record && changed)
        record->SetNewValue(Copy());
    return true;
}

bool PropertyValue::Get(int32_t* type, int32_t* size, const void** data) const
{
    if (type)
        *type = m_type;
    if (size)
        *size = m_size;
    const void* bytes = GetData();
    if (data)
        *data = bytes;
    return bytes != nullptr;
}

std::unique_ptr<PropertyValue> PropertyValue::Copy() const
{
    auto copy = std::make_unique<PropertyValue>();
    // The null record also keeps Assign from calling Copy again.
    copy->Assign(m_type, m_size, GetData(), nullptr);
    return copy;
}

} // namespace lum::editor
