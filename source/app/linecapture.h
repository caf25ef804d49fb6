// The logbook lines of a loading step, caught in every mode (debug mode or not) so that a
// failed step can say why on standard error.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class LineCapture {
public:
    LineCapture();
    ~LineCapture();
    LineCapture(const LineCapture&) = delete;
    LineCapture& operator=(const LineCapture&) = delete;

    // Prints the lines caught since the last Print, those that `keep` accepts or every one
    // without it, and forgets them.
    void Print(bool (*keep)(std::string_view line) = nullptr);
    // The lines caught that `keep` accepts, in order.
    std::vector<std::string> Kept(bool (*keep)(std::string_view line)) const;
    const std::vector<std::string>& Lines() const { return lines; }

private:
    std::vector<std::string> lines;
};
