/*
 * Drives the class library's OLE data transfer through the clipboard and through a drag between
 * two windows. A data source holds ready blocks or renders file contents on request, and a data
 * object reads them back. In the drag test a scripted drop source injects mouse input from inside
 * the drag loop, while a recording target notes which handlers ran and what arrived. Both tests
 * depend on the order of release at their end, since clipboard, wrappers and windows refer to one
 * another.
 */
#include "afxole.h"
#include "kernel.h"
#include "shell.h"

#include "user/Harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using lum::user::InjectMouse;

// Returns an unlocked block that the caller owns until it is handed to a data source.
HGLOBAL BlockOf(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Copies the whole block, including a closing zero byte, and leaves freeing it to the caller.
std::string BytesOf(HGLOBAL block)
{
    std::string bytes(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// Renders "FileContents" by index, counting the calls, as the photo lists do.
class PhotoSource final : public COleDataSource {
public:
    std::vector<LONG> rendered;
    BOOL OnRenderFileData(LPFORMATETC format, CFile* file) override
    {
        if (format->cfFormat != RegisterClipboardFormat(CFSTR_FILECONTENTS))
            return FALSE;
        // The index is noted on each render, so the test can tell both which photo was asked for
        // and how often.
        rendered.push_back(format->lindex);
        const std::string text = "photo " + std::to_string(format->lindex);
        file->Write(text.data(), UINT(text.size()));
        return TRUE;
    }
};

TEST(AfxOleTest, ASourceOnTheClipboardGivesCachedDataAndRendersFilesOnlyWhenAsked)
{
    const CLIPFORMAT contents = CLIPFORMAT(RegisterClipboardFormat(CFSTR_FILECONTENTS));
    auto* source = new PhotoSource;
    // The length 11 takes in the zero byte after the ten characters, as CF_TEXT expects.
    source->CacheGlobalData(CF_TEXT, BlockOf(std::string("two photos", 11)));
    // The fourth value is the index: file contents are offered for number 1 and no other.
    FORMATETC second { contents, nullptr, DVASPECT_CONTENT, 1, TYMED_HGLOBAL };
    source->DelayRenderFileData(contents, &second);
    source->SetClipboard();
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), source);
    EXPECT_TRUE(source->rendered.empty());

    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
    HGLOBAL text = data.GetGlobalData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(BytesOf(text), std::string("two photos", 11));
    GlobalFree(text);

    // Asked of the source itself by index, as a drop target does.
    COleDataObject direct;
    direct.Attach(source->GetDataObject());
    FORMATETC asked = second;
    CFile* file = direct.GetFileData(contents, &asked);
    ASSERT_NE(file, nullptr);
    char buffer[16] = {};
    // The rewind makes the read independent of where rendering left the file position.
    file->SeekToBegin();
    // Sixteen bytes are asked for and seven come back. The buffer was zeroed, so the text ends
    // properly for the comparison.
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "photo 1");
    // The file returned by GetFileData belongs to the caller.
    delete file;
    EXPECT_EQ(source->rendered, std::vector<LONG> { 1 });
    asked.lindex = 0;
    EXPECT_EQ(direct.GetGlobalData(contents, &asked), nullptr) << "only the index it offered";

    // This reference has to go first, or the source would outlive the flush. After the flush the
    // source pointer must not be used.
    direct.Release();
    COleDataSource::FlushClipboard(); // the clipboard lets go of the source, which ends
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), nullptr);
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT)) << "flushed data stays";
}

