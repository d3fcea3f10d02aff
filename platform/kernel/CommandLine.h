// Private to the platform layer: command lines split as Windows programs split
// them, for the programs we start.
#pragma once

#include <string>
#include <vector>

namespace lum::kernel {

// The first argument is a program name (up to the next quote when it starts
// with one, else up to white space, backslashes taken as they are); the rest
// follow the C run time's rules: 2n backslashes before a quote give n and the
// quote groups, 2n + 1 give n and a literal quote, "" inside quotes is a quote.
std::vector<std::string> SplitCommandLine(const std::string& line);

} // namespace lum::kernel
