// A counted reference to a command record (or any object with the records'
// AddRef/Release): it holds one reference for as long as it lives, so that no
// path out of a function can forget the Release or release twice. Copies take
// a reference of their own; a move hands the reference over.
#pragma once

#include <utility>

template <class T> class RecordRef {
public:
    RecordRef() = default;
    // Takes a reference of its own to the record (which may be new, count 0).
    explicit RecordRef(T* record) : m_record(record)
    {
        if (m_record)
            m_record->AddRef();
    }
    RecordRef(const RecordRef& other) : RecordRef(other.m_record) { }
    RecordRef(RecordRef&& other) noexcept : m_record(std::exchange(other.m_record, nullptr)) { }
    // A reference to a derived record as one to its base.
    template <class U> RecordRef(RecordRef<U>&& other) noexcept : m_record(other.Detach()) { }
    RecordRef& operator=(RecordRef other) noexcept
    {
        std::swap(m_record, other.m_record);
        return *this;
    }
    ~RecordRef()
    {
        if (m_record)
            m_record->Release();
    }

    T* operator->() const { return m_record; }
    T& operator*() const { return *m_record; }
    T* Get() const { return m_record; }
    explicit operator bool() const { return m_record != nullptr; }

    // Hands the reference to the caller, who releases it later (a window that
    // takes over a request, for instance); this holder is empty afterwards.
    [[nodiscard]] T* Detach() { return std::exchange(m_record, nullptr); }

private:
    T* m_record { nullptr };
};
