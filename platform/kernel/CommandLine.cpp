/*
 * Splits a command line in one pass from left to right, with a single index that only moves
 * forward. The program name is taken first under its own simpler rule, then each argument with its
 * quotes and backslashes resolved. A blank line gives an empty list.
 */
#include "kernel/CommandLine.h"

namespace lum::kernel {

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> args;
    size_t at = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (at < line.size() && isSpace(line[at]))
        ++at;
    if (at >= line.size())
        return args;
    std::string program;
    if (line[at] == '"') {
        const size_t end = line.find('"', at + 1);
        program = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end == std::string::npos ? line.size() : end + 1;
    }
    // Text right after the closing quote still belongs to the name: "a b"c gives a bc.
    while (at < line.size() && !isSpace(line[at]))
        program += line[at++];
    args.push_back(program);

    while (true) {
        while (at < line.size() && isSpace(line[at]))
            ++at;
        if (at >= line.size())
            break;
        std::string arg;
        bool quoted = false;
        while (at < line.size() && (quoted || !isSpace(line[at]))) {
            if (line[at] == '\\') {
                size_t slashes = 0;
                while (at < line.size() && line[at] == '\\') {
                    ++slashes;
                    ++at;
                }
                if (at < line.size() && line[at] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote. After
                    // an even number, the quote is left for the next round, which toggles quoting.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++at;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (line[at] == '"') {
                if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                    arg += '"';
                    at += 2;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            arg += line[at++];
        }
        // Pushed even when empty, so a lone "" counts as an argument.
        args.push_back(std::move(arg));
    }
    return args;
}

} // namespace lum::kernel
