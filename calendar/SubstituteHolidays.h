// Whether date matching creates substitute holidays (the Monday after a holiday
// that falls on a Sunday). On by default for a user whose locale uses the
// Japanese OEM code page; a setting or a test can force it either way.
#pragma once

#include "wintypes.h"

enum SubstituteHolidayMode { SUBSTITUTE_FROM_LOCALE = -1, SUBSTITUTE_OFF = 0, SUBSTITUTE_ON = 1 };

BOOL AreSubstituteHolidaysOn();
void SetSubstituteHolidayMode(int mode);
