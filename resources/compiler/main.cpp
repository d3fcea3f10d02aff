// The resource compiler: compiles resource scripts into the one resource file
// the program loads ("LumarchiveRes").
//
//   lumrc -o OUTPUT [-I DIR]... [--prelude HEADER]... SCRIPT.rc...
//
// Each script is preprocessed on its own, after the prelude headers (the
// platform's headers, so styles and keys can be written by name). A fault is
// reported as "file:line: reason" and no output is written.
#include "Preprocessor.h"
#include "ResourceTable.h"
#include "ScriptParser.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    std::string output;
    std::vector<std::string> includeDirs, preludes, scripts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lumrc: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "-o")
            output = value();
        else if (arg == "-I")
            includeDirs.push_back(value());
        else if (arg == "--prelude")
            preludes.push_back(value());
        else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "lumrc: unknown option %s\n", arg.c_str());
            return 2;
        } else
            scripts.push_back(arg);
    }
    if (output.empty() || scripts.empty()) {
        std::fprintf(stderr, "usage: lumrc -o OUTPUT [-I DIR]... [--prelude HEADER]... SCRIPT.rc...\n");
        return 2;
    }
    try {
        rc::ResourceTable table;
        for (const auto& script : scripts) {
            rc::Preprocessor pre(includeDirs);
            for (const auto& header : preludes)
                pre.Prelude(header);
            auto lines = pre.Run(script);
            auto tokens = rc::Tokenize(lines);
            if (tokens.back().place.file.empty())
                tokens.back().place = { script, 1 };
            rc::ExpressionReader expressions(pre.Macros());
            rc::ScriptParser parser(tokens, expressions,
                                    std::filesystem::path(script).parent_path().string(), table);
            parser.Run();
        }
        table.Write(output);
    } catch (const rc::CompileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumrc: %s\n", error.what());
        return 1;
    }
    return 0;
}
