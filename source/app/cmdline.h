// The command line: the splitter of the original raw line, the quoting that turns an
// argument vector back into such a line, and the bare-word option test.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Blanks separate arguments; a quoted argument runs to the next lone double quote and ""
// inside it stands for one double quote.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The raw line for an argument vector: SplitCommandLine gives the same arguments back.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// True when a whole argument equals the option name, ignoring the case of A-Z only.
bool HasOption(const std::vector<std::string>& arguments, std::string_view name);
