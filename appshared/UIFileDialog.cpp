/*
 * Runs the system's open or save dialog from one record prepared in the constructor. DoModal seeds
 * the file buffer, shows the dialog and has ReadChosenPaths turn the buffer into the paths
 * GetPathName hands out. Meanwhile Hook keeps the default extension in step with the chosen
 * filter. The record points into this object's buffers and at the object itself, so the object
 * must stay in place while the dialog runs.
 */
#include "appshared/UIFileDialog.h"

#include "afxwin.h"
#include "user.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    // There is one part more than there are separators, so an empty text still gives one empty
    // part and front() has something to return.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

} // namespace

UIFileDialog::UIFileDialog(CWnd* owner, BOOL open, BOOL multiSelection, const char* initialName, const char* filter)
    : m_open(open), m_initialName(initialName ? initialName : "")
{
    m_record.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
    m_record.hInstance = AfxGetInstanceHandle();
    m_record.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (multiSelection)
        m_record.Flags |= OFN_ALLOWMULTISELECT;
    m_record.lpfnHook = Hook;
    m_record.lCustData = reinterpret_cast<LPARAM>(this);
    m_file.assign(multiSelection ? kMultiBufferSize : kSingleBufferSize, '\0');
    m_record.lpstrFile = m_file.data();
    m_record.nMaxFile = static_cast<DWORD>(m_file.size());

    const std::string text = filter ? filter : "";
    m_filter.assign(text.begin(), text.end());
    // The dialog reads zero-ended strings in pairs up to an empty one: "Images|*.jpg" becomes
    // "Images", zero, "*.jpg", and the two zeros added below end the pattern and the list.
    std::replace(m_filter.begin(), m_filter.end(), '|', '\0');
    m_filter.push_back('\0');
    m_filter.push_back('\0');
    m_record.lpstrFilter = text.empty() ? nullptr : m_filter.data();
    m_record.nFilterIndex = 1;

    const std::vector<std::string> parts = Split(text, '|');
    // Odd parts are the patterns: "Images|*.jpg;*.png" yields "jpg", from the first pattern only.
    // A pattern without a dot adds an empty entry, which keeps the positions in step with the
    // filter numbers.
    for (size_t i = 1; i < parts.size(); i += 2) {
        const std::string first = Split(parts[i], ';').front();
        const size_t dot = first.find('.');
        m_defaultExtensions.push_back(dot == std::string::npos ? std::string() : first.substr(dot + 1));
    }
    // Taken after the loop, since a growing vector can move its strings.
    if (!m_defaultExtensions.empty())
        m_record.lpstrDefExt = m_defaultExtensions.front().c_str();
}

int UIFileDialog::DoModal()
{
    std::fill(m_file.begin(), m_file.end(), '\0');
    // The buffer is input as well as output; copying one byte less than its size keeps a final
    // zero even when the name is cut.
    std::strncpy(m_file.data(), m_initialName.c_str(), m_file.size() - 1);
    m_paths.clear();
    const BOOL chosen = m_open ? GetOpenFileName(&m_record) : GetSaveFileName(&m_record);
    if (!chosen)
        return IDCANCEL;
    ReadChosenPaths();
    return IDOK;
}

void UIFileDialog::ReadChosenPaths()
{
    const size_t offset = m_record.nFileOffset;
    // A zero just before the first name marks a multiple choice: "/home/u", zero, "a.jpg" has
    // offset 8 and a zero at 7, where "/home/u/a.jpg" has a slash. Testing for 0 first keeps
    // offset - 1 from wrapping.
    if (offset == 0 || offset > m_file.size() || m_file[offset - 1] != '\0') {
        m_paths.emplace_back(m_file.data());
        return;
    }
    // A folder followed by the names, each ended by a zero, the list by an empty name.
    std::string folder(m_file.data());
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    for (size_t at = offset; at < m_file.size() && m_file[at] != '\0';) {
        const char* name = m_file.data() + at;
        const size_t length = strnlen(name, m_file.size() - at);
        m_paths.push_back(folder + std::string(name, length));
        at += length + 1;
    }
}

BOOL UIFileDialog::GetPathName(std::string& out, int index) const
{
    if (index < 0 || index >= GetPathCount())
        return FALSE;
    out = m_paths[static_cast<size_t>(index)];
    return TRUE;
}

UINT_PTR CALLBACK UIFileDialog::Hook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return 0;
    auto* notice = reinterpret_cast<OFNOTIFY*>(lParam);
    if (!notice || notice->hdr.code != static_cast<UINT>(CDN_TYPECHANGE) || !notice->lpOFN)
        return 0;
    auto* self = reinterpret_cast<UIFileDialog*>(notice->lpOFN->lCustData);
    const DWORD index = notice->lpOFN->nFilterIndex;
    if (!self || index == 0 || index > self->m_defaultExtensions.size())
        return 0;
    // Filter numbers start at 1, so filter 2 uses entry 1. The text belongs to the object and
    // outlives this call.
    const std::string& extension = self->m_defaultExtensions[index - 1];
    self->m_record.lpstrDefExt = extension.c_str();
    ::SendMessage(::GetParent(hook), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(extension.c_str()));
    return 0;
}
