// Numbers of the resources of the finders and the grid cells.
#pragma once

// ---- Finders ----
#define IDS_VOLUME_NOT_READY 10181    // a folder on a removable medium that is not in its drive
#define IDS_CALENDAR_YEAR 10200       // the name of a year: %d the year
#define IDS_ADD_KEYWORD_TO_ONE 10310  // %1 the photo's file name, %2 the keyword
#define IDS_ADD_KEYWORD_TO_MANY 10311 // %1 the number of photos, %2 the keyword
// The name of the keyword location without an id is IDS_KEYWORD_ALL_PHOTOS (10301).

// ---- Cells ----
#define IDS_PHOTO_NOT_FOUND 11219     // on the picture of a library's photo whose file is gone
#define IDS_PRINT_COPIES 11003        // %d copies of a photo to print
#define IDS_DEVICE_IMPORT 11212       // the button of a device in the import device chooser
#define IDS_DEVICE_COUNTS 11214       // %d files to import of %d
#define IDS_DEVICE_ALL_COUNT 11215    // %d files in all
