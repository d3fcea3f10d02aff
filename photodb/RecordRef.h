// Holds one reference to a command record for as long as it lives, so that no
// path out of a function can forget the Release.
#pragma once

template <class T> class RecordRef {
public:
    // Takes a reference of its own to the record (which may be new, count 0).
    explicit RecordRef(T* record) : m_record(record)
    {
        if (m_record)
            m_record->AddRef();
    }
    RecordRef(const RecordRef&) = delete;
    RecordRef& operator=(const RecordRef&) = delete;
    ~RecordRef()
    {
        if (m_record)
            m_record->Release();
    }
    T* operator->() const { return m_record; }
    T* Get() const { return m_record; }

private:
    T* m_record;
};
