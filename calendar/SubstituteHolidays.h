// Whether date matching creates Japan's substitute holidays (for a holiday on a
// Sunday, the next day that is not a holiday; before 2007 the day right after)
// and the holidays between two holidays (from 1988). On by default for a user
// whose locale uses the Japanese OEM code page; a setting or a test can force
// it either way.
#pragma once

#include "wintypes.h"

enum SubstituteHolidayMode { SUBSTITUTE_FROM_LOCALE = -1, SUBSTITUTE_OFF = 0, SUBSTITUTE_ON = 1 };

BOOL AreSubstituteHolidaysOn();
void SetSubstituteHolidayMode(int mode);
