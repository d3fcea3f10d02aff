// The value-type library: the string and string-list types that the settings and
// calendar code keep their texts in.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class XtsString {
public:
    XtsString() = default;
    XtsString(const char* text) { *this = text; }
    XtsString(const XtsString&) = default;
    XtsString& operator=(const XtsString&) = default;
    // A null text makes the string empty.
    XtsString& operator=(const char* text)
    {
        m_text.assign(text ? text : "");
        return *this;
    }
    XtsString& operator=(const std::string& text)
    {
        m_text = text;
        return *this;
    }

    bool operator==(const XtsString& other) const { return m_text == other.m_text; }
    bool operator!=(const XtsString& other) const { return m_text != other.m_text; }

    const char* GetText() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

// An ordered list of string copies with a cursor, iterated as
//   for (const XtsString* s = list.First(); s; s = list.Next())
// Next() past the last answers null once; called again it starts over.
class XtsStringList {
public:
    XtsStringList() = default;
    XtsStringList(const XtsStringList& other) : m_items(other.m_items) { }
    XtsStringList& operator=(const XtsStringList& other);
    virtual ~XtsStringList() = default;

    void add(const XtsString& text) { m_items.push_back(text); }
    void add(const char* text) { m_items.emplace_back(text); }

    virtual void RemoveAll();
    virtual const XtsString* First();
    virtual const XtsString* Next();
    virtual const XtsString* Prev();
    virtual const XtsString* Current() const;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    const XtsString& GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<XtsString> m_items;
    size_t m_cursor { 0 }; // == m_items.size() once past the last
};
