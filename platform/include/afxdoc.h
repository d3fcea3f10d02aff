// Frames, views and documents: CFrameWnd (a top-level window that holds a
// view and routes commands to it, its document and the application), CView,
// CDocument and the single-document template that makes the three of them
// in this order: document, frame (LoadFrame from the template's resource
// id), view (created by the frame's WM_CREATE), then OnNewDocument and the
// initial update.
#pragma once

#include "afxwin.h"

// Ties data to its windows and to the classes they are built from. CDocManager keeps a list of
// templates; a template holds a resource id and three runtime classes, and its creation methods
// make a document and a frame. CCreateContext carries the current document and the view class to
// the frame's creation methods, which offer OnCreateClient and CreateView for filling the client
// area. Afterwards the objects refer to one another through plain pointers: the document lists its
// views, a view points to its document, the frame to its active view and the document to its
// template. These links must be kept in step when one of them goes away.
class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;

// Passed by pointer through LoadFrame, Create, OnCreateClient and CreateView. Those pointers may
// be null and so may the fields, which start null, so code that reads the context must test both.
// It holds plain pointers and frees nothing.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass { nullptr };
    CDocument* m_pCurrentDoc { nullptr };
    CDocTemplate* m_pNewDocTemplate { nullptr };
    CView* m_pLastView { nullptr };
    CFrameWnd* m_pCurrentFrame { nullptr };
};

// Frame styles (in the window style's low word).
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00040000L
#define FWS_SNAPTOBARS 0x00200000L
// WS_CHILD ties the view to a parent window, so it can't be created without one.
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

// Declared with DECLARE_DYNCREATE, so it can be made from its CRuntimeClass alone. A derived frame
// that is handed to a template needs the same support and a constructor without arguments.
class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // Serves as the default argument of Create. As a static object with its own constructor, it
    // must not be relied on by other static objects that may be built earlier.
    static const CRect rectDefault;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                DWORD exStyle = 0, CCreateContext* context = nullptr);
    // Title from string `resourceId` (its first "\n" part), menu and
    // accelerators of that id when the resource library has them.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
    void PostNcDestroy() override;

    // Null until a view has been made active, so callers must test it.
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    // A plain frame is its own active frame. It is virtual so that a frame holding other frames
    // can answer the inner one.
    virtual CFrameWnd* GetActiveFrame() { return this; }
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    virtual void RecalcLayout(BOOL notify = TRUE);
    virtual void ActivateFrame(int cmdShow = -1);
    void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);

    CString GetTitle() const { return m_strTitle; }
    // Only stores the text; the window's caption isn't touched here. OnUpdateFrameTitle is the
    // separate step for the caption.
    void SetTitle(LPCSTR title) { m_strTitle = title; }
    HACCEL m_hAccelTable { nullptr };
    HMENU m_hMenuDefault { nullptr };
    // Menu items whose command has no handler are disabled when their menu opens.
    BOOL m_bAutoMenuEnable { TRUE };
    UINT m_nIDHelp { 0 };
    CString m_strTitle;

protected:
    // The place to override for a different client area, such as a splitter. The context can be
    // null when the frame was created without one.
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnClose();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL systemMenu);
    DECLARE_MESSAGE_MAP()

    CView* m_pViewActive { nullptr };
};

// Abstract, because OnDraw has no body, and so declared with DECLARE_DYNAMIC only. A concrete view
// needs DECLARE_DYNCREATE before a template can build it from its runtime class.
class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;

    // Null while the view is attached to no document. The answer is the base type, so a derived
    // view usually casts it to its own document class.
    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
    void PostNcDestroy() override;

    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnDraw(CDC* dc) = 0;
    // An empty hook for setting mapping mode or origin. The cast to void just keeps the compiler
    // from warning about the unused argument.
    virtual void OnPrepareDC(CDC*, void* printInfo = nullptr) { (void)printInfo; }
    virtual void OnActivateView(BOOL, CView*, CView*) { }

    // A plain back pointer that must agree with the document's m_viewList; change the link through
    // AddView and RemoveView, not by assigning here.
    CDocument* m_pDocument { nullptr };

