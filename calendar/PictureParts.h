// A date or time picture ("yyyy/MM/dd", "H:mm:ss") split into ordered parts:
// literal text and the fields in the order the picture shows them, so that
// rule texts follow the user's own layout.
#pragma once

#include "calendar/ListCursor.h"
#include "veve.h"

#include <string>

enum PicturePartKind {
    PP_LITERAL = 1, PP_YEAR = 2, PP_MONTH = 3, PP_DAY = 4, PP_HOUR = 5, PP_MINUTE = 6, PP_SECOND = 7,
    PP_MILLISECOND = 8,
};

struct PicturePart {
    int kind { PP_LITERAL };
    int start { 0 };
    int length { 0 };
    XtsString text;
};

// Owns its parts; deleting by value removes the first part of equal kind,
// start and length.
class PicturePartList : public ListCursor<PicturePart*> {
public:
    PicturePartList() = default;
    PicturePartList(const PicturePartList&) = delete;
    PicturePartList& operator=(const PicturePartList&) = delete;
    ~PicturePartList() override { Clear(); }

    BOOL DeleteEqual(const PicturePart& part);

protected:
    void Destroy(PicturePart* part) override { delete part; }
};

// FALSE, leaving the list empty, when the picture lacks one of the three
// fields (year, month, day; or hour, minute, second).
BOOL SplitDatePicture(const char* picture, PicturePartList* parts);
BOOL SplitTimePicture(const char* picture, PicturePartList* parts);
