// Photos a hand-over (mail, another program) could not pass on are never
// dropped in silence: one message names them, those whose file is cut short
// apart from those that could not be read at all, since only the first are
// known to be damaged.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

// The message: each format is a resource string taking the photos' file
// names, one a line, for its %s; the damaged ones come first. Empty when
// both lists are.
std::string LeftOutPhotosText(UINT unreadFormat, const std::vector<std::string>& unread, UINT damagedFormat,
                              const std::vector<std::string>& damaged);
// Shows that message in an exclamation box; FALSE (and nothing shown) when
// no photo was left out.
BOOL TellLeftOutPhotos(UINT unreadFormat, const std::vector<std::string>& unread, UINT damagedFormat,
                       const std::vector<std::string>& damaged);