protected:
    CView() = default;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    friend class CDocument;
};

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCSTR path, BOOL addToMru = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    BOOL IsModified() const { return m_bModified; }
    // Only records the flag, with no repaint and no title change. Code that edits the data must
    // call it, since the document can't notice changes by itself.
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
    // Answers the view at pos and moves pos on; pos becomes null after the last one, so test it
    // before each call. The list stores untyped pointers, so entries must go in as CView*, or the
    // cast back gives a wrong address. The const_cast lets a const document be walked and doesn't
    // change the list.
    CView* GetNextView(POSITION& pos) const { return static_cast<CView*>(const_cast<CPtrList&>(m_viewList).GetNext(pos)); }
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

    virtual BOOL OnNewDocument();
    // Reads the file through Serialize; a damaged or missing file answers
    // FALSE after telling the user, and leaves the document empty.
    virtual BOOL OnOpenDocument(LPCSTR path);
    virtual BOOL OnSaveDocument(LPCSTR path);
    virtual void OnCloseDocument();
    // Empty here, so a derived document must override it to drop its data. It may run on a
    // document that is already empty, so an override has to allow for that.
    virtual void DeleteContents() { }
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    virtual void OnChangedViewList();
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate { nullptr };
    BOOL m_bModified { FALSE };
    BOOL m_bAutoDelete { TRUE };

protected:
    // Holds untyped pointers to the attached views. Removing a view while walking the list can
    // leave a saved position dangling, so fetch the next position before closing a view.
    CPtrList m_viewList;
};

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // Values run from windowTitle at 0 to regFileTypeName at 6, so filterExt is 4. The order
    // carries meaning, and a name inserted in the middle shifts the ones after it.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    ~CDocTemplate() override = default;

    virtual void LoadTemplate();
    virtual BOOL GetDocString(CString& text, DocStringIndex index) const;
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible = TRUE);
    virtual void SetDefaultTitle(CDocument* document) = 0;
    // Here only the back pointer is set; keeping track of documents is left to derived templates.
    // An override must still set the pointer, or GetDocTemplate answers null.
    virtual void AddDocument(CDocument* document) { document->m_pDocTemplate = this; }
    virtual void RemoveDocument(CDocument* document) { document->m_pDocTemplate = nullptr; }
    // Begins a walk that GetNextDoc continues. Both are pure because this base class has no
    // document storage of its own.
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
    virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) = 0;
    virtual void CloseAllDocuments(BOOL endSession);

    UINT m_nIDResource { 0 };
    // The three runtime classes aren't owned; they are static descriptions of the classes. A null
    // one leaves nothing to create from.
    CRuntimeClass* m_pDocClass { nullptr };
    CRuntimeClass* m_pFrameClass { nullptr };
    CRuntimeClass* m_pViewClass { nullptr };
    CString m_strDocStrings;

protected:
    CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
};

// Narrows the template to one document at a time: in place of a list it has the single slot
// m_pOnlyDoc, and it overrides adding, removing and walking to match.
class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                       CRuntimeClass* viewClass);
    ~CSingleDocTemplate() override;

    void SetDefaultTitle(CDocument* document) override;
    void AddDocument(CDocument* document) override;
    void RemoveDocument(CDocument* document) override;
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& pos) const override;
    CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;

    // Null when no document is open. Test it before use, as the template outlives the documents it
    // makes.
    CDocument* m_pOnlyDoc { nullptr };
};

class CDocManager {
public:
    ~CDocManager();
    void AddDocTemplate(CDocTemplate* docTemplate);
    POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
    // Works like CDocument::GetNextView: pos must not be null on entry and becomes null after the
    // last template. Entries must have been stored as CDocTemplate* for the cast to be right.
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const
    {
        return static_cast<CDocTemplate*>(const_cast<CPtrList&>(m_templateList).GetNext(pos));
    }
    void OnFileNew();
    CDocument* OpenDocumentFile(LPCSTR path);
    void CloseAllDocuments(BOOL endSession);

private:
    CPtrList m_templateList;
};
