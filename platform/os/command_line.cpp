/*
 * Scans the text once, building the current argument character by character and storing it when an
 * unquoted blank or the end of the text is reached. Two flags carry the state: whether an argument
 * has begun, and whether blanks are currently literal.
 */
#include "platform/os/command_line.h"

namespace Engine::Os {

std::vector<std::string> SplitCommandLine(std::string_view text)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;  // an argument has started (possibly empty, from "")
    bool quoted = false;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) {
                arguments.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            size_t backslashes = 0;
            while (i < text.size() && text[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < text.size() && text[i] == '"') {
                current.append(backslashes / 2, '\\');
                // Three backslashes and a quote give one backslash and a literal quote; two give
                // one backslash, and the quote then toggles quoting.
                if (backslashes % 2 == 1) {
                    current.push_back('"');
                    ++i;
                }
                // An even count leaves the quote to the next step.
            } else {
                current.append(backslashes, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Needs an open quoted run: "a""b" in quotes yields a"b, while a bare "" opens and
            // closes an empty run.
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                current.push_back('"');
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current.push_back(c);
        ++i;
    }
    // An unclosed quote is no error; the rest of the text, blanks included, ends up in this last
    // argument.
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

}  // namespace Engine::Os
