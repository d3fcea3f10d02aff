// The browse scene's device and network pane: the tree of online albums and
// media servers, shown for the peripheral category, and what its choices do.
#include "browser/LumarcSceneBrowse.h"
#include "browser/online/UITreeCtrlDirPeriBrowseFiles.h"

#include "appframe/VLMainFrm.h"

#include <string>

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

bool LumarcSceneBrowse::OnDeviceTreeChosen(int kind)
{
    if (!m_deviceTree || !m_deviceTree->m_hWnd || !m_deviceTree->IsWindowEnabled())
        return false;
    switch (kind) {
    case 1:
    case 4:
    case 5:
        break;
    case -1:
        Navigate(nullptr, TRUE, nullptr);
        break;
    case 0:
        // A photo-folder choice whose item vanished: no location.
        break;
    default: {
        // The tree's own location, never the message's text.
        const std::string location = m_deviceTree->GetCurrentLocation();
        Navigate(location.c_str(), TRUE, nullptr);
        break;
    }
    }
    ShowThumbnailList();
    return true;
}
