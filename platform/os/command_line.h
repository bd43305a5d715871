#pragma once
// Splitting one command-line text into an argument vector, by the quoting
// rules of the desktop command line that edit-time tools are written for:
//
//   - arguments are separated by spaces and tabs outside quotes;
//   - a double quote starts or ends a quoted run (which may hold blanks);
//     inside a quoted run, two double quotes in a row give one literal quote;
//   - 2n backslashes before a double quote give n backslashes and the quote
//     acts as above; 2n + 1 backslashes give n backslashes and a literal
//     quote; backslashes not followed by a quote are literal;
//   - an empty quoted run ("") is an empty argument.
//
// Line breaks and every other character are ordinary. Nothing is expanded:
// no variables, globs or redirections (there is no shell).
// Thread safety: a pure function.

#include <string>
#include <string_view>
#include <vector>

namespace Engine::Os {

std::vector<std::string> SplitCommandLine(std::string_view text);

}  // namespace Engine::Os
