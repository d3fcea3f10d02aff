/*
 * Keeps named attributes in one map, each entry holding a type tag beside its number, text or
 * bytes. Adding builds a fresh entry that replaces an earlier one of the same name, whatever its
 * type. The typed lookups answer only when the tag matches, while FindItem picks the payload by
 * the tag. Pointers handed out lead into the stored entry, so they end when it is replaced,
 * removed or cleared.
 */
#include "duzo_object.h"

#include <cstring>

BOOL TObject::ExistsAttr(const char* name) const
{
    return name && m_attrs.count(name) ? TRUE : FALSE;
}

void TObject::RemoveAttr(const char* name)
{
    if (name)
        m_attrs.erase(name);
}

void TObject::RemoveAllAttr()
{
    m_attrs.clear();
}

void TObject::AddInt32(const char* name, LONG value)
{
    if (!name)
        return;
    Attr attr;
    attr.type = kItemInt32;
    attr.number = value;
    m_attrs[name] = std::move(attr);
}

LONG TObject::FindInt32(const char* name, LONG fallback) const
{
    if (!name)
        return fallback;
    auto it = m_attrs.find(name);
    return it != m_attrs.end() && it->second.type == kItemInt32 ? it->second.number : fallback;
}

void TObject::AddString(const char* name, const char* value)
{
    if (!name)
        return;
    Attr attr;
    attr.type = kItemString;
    attr.text = value ? value : "";
    m_attrs[name] = std::move(attr);
}

const char* TObject::FindString(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = m_attrs.find(name);
    return it != m_attrs.end() && it->second.type == kItemString ? it->second.text.c_str() : nullptr;
}

void TObject::AddItem(const char* name, const void* data, size_t size, int type)
{
    if (!name)
        return;
    Attr attr;
    attr.type = type;
    if (data && size)
        attr.bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    if (type == kItemInt32 && size >= sizeof(LONG))
        std::memcpy(&attr.number, data, sizeof(LONG));
    // The text stops at the first zero byte or at size, whichever comes first: the four bytes 'a',
    // 'b', 0, 'c' are stored as "ab".
    if (type == kItemString)
        attr.text.assign(static_cast<const char*>(data), data ? strnlen(static_cast<const char*>(data), size) : 0);
    m_attrs[name] = std::move(attr);
}

const void* TObject::FindItem(const char* name, size_t* size, int* type) const
{
    if (!name)
        return nullptr;
    auto it = m_attrs.find(name);
    if (it == m_attrs.end())
        return nullptr;
    const Attr& attr = it->second;
    if (type)
        *type = attr.type;
    switch (attr.type) {
    case kItemInt32:
        if (size)
            *size = sizeof(LONG);
        return &attr.number;
    case kItemString:
        // The size leaves out the terminating zero, so "ab" reports 2.
        if (size)
            *size = attr.text.size();
        return attr.text.c_str();
    default:
        if (size)
            *size = attr.bytes.size();
        return attr.bytes.data();
    }
}

void TObject::CopyAttr(const TObject* other)
{
    // Replaces the whole set instead of merging; a null source leaves the present attributes
    // alone.
    if (other && other != this)
        m_attrs = other->m_attrs;
}