class RecordingDropTarget final : public COleDropTarget {
public:
    std::vector<std::string> calls;
    CPoint dropPoint;
    std::string dropped;
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) override
    {
        calls.push_back("enter");
        return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint) override
    {
        calls.push_back("over");
        return data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    void OnDragLeave(CWnd*) override { calls.push_back("leave"); }
    DROPEFFECT OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) override
    {
        calls.push_back("dropex");
        // The value -1 says the drop was not handled here, which makes the framework go on to
        // OnDrop.
        return DROPEFFECT(-1);
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint point) override
    {
        calls.push_back("drop");
        dropPoint = point;
        // The returned block belongs to this handler, which reads it as a drop list and then frees
        // it.
        HGLOBAL files = data->GetGlobalData(CF_HDROP);
        char path[MAX_PATH] = {};
        DragQueryFile(static_cast<HDROP>(files), 0, path, MAX_PATH);
        dropped = path;
        GlobalFree(files);
        return TRUE;
    }
};

class ScriptedDropSource final : public COleDropSource {
public:
    std::vector<std::function<void()>> steps;
    // Runs one step per poll of the drag loop and then lets the base class decide. The key state
    // was passed in before the step ran, so an injected button release is noticed at a later poll.
    SCODE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (m_next < steps.size())
            steps[m_next++]();
        return COleDropSource::QueryContinueDrag(escape, keys);
    }

private:
    size_t m_next { 0 };
};

TEST(AfxOleTest, ADropTargetGetsClientPointsAndTheDropAfterTheDropWithEffects)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "AfxOleTestWindow";
    RegisterClass(&wc);
    // The windows lie side by side without overlap: the source spans x from 100 to 200, the target
    // from 300 to 400.
    HWND source = CreateWindow("AfxOleTestWindow", "", WS_POPUP | WS_VISIBLE, 100, 100, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND targetWindow = CreateWindow("AfxOleTestWindow", "", WS_POPUP | WS_VISIBLE, 300, 100, 100, 100, nullptr, nullptr, nullptr, nullptr);
    CWnd target;
    target.Attach(targetWindow);
    RecordingDropTarget dropTarget;
    ASSERT_TRUE(dropTarget.Register(&target));
    lum::user::PumpUntilIdle();
    // The drag has to begin with the left button held, because its release is what means "drop".
    InjectMouse(WM_LBUTTONDOWN, { 150, 150 });
    lum::user::PumpUntilIdle();

    COleDataSource data;
    // A zeroed header, one path with its terminator, and a second zero byte that ends the list.
    const std::string files = std::string(sizeof(DROPFILES), '\0') + "/photos/a.jpg" + '\0' + '\0';
    HGLOBAL block = BlockOf(files);
    static_cast<DROPFILES*>(GlobalLock(block))->pFiles = sizeof(DROPFILES);
    GlobalUnlock(block);
    data.CacheGlobalData(CF_HDROP, block);
    ScriptedDropSource dropSource;
    dropSource.steps = {
        [] { InjectMouse(WM_MOUSEMOVE, { 320, 130 }, MK_LBUTTON); },
        [] { InjectMouse(WM_MOUSEMOVE, { 330, 140 }, MK_LBUTTON); },
        [] { InjectMouse(WM_LBUTTONUP, { 330, 140 }); },
    };
    EXPECT_EQ(data.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &dropSource), DWORD(DROPEFFECT_COPY));
    ASSERT_GE(dropTarget.calls.size(), 3u);
    EXPECT_EQ(dropTarget.calls.front(), "enter");
    // The number of "over" calls depends on the polling, so the first call and the last two are
    // checked.
    EXPECT_EQ(dropTarget.calls[dropTarget.calls.size() - 2], "dropex");
    EXPECT_EQ(dropTarget.calls.back(), "drop");
    // The handler gets client coordinates: 330 - 300 = 30 and 140 - 100 = 40.
    EXPECT_EQ(dropTarget.dropPoint, CPoint(30, 40));
    EXPECT_EQ(dropTarget.dropped, "/photos/a.jpg");

    dropTarget.Revoke();
    // A CWnd that still held the handle would destroy the window itself, so it is detached before
    // DestroyWindow.
    target.Detach();
    DestroyWindow(source);
    DestroyWindow(targetWindow);
}

} // namespace
