// The class library's collections: arrays (CArray and its typed forms), lists
// with POSITION iteration (CList) and hash maps (CMap). A POSITION stays valid
// while its element is in the collection; removing other elements does not
// move it. Indexes out of range are programming errors: reads answer a
// default value and writes are ignored rather than touch memory outside.
#pragma once

#include <type_traits>
#include <utility>
#include <vector>

#include "afxstr.h"
#include "wintypes.h"

// Provides arrays, linked lists and hash maps. CArray keeps its elements in one std::vector, so
// growing it can move them, while CList and CMap allocate a node for each element and leave it in
// place until it is removed. A POSITION is the address of such a node and goes stale when the node
// is deleted. CMap chains its nodes from a bucket table indexed by HashKey. The named classes
// after each template fix the element types and add no code. Collections of pointers delete their
// own nodes, not the objects pointed to.
class CObject;

// An empty base for the nodes of CList and CMap: a node pointer converts to POSITION by itself,
// and static_cast turns it back without the node type being public.
struct __POSITION { };
using POSITION = __POSITION*;
// A marker that differs from null and is not a node address, so it must not be passed to methods
// that follow a POSITION.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))

// ---- Arrays ----

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    // Answers -1 for an empty array, so a loop running up to and including this bound does
    // nothing.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }
    // growBy is accepted for compatibility; the vector grows geometrically.
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        (void)growBy;
        // A negative size counts as 0. Added elements are value-initialized, so numbers and
        // pointers start as zero.
        m_items.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0);
    }
    void FreeExtra() { m_items.shrink_to_fit(); }
    void RemoveAll() { m_items.clear(); }

    TYPE GetAt(INT_PTR index) const { return InRange(index) ? m_items[static_cast<size_t>(index)] : TYPE(); }
    void SetAt(INT_PTR index, ARG_TYPE value)
    {
        if (InRange(index))
            m_items[static_cast<size_t>(index)] = value;
    }
    // Goes through vector::at, which throws std::out_of_range for a bad index; a negative one
    // becomes a huge size_t and throws too. GetAt and SetAt check the range themselves.
    TYPE& ElementAt(INT_PTR index) { return m_items.at(static_cast<size_t>(index)); }
    const TYPE& ElementAt(INT_PTR index) const { return m_items.at(static_cast<size_t>(index)); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
    const TYPE& operator[](INT_PTR index) const { return ElementAt(index); }
    // The pointer goes stale once the array reallocates, as growing it may do.
    TYPE* GetData() { return m_items.data(); }
    const TYPE* GetData() const { return m_items.data(); }

    void SetAtGrow(INT_PTR index, ARG_TYPE value)
    {
        if (index < 0)
            return;
        // Growing fills the gap with default values: storing at index 5 in an array of 2 makes 6
        // elements, with 2 to 4 default.
        if (index >= GetSize())
            m_items.resize(static_cast<size_t>(index) + 1);
        m_items[static_cast<size_t>(index)] = value;
    }
    INT_PTR Add(ARG_TYPE value)
    {
        m_items.push_back(value);
        return GetSize() - 1;
    }
    // Answers the index the first appended element gets, which is the old size.
    INT_PTR Append(const CArray& other)
    {
        const INT_PTR first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CArray& other)
    {
        if (this != &other)
            m_items = other.m_items;
    }
    // An index past the end grows the array first, as SetAtGrow would.
    void InsertAt(INT_PTR index, ARG_TYPE value, INT_PTR count = 1)
    {
        if (index < 0 || count <= 0)
            return;
        TYPE copy(value); // `value` may live in this array
        if (index > GetSize())
            m_items.resize(static_cast<size_t>(index));
        // With 3 elements, index 5 and count 2, the array first grows to 5 and the copies become
        // elements 5 and 6.
        m_items.insert(m_items.begin() + index, static_cast<size_t>(count), copy);
    }
    void InsertAt(INT_PTR index, const CArray* other)
    {
        if (index < 0 || !other)
            return;
        // Copied first so that `other` may be this same array; resizing or inserting would
        // otherwise disturb the source range.
        const std::vector<TYPE> copy = other->m_items;
        if (index > GetSize())
            m_items.resize(static_cast<size_t>(index));
        m_items.insert(m_items.begin() + index, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        if (index < 0 || count <= 0 || index >= GetSize())
            return;
        // Stops the range at the end of the array: with 5 elements, index 3 and count 10 remove
        // elements 3 and 4.
        const INT_PTR last = index + count < GetSize() ? index + count : GetSize();
        m_items.erase(m_items.begin() + index, m_items.begin() + last);
    }

private:
    bool InRange(INT_PTR index) const { return index >= 0 && index < GetSize(); }

    std::vector<TYPE> m_items;
};

// Strings are passed by reference to avoid copying them; the pointer and number arrays below pass
// their values directly.
class CStringArray : public CArray<CString, const CString&> { };
class CPtrArray : public CArray<void*, void*> { };
class CObArray : public CArray<CObject*, CObject*> { };
class CDWordArray : public CArray<DWORD, DWORD> { };
class CUIntArray : public CArray<UINT, UINT> { };
class CWordArray : public CArray<WORD, WORD> { };
class CByteArray : public CArray<BYTE, BYTE> { };

// The typed pointer forms keep the element type; BASE names the untyped
// collection they stand for.
template <class BASE, class TYPE>
class CTypedPtrArray : public CArray<TYPE, TYPE> { };

// ---- Lists ----

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
    struct Node : __POSITION {
        Node* next { nullptr };
        Node* prev { nullptr };
        TYPE data {};
    };

public:
    CList() = default;
    // The list owns its nodes through raw pointers, so a memberwise copy would delete them twice.
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    // The list must not be empty here or in GetTail, RemoveHead and RemoveTail, since they follow
    // the end pointer without a check.
    TYPE& GetHead() { return m_head->data; }
    const TYPE& GetHead() const { return m_head->data; }
    TYPE& GetTail() { return m_tail->data; }
    const TYPE& GetTail() const { return m_tail->data; }
    TYPE RemoveHead()
    {
        // Copied out before Unlink, which deletes the node holding it.
        TYPE value = m_head->data;
        Unlink(m_head);
        return value;
    }
    TYPE RemoveTail()
    {
        TYPE value = m_tail->data;
        Unlink(m_tail);
        return value;
    }
    POSITION AddHead(ARG_TYPE value) { return Link(nullptr, m_head, value); }
    POSITION AddTail(ARG_TYPE value) { return Link(m_tail, nullptr, value); }
    void AddHead(const CList* other)
    {
        // Walks backwards to keep the order: putting A, B before C adds B, then A, giving A, B, C.
        for (Node* n = other->m_tail; n; n = n->prev)
            AddHead(n->data);
    }
    void AddTail(const CList* other)
    {
        for (Node* n = other->m_head; n; n = n->next)
            AddTail(n->data);
    }
    void RemoveAll()
    {
        while (m_head)
            Unlink(m_head);
    }

    POSITION GetHeadPosition() const { return m_head; }
    POSITION GetTailPosition() const { return m_tail; }
    // Moves `pos` on before answering, so it is null after the last element. To remove the element
    // just answered, keep the value `pos` had before the call. `pos` must not be null.
    TYPE& GetNext(POSITION& pos)
    {
        Node* n = static_cast<Node*>(pos);
        pos = n->next;
        return n->data;
    }
    const TYPE& GetNext(POSITION& pos) const
    {
        Node* n = static_cast<Node*>(pos);
        pos = n->next;
        return n->data;
    }
    TYPE& GetPrev(POSITION& pos)
    {
        Node* n = static_cast<Node*>(pos);
        pos = n->prev;
        return n->data;
    }
    const TYPE& GetPrev(POSITION& pos) const
    {
        Node* n = static_cast<Node*>(pos);
        pos = n->prev;
        return n->data;
    }
    TYPE& GetAt(POSITION pos) { return static_cast<Node*>(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return static_cast<Node*>(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE value) { static_cast<Node*>(pos)->data = value; }
    // `pos` must belong to this list and is dead afterwards, as is any copy of it.
    void RemoveAt(POSITION pos) { Unlink(static_cast<Node*>(pos)); }
    // A null position means the head here and the tail in InsertAfter.
    POSITION InsertBefore(POSITION pos, ARG_TYPE value)
    {
        if (!pos)
            return AddHead(value);
        Node* n = static_cast<Node*>(pos);
        return Link(n->prev, n, value);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE value)
    {
        if (!pos)
            return AddTail(value);
        Node* n = static_cast<Node*>(pos);
        return Link(n, n->next, value);
    }
    // The search starts after `startAfter`, so passing the last answer back finds the next equal
    // element.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const
    {
        Node* n = startAfter ? static_cast<Node*>(startAfter)->next : m_head;
        for (; n; n = n->next)
            if (n->data == value)
                return n;
        return nullptr;
    }
    // Steps from the head, so the cost grows with the index; prefer a POSITION for visiting the
    // whole list.
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* n = m_head;
        while (index-- > 0)
            n = n->next;
        return n;
    }

private:
    // A null `prev` makes the node the new head and a null `next` the new tail, so one routine
    // serves insertion at both ends, in the middle and into an empty list.
    POSITION Link(Node* prev, Node* next, ARG_TYPE value)
    {
        Node* n = new Node;
        n->data = value;
        n->prev = prev;
        n->next = next;
        (prev ? prev->next : m_head) = n;
        (next ? next->prev : m_tail) = n;
        ++m_count;
        return n;
    }
    // Bridges the neighbours, or moves the head or tail when there is none on that side, before
    // deleting. `n` is a copy of the pointer, so it still names the old node after m_head changes.
    void Unlink(Node* n)
    {
        (n->prev ? n->prev->next : m_head) = n->next;
        (n->next ? n->next->prev : m_tail) = n->prev;
        --m_count;
        delete n;
    }

    // Head and tail are both null exactly when the count is 0.
    Node* m_head { nullptr };
    Node* m_tail { nullptr };
    INT_PTR m_count { 0 };
};

class CPtrList : public CList<void*, void*> { };
class CObList : public CList<CObject*, CObject*> { };
class CStringList : public CList<CString, const CString&> { };
template <class BASE, class TYPE>
class CTypedPtrList : public CList<TYPE, TYPE> { };

// ---- Maps ----

template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key)
{
    // The branch is chosen at compile time because neither cast would compile for the other kind
    // of key. Pointers drop their low four bits, which alignment tends to make zero and which
    // would crowd the keys into few buckets.
    if constexpr (std::is_pointer_v<std::decay_t<ARG_KEY>>)
        return static_cast<UINT>(reinterpret_cast<DWORD_PTR>(key) >> 4);
    else
        return static_cast<UINT>(static_cast<DWORD_PTR>(key));
}
template <>
inline UINT HashKey<LPCSTR>(LPCSTR key)
{
    // Multiplies by 33 and adds each byte: "ab" gives 97, then 97 * 33 + 98 = 3299, which is
    // bucket 1 of 17. A null string hashes to 0 like an empty one.
    UINT hash = 0;
    while (key && *key)
        hash = (hash << 5) + hash + static_cast<unsigned char>(*key++);
    return hash;
}
template <>
inline UINT HashKey<const CString&>(const CString& key)
{
    // Chosen because CMap names HashKey<ARG_KEY> explicitly; deduction from a CString argument
    // would drop the reference and miss this form.
    return HashKey<LPCSTR>(key);
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
    struct Assoc : __POSITION {
        Assoc* next { nullptr };
        // Kept so that GetNextAssoc can go on with the following bucket without hashing the key
        // again.
        UINT bucket { 0 };
        KEY key {};
        VALUE value {};
    };

public:
    CMap() = default;
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    UINT GetHashTableSize() const { return static_cast<UINT>(m_buckets.size()); }
    // Takes effect while the map is empty.
    void InitHashTable(UINT size, BOOL = TRUE)
    {
        // Resizing with entries present would leave them in chains that no longer match their
        // hash.
        if (m_count == 0 && size > 0)
            m_buckets.assign(size, nullptr);
    }

    // Leaves `value` untouched when the key is missing and, unlike operator[], does not add it.
    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        const Assoc* a = Find(key);
        if (!a)
            return FALSE;
        value = a->value;
        return TRUE;
    }
    // Adds a missing key with a default value, so even reading through it can enlarge the map.
    VALUE& operator[](ARG_KEY key)
    {
        if (Assoc* a = Find(key))
            return a->value;
        // The table is made on first use and does not grow later, so for many entries call
        // InitHashTable beforehand to keep the chains short.
        if (m_buckets.empty())
            m_buckets.assign(17, nullptr);
        Assoc* a = new Assoc;
        a->key = key;
        a->bucket = HashKey<ARG_KEY>(key) % GetHashTableSize();
        a->next = m_buckets[a->bucket];
        m_buckets[a->bucket] = a;
        ++m_count;
        return a->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        // Points at the link leading to each node, so removing the first node of a chain needs no
        // special case.
        Assoc** link = &m_buckets[HashKey<ARG_KEY>(key) % GetHashTableSize()];
        for (; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                Assoc* gone = *link;
                *link = gone->next;
                delete gone;
                --m_count;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        // A reference to the bucket itself, so the loop leaves it null and the table can be reused
        // at the same size.
        for (Assoc*& head : m_buckets) {
            while (head) {
                Assoc* next = head->next;
                delete head;
                head = next;
            }
        }
        m_count = 0;
    }

    POSITION GetStartPosition() const { return m_count ? FirstFrom(0) : nullptr; }
    // Visits entries in bucket order, not in order of insertion. `pos` has already moved on when
    // this answers, so the entry just read may be removed; `pos` must not be null on entry.
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        const Assoc* a = static_cast<const Assoc*>(pos);
        key = a->key;
        value = a->value;
        pos = a->next ? a->next : FirstFrom(a->bucket + 1);
    }

