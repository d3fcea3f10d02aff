// Which of the program's own window messages other processes may send us.
#pragma once

#include "wintypes.h"

// Only integers cross between processes: a program message (WM_USER up to the
// registered range) arrives from another process only when the program named
// it here, saying that its parameters are plain numbers or window handles.
// Every other one is refused with ERROR_ACCESS_DENIED, since a parameter that
// is an address in the sender's memory would be read as one of ours.
// Registered messages (RegisterWindowMessage) always cross: both sides agreed on them.
void AllowMessageFromOtherProcesses(UINT msg);
