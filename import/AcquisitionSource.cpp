/*
 * Keeps the picture items a source offers and finds file names for imported pictures. An item
 * holds its own thumbnail pixels and hands loading and copying to the source that owns its list,
 * so without an owner a copy fails. Naming reads the folder's highest number first, then steps on
 * from it to a free name.
 */
#include "import/AcquisitionSource.h"

#include "kernel_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void SourceItem::SetPixels(std::vector<BYTE> pixels, LONG width, LONG height)
{
    m_pixels = std::move(pixels);
    // Clearing the header leaves biSizeImage at 0, which BI_RGB allows.
    m_header = {};
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = width;
    m_header.biHeight = height;
    m_header.biPlanes = 1;
    m_header.biBitCount = 24;
    m_header.biCompression = BI_RGB;
}

bool SourceItem::LoadThumbnail()
{
    if (!m_pixels.empty())
        return true;
    return m_owner && m_owner->LoadThumbnail(this);
}

bool SourceItem::CopyTo(const char* folder) { return m_owner && m_owner->CopyItem(this, folder); }

SourceItem* SourceItemList::Add(std::string name, INT_PTR deviceHandle)
{
    auto item = std::make_unique<SourceItem>(std::move(name), deviceHandle);
    item->m_kind = m_kind;
    item->m_owner = m_owner;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

SourceItemCursor* AcquisitionSource::BeginItems(const SourceItemList& items)
{
    return items.GetCount() ? new SourceItemCursor {} : nullptr;
}

bool AcquisitionSource::NextItemOf(const SourceItemList& items, SourceItemCursor* cursor, SourceItem** item)
{
    *item = cursor ? items.GetAt(cursor->position) : nullptr;
    // The last item arrives together with false, so a caller must look at the item before the
    // answer: two items give first and true, second and false, then null and false.
    if (!*item)
        return false;
    ++cursor->position;
    return cursor->position < items.GetCount();
}

namespace {

bool HasExtension(const char* name, const std::vector<std::string>& extensions)
{
    if (extensions.empty())
        return true;
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    for (const std::string& extension : extensions)
        if (!strcasecmp(dot, extension.c_str()))
            return true;
    return false;
}

} // namespace

int HighestPictureNumber(const std::string& folder, const std::vector<std::string>& extensions)
{
    int highest = 0;
    WIN32_FIND_DATA entry {};
    HANDLE find = FindFirstFile((folder + "/PIC?????.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        const char* digits = entry.cFileName + 3;
        // Nine characters or more keep the five digits read below inside the name; PIC00042.jpg
        // yields 42.
        bool numeric = std::strlen(entry.cFileName) > 8;
        for (int i = 0; numeric && i < 5; ++i)
            numeric = digits[i] >= '0' && digits[i] <= '9';
        if (numeric && HasExtension(entry.cFileName, extensions))
            highest = std::max(highest, std::atoi(std::string(digits, 5).c_str()));
    } while (FindNextFile(find, &entry));
    FindClose(find);
    return highest;
}

bool NextPictureName(const std::string& folder, int& number, std::string& name, const std::string& extension)
{
    // Every one of the 100,000 numbers is tried once at most: a folder full
    // of pictures fails instead of looking for ever.
    for (int tries = 0; tries < 100000; ++tries) {
        // Stepping comes before testing, so 42 leads to PIC00043.jpg if that is free, and 99999
        // wraps to PIC00000.jpg. The number stays on the name found, and the next call goes on
        // from there.
        number = (number + 1) % 100000;
        char text[16];
        std::snprintf(text, sizeof text, "PIC%05d", number);
        const std::string candidate = text + extension;
        if (GetFileAttributes((folder + "/" + candidate).c_str()) == INVALID_FILE_ATTRIBUTES) {
            name = candidate;
            return true;
        }
    }
    return false;
}
