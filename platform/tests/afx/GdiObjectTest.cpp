// The class library's drawing objects: what FromHandle answers for a handle it
// does not own, and how long those temporary objects live.
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "afxwin.h"

namespace {

// One handle and the class its temporary object is expected to have.
struct HandleCase {
    const char* name;
    HGDIOBJ handle;
    const CRuntimeClass* objectClass;
};

// A pen class of the program's own whose objects count their deletions.
class CountedPen : public CPen {
    // Needed because the library makes the object itself, from the runtime class alone.
    DECLARE_DYNCREATE(CountedPen)
public:
    ~CountedPen() override { ++s_deleted; }
    // The cast relies on FromHandleOfClass answering an object of the class passed in.
    static CountedPen* FromHandle(HPEN pen) { return static_cast<CountedPen*>(FromHandleOfClass(pen, RUNTIME_CLASS(CountedPen))); }
    // Shared by all threads; the last test reads it only after joining its worker.
    static inline int s_deleted = 0;
};

IMPLEMENT_DYNCREATE(CountedPen, CPen)

} // namespace

TEST(CGdiObject, ATemporaryIsOfTheClassOfItsHandle)
{
    CRgn region;
    ASSERT_TRUE(region.CreateRectRgn(0, 0, 10, 10));
    // Detached so that no CRgn owns the handle; otherwise FromHandle would answer that object
    // instead of a temporary.
    const HGDIOBJ regionHandle = region.Detach();
    const HandleCase cases[] = {
        { "pen", ::CreatePen(PS_SOLID, 1, RGB(1, 2, 3)), RUNTIME_CLASS(CPen) },
        { "brush", ::CreateSolidBrush(RGB(1, 2, 3)), RUNTIME_CLASS(CBrush) },
        { "font", ::GetStockObject(DEFAULT_GUI_FONT), RUNTIME_CLASS(CFont) },
        { "bitmap", ::CreateBitmap(4, 4, 1, 32, nullptr), RUNTIME_CLASS(CBitmap) },
        { "region", regionHandle, RUNTIME_CLASS(CRgn) },
    };
    for (const HandleCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGdiObject* temporary = CGdiObject::FromHandle(c.handle);
        ASSERT_NE(temporary, nullptr);
        EXPECT_TRUE(temporary->IsKindOf(c.objectClass));
        EXPECT_EQ(temporary->m_hObject, c.handle);
        // A second look-up finds the same object, as long as the temporary map is not emptied.
        EXPECT_EQ(CGdiObject::FromHandle(c.handle), temporary);
    }
    // Pointers obtained from FromHandle are dead after this call; only the raw handles may still
    // be used.
    CGdiObject::DeleteTempMap();
    for (const HandleCase& c : cases) {
        EXPECT_NE(::GetObjectType(c.handle), 0u) << c.name << ": a temporary never deletes its handle";
        ::DeleteObject(c.handle);
    }
}

TEST(CDC, SelectObjectAnswersTheObjectBeforeOfTheSameClassEvenWhenItsHandleWasDeleted)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    LOGFONT logFont {};
    logFont.lfHeight = -12;
    const HFONT deletedWhileSelected = ::CreateFontIndirect(&logFont);
    const HGDIOBJ original = ::SelectObject(dc, deletedWhileSelected);
    // Leaves the DC holding a handle whose type the system no longer knows.
    ASSERT_TRUE(::DeleteObject(deletedWhileSelected));
    ASSERT_EQ(::GetObjectType(deletedWhileSelected), 0u);

    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&logFont));
    // The class of the answer has to come from the CFont overload, because the old handle can no
    // longer be asked.
    CFont* before = dc.SelectObject(&font);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(before->IsKindOf(RUNTIME_CLASS(CFont)));
    EXPECT_EQ(before->m_hObject, deletedWhileSelected);
    // The untyped look-up of the same handle cannot tell its class; the typed one still answers a font.
    EXPECT_FALSE(CGdiObject::FromHandle(deletedWhileSelected)->IsKindOf(RUNTIME_CLASS(CFont)));
    // Must run before DeleteTempMap, which destroys the object that before points to.
    EXPECT_EQ(CFont::FromHandle(deletedWhileSelected), before);
    ::SelectObject(dc, original);
    CGdiObject::DeleteTempMap();
}

TEST(CGdiObject, TemporariesGoAtTheNextIdleOrWhenTheirThreadEnds)
{
    const HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    CountedPen::s_deleted = 0;
    CountedPen* temporary = CountedPen::FromHandle(pen);
    EXPECT_EQ(CountedPen::FromHandle(pen), temporary);
    CGdiObject::DeleteTempMap();
    // Emptying the map stands in for idle processing and deletes the one temporary made so far.
    EXPECT_EQ(CountedPen::s_deleted, 1);

    // A thread that never idles in a CWinThread loop.
    std::thread worker([pen] {
        CountedPen::FromHandle(pen);
        CWnd::FromHandle(::GetDesktopWindow());
    });
    worker.join();
    // One deletion by DeleteTempMap and one by the end of the thread; the join guarantees the
    // second has happened. The pen itself survives both.
    EXPECT_EQ(CountedPen::s_deleted, 2);
    EXPECT_EQ(::GetObjectType(pen), DWORD(OBJ_PEN));
    ::DeleteObject(pen);
}
