// The texts of the photo library's messages and of the reserved keyword names,
// from the resource library (numbers in resources/resource.h).
#pragma once

#include "resources/resource.h"
#include "wintypes.h"

#include <string>

// The text of the string; empty for an unknown number.
std::string LoadDbString(UINT id);
// The text with its "%s" replaced by the argument. The text is never used as a
// printf format, so a translated text with other % signs cannot misread memory.
std::string FormatDbString(UINT id, const std::string& argument);
