// The value bag through which scenes leave values for each other: a fixed
// table of keys, each of one type, whose persisted keys survive the program as
// texts under the user key "Settings\GlobalValues" (the machine key's same
// subkey is a read-only fallback). The scene manager owns the program's bag.
//
// User-interface thread only.
#pragma once

#include "appshared/PrintPhotoList.h"
#include "wintypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

class WrapCoreList;

class GlobalValues {
public:
    // Type codes: the low byte of a key's type word.
    enum Type : DWORD { None = 0, Bool = 1, Int32 = 2, UInt32 = 3, Double = 4, String = 5, StringList = 8 };
    // Top bit of the type word: the key's value is kept in the registry.
    static constexpr DWORD kPersisted = 0x80000000;
    static constexpr const char* kRegistrySubkey = "Settings\\GlobalValues";

    // Loads every key of the table: persisted ones from the registry or their
    // default text, the others from their default text when they have one.
    GlobalValues();
    // Writes the persisted keys that the user's settings lack and those whose
    // write failed when they were set; never a value only loaded or already
    // written, which another program may have changed since.
    virtual ~GlobalValues();
    GlobalValues(const GlobalValues&) = delete;
    GlobalValues& operator=(const GlobalValues&) = delete;

    // The table's type word of an exactly matching key; 0 for any other.
    virtual DWORD GetKeyType(const char* key) const;
    virtual int GetValueType(const char* key) const;
    virtual DWORD GetKeyFlags(const char* key) const;

    // FALSE for a null key, a key not in the table or of another type; a
    // stored persisted key is written to the registry at once.
    BOOL SetString(const char* key, const char* text);
    BOOL SetInt32(const char* key, int value);
    BOOL SetBool(const char* key, BOOL value);
    BOOL SetStringList(const char* key, const std::vector<std::string>& items);

    // FALSE (false for GetBool) when the key is not of the asked type or holds
    // no value; the output is then untouched.
    BOOL GetString(const char* key, std::string& out) const;
    BOOL GetInt32(const char* key, int* out) const;
    BOOL GetBool(const char* key) const;
    // Empties `items`, then fills it with the non-empty items in order; TRUE
    // when the result is not empty.
    BOOL GetStringList(const char* key, std::vector<std::string>& items) const;

    BOOL HasValue(const char* key) const;

    // The print photo list becomes a copy of `photos`; TRUE. The print scenes
    // copy it out again.
    BOOL SetPrintPhotos(const PrintPhotoList& photos);
    const PrintPhotoList& GetPrintPhotos() const { return m_printPhotos; }
    // The current item list (the import review's photos, the viewer's items),
    // kept until replaced; none empties it. The list is made where its items'
    // type is known, so the bag deletes it through the pointer it was given.
    void SetCurrentItems(std::shared_ptr<WrapCoreList> items) { m_currentItems = std::move(items); }
    void ClearCurrentItems() { m_currentItems.reset(); }
    WrapCoreList* GetCurrentItems() const { return m_currentItems.get(); }
    // A share of the list, for a scene that shows it while the bag may move on.
    std::shared_ptr<WrapCoreList> ShareCurrentItems() const { return m_currentItems; }
    // Writes `key` (every persisted key when null) that holds a value.
    void Persist(const char* key = nullptr) const;

private:
    using Value = std::variant<bool, int32_t, uint32_t, double, std::string>;
    struct Row {
        const char* key;
        DWORD type;
        const char* defaultText; // null: no value until a setter gives one
    };
    static const Row kRows[];
    static const Row* FindRow(const char* key);
    static std::string TextOf(const Value& value);
    void Load();
    void PersistAtEnd() const;
    BOOL Store(const char* key, Type type, Value value);
    const Value* Find(const char* key, Type type) const;

    std::map<std::string, Value> m_values;
    // Persisted keys set here whose last write failed.
    mutable std::set<std::string> m_unwritten;
    PrintPhotoList m_printPhotos;
    std::shared_ptr<WrapCoreList> m_currentItems;
};
