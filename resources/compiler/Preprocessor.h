// The script's preprocessor: #include, #define (object-like macros are kept
// for the expressions; function-like ones are known but cannot be used),
// #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma once and #error.
// Comments and line continuations are removed. Lines of included C headers
// (".h") other than directives are skipped, as their declarations mean nothing
// to a resource script.
#pragma once

#include "CompileError.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace rc {

struct SourceLine {
    std::string text;
    SourcePlace place;
};

struct Macro {
    std::string body;
    bool functionLike { false };
    SourcePlace place;
};

class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::string> includeDirs);

    // Preprocesses `path` (a header first given with Prelude, then the script).
    void Prelude(const std::string& header);
    std::vector<SourceLine> Run(const std::string& path);

    const std::map<std::string, Macro>& Macros() const { return m_macros; }

private:
    void ProcessFile(const std::string& path, const SourcePlace& from, bool header, std::vector<SourceLine>& out);
    std::string Resolve(const std::string& name, const std::string& fromDir, bool quoted) const;
    bool Condition(const std::string& text, const SourcePlace& place) const;

    std::vector<std::string> m_includeDirs;
    std::map<std::string, Macro> m_macros;
    std::set<std::string> m_onceFiles;
    int m_depth { 0 };
};

} // namespace rc
