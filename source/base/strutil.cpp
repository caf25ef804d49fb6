/*
 * Compares bytes as unsigned after folding only A-Z. Bytes above 127 sort after ASCII, and a
 * string that is a prefix of the other sorts first: "abc" before "abcd".
 */
#include "base/strutil.h"

int StrICmp(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++) {
        unsigned char ca = (unsigned char)AsciiLower(a[i]), cb = (unsigned char)AsciiLower(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string AsciiLowerCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}
