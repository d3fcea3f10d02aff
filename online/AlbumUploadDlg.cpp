/*
 * Fills a tree with the service's albums and runs a modal upload of the copied photo list into the
 * selected one. Each row carries only an album's id, and OnOK looks the album up again by that id,
 * so no album pointer is kept while the dialog is open. Selection messages from the tree switch
 * the OK button on and off. The tree is owned here through a raw pointer, released in OnDestroy or
 * else in the destructor.
 */
#include "online/AlbumUploadDlg.h"

#include "online/ChoiceTree.h"
#include "online/GlimmerpostService.h"
#include "render/UIWrapCoreProgressDlg.h"
#include "resources/online_ids.h"
#include "uikit/UITreeCtrl.h"

#include "env/AppEnv.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"

#include "afxmsg.h"
#include "afxstr.h"

#include <string>

BEGIN_MESSAGE_MAP(AlbumUploadDlg, UIDialog)
    ON_MESSAGE(WM_TREE_SELCHANGED, OnTreeSelChanged)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

AlbumUploadDlg::AlbumUploadDlg(const WrapCoreList* items, CWnd* parent) : UIDialog(IDD_ALBUM_UPLOAD, parent)
{
    // A null list leaves m_items empty, and OnOK then starts no upload.
    if (items)
        m_items = *items;
}

// Frees the tree only if OnDestroy has not run, as that leaves m_tree null.
AlbumUploadDlg::~AlbumUploadDlg() { delete m_tree; }

void AlbumUploadDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL AlbumUploadDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    m_tree = MakeChoiceTree(this, IDC_ALBUM_UPLOAD_TREE, kTreeId, UITS_DEFAULT);
    if (m_tree) {
        std::string folder = AppEnv::Instance()->GetSharedUIDataPath() ? AppEnv::Instance()->GetSharedUIDataPath() : "";
        if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        const std::string icon = folder + "/PhotoFolderNromal.bmp";
        // Without the bitmap the entry is still added, with a null path and -1 as its colour.
        const bool present = PathUtil().Exists(icon.c_str()) != FALSE;
        const RECT image { 0, 0, 26, 26 };
        const RECT text { 28, 0, 185, 26 };
        // DT_VCENTER | DT_SINGLELINE
        m_albumImage = m_tree->AddImage(present ? icon.c_str() : nullptr, nullptr, image, text, 36,
                                        present ? 255 : static_cast<COLORREF>(-1));
        const RECT row { 0, 0, 185, 26 };
        if (GlimmerpostService* service = GlimmerpostService::Instance()) {
            const int count = service->GetAlbumCount();
            for (int index = 0; index < count; ++index) {
                GlimmerpostAlbum* album = service->GetAlbumAt(index);
                // The album is found again by its id, which the row carries.
                if (album)
                    m_tree->InsertItem(album->GetName(), album->GetID(), 0, nullptr, m_albumImage, row);
            }
        }
    }
    // Nothing is selected yet; if the tree could not be made, no selection message comes from it
    // to enable OK.
    m_ok.EnableWindow(FALSE);
    return TRUE;
}

LRESULT AlbumUploadDlg::OnTreeSelChanged(WPARAM, LPARAM item)
{
    m_ok.EnableWindow(item != 0);
    return 0;
}

void AlbumUploadDlg::OnOK()
{
    UITreeItem* item = m_tree ? m_tree->GetSelectedItem() : nullptr;
    GlimmerpostService* service = GlimmerpostService::Instance();
    // With no photos, service, selection or matching album the upload is skipped, and the dialog
    // still closes through the base OnOK.
    if (m_items.Count() > 0 && service && item && item->GetURI()) {
        if (GlimmerpostAlbum* album = service->FindAlbumByID(item->GetURI())) {
            // Takes the address of m_items, which outlives the upload because DoModal returns only
            // when that dialog has ended.
            UIWrapCoreProgressDlg upload(&m_items, album, this);
            CString text;
            text.LoadString(IDS_ALBUM_UPLOAD_MESSAGE);
            upload.SetMessageText(text);
            upload.DoModal();
        }
    }
    UIDialog::OnOK();
}

void AlbumUploadDlg::OnDestroy()
{
    // The window goes before its C++ object, and the null pointer keeps the destructor from
    // deleting the tree twice.
    if (m_tree && m_tree->m_hWnd)
        m_tree->DestroyWindow();
    delete m_tree;
    m_tree = nullptr;
    UIDialog::OnDestroy();
}
