#include "editor/BrushTable.h"

#include "duzo_brush.h"

namespace lum::editor {

namespace {

std::unique_ptr<BrushTable>& Table()
{
    static std::unique_ptr<BrushTable> table;
    return table;
}

} // namespace

BrushTable::BrushTable() { m_brushes.push_back(std::make_unique<TBrushSolid>()); }

BrushTable::~BrushTable() = default;

BrushTable& BrushTable::Instance()
{
    auto& table = Table();
    if (!table)
        table.reset(new BrushTable);
    return *table;
}

void BrushTable::Destroy() { Table().reset(); }

int32_t BrushTable::Register(TBrush* brush)
{
    if (!brush)
        return 0;
    // A brush the table already holds answers its own index; taking it again
    // would delete it under the table.
    for (size_t i = 0; i < m_brushes.size(); ++i)
        if (m_brushes[i].get() == brush)
            return i ? static_cast<int32_t>(i) : 0;
    std::unique_ptr<TBrush> owned(brush);
    // Index 0 is never compared: a brush equal to the default one still gets its own.
    for (size_t i = 1; i < m_brushes.size(); ++i)
        if (owned->IsEqualBrush(m_brushes[i].get()))
            return static_cast<int32_t>(i);
    m_brushes.push_back(std::move(owned));
    return static_cast<int32_t>(m_brushes.size() - 1);
}

TBrush* BrushTable::GetBrush(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_brushes[static_cast<size_t>(index)].get();
}

} // namespace lum::editor
