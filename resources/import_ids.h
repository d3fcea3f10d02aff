// Numbers of the import's dialogs and texts: the copy dialog and the messages
// of the copy, the automatic import and the import log.
#pragma once

// ---- Copy dialog (also the camera's transfer window) ----
#define IDD_IMPORT_COPY 11200
#define IDC_IMPORT_COPY_BAR 11201
#define IDC_IMPORT_COPY_STATUS 11202
#define IDC_IMPORT_COPY_CANCEL 11203

// ---- Texts ----
#define IDS_IMPORT_ASK_CANCEL 11207   // the question before a copy stops
#define IDS_IMPORT_NOTHING_NEW 11217  // an automatic import found nothing to copy
#define IDS_IMPORT_COPY_FAILED 11718  // %s: the file that could not be copied
#define IDS_IMPORT_NOTHING_COPIED 11719
#define IDS_IMPORT_DISK_FULL 11741     // %s: the file that did not fit on the disk
#define IDS_IMPORT_PROGRESS 11721     // %d of %d: pictures done, pictures in all
#define IDS_IMPORT_AUTO_DONE 11730    // %s: the folder the pictures went to
#define IDS_IMPORT_LOG_FAILED 11732
#define IDS_IMPORT_ASK_DELETE 11733
#define IDS_IMPORT_NOT_IN_LIBRARY 11734    // %s: the folder, %d: the pictures the library refused
#define IDS_IMPORT_MORE_REFUSED 11735      // %d: the refused pictures not named
#define IDS_IMPORT_LIBRARY_LATER 11736     // they are noted for the next start
#define IDS_IMPORT_LIBRARY_NOT_NOTED 11737 // nor could they be noted
#define IDS_IMPORT_AUTO_PART 11738         // %s: the folder the pictures copied before a stop went to
#define IDS_IMPORT_NO_MEDIUM 11739         // %s: the announced medium, which holds no camera pictures
#define IDS_IMPORT_CHANGED_KEPT 11742      // the card files not deleted, named after it
#define IDS_IMPORT_COPY_GONE_KEPT 11746    // the card files not deleted as their copies are gone or cut, named after it
#define IDS_IMPORT_LOG_KEPT 11747          // the card files not deleted as the card's log could not be read, named after it
#define IDS_IMPORT_CAMERA_EMPTY 11743      // the camera lists none of the pictures to import
#define IDS_IMPORT_CAMERA_MISSING 11744    // %s: how many of the chosen pictures it no longer lists
#define IDS_IMPORT_AUTO_NOT_MADE 13048     // %s: the folder for an automatic import; the cause follows
#define IDS_IMPORT_CAMERA_SKIPPED 13044    // the camera's pictures passed over, named after it
