// Numbers of the resources of the online services (albums of the online
// service and media servers of the home network).
#pragma once

// ---- Online service: wait window and messages ----
#define IDD_ONLINE_WAIT 400
#define IDC_ONLINE_WAIT_TEXT 401
#define IDS_ONLINE_OFFER_LOGIN 402
#define IDS_ONLINE_LOGIN_FAILED 403
#define IDS_ONLINE_NOT_LOGGED_IN 404
#define IDS_ONLINE_ALBUMS_TIMEOUT 405
#define IDS_ONLINE_ERROR_CODE 406 // %d
#define IDS_ONLINE_WAIT 407
#define IDS_ONLINE_CONNECTING 408
#define IDS_ONLINE_SENDING 409
#define IDS_ONLINE_SIGNED_IN 410
#define IDS_ONLINE_RECEIVING 411
#define IDS_ONLINE_RECEIVED 412
#define IDS_ONLINE_TRANSFERRING 413
#define IDS_ONLINE_FINISHED 414
// 415 (the transfer failed) is the batch dialog's IDS_ITEM_BATCH_FAILED.
#define IDS_ONLINE_SERVICE_ERROR 416 // %d
#define IDS_ONLINE_BUSY 417
#define IDS_ONLINE_INVITATION_ALBUM 419 // %s: the inviting member's album
// Sharing through the online service (the browser's share command).
#define IDS_SHARE_ACCOUNT 430
#define IDS_SHARE_ALBUM 431
#define IDS_SHARE_LINK 432
#define IDS_SHARE_NOT_SENT 15394 // %s: the photos, one a line, of which no copy could be made
#define IDS_SHARE_DAMAGED 15395  // %s: the photos, one a line, left out because their files are cut short

// ---- Album upload and remote drops ----
#define IDS_REMAINING_SECONDS 10040 // %d
#define IDS_REMAINING_MINUTES 10041 // %d %d
#define IDS_REMAINING_HOURS 10042 // %d %d %d
#define IDS_ALBUM_DROP_MIXED 10043
#define IDS_ALBUM_UPLOAD_MESSAGE 10044
#define IDD_ALBUM_UPLOAD 428
#define IDC_ALBUM_UPLOAD_TREE 429
#define IDC_ALBUM_UPLOAD_LABEL 430

// ---- Media servers ----
#define IDS_MEDIA_DROP_MIXED 13101
#define IDS_MEDIA_UPLOAD_MESSAGE 13102
#define IDS_MEDIA_SERVER_GONE 13105
#define IDS_MEDIA_CONTINUE_TEXT 13110 // %s: the file that failed
#define IDS_MEDIA_CONTINUE_CAPTION 13111
#define IDS_MEDIA_UPLOAD_FAILED 13112
#define IDS_MEDIA_DELETE_ASK 13113
#define IDS_MEDIA_UPLOAD_LAST_FAILED 13115 // %s
#define IDS_MEDIA_UPLOAD_STOPPED 13116 // %d copied, %d in all, %s the names of those not copied
#define IDS_MEDIA_MORE_FILES 13117 // %d: the names not listed
#define IDS_MEDIA_SERVER_SILENT 13118 // %s: the server's name
#define IDS_MEDIA_FOLDER_TAKES_NO_PHOTOS 13119 // %s: the folder's name
#define IDS_MEDIA_NAMES_ALTERED 13120
#define IDS_MEDIA_FOLDER_UNREADABLE 13050 // %s: the folder's name
#define IDS_MEDIA_DISK_FULL 13051

#define IDS_MEDIA_NO_SERVER 13100
#define IDS_MEDIA_FOLDER_HAS_CHILDREN 13103
#define IDS_MEDIA_FOLDER_READ_ONLY 13106
#define IDS_MEDIA_FOLDER_NOT_CREATED 13107
#define IDS_MEDIA_FOLDER_DELETE_ASK 13114

// ---- The browser's device and network tree ----
#define IDS_TREE_ONLINE_ROOT 10176
#define IDS_TREE_NETWORK_ROOT 10177
#define IDS_ALBUM_DELETE_ASK 11648 // %s: the album's name
#define IDR_TREE_ONLINE_ROOT 1014
#define IDR_TREE_MEDIA_FOLDER 1015
#define IDR_TREE_ALBUM 1017
#define ID_TREE_CREATE_ALBUM 33810
#define ID_TREE_LOGIN 33811
#define ID_TREE_LOGOUT 33812
#define ID_TREE_RESCAN_ALBUMS 33813
#define ID_TREE_NEW_MEDIA_FOLDER 33821
#define ID_TREE_DELETE_MEDIA_FOLDER 33824
#define ID_TREE_DELETE_ALBUM 32810

// ---- Name entry and destination dialogs ----
#define IDD_NAME_ENTRY 1500
#define IDC_NAME_ENTRY_EDIT 1501
#define IDC_NAME_ENTRY_TEXT 1502
#define IDD_MEDIA_DESTINATION 1510
#define IDC_MEDIA_DEST_TREE 1511
#define IDC_MEDIA_DEST_LABEL 1516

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
