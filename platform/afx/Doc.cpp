/*
 * Creates, loads, saves and closes documents, and ties them to the views and frames that show
 * them. A template makes the document, then a frame whose creation builds the view that joins the
 * document's list; CWinApp reaches the templates through a manager. That list decides the
 * document's lifetime: when it empties while m_bAutoDelete is set, the document closes and deletes
 * itself, so code that may empty it first clears the flag or stops using the document afterwards.
 * CSingleDocTemplate holds one document at a time and reuses it, with its frame, for a later open.
 */
#include "afxdoc.h"
#include "afxfile.h"
#include "kernel_handles.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

// ---- CDocument ----

CDocument::~CDocument()
{
    // A single-document template clears m_pOnlyDoc in RemoveDocument, so its next open makes a new
    // document instead of using this freed one.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    // Views outliving their document must not reach it.
    POSITION pos = GetFirstViewPosition();
    while (pos)
        GetNextView(pos)->m_pDocument = nullptr;
}

void CDocument::SetTitle(LPCSTR title)
{
    m_strTitle = title;
    // A frame with two views is updated twice, which costs little because OnUpdateFrameTitle sets
    // the window text only when it differs.
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        if (CFrameWnd* frame = GetNextView(pos)->GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
    }
}

void CDocument::SetPathName(LPCSTR path, BOOL)
{
    m_strPathName = path;
    // ReverseFind gives -1 for an absent separator, so the larger index is the last separator of
    // either kind. For C:\docs/a.txt the two are 2 and 7, and Mid(8) leaves a.txt; with no
    // separator, Mid(0) keeps the whole name.
    const int slash = std::max(m_strPathName.ReverseFind('\\'), m_strPathName.ReverseFind('/'));
    SetTitle(m_strPathName.Mid(slash + 1));
}

// Reached from CView::OnCreate while the view's window is being made. The list is not searched
// first, so a view must be added only once.
void CDocument::AddView(CView* view)
{
    m_viewList.AddTail(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    if (POSITION pos = m_viewList.Find(view))
        m_viewList.RemoveAt(pos);
    view->m_pDocument = nullptr;
    // Must stay last: if the list is now empty and m_bAutoDelete is set, the document is deleted
    // inside this call.
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    // A document whose last view went away ends with it.
    if (m_bAutoDelete && m_viewList.IsEmpty())
        OnCloseDocument();
}

// A null sender reaches all the views. The hints pass through untouched; CView::OnUpdate ignores
// them and repaints the whole view.
void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        CView* view = GetNextView(pos);
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    // Cleared after DeleteContents, so that changes made while emptying the document do not count
    // as edits.
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The file is opened before DeleteContents, so one that cannot be opened leaves the present
// contents alone. An error while reading comes too late for that, and the half-read contents are
// dropped. The path is left to the caller, which stores it after success.
BOOL CDocument::OnOpenDocument(LPCSTR path)
{
    CFileException error;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        error.ReportError();
        return FALSE;
    }
    DeleteContents();
    try {
        // Declared inside the try and after the file, so the archive is gone before the handler
        // runs and before its file is closed.
        CArchive archive(&file, CArchive::load);
        archive.m_pDocument = this;
        Serialize(archive);
        archive.Close();
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        DeleteContents();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR path)
{
    // Written beside the target and renamed over it, so that a failed save
    // leaves the old file whole.
    const CString temporary = CString(path) + ".tmp";
    CFileException error;
    CFile file;
    // For the path a.txt this creates a.txt.tmp in the same folder, overwriting one that an
    // earlier save left behind.
    if (!file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error)) {
        error.ReportError();
        return FALSE;
    }
    try {
        CArchive archive(&file, CArchive::store);
        archive.m_pDocument = this;
        Serialize(archive);
        // The order matters: the archive hands its buffered data to the file, Flush sends it on to
        // the disk, and the handle, opened without sharing, must be closed before the file can be
        // renamed.
        archive.Close();
        file.Flush();
        file.Close();
        if (!MoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING))
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
    } catch (CException* e) {
        // Close resets the handle, so Abort has nothing to do when only the rename failed.
        // Otherwise the file has to be closed here before it can be deleted.
        file.Abort();
        DeleteFile(temporary);
        e->ReportError();
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Destroying the frames destroys the views, which leave the list.
    const BOOL autoDelete = m_bAutoDelete;
    // RemoveView calls OnChangedViewList, which would start a second close and delete the document
    // in the middle of this loop once the list is empty. With the flag off it does nothing.
    m_bAutoDelete = FALSE;
    // The head is read again on each pass, because destroying one frame can take several views off
    // the list.
    while (!m_viewList.IsEmpty()) {
        CView* view = static_cast<CView*>(m_viewList.GetHead());
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && frame->m_hWnd)
            frame->DestroyWindow();
        else
            view->DestroyWindow();
        // A view that did not leave the list (no window) is taken out here.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view)
            RemoveView(view);
    }
    // The caller's setting comes back only after the loop. If it is TRUE the document is gone on
    // return, so callers must not touch it again.
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

