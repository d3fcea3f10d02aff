// Window messages of the photo database. WM_DB_COMMAND_DONE (30001) is posted to
// a record's listener windows when the record has finished: wParam = the record's
// constant name text, lParam = the record. Its number is kept with the program's
// other private messages.
#pragma once

#include "env/PrivateMessages.h"
