// The data source of drags and copies of items that other programs read on
// demand: it keeps the dragged items (one reference each) and writes the
// contents of the item at a "FileContents" index only when a drop target asks.
#pragma once

#include "afxole.h"

#include <memory>

class WrapCore;
class WrapCoreList;

class VLOleDataSourceForDelayRendering : public COleDataSource {
public:
    // Takes over the list (null: one is made on the first AddItem).
    explicit VLOleDataSourceForDelayRendering(WrapCoreList* items = nullptr);
    ~VLOleDataSourceForDelayRendering() override;

    // FALSE for null; otherwise the item joins the kept list.
    BOOL AddItem(WrapCore* item);
    WrapCoreList* GetItems() const { return m_items.get(); }

    // "FileContents" only, once the items are ready: the whole file of the
    // item at the format's index. FALSE for anything else or an unreadable file.
    BOOL OnRenderFileData(LPFORMATETC format, CFile* file) override;

private:
    std::unique_ptr<WrapCoreList> m_items;
};

// Makes the lists a view hands out: a plain list, or one that makes its items
// ready behind the batch dialog.
class WrapCoreListFactory {
public:
    virtual ~WrapCoreListFactory() = default;
    virtual WrapCoreList* Create();
};

class ReadyWrapCoreListFactory : public WrapCoreListFactory {
public:
    WrapCoreList* Create() override;
};
