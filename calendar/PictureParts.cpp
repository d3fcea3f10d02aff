/*
 * Cuts a date or time picture into a list of fields and the literal text between them. The public
 * functions clean the picture and locate three required fields by their letters; Split then orders
 * the fields by position and appends the parts from left to right. The parts are allocated here
 * and owned by the list they are appended to.
 */
#include "calendar/PictureParts.h"
#include "env/TextFunctions.h"

#include <algorithm>

namespace {

struct Field {
    int kind;
    size_t first;
    size_t last;
};

// A field runs from the first to the last occurrence of its letter, so anything between the two
// belongs to it. The search is case-sensitive, which keeps month "M" apart from minute "m".
bool FindField(const std::string& picture, char letter, int kind, Field* field)
{
    const size_t first = picture.find(letter);
    if (first == std::string::npos)
        return false;
    *field = Field { kind, first, picture.rfind(letter) };
    return true;
}

void AddPart(PicturePartList* parts, const std::string& picture, int kind, size_t start, size_t end)
{
    auto* part = new PicturePart;
    part->kind = kind;
    part->start = static_cast<int>(start);
    part->length = static_cast<int>(end - start);
    part->text = picture.substr(start, end - start);
    parts->Append(part);
}


// For "yyyy/MM/dd" the fields cover 0-3, 5-6 and 8-9, and the literals are the slashes at 4 and 7.
// Text before the first field and after the last becomes a literal too.
BOOL Split(const std::string& picture, Field fields[3], PicturePartList* parts)
{
    std::sort(fields, fields + 3, [](const Field& a, const Field& b) { return a.first < b.first; });
    // Fields that overlap (letters interleaved) cannot be laid out in order.
    if (fields[0].last >= fields[1].first || fields[1].last >= fields[2].first)
        return FALSE;
    if (fields[0].first > 0)
        AddPart(parts, picture, PP_LITERAL, 0, fields[0].first);
    for (int i = 0; i < 3; ++i) {
        AddPart(parts, picture, fields[i].kind, fields[i].first, fields[i].last + 1);
        const size_t end = i < 2 ? fields[i + 1].first : picture.size();
        if (end > fields[i].last + 1)
            AddPart(parts, picture, PP_LITERAL, fields[i].last + 1, end);
    }
    return TRUE;
}

} // namespace

BOOL PicturePartList::DeleteEqual(const PicturePart& part)
{
    // Delete changes the vector being iterated, so the loop must return right after it.
    for (PicturePart* p : Items())
        if (p->kind == part.kind && p->start == part.start && p->length == part.length)
            return Delete(p);
    return FALSE;
}

BOOL SplitDatePicture(const char* picture, PicturePartList* parts)
{
    if (!parts)
        return FALSE;
    parts->Clear();
    std::string text = picture ? picture : "";
    // The era ("gg") has no place in a rule's date.
    const size_t era = text.find('g');
    // The cut comes before the fields are located, so the start of each part counts in the
    // shortened, trimmed text and not in the caller's picture.
    if (era != std::string::npos)
        text.erase(era, text.rfind('g') - era + 1);
    text = TrimWhiteSpace(text);
    Field fields[3];
    if (!FindField(text, 'y', PP_YEAR, &fields[0]) || !FindField(text, 'M', PP_MONTH, &fields[1])
        || !FindField(text, 'd', PP_DAY, &fields[2]))
        return FALSE;
    return Split(text, fields, parts);
}

BOOL SplitTimePicture(const char* picture, PicturePartList* parts)
{
    if (!parts)
        return FALSE;
    parts->Clear();
    const std::string text = TrimWhiteSpace(picture ? picture : "");
    Field fields[3];
    // The 24-hour letter is tried first; both letters give the same kind of part.
    const bool hour = FindField(text, 'H', PP_HOUR, &fields[0]) || FindField(text, 'h', PP_HOUR, &fields[0]);
    if (!hour || !FindField(text, 'm', PP_MINUTE, &fields[1]) || !FindField(text, 's', PP_SECOND, &fields[2]))
        return FALSE;
    return Split(text, fields, parts);
}
