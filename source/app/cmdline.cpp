/*
 * The splitter and joiner are inverses over blank-separated, double-quoted arguments; HasOption
 * compares whole arguments.
 */
#include "app/cmdline.h"

#include "base/strutil.h"

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    size_t i = 0;
    while (true) {
        while (i < line.size() && line[i] == ' ') i++;
        if (i >= line.size()) break;
        std::string argument;
        if (line[i] == '"') {
            // Inside quotes, "" adds one quote and a lone quote closes the argument and is
            // skipped; an unclosed quote runs to the end. Text right after a closing quote starts
            // a new argument.
            for (i++; i < line.size(); i++) {
                if (line[i] != '"') {
                    argument += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    argument += '"';
                    i++;
                } else {
                    i++;
                    break;
                }
            }
        } else {
            while (i < line.size() && line[i] != ' ') argument += line[i++];
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        // Quoting is used for an empty argument, one starting with a quote, or one holding a
        // blank. Example: say "hi" becomes "say ""hi""". A quote further inside needs nothing,
        // since an unquoted argument runs to the next blank.
        bool quote = argument.empty() || argument[0] == '"' || argument.find(' ') != std::string::npos;
        if (!quote) {
            line += argument;
            continue;
        }
        line += '"';
        for (char c : argument) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

bool HasOption(const std::vector<std::string>& arguments, std::string_view name) {
    for (const std::string& argument : arguments)
        if (StrIEq(argument, name)) return true;
    return false;
}
