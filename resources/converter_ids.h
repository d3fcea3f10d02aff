// Numbers of the resources of the batch converter's dialogs: the converter,
// its progress and the JPEG quality and TIFF compression options.
#pragma once

// ---- The converter ----
#define IDD_IMAGE_CONVERTER 1116
#define IDC_CONV_DEST 1118
#define IDC_CONV_BROWSE 1119
#define IDC_CONV_CHANGE_NAME 1120
#define IDC_CONV_CHANGE_SIZE 1121
#define IDC_CONV_FORMAT 1122
#define IDC_CONV_OPTIONS 1123
#define IDC_CONV_BY_PERCENT 1124
#define IDC_CONV_INTO_BOX 1125
#define IDC_CONV_PERCENT 1126
#define IDC_CONV_WIDTH 1127
#define IDC_CONV_HEIGHT 1128
#define IDC_CONV_FRONT 1129
#define IDC_CONV_FRONT_KIND 1130
#define IDC_CONV_FRONT_TEXT 1131
#define IDC_CONV_BACK 1132
#define IDC_CONV_BACK_KIND 1133
#define IDC_CONV_BACK_TEXT 1134
#define IDC_CONV_EXAMPLE_LABEL 1135
#define IDC_CONV_EXAMPLE 1136
#define IDC_CONV_NAMES_GROUP 1200
#define IDC_CONV_SIZE_GROUP 1201
#define IDC_CONV_PERCENT_SPIN 1250
#define IDC_CONV_WIDTH_SPIN 1251
#define IDC_CONV_HEIGHT_SPIN 1252
// Kinds of a name part, one a line: the typed text, the file's name, the
// number with two, three and four digits.
#define IDS_CONV_NAME_PART_KINDS 11501
#define IDS_CONV_SAMPLE_NAME 11502 // the file name the name example is built for
// %s the names of the photos a run could not convert, one a line.
#define IDS_CONV_NOT_CONVERTED 11507
#define IDS_CONV_NOT_CONVERTED_MORE 11508 // %d how many more were not converted
// %s the names of the photos not converted because their files are damaged.
#define IDS_CONV_DAMAGED 15320
#define IDS_CONV_STOPPED 15393 // %s: the destination folder, left as it was
// %s the names of the destinations that are photos being converted, one a line.
#define IDS_CONV_WOULD_REPLACE_SOURCE 11800

// ---- JPEG quality ----
#define IDD_JPEG_QUALITY 1137
#define IDC_JPEG_QUALITY_SLIDER 1138
#define IDC_JPEG_QUALITY_PRESET 1139
#define IDC_JPEG_QUALITY_VALUE 1140
#define IDS_JPEG_QUALITY_PRESETS 11503 // four names, one a line, for 2, 4, 7 and 10

// ---- TIFF compression ----
#define IDD_TIFF_COMPRESSION 1141
#define IDC_TIFF_NONE 1142
#define IDC_TIFF_LZW 1143
#define IDC_TIFF_GROUP 1203

// ---- Progress ----
#define IDD_CONVERTER_PROGRESS 1144
#define IDC_CONVP_FOLDER 420
#define IDC_CONVP_FILE 421
#define IDC_CONVP_COUNT 422
#define IDC_CONVP_REMAINING 423
#define IDC_CONVP_REMAINING_LABEL 424
#define IDC_CONVP_FILE_BAR 426
#define IDC_CONVP_ALL_BAR 427
#define IDS_CONVP_FILE 11504   // %1 the source's file name, %2 the destination's
#define IDS_CONVP_FOLDER 11505 // %s the destination folder
