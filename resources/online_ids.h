// Numbers of the resources of the online services (albums of the online
// service and media servers of the home network).
#pragma once

// ---- Online service: wait window and messages ----
#define IDS_ONLINE_OFFER_LOGIN 402
#define IDS_ONLINE_LOGIN_FAILED 403
#define IDS_ONLINE_NOT_LOGGED_IN 404
#define IDS_ONLINE_ALBUMS_TIMEOUT 405
#define IDS_ONLINE_ERROR_CODE 406 // %d
#define IDS_ONLINE_WAIT 407
#define IDS_ONLINE_CONNECTING 408
#define IDS_ONLINE_SENDING 409
#define IDS_ONLINE_RECEIVING 411
#define IDS_ONLINE_TRANSFERRING 413
#define IDS_ONLINE_FINISHED 414
// 415 (the transfer failed) is the batch dialog's IDS_ITEM_BATCH_FAILED.
#define IDS_ONLINE_SERVICE_ERROR 416 // %d
#define IDS_ONLINE_BUSY 417
#define IDS_ONLINE_INVITATION_ALBUM 419 // %s: the inviting member's album

// ---- Album upload and remote drops ----
#define IDS_REMAINING_SECONDS 10040 // %d
#define IDS_REMAINING_MINUTES 10041 // %d %d
#define IDS_REMAINING_HOURS 10042 // %d %d %d
#define IDS_ALBUM_DROP_MIXED 10043
#define IDS_ALBUM_UPLOAD_MESSAGE 10044

// ---- Media servers ----
#define IDS_MEDIA_DROP_MIXED 13101
#define IDS_MEDIA_UPLOAD_MESSAGE 13102
#define IDS_MEDIA_SERVER_GONE 13105
#define IDS_MEDIA_CONTINUE_TEXT 13110 // %s: the file that failed
#define IDS_MEDIA_CONTINUE_CAPTION 13111
#define IDS_MEDIA_UPLOAD_FAILED 13112
#define IDS_MEDIA_DELETE_ASK 13113
#define IDS_MEDIA_UPLOAD_LAST_FAILED 13115 // %s

#define IDD_MEDIA_UPLOAD 1512
#define IDD_MEDIA_DELETE 1513
#define IDD_TRANSFER_CONTINUE 1514
#define IDC_TRANSFER_CONTINUE_TEXT 1515
#define IDC_MEDIA_DEST_TEXT 420
#define IDC_MEDIA_COUNTER 422
#define IDC_MEDIA_REMAINING_LABEL 423
#define IDC_MEDIA_REMAINING 424
#define IDC_MEDIA_HIDDEN 425
#define IDC_MEDIA_FILE_BAR 426
#define IDC_MEDIA_BATCH_BAR 427
