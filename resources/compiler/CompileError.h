// A fault in a script: where it is and why, reported as "file:line: reason".
#pragma once

#include <stdexcept>
#include <string>

namespace rc {

struct SourcePlace {
    std::string file;
    int line { 0 };
};

class CompileError : public std::runtime_error {
public:
    CompileError(const SourcePlace& place, const std::string& reason)
        : std::runtime_error(place.file + ":" + std::to_string(place.line) + ": " + reason)
    {
    }
};

} // namespace rc
