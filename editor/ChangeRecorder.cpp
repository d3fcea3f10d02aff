/*
 * Keeps property changes in record order and writes the new values back front to back for a redo,
 * or the old values back to front for an undo.
 */
#include "editor/ChangeRecorder.h"

#include "editor/Glyph.h"
#include "editor/PropertyValue.h"

namespace lum::editor {

PropertyChange::PropertyChange() = default;
// Defined here, where PropertyValue is included; the header only forward-declares it, and
// unique_ptr cannot delete an incomplete type.
PropertyChange::~PropertyChange() = default;

void PropertyChange::SetTarget(Glyph* glyph, int32_t tag)
{
    m_glyph = glyph;
    m_tag = tag;
}

void PropertyChange::SetOldValue(std::unique_ptr<PropertyValue> value) { m_old = std::move(value); }
void PropertyChange::SetNewValue(std::unique_ptr<PropertyValue> value) { m_new = std::move(value); }

ChangeRecorder::ChangeRecorder() = default;
ChangeRecorder::~ChangeRecorder() = default;

void ChangeRecorder::Append(std::unique_ptr<PropertyChange> change) { m_changes.push_back(std::move(change)); }

void ChangeRecorder::Clear() { m_changes.clear(); }

void ChangeRecorder::ReplayNewValues() const
{
    for (const auto& change : m_changes)
        if (change->GetNewValue() && change->GetGlyph())
            change->GetGlyph()->SetPropertyValue(change->GetTag(), *change->GetNewValue(), nullptr);
}

void ChangeRecorder::ReplayOldValues() const
{
    // With a value changed from 1 to 2 and then to 3, this writes 2 and then 1; front to back
    // would end on 2.
    for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) {
        const PropertyChange& change = **it;
        if (change.GetOldValue() && change.GetGlyph())
            change.GetGlyph()->SetPropertyValue(change.GetTag(), *change.GetOldValue(), nullptr);
    }
}

} // namespace lum::editor
