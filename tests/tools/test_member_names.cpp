// Member names the archive tool refuses to extract.
#include <gtest/gtest.h>

#include "deriv/derivwriter.h"

// Either slash separates components. A component of exactly . or .., an empty name or empty
// component, a leading separator or a drive prefix such as c: is refused, while ..x is an ordinary
// name.
TEST(MemberNames, OnlyRelativeNamesInsideTheFolder) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"demo.ini", true},
        {"pictures\\menuback.pcx", true},
        {"a/b/c.txt", true},
        {"..\\evil.txt", false},
        {"pictures\\..\\..\\evil", false},
        {"a/../b", false},
        {"\\etc\\passwd", false},
        {"/etc/passwd", false},
        {"C:\\windows\\x", false},
        {"c:x", false},
        {"", false},
        {"a\\\\b", false},
        {".\\a", false},
        {"..x\\y", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeMemberName(c.name), c.safe) << c.name;
}