// TRUE means that the caller may go on and drop the contents. Choosing No goes on without saving;
// Cancel stops, and so does a save that fails after Yes, which keeps the unsaved contents.
BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString prompt;
    prompt.Format("Save changes to %s?", m_strTitle.IsEmpty() ? "the document" : static_cast<LPCSTR>(m_strTitle));
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return !m_strPathName.IsEmpty() && OnSaveDocument(m_strPathName);
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Another frame showing this document lets it live on.
    POSITION pos = GetFirstViewPosition();
    while (pos) {
        CFrameWnd* other = GetNextView(pos)->GetParentFrame();
        if (other && other != frame)
            return TRUE;
    }
    return SaveModified();
}

// Commands arrive here from CView::OnCmdMsg; the template sees only those that the document's own
// handlers did not take.
BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

// ---- CDocTemplate ----

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
}

void CDocTemplate::LoadTemplate()
{
    // CSingleDocTemplate's constructor and CDocManager::AddDocTemplate both call this, and the
    // check keeps a string that is already loaded.
    if (m_strDocStrings.IsEmpty())
        m_strDocStrings.LoadString(m_nIDResource);
}

// Fields are separated by newlines and counted from 0. With Main, Doc and Files joined by
// newlines, index 1 finds the break at 4, starts at 5, finds the next break at 8 and takes Mid(5,
// 3), which is Doc. The last field runs to the end of the string. FALSE covers both a missing and
// an empty field.
BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const
{
    text.Empty();
    int start = 0;
    for (int i = 0; i < index; ++i) {
        start = m_strDocStrings.Find('\n', start);
        if (start < 0)
            return FALSE;
        ++start;
    }
    const int end = m_strDocStrings.Find('\n', start);
    text = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
    return !text.IsEmpty();
}

// The document is registered before it has a frame or a view, so a caller that cannot give it a
// frame has to delete it, as OpenDocumentFile does.
CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* object = m_pDocClass ? m_pDocClass->CreateObjectOfKind(RUNTIME_CLASS(CDocument)) : nullptr;
    if (!object)
        return nullptr;
    auto* document = static_cast<CDocument*>(object);
    AddDocument(document);
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other)
{
    // Travels through LoadFrame as the window's creation parameter: CFrameWnd takes the view class
    // from it, and CView::OnCreate the document. It lives on this stack, so nobody may keep a
    // pointer to it.
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = document;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass ? m_pFrameClass->CreateObjectOfKind(RUNTIME_CLASS(CFrameWnd)) : nullptr;
    if (!object)
        return nullptr;
    auto* frame = static_cast<CFrameWnd*>(object);
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        // A frame whose window was made deletes itself when it is destroyed.
        if (!frame->m_hWnd)
            delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible)
{
    frame->InitialUpdateFrame(document, makeVisible);
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* document = GetNextDoc(pos);
        document->OnCloseDocument();
        // Closing may have deleted the document, so the walk starts afresh. It ends once the
        // template reports no document, which means that a closed document has to leave through
        // RemoveDocument.
        pos = GetFirstDocPosition();
    }
}

// ---- CSingleDocTemplate ----

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                       CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass)
{
    LoadTemplate();
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pOnlyDoc) {
        // Cutting the link keeps ~CDocument from calling back into a template that is being
        // destroyed, and forcing m_bAutoDelete makes OnCloseDocument delete the document.
        m_pOnlyDoc->m_pDocTemplate = nullptr;
        m_pOnlyDoc->m_bAutoDelete = TRUE;
        CDocument* document = m_pOnlyDoc;
        m_pOnlyDoc = nullptr;
        document->OnCloseDocument();
    }
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* document)
{
    CString title;
    if (!GetDocString(title, docName))
        title = "Untitled";
    document->SetTitle(title);
}

void CSingleDocTemplate::AddDocument(CDocument* document)
{
    CDocTemplate::AddDocument(document);
    m_pOnlyDoc = document;
}

