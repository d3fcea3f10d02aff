// The browse scene's device and network pane: the tree of online albums and
// media servers, shown for the peripheral category (its choices are taken
// with the other trees' in LumarcSceneBrowse.cpp).
#include "browser/LumarcSceneBrowse.h"
#include "browser/online/UITreeCtrlDirPeriBrowseFiles.h"

#include "appframe/VLMainFrm.h"

void LumarcSceneBrowse::CreateDeviceTree()
{
    auto tree = std::make_unique<UITreeCtrlDirPeriBrowseFiles>();
    if (!tree->Create(CRect(0, 0, 100, 100), this, 0, UITreeCtrlDirPeriBrowseFiles::kTreeStyle))
        return;
    tree->Init(0);
    tree->ShowWindow(SW_HIDE);
    tree->EnableWindow(FALSE);
    VLMainFrm::RegisterCommandWindow(tree->m_hWnd);
    m_deviceTree = tree.release();
}

void LumarcSceneBrowse::ShowDeviceTree(bool show)
{
    if (!m_deviceTree || !m_deviceTree->m_hWnd)
        return;
    m_deviceTree->EnableWindow(show ? TRUE : FALSE);
    m_deviceTree->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
