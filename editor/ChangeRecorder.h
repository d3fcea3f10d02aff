// Recorded property changes: one PropertyChange per recorded Glyph::SetProperty,
// holding copies of the old and the new value, and the ChangeRecorder list of an
// edit command (or of a proxy glyph) that undo and redo replay.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lum::editor {

class Glyph;
class PropertyValue;

class PropertyChange {
public:
    PropertyChange();
    ~PropertyChange();

    Glyph* GetGlyph() const { return m_glyph; }
    int32_t GetTag() const { return m_tag; }
    const PropertyValue* GetOldValue() const { return m_old.get(); }
    const PropertyValue* GetNewValue() const { return m_new.get(); }

    void SetTarget(Glyph* glyph, int32_t tag);
    void SetOldValue(std::unique_ptr<PropertyValue> value);
    void SetNewValue(std::unique_ptr<PropertyValue> value);

private:
    Glyph* m_glyph { nullptr };
    int32_t m_tag { 0 };
    std::unique_ptr<PropertyValue> m_old;
    std::unique_ptr<PropertyValue> m_new;
};

class ChangeRecorder {
public:
    ChangeRecorder();
    ~ChangeRecorder();
    ChangeRecorder(const ChangeRecorder&) = delete;
    ChangeRecorder& operator=(const ChangeRecorder&) = delete;

    void Append(std::unique_ptr<PropertyChange> change);
    void Clear();
    size_t GetCount() const { return m_changes.size(); }
    const PropertyChange& GetChange(size_t index) const { return *m_changes[index]; }

    // Sets every recorded new value again, in record order; records without a new
    // value are skipped.
    void ReplayNewValues() const;
    // Puts back every recorded old value, newest record first: when one command
    // changed a property twice, the oldest value is the one that must remain.
    void ReplayOldValues() const;

private:
    std::vector<std::unique_ptr<PropertyChange>> m_changes;
};

} // namespace lum::editor
