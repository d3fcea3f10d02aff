// The template grid of the print wizard's second step: the layout templates
// of one category as cells with their mask picture and texts; a click
// chooses the template (remembered among the five most recently used under
// "TemplateMRU", stored as "Paper Layout" and posted to the parent as
// WM_TEMPLATE_CHOSEN). It also groups the template folder's templates into
// categories by their maker.
//
// User-interface thread only.
#pragma once

#include "render/ImageRenderWnd.h"

#include <string>
#include <vector>

class RenderCellTemplate;

namespace lum::print {
class TemplateLayoutRecord;
}

// The templates of one maker (full paths), or the recently used ones (file names).
class TemplateCategory {
public:
    explicit TemplateCategory(std::string name) : m_name(std::move(name)) { }
    // Without regard to letter case.
    bool IsNamed(const std::string& name) const;
    const std::string& GetName() const { return m_name; }
    bool HasFiles() const { return !m_files.empty(); }
    const std::vector<std::string>& GetFiles() const { return m_files; }
    void AddFile(const std::string& file) { m_files.push_back(file); }

private:
    std::string m_name;
    std::vector<std::string> m_files;
};

class TemplateRenderWnd : public ImageRenderWnd {
public:
    static constexpr int kMruCount = 5;

    TemplateRenderWnd();
    ~TemplateRenderWnd() override;

    BOOL Create(CWnd* owner, const RECT& rect, CWnd* parent, UINT id);
    // The captions of the category buttons (the recently used one has its own), in place of what `names` held.
    void GetCategoryNames(std::vector<std::string>& names);
    BOOL HasTemplates(const char* name);
    // 0 for a null name, else 1.
    int ShowCategory(const char* name);
    void OnItemClicked(RenderCell* cell, int zero) override;
    void GetToolTipText(NMHDR* notification, LRESULT* result) override;

    const std::vector<TemplateCategory>& GetCategories() const { return m_categories; }
    const std::string& GetChosenFile() const { return m_chosen; }
    // The layout chosen earlier (its full path): its cell shows as chosen
    // wherever it is listed.
    void SetChosenLayout(const std::string& path) { m_chosenLayout = path; }
    // Whether the file is the layout chosen earlier.
    bool IsChosenLayout(const std::string& path) const;

    // The template folder ("TemplatePath" of the machine's program key); "" when not set.
    static std::string TemplateFolder();
    // The recently used file names, most recent first.
    static std::vector<std::string> ReadMru();
    static void UpdateMru(const std::string& fileName);

protected:
    afx_msg void OnDestroy();
    // A quick second click chooses again, as a slow one does.
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }
    DECLARE_MESSAGE_MAP()

private:
    void BuildCategories();
    // Adds the template's cell; false when the picture it names could not be
    // read (the cell then shows its texts alone).
    bool AddCell(const lum::print::TemplateLayoutRecord& record, const std::string& folder, const std::string& path);
    void DeleteCells();

    CWnd* m_owner { nullptr };
    std::vector<TemplateCategory> m_categories;
    std::string m_chosen;
    std::string m_chosenLayout;
    std::string m_tip;
};
