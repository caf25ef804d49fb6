// Name comparison: exact, or ASCII case-insensitive folding only A-Z.
#pragma once
#include <string>
#include <string_view>

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// <0, 0, >0 like strcmp, with A-Z folded to a-z.
int StrICmp(std::string_view a, std::string_view b);
inline bool StrIEq(std::string_view a, std::string_view b) { return StrICmp(a, b) == 0; }
std::string AsciiLowerCopy(std::string_view s);