void CSingleDocTemplate::RemoveDocument(CDocument* document)
{
    CDocTemplate::RemoveDocument(document);
    if (m_pOnlyDoc == document)
        m_pOnlyDoc = nullptr;
}

// With at most one document, a position is only a marker: BEFORE_START_POSITION for the document,
// null for the end. GetNextDoc sets it to null, which ends a walk after one step.
POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    return m_pOnlyDoc ? BEFORE_START_POSITION : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& pos) const
{
    CDocument* document = pos == BEFORE_START_POSITION ? m_pOnlyDoc : nullptr;
    pos = nullptr;
    return document;
}

// Returns null when the user cancels or a step fails. A document and frame made by this call are
// then taken down again, while those that existed before it stay.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible)
{
    CDocument* document = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (document) {
        if (!document->SaveModified())
            return nullptr;
        POSITION pos = document->GetFirstViewPosition();
        if (pos)
            frame = document->GetNextView(pos)->GetParentFrame();
    } else {
        document = CreateNewDocument();
        if (!document) {
            AfxMessageBox("The document could not be created.", MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        created = true;
    }
    if (!frame) {
        // Kept while the frame is made: the view list is still empty.
        const BOOL autoDelete = document->m_bAutoDelete;
        // If the frame fails after its view has joined the document, removing that view empties
        // the list, and OnChangedViewList would delete the document that the lines below still
        // use.
        document->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(document, nullptr);
        document->m_bAutoDelete = autoDelete;
        if (!frame) {
            if (created)
                delete document;
            return nullptr;
        }
    }
    if (!path) {
        SetDefaultTitle(document);
        if (!document->OnNewDocument()) {
            // Destroying the frame deletes its view, whose destructor calls RemoveView; the
            // emptied list then ends the document when m_bAutoDelete is set. Deleting it here too
            // would free it twice.
            if (created)
                frame->DestroyWindow();
            return nullptr;
        }
    } else if (!document->OnOpenDocument(path)) {
        if (created)
            frame->DestroyWindow();
        return nullptr;
    } else {
        // Stored only after loading succeeded, so a file that failed to load does not become the
        // target of the next save.
        document->SetPathName(path);
    }
    CWinApp* app = AfxGetApp();
    // Has to precede InitialUpdateFrame, which applies the application's m_nCmdShow only to the
    // frame that is m_pMainWnd.
    if (created && app && !app->m_pMainWnd)
        app->m_pMainWnd = frame;
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}

// ---- CDocManager ----

CDocManager::~CDocManager()
{
    // The manager owns its templates, so each must come from new and be added once. GetNext moves
    // the position on before the template is deleted.
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos)
        delete static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
}

void CDocManager::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (docTemplate) {
        docTemplate->LoadTemplate();
        m_templateList.AddTail(docTemplate);
    }
}

void CDocManager::OnFileNew()
{
    // With several templates the first one is used (there is one in the program).
    if (!m_templateList.IsEmpty())
        static_cast<CDocTemplate*>(m_templateList.GetHead())->OpenDocumentFile(nullptr);
}

CDocument* CDocManager::OpenDocumentFile(LPCSTR path)
{
    if (m_templateList.IsEmpty())
        return nullptr;
    return static_cast<CDocTemplate*>(m_templateList.GetHead())->OpenDocumentFile(path);
}

void CDocManager::CloseAllDocuments(BOOL endSession)
{
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos)
        static_cast<CDocTemplate*>(m_templateList.GetNext(pos))->CloseAllDocuments(endSession);
}

// ---- The application's document commands ----

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    // Made with the first template; the other commands take a null manager to mean that there is
    // nothing to open or close.
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(docTemplate);
}

void CWinApp::CloseAllDocuments(BOOL endSession)
{
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments(endSession);
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR fileName)
{
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(fileName) : nullptr;
}

void CWinApp::OnFileNew()
{
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen()
{
    // Choosing a file needs the common file dialog; the program opens its
    // files through its own dialogs.
}

void CWinApp::OnFilePrintSetup()
{
    // The printer set-up dialog belongs to the printing layer.
}

void CWinApp::OnAppExit()
{
    // For a frame, WM_CLOSE leads to CFrameWnd::OnClose, so the user can still cancel at the save
    // question.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        // OnFileNew returns nothing, so success is judged by the main window, which
        // OpenDocumentFile sets along with the first document.
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::FileNothing:
        return TRUE;
    default:
        return FALSE;
    }
}