private:
    Assoc* Find(ARG_KEY key) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (Assoc* a = m_buckets[HashKey<ARG_KEY>(key) % GetHashTableSize()]; a; a = a->next)
            if (a->key == key)
                return a;
        return nullptr;
    }
    Assoc* FirstFrom(UINT bucket) const
    {
        for (; bucket < m_buckets.size(); ++bucket)
            if (m_buckets[bucket])
                return m_buckets[bucket];
        return nullptr;
    }

    std::vector<Assoc*> m_buckets;
    INT_PTR m_count { 0 };
};

// String keys compare by their bytes.
class CMapStringToPtr : public CMap<CString, const CString&, void*, void*> { };
class CMapStringToOb : public CMap<CString, const CString&, CObject*, CObject*> { };
class CMapStringToString : public CMap<CString, const CString&, CString, const CString&> { };
// Keys match by address, so two pointers to equal contents are different keys.
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> { };
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> { };
// A number hashes to itself, so in the default table of 17 the keys 3 and 20 share bucket 3 and
// are told apart by comparison.
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> { };
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> { };
// BASE is not inherited from, so a typed map cannot be passed where the untyped one is expected.
template <class BASE, class KEY, class VALUE>
class CTypedPtrMap : public CMap<KEY, KEY, VALUE, VALUE> { };
