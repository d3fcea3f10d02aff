// A keyword location ("KEY://" ids from the top keyword down): the photos the
// library links to the last keyword, its children and grandchildren (keyword
// 1 stands for every photo). Files dropped on it get the keyword, after the
// user agreed: the browser asks and writes the library, through the giver the
// program installs (SetKeywordGiver). A keyword location is re-listed by a new
// finder, never refreshed.
#pragma once

#include "render/WrapCoreFinder.h"

class WrapCoreFinderKeyword : public WrapCoreFinder {
public:
    // The id is the number after the last "/"; a location without one shows
    // the name of the all-photos keyword. Asks the library for the name.
    explicit WrapCoreFinderKeyword(const char* uri);

    int StartToFind(HWND window, DataCacheManager* manager) override;
    BOOL IsRemote() override { return FALSE; }
    BOOL CanAcceptDrop() override { return TRUE; }
    DROPEFFECT DoDragDrop(WrapCoreList* selected, WrapCoreList* all, COleDataSource* source, int flag) override;
    int Drop(COleDataObject* data, DROPEFFECT effect, DROPEFFECT allowed, int x, int y, int* handled) override;
    DROPEFFECT DragOver(COleDataObject* data, DWORD keyState, int x, int y) override;
    int GetFinderType() override { return FinderType::Keyword; }
    BOOL SortAscending(RenderCell** first, RenderCell** last, int mode) override;
    BOOL SortDescending(RenderCell** last, RenderCell** first, int mode) override;
    BOOL MergeSorted(RenderCell** first, RenderCell** middle, RenderCell** last, int mode, BOOL descending,
                     size_t* firstMoved) override;

    int GetKeywordId() const { return m_keywordId; }

    // The keyword that stands for every photo: nothing is dropped on it.
    static constexpr int kAllPhotosKeyword = 1;

    // Gives the keyword (id and display name) to the dropped photos (absolute
    // paths, in drop order) once the user agreed; TRUE when one got it.
    using KeywordGiver = BOOL (*)(const std::vector<std::string>& paths, int keywordId, const char* keywordName);
    // User-interface thread; null (the default): a drop gives nothing.
    static void SetKeywordGiver(KeywordGiver giver);

private:
    int m_keywordId { -1 };
};
