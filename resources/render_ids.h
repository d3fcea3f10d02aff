// Numbers of the resources of image items and rendering.
#pragma once

// ---- Batch dialog over items: make them ready, or upload them ----
#define IDD_ITEM_BATCH 419
#define IDC_ITEM_BATCH_MESSAGE 420
#define IDC_ITEM_BATCH_ITEM_LABEL 421
#define IDC_ITEM_BATCH_COUNTER 422
#define IDC_ITEM_BATCH_REMAINING_LABEL 423
#define IDC_ITEM_BATCH_REMAINING 424
#define IDC_ITEM_BATCH_ITEM_BAR 426
#define IDC_ITEM_BATCH_TOTAL_BAR 427
#define IDS_ITEM_BATCH_FAILED 415
#define IDS_ITEM_BATCH_MESSAGE 10039 // shown when the owner gives no text
// The counter is the toolkit's IDS_PROGRESS_COUNTER (10038): current, total.
