// The command-line options that the GUI toolkit reads itself (-platform NAME, -style=NAME,
// -reverse, ...), so that a program's own parser can tell them from options it does not know and
// hand them on. Qt reads "--name" as "-name" too.
#pragma once

#include <string>
#include <vector>

namespace ToolkitArguments {

// How many of the count words from words[0] on make one toolkit option: 1 for a flag or
// "-name=value", 2 for a name and the value after it, 0 when words[0] is no toolkit option or
// its value is missing.
int Count(const char* const* words, int count);
// Keeps copies of these options, which the toolkit gets after the program's name when it starts.
// Call it before the application runs.
void Set(const std::vector<std::string>& options);

// The program's name and the options Set kept.
std::vector<std::string> Words();

}  // namespace ToolkitArguments
