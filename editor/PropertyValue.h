// The holder of one glyph property value: a type number, a size and the bytes.
// Values of up to four bytes live inside the holder; larger ones in a heap block
// that the holder owns.
#pragma once

#include <cstdint>
#include <memory>

namespace lum::editor {

class PropertyChange;

class PropertyValue {
public:
    PropertyValue() = default;
    ~PropertyValue();
    PropertyValue(const PropertyValue&) = delete;
    PropertyValue& operator=(const PropertyValue&) = delete;

    // Stores a new value. With a change record, the record receives copies of the
    // old and the new value when the bytes or the size change; a value equal in
    // size and bytes is stored again (its type may change) and leaves both copies
    // empty. Answers false only for a negative size or missing data bytes.
    bool Assign(int32_t type, int32_t size, const void* data, PropertyChange* record);

    // False only when there is no data pointer to hand out.
    bool Get(int32_t* type, int32_t* size, const void** data) const;

    std::unique_ptr<PropertyValue> Copy() const;

    int32_t GetType() const { return m_type; }
    int32_t GetSize() const { return m_size; }
    const void* GetData() const;

    bool SameBytes(const PropertyValue& other) const;

private:
    void FreeBlock();

    int32_t m_type { 0 };
    int32_t m_size { 0 };
    union {
        uint8_t m_inline[4];
        uint8_t* m_block;
    };
};

} // namespace lum::editor
