/*
 * Calls a plug-in's filter through its function table. IsUsable must accept the object before an
 * ImageFilter is built around it, since the members call through the table without checking it
 * again; the destructor hands the object back to the plug-in's own destroy function.
 */
#include "adjust/ImageFilter.h"

#include <cstring>

namespace lum::adjust {

uint32_t FilterCodeOf(const char* text)
{
    uint32_t code = 0;
    std::memcpy(&code, text, sizeof code); // little-endian: the first character is the lowest byte
    return code;
}

ImageFilter::~ImageFilter()
{
    if (m_object)
        m_object->table->destroy(m_object);
}

bool ImageFilter::IsUsable(const LumFilter* object)
{
    if (!object || !object->table)
        return false;
    const LumFilterTable* table = object->table;
    // The version comes first so that a table of another layout is never read further.
    if (table->interfaceVersion != LUM_FILTER_INTERFACE_VERSION || table->tableSize < sizeof(LumFilterTable))
        return false;
    return table->getId && table->apply && table->destroy && table->getDefaultCommand && table->parseParams;
}

uint32_t ImageFilter::GetId() const { return m_object->table->getId(m_object); }

int ImageFilter::Apply(int32_t width, int32_t height, const uint8_t* source, uint8_t* destination, int32_t scale)
{
    // 0 means failure here; the plug-in is not called for an empty size or a null buffer.
    if (width <= 0 || height <= 0 || !source || !destination)
        return 0;
    return m_object->table->apply(m_object, width, height, source, destination, scale);
}

const char* ImageFilter::GetDefaultCommand() const { return m_object->table->getDefaultCommand(m_object); }

const char* ImageFilter::ParseParams(const char* entry)
{
    if (!entry)
        return nullptr;
    return m_object->table->parseParams(m_object, entry);
}

} // namespace lum::adjust
