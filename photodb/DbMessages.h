// Window messages of the photo database.
#pragma once

#include "wintypes.h"

// Posted to a record's listener windows when the record has finished:
// wParam = the record's constant name text, lParam = the record.
#ifndef WM_DB_COMMAND_DONE
#define WM_DB_COMMAND_DONE 30001
#endif
